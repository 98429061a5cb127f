#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

#include "runresult.h"
#include "testhome.h"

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
    int rc = 0;
    {
        QApplication app(argc, argv);
        rc = fwtest::runResult(RUN_ALL_TESTS());
    }
    fwtest::removeHome();
    return rc;
}
