#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

#include "quitting.h"
#include "runresult.h"
#include "shortaddresscache.h"
#include "testhome.h"

namespace {

// Each case starts with what the process holds for all its life as a fresh
// program has it, whatever the cases before it left there.
class CleanStart : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override
    {
        fwtest::clearQuitting();
        ShortAddressCache::Instance()->clear();
    }
};

}  // namespace

// Tests run with a real event loop on the offscreen platform, in a
// temporary home, with the settings and data folders in test mode.
int main(int argc, char** argv)
{
    fwtest::isolateHome();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Vantora Software"));
    QCoreApplication::setApplicationName(QStringLiteral("Fieldwright"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new CleanStart);
    int rc = 0;
    {
        QApplication app(argc, argv);
        rc = fwtest::runResult(RUN_ALL_TESTS());
    }
    fwtest::removeHome();
    return rc;
}
