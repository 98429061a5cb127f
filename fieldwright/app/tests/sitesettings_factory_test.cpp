/*
 * Drives the encryption, generator mode and gateway dialogs through WidgetDialogFactory and checks
 * what the caller gets back. A test queues a handler for the next modal dialog and then makes the
 * factory call, during which the handler fills in fields by object name and presses Ok. Encryption
 * and generator values return through reference arguments, while the gateway dialog changes the
 * shared RVModel and notifies the host.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

#include "dialogdriver.h"
#include "gateway.h"
#include "recordinghost.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "scriptedprompts.h"
#include "widgetdialogfactory.h"

namespace {

// Expects the dialog to have a button box named buttonBox that holds an Ok button.
void clickOk(QWidget* dialog)
{
    dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
}

// Accepting the encryption dialog with its box checked gives true through the factory.
TEST(SiteSettingsFactory, EncryptionOnComesBack)
{
    ScriptedPrompts prompts;
    WidgetDialogFactory factory;
    fwtest::RecordingHost host;
    RVModel model;
    bool enabled = false;
    fwtest::whenModalShows([](QWidget* d) {
        fwtest::DialogDriver drive(d);
        drive.setChecked(QStringLiteral("enableEncryption_checkBox"), true);
        clickOk(d);
    });
    EXPECT_TRUE(factory.runEncryption(host, &model, enabled));
    EXPECT_TRUE(enabled);
    EXPECT_FALSE(model.m_encryptionEnabled);  // the main window stores it
}

// Durations 0 and 999 pass and come back through the factory, with the level.
TEST(SiteSettingsFactory, GeneratorModeValuesComeBack)
{
    for (const char* minutes : {"0", "999"}) {
        ScriptedPrompts prompts;
        WidgetDialogFactory factory;
        fwtest::RecordingHost host;
        RVModel model;
        quint32 level = model.m_generatorModeLevel;
        quint32 time = model.m_generatorModeTime;
        fwtest::whenModalShows([minutes](QWidget* d) {
            fwtest::DialogDriver drive(d);
            drive.type(QStringLiteral("generatorLevel_lineEdit"), QStringLiteral("0"));
            drive.type(QStringLiteral("generatorDuration_lineEdit"), QString::fromLatin1(minutes));
            clickOk(d);
        });
        EXPECT_TRUE(factory.runGeneratorMode(host, &model, level, time)) << minutes;
        EXPECT_EQ(level, 0u);
        EXPECT_EQ(time, QString::fromLatin1(minutes).toUInt());
        // Prompts would be recorded in asked, so an empty list shows that neither 0 nor 999 drew a
        // complaint.
        EXPECT_TRUE(prompts.asked.isEmpty());
    }
}

// The gateway dialog's change reaches the host once; acceptance is the answer.
TEST(SiteSettingsFactory, GatewayDialogReportsToTheHost)
{
    ScriptedPrompts prompts;
    WidgetDialogFactory factory;
    fwtest::RecordingHost host;
    // The singleton is used here because runGatewayDialog takes a network id and a host, but no
    // model.
    RVModel* model = RVModel::Instance();
    model->createRVNetwork(QStringLiteral("A01"));
    model->createRVNetwork(QStringLiteral("C12"));
    QUuid uuid;
    model->createGateway(uuid);
    Gateway* g = model->getGatewaybyUUID(uuid);
    g->m_networkId = QStringLiteral("A01");
    // The link is held on both sides, as a network id in the gateway and a gateway uuid in the
    // network, so the setup fills both.
    model->getRVNetworkByNwid(QStringLiteral("A01"))->m_gatewayUuid = uuid;
    fwtest::whenModalShows([](QWidget* d) {
        fwtest::DialogDriver drive(d);
        drive.choose(QStringLiteral("gatewayNetwork_comboBox"), QStringLiteral("C12"));
        clickOk(d);
    });
    EXPECT_TRUE(factory.runGatewayDialog(nullptr, QStringLiteral("A01"), host));
    EXPECT_EQ(host.count(QStringLiteral("slotMapChanged")), 1);
    EXPECT_EQ(model->getRVNetworkByNwid(QStringLiteral("C12"))->m_gatewayUuid, uuid);
    // The singleton outlives the test; purging keeps these networks and the gateway out of later
    // ones.
    model->purge();
}

}  // namespace
