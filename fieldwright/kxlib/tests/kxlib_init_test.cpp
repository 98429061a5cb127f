#include <gtest/gtest.h>

#include <QtGlobal>

#include "kxdebug.h"
#include "kxlib.h"
#include "platformmap.h"
#include "testhome.h"

namespace {

QStringList g_log;

void capture(QtMsgType, const QMessageLogContext&, const QString& msg)
{
    g_log << msg;
}

int failingLoader(unsigned int)
{
    return 1;
}

int passingLoader(unsigned int flags)
{
    return flags == 5 ? 0 : 1;
}

class KXLibInit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_log.clear();
        m_prev = qInstallMessageHandler(capture);
        m_level = g_kxlibDebugLevel;
        g_kxlibDebugLevel = 700;
        m_loader = kxlib_productDataLoader();
    }
    void TearDown() override
    {
        kxlib_setProductDataLoader(m_loader);
        kxlib_setMfgTest(false);
        g_kxlibDebugLevel = m_level;
        qInstallMessageHandler(m_prev);
    }

    QtMessageHandler m_prev = nullptr;
    int m_level = 0;
    KXProductDataLoader m_loader = nullptr;
};

}  // namespace

// Neither the test home nor the shipped folder holds product data files.
TEST_F(KXLibInit, FailsCleanlyWhenProductDataFilesAreMissing)
{
    platformmap_set_bundled_folder(QString::fromStdString(fwtest::freshDir("nodata").string()));
    EXPECT_EQ(kxlib_init(0, false), 1);
    EXPECT_FALSE(kxlib_isMfgTest());
    EXPECT_TRUE(g_log.join('\n').contains("Failed to load the product data files"));
    platformmap_set_bundled_folder(QString());
}

TEST_F(KXLibInit, ResultFollowsTheLoaderAndSetsTheFlag)
{
    kxlib_setProductDataLoader(failingLoader);
    EXPECT_EQ(kxlib_init(0, true), 1);
    EXPECT_TRUE(kxlib_isMfgTest());
    kxlib_setProductDataLoader(passingLoader);
    EXPECT_EQ(kxlib_init(0, false), 0);
    EXPECT_FALSE(kxlib_isMfgTest());
    kxlib_setProductDataLoader(nullptr);
    EXPECT_EQ(kxlib_init(0, false), 1);
    EXPECT_TRUE(g_log.join('\n').contains("No product data loader"));
    kxlib_setMfgTest(true);
    EXPECT_TRUE(kxlib_isMfgTest());
}

TEST_F(KXLibInit, LoadsTheShippedProductDataFiles)
{
    EXPECT_EQ(kxlib_init(0, false), 0);
}
