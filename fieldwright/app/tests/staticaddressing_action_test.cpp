/*
 * Exercises the two static address actions of the main window. The Ethernet test runs the real
 * dialogs against a peer object that plays the gateway module, then follows the new address into
 * the map record and the autosave file. The Portal7 test replaces the dialog with a note and looks
 * at the log banners around it. The fixture redirects the port and the interface list through
 * static hooks, so TearDown has to restore them before the next test.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTableWidget>

#include <memory>

#include "appservices.h"
#include "appversion.h"
#include "dialogdriver.h"
#include "discoveryagent.h"
#include "ethermodulepeer.h"
#include "gateway_ether.h"
#include "kxgn.h"
#include "kxservices.h"
#include "logcapture.h"
#include "mainwindow.h"
#include "mainwindowform.h"
#include "rvmodel.h"
#include "scriptedprompts.h"
#include "testhome.h"
#include "widgetdialogfactory.h"

namespace {

// The real Ethernet dialogs; the Portal7 one is only noted.
class StaticStandIns : public ScriptedPrompts
{
public:
    void runStaticGateways(QWidget* parent, DialogHost& host) override
    {
        // Noted before the dialog runs, so the entry is there even if the dialog is closed without
        // doing anything.
        dialogs << QStringLiteral("StaticGateways");
        WidgetDialogFactory().runStaticGateways(parent, host);
    }
    void runStaticPortal7(QWidget*, DialogHost&) override { dialogs << QStringLiteral("StaticPortal7"); }
};

class StaticAddressingAction : public ::testing::Test
{
protected:
    // As the first member it is constructed before the window exists and destroyed after the other
    // members.
    KXServicesScope servicesScope {appServices()};

    void SetUp() override
    {
        // Settings persist between tests, so they are cleared and seeded before the window is
        // built.
        QSettings s;
        s.clear();
        s.setValue(QStringLiteral("firstRun"), QLatin1String(kAppVersion));
        s.setValue(QStringLiteral("editor_name"), QStringLiteral("Tester"));
        s.setValue(QStringLiteral("checkForUpdates"), false);
        // Static state that survives a window, so it is put back for the one built below.
        MainWindow::s_appIsInitialized = false;
        QDir().mkpath(MainWindow::getDocumentsDirPath());
        // Without this, savedAttribute() could read a file that an earlier test left behind.
        QFile::remove(MainWindow::generateAutoSaveFileName(QString()));
        // Created before the window and released after it in TearDown, so the prompts are in place
        // for the window's whole life.
        prompts = std::make_unique<StaticStandIns>();
        w = std::make_unique<MainWindow>();
        w->resetWindow();
        KXGN::setPortForTests(module.udpPort());
        // Discovery is given a single interface with loopback addresses, so the result does not
        // depend on the network cards of the machine.
        DiscoveryAgent::setInterfaceLister([] {
            return QList<EthernetInterface>{{QStringLiteral("Ethernet"), QStringLiteral("en0"), QString(),
                                             QHostAddress(QStringLiteral("127.0.0.2")), QHostAddress(QStringLiteral("127.0.0.1"))}};
        });
    }
    void TearDown() override
    {
        DiscoveryAgent::setInterfaceLister({});
        KXGN::setPortForTests(KXGN::s_port);
        w.reset();
        RVModel::Instance()->purge();
        // Objects passed to deleteLater() wait for this event; sending it here destroys them while
        // the prompts still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        prompts.reset();
    }
    // The gateway record's attribute in the autosave copy, as xmllint reads it.
    static QString savedAttribute(const QString& sn, const QString& attribute)
    {
        QProcess xmllint;
        // For 00ABCDEF and address the query becomes string(//Gateway[@sn='00ABCDEF']/@address).
        // XPath turns a missing record or attribute into an empty string, not an error.
        xmllint.start(QStringLiteral("xmllint"),
                      {QStringLiteral("--xpath"), QStringLiteral("string(//Gateway[@sn='%1']/@%2)").arg(sn, attribute),
                       MainWindow::generateAutoSaveFileName(QString())});
        // The text returned on failure equals no expected address, so a missing tool or file shows
        // up in the comparison message.
        if (!xmllint.waitForFinished(30000) || xmllint.exitCode() != 0)
            return QStringLiteral("(xmllint failed)");
        return QString::fromUtf8(xmllint.readAllStandardOutput()).trimmed();
    }

    fwtest::LogCapture log {1000};
    fwpeer::EtherModulePeer module;
    std::unique_ptr<StaticStandIns> prompts;
    std::unique_ptr<MainWindow> w;
};

}  // namespace

// From the menu action through discovery and the edit dialog: the map's
// record of that serial takes the static address, and the map is saved.
TEST_F(StaticAddressingAction, EthernetGatewayRecordTakesTheNewAddress)
{
    // Starts from an address other than the one programmed later, so the check on m_address cannot
    // pass by accident.
    auto* gateway = new Gateway_Ether(QStringLiteral("192.0.2.99"));
    gateway->setSN(0x00ABCDEF);
    ASSERT_TRUE(RVModel::Instance()->addGateway(gateway));
    // The peer answers with the serial number of the record, which is what ties the discovered
    // module to the map.
    module.setSerialNumber(0x00ABCDEF);

    bool listed = false;
    bool edited = false;
    fwtest::whenModalShows([&](QWidget* list) {
        fwtest::DialogDriver drive(list);
        auto* table = drive.find<QTableWidget>(QStringLiteral("tableWidget"));
        drive.click(QStringLiteral("discoverGateways_pushButton"));
        // The row appears while events are being handled, so the handler pumps them up to a limit
        // instead of reading the count at once.
        listed = fwtest::pumpUntil([&] { return table->rowCount() == 1; }, 10000);
        if (listed) {
            table->selectRow(0);
            // Queued from inside the first handler and before the click, because that click opens
            // the editor and returns after it has closed.
            fwtest::whenModalShows([&](QWidget* editor) {
                fwtest::DialogDriver edit(editor);
                edit.setChecked(QStringLiteral("staticIP_radioButton"), true);
                edit.type(QStringLiteral("ip_lineEdit"), QStringLiteral("192.168.1.10"));
                edit.choose(QStringLiteral("netmask_comboBox"), QStringLiteral("255.255.255.0"));
                edit.click(QStringLiteral("program_pushButton"));
                // Sent from a worker: closed once the dialog has shown the result.
                fwtest::pumpUntil([&] { return !edit.text(QStringLiteral("results_label")).isEmpty(); }, 10000);
                edited = edit.click(QStringLiteral("close_pushButton"));
            });
            drive.click(QStringLiteral("program_pushButton"));
        }
        // Pressed even when nothing was listed; otherwise the list would stay open and the trigger
        // would not return to the assertions.
        drive.click(QStringLiteral("done_pushButton"));
    });
    w->form()->actionSetPortal6IPAddresses->trigger();
    ASSERT_TRUE(listed);
    ASSERT_TRUE(edited);
    EXPECT_EQ(prompts->dialogs, QStringList{QStringLiteral("StaticGateways")});
    EXPECT_FALSE(gateway->m_dhcp);
    EXPECT_EQ(gateway->m_address, QStringLiteral("192.168.1.10"));
    EXPECT_EQ(gateway->m_netmask, QStringLiteral("255.255.255.0"));
    // No router was typed in the editor, and the record must not gain one.
    EXPECT_TRUE(gateway->m_router.isEmpty());
    // Writes a pending autosave now, so that xmllint reads the file with the new address.
    w->flushAutoSave();
    EXPECT_EQ(savedAttribute(QStringLiteral("00ABCDEF"), QStringLiteral("address")), QStringLiteral("192.168.1.10"));
    EXPECT_EQ(savedAttribute(QStringLiteral("00ABCDEF"), QStringLiteral("netmask")), QStringLiteral("255.255.255.0"));
    EXPECT_EQ(module.hardResets(), 1);
    // The opening text has two blanks before its closing rule and the other has "dialog closed"
    // there, so neither matches the other's line and both counts are 1.
    for (const char* banner : {"========== UI: Assign PT6 Static IP Addresses  ==========",
                               "========== UI: Assign PT6 Static IP Addresses dialog closed ==========\n"})
        EXPECT_EQ(log.matching(QString::fromLatin1(banner)).size(), 1) << banner;
}

TEST_F(StaticAddressingAction, Portal7ActionOpensItsDialogBetweenBanners)
{
    w->form()->actionSetPortal7IPAddresses->trigger();
    EXPECT_EQ(prompts->dialogs, QStringList{QStringLiteral("StaticPortal7")});
    const QStringList lines = log.matching(QStringLiteral("PT7 Static IP Addresses"));
    // Guards the two index accesses below, which also fix the order: opening banner first, closing
    // banner second.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(QLatin1String("\"========== UI: Assign PT7 Static IP Addresses  ==========\"")));
    EXPECT_TRUE(lines[1].contains(QLatin1String("\"========== UI: Assign PT7 Static IP Addresses dialog closed ==========\n\"")));
}
