/*
 * Runs the default DialogFactory with a recording host and checks that its entries give the closed
 * answer (0, false, Rejected or null) without calling that host. A ScriptedPrompts is then put in
 * scope to check that instance() switches to it and returns to the default when the scope ends.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QPointF>

#include "addfixtureshandle.h"
#include "bifurcationdialog.h"
#include "dialogfactory.h"
#include "mapeditor.h"
#include "recordinghost.h"
#include "scriptedprompts.h"

// Before the program installs its dialogs, and after a stand-in leaves,
// every dialog is closed unanswered and the host is not called.
TEST(DialogFactory, WithoutAnInstalledFactoryEveryDialogAnswersClosed)
{
    DialogFactory& f = DialogFactory::instance();
    fwtest::RecordingHost host;
    MapEditor editor;
    int type = 0, format = 0;
    double x = 1, y = 2;
    SelectManyChoice choice;
    BifurcationDialog bifurcation;
    EXPECT_EQ(f.runSelectDemoMode(nullptr), 0);
    EXPECT_FALSE(f.runRegistration(nullptr, editor));
    EXPECT_FALSE(f.runPreferences(nullptr));
    EXPECT_FALSE(f.runTemplateType(nullptr, type, format));
    EXPECT_FALSE(f.runSelectMany(nullptr, nullptr, choice));
    EXPECT_FALSE(f.runSpecifyXY(nullptr, x, y));
    EXPECT_EQ(f.runBifurcation(&bifurcation), QDialog::Rejected);
    EXPECT_FALSE(f.runZoneDialog(nullptr, {}, true, host));
    EXPECT_FALSE(f.runGatewayDialog(nullptr, QStringLiteral("A01"), host));
    EXPECT_FALSE(f.runAddSensor(nullptr, 3, host));
    EXPECT_FALSE(f.runAddVntKeypad(nullptr, host));
    f.showAddFixtures(nullptr, host, QPointF(4, 4));
    EXPECT_EQ(f.createAddFixtures(nullptr, nullptr, host), nullptr);
    EXPECT_EQ(f.createLegend(nullptr), nullptr);
    EXPECT_FALSE(f.runReplaceFixture(host, nullptr));
    // This call and several below return nothing; the host's empty call list is their only check.
    f.runKXAConfiguration(nullptr, {QUuid::createUuid()}, host);
    f.runCompareMap(nullptr, QStringLiteral("/maps/other.map"), nullptr, host, nullptr);
    // The tool launchers' entries whose dialogs are not built.
    f.runUpdateFirmware(nullptr, nullptr, {}, nullptr, host);
    f.runAssignWizard(nullptr, nullptr, {QStringLiteral("A01")}, host);
    f.runManualControl(nullptr, {}, nullptr);
    f.runDaylightBulkCal(nullptr, {}, nullptr, 2.0, host);
    f.runDaylightCal(nullptr, {}, host);
    // On failure the message lists the calls that were recorded.
    EXPECT_TRUE(host.calls.isEmpty()) << qPrintable(host.calls.join(QLatin1Char(',')));

    {
        ScriptedPrompts prompts;
        EXPECT_EQ(&DialogFactory::instance(), static_cast<DialogFactory*>(&prompts));
        EXPECT_EQ(DialogFactory::instance().runSelectDemoMode(nullptr), 2);
    }
    EXPECT_EQ(&DialogFactory::instance(), &f);
}
