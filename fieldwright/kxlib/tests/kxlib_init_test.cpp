#include <gtest/gtest.h>

#include <QDir>
#include <QtGlobal>

#include "kxdebug.h"
#include "kxlib.h"
#include "kxservices.h"
#include "platformmap.h"
#include "testhome.h"

namespace {

QStringList g_log;

void capture(QtMsgType, const QMessageLogContext&, const QString& msg)
{
    g_log << msg;
}

// Services whose product data loader gives a set result for the flags 5.
class LoaderServices : public KXServices
{
public:
    explicit LoaderServices(int result) : m_result(result) {}
    int loadProductData(unsigned int flags) override { return flags == 5 ? m_result : 1; }

private:
    int m_result;
};

class KXLibInit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_log.clear();
        m_prev = qInstallMessageHandler(capture);
        m_level = g_kxlibDebugLevel;
        g_kxlibDebugLevel = 700;
    }
    void TearDown() override
    {
        kxlib_setMfgTest(false);
        g_kxlibDebugLevel = m_level;
        qInstallMessageHandler(m_prev);
    }

    QtMessageHandler m_prev = nullptr;
    int m_level = 0;
    // Puts the default services back after kxlib_init installed others.
    KXServices m_defaults;
    KXServicesScope m_restore{m_defaults};
};

}  // namespace

// Neither the test home nor the shipped folder holds product data files.
TEST_F(KXLibInit, FailsCleanlyWhenProductDataFilesAreMissing)
{
    // Tests before this one in the same process may have copied the shipped files there.
    ASSERT_TRUE(QDir(platformmap_create_application_data_location_if_necessary()).removeRecursively());
    platformmap_set_bundled_folder(QString::fromStdString(fwtest::freshDir("nodata").string()));
    EXPECT_EQ(kxlib_init(0, false), 1);
    EXPECT_FALSE(kxlib_isMfgTest());
    EXPECT_TRUE(g_log.join('\n').contains("Failed to load the product data files"));
    platformmap_set_bundled_folder(QString());
}

TEST_F(KXLibInit, ResultFollowsTheLoaderAndSetsTheFlag)
{
    LoaderServices failing(1);
    EXPECT_EQ(kxlib_init(0, true, &failing), 1);
    EXPECT_TRUE(kxlib_isMfgTest());
    EXPECT_EQ(&kxServices(), &failing);
    LoaderServices passing(0);
    EXPECT_EQ(kxlib_init(0, false, &passing), 0);
    EXPECT_FALSE(kxlib_isMfgTest());
    EXPECT_EQ(&kxServices(), &passing);
    kxlib_setMfgTest(true);
    EXPECT_TRUE(kxlib_isMfgTest());
}

TEST_F(KXLibInit, LoadsTheShippedProductDataFiles)
{
    EXPECT_EQ(kxlib_init(0, false), 0);
}
