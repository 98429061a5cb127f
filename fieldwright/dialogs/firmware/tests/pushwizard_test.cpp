#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMutexLocker>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <bit>
#include <map>
#include <memory>
#include <vector>

#include "adapterseams.h"
#include "appversion.h"
#include "bodyworker.h"
#include "dialogdriver.h"
#include "discoveryagent.h"
#include "emberdialog.h"
#include "embergateway.h"
#include "ethermodulepeer.h"
#include "fakegateway.h"
#include "fixtureunitscript.h"
#include "gapmeter.h"
#include "gateway_usb_ember.h"
#include "globalgateway.h"
#include "kxgn.h"
#include "kxworker.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "pmu_remote.h"
#include "pushwchoosepage.h"
#include "pushwizard.h"
#include "pushwizardglobals.h"
#include "pushwupdatepage.h"
#include "pushwupdatethread.h"
#include "radiocoprocessorpty.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvrule.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "serialthread_ember.h"
#include "threadgate.h"
#include "workerkit.h"

namespace {

constexpr quint16 kLeaveFrame = 0x20;
constexpr quint16 kSendUnicastFrame = 0x34;
const QString kAesTip = QStringLiteral(
    "This fixture does not support encryption and cannot be Synced or Verified with AES Encryption enabled.");

// A network on the air, as a radio peer hears it.
fwpeer::EzspCoprocessor::AirNetwork air(const QString& nwid)
{
    return {RVNetwork::panidFromNwid(nwid), 0x0100, quint8(std::countr_zero(RVNetwork::chmaskFromNwid(nwid))), -50};
}

// Discovery requests among the datagrams a module received: the magic and a zero command.
int discoveryQueries(const fwpeer::EtherModulePeer& module)
{
    int n = 0;
    for (const QByteArray& d : module.udpRequests())
        if (d == QByteArray("Pyxo") + QByteArray(8, '\0'))
            ++n;
    return n;
}

// A site: a map with networks, zones, gateway records and fixtures; gateway modules found by
// discovery are made as fake gateways carrying the units of their network's fixtures.
class PushWizardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clock.setFastPause(true);
        clock.setStepPerPause(1000);
        gwClock.setFastPause(true);
        g_forceSync = false;
        KXGN::setPortForTests(module.udpPort());
        DiscoveryAgent::setInterfaceLister([] {
            return QList<EthernetInterface> {{QStringLiteral("Ethernet"), QStringLiteral("en0"),
                                              QStringLiteral("00:11:22:33:44:55"), QHostAddress(QStringLiteral("127.0.0.2")),
                                              QHostAddress(QStringLiteral("127.0.0.1"))}};
        });
        DiscoveryAgent::setGatewayMaker([this](const QHostAddress&, quint32 sn, bool&) -> Gateway* {
            if (!answering.contains(sn))
                return nullptr;
            auto* gw = new fwpeer::FakeGateway(Gateway::TypeTCPEmber, answering.value(sn));
            gw->setClock(&clock);
            for (const auto& [fsn, nwid] : units)
                if (nwid == answering.value(sn))
                    gw->addUnit(fsn).setRegister(0x1D, "00");
            if (slowFirstCommandMs > 0)
                gw->script().delay(QString(), slowFirstCommandMs, 1);
            if (!holdPrefix.isEmpty())
                gw->hold(holdPrefix);
            made[sn].push_back(gw);
            return gw;
        });
        gg->setClock(&clock);
        DiscoveryAgent::setPortLister([this] {
            QList<DiscoveryAgent::UsbPort> ports;
            for (const auto& p : adapters)
                if (p->isOpen() && QFile::exists(p->slavePath()))
                    ports.append({p->slavePath(), p->slavePath(), QStringLiteral("adapter"), true, 0x1A86, true, 0x7523});
            return ports;
        });
        DiscoveryAgent::setUsbGatewaySetup([this](Gateway_USB_Ember* g) {
            g->setClock(&gwClock);
            g->serialThread()->setClock(&gwClock);
        });
        // No adapter plugged in: the insert-adapter prompt is closed as a person would.
        promptCloser.setInterval(20);
        QObject::connect(&promptCloser, &QTimer::timeout, [this] {
            if (closePrompt && gg->prompt()) {
                gg->prompt()->reject();
                ++promptsClosed;
            }
        });
        promptCloser.start();

        rule = new RVRule();
        rule->m_activeLevel = 100;
        rule->m_inactiveLevel = 1;
        rule->m_delay = 90;
        model.m_rules.append(rule);
    }
    void TearDown() override
    {
        promptCloser.stop();
        // The adapter's leave after a wizard runs on a worker of its own: it ends before the adapter.
        EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 30000));
        // A joined adapter's leave ends before the peers and the clocks go.
        EXPECT_TRUE(fwtest::releaseSharedAdapter());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DiscoveryAgent::setInterfaceLister({});
        DiscoveryAgent::setGatewayMaker({});
        DiscoveryAgent::setPortLister({});
        DiscoveryAgent::setUsbGatewaySetup({});
        KXGN::setPortForTests(KXGN::s_port);
        gg->setClock(nullptr);
        g_pushw_pmuList.clear();
        g_pushw_failedPmuList.clear();
        g_forceSync = false;
    }

    // A network with its zone and, when sn is not 0, its gateway record (fixed address or DHCP).
    RVZone* network(const QString& nwid, quint32 sn, bool fixedAddress, const QString& zoneName = QString())
    {
        auto* n = new RVNetwork();
        RVNetwork::groupAndFreqFromNwid(nwid, &n->m_groupNumber, &n->m_freqIndex, &n->m_encrypted);
        if (sn != 0) {
            auto* record = new fwpeer::FakeGateway(Gateway::TypeTCPEmber, nwid);
            record->m_sn = sn;
            record->m_address = fwpeer::EtherModulePeer::address();
            record->m_dhcp = !fixedAddress;
            model.m_gateways.append(record);
            n->m_gatewayUuid = record->m_uuid;
        }
        model.m_networks.append(n);
        RVZone* z = model.createNewZone();
        z->m_ruleUuid = rule->m_uuid;
        z->m_networkId = nwid;
        z->m_name = zoneName.isEmpty() ? QStringLiteral("Zone ") + nwid : zoneName;
        z->m_rampUpSpeed = 3;
        z->m_rampDownSpeed = 4;
        return z;
    }
    PMU_Remote* fixture(RVZone* zone, quint32 sn)
    {
        auto* p = new PMU_Remote(sn, sn & 0xFFFF);
        p->m_zoneId = zone->m_zoneId;
        p->m_networkId = zone->m_networkId;
        p->m_mapName = QStringLiteral("Fixture %1").arg(sn, 0, 16);
        p->m_mapAmbActLev = 0x1ABC;
        model.m_pmus.append(p);
        units.emplace_back(sn, zone->m_networkId);
        return p;
    }
    fwpeer::RadioCoprocessorPty& addAdapter()
    {
        adapters.push_back(std::make_unique<fwpeer::RadioCoprocessorPty>());
        return *adapters.back();
    }
    std::unique_ptr<PushWizard> open(PushWizard::PUSHWIZARDOP op)
    {
        auto w = std::make_unique<PushWizard>(&model, op);
        w->show();
        return w;
    }
    // Next on the choose page, as a person clicks it.
    static bool next(PushWizard& w)
    {
        QAbstractButton* b = w.button(QWizard::NextButton);
        if (!b || !b->isEnabled() || !b->isVisible())
            return false;
        b->click();
        return w.currentId() == 1;
    }
    static QString logText(PushWizard& w) { return fwtest::DialogDriver(&w).find<QTextEdit>("update_log_textEdit")->toPlainText(); }
    static QString totalLabel(PushWizard& w) { return fwtest::DialogDriver(&w).text("update_total_label"); }
    // Moves the clock until every worker of the run has ended and the run is complete.
    bool runToEnd(PushWizard& w, int ms = 30000)
    {
        return fwtest::moveClockUntil(
            clock, [&] { return w.updatePage()->isComplete() && w.updatePage()->workers().isEmpty(); }, 100, ms);
    }
    static QStringList texts(const QList<PMU*>& list)
    {
        QStringList out;
        for (PMU* p : list)
            out << p->m_mapName;
        return out;
    }
    QList<quint64> commandedSerials(quint32 gatewaySn)
    {
        QList<quint64> out;
        for (fwpeer::FakeGateway* g : made[gatewaySn])
            if (g)
                for (const auto& c : g->commands())
                    if (c.kind == fwpeer::FakeGateway::Command::Device && !out.contains(c.sn))
                        out << c.sn;
        return out;
    }

    // A sync of every fixture until the worker of gateway gwSn is held by its unit (holdPrefix).
    struct Held
    {
        std::unique_ptr<PushWizard> wizard;
        QPointer<fwpeer::FakeGateway> gateway;
        QPointer<PushWUpdateThread> worker;
    };
    Held syncUntilHeld(quint32 gwSn)
    {
        Held h {open(PushWizard::SYNC), {}, {}};
        fwtest::DialogDriver(h.wizard.get()).find<QTableWidget>("light_tableWidget")->selectAll();
        EXPECT_TRUE(next(*h.wizard));
        const auto holding = [&] { return !made[gwSn].empty() && made[gwSn].back() && made[gwSn].back()->held() > 0; };
        EXPECT_TRUE(fwtest::moveClockUntil(clock, holding, 100, 30000)) << qPrintable(logText(*h.wizard));
        if (!holding() || h.wizard->updatePage()->workers().size() != 1)
            return h;
        h.gateway = made[gwSn].back();
        h.worker = h.wizard->updatePage()->workers().first();
        return h;
    }

    fwtest::OffsetClock clock;
    fwtest::OffsetClock gwClock;
    fwtest::CurrentClockScope clockScope {&clock};
    ScriptedPrompts prompts;
    fwpeer::EtherModulePeer module;
    GlobalGateway* gg = GlobalGateway::Instance();
    std::vector<std::unique_ptr<fwpeer::RadioCoprocessorPty>> adapters;
    QTimer promptCloser;
    bool closePrompt = true;
    int promptsClosed = 0;
    // Gateway serial numbers the maker builds, with their network; the gateways it made.
    QMap<quint32, QString> answering;
    std::vector<std::pair<quint32, QString>> units;
    // (a duplicate answer's gateway is deleted by the agent at once)
    std::map<quint32, std::vector<QPointer<fwpeer::FakeGateway>>> made;
    int slowFirstCommandMs = 0;
    QString holdPrefix;  // the commands the units leave unanswered whatever the stop says
    RVModel model;
    RVRule* rule = nullptr;
};

}  // namespace

TEST_F(PushWizardTest, CancelOnTheChoosePageClosesAndNoUnitHearsAnything)
{
    answering.insert(0x00A1A1A1, "A01");
    module.setSerialNumber(0x00A1A1A1);
    RVZone* z = network("A01", 0x00A1A1A1, false);
    PMU_Remote* p = fixture(z, 0x0A4400C1);
    auto w = open(PushWizard::SYNC);
    fwtest::DialogDriver drive(w.get());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Sync Fixtures with Map"));
    EXPECT_EQ(drive.find<QTableWidget>("light_tableWidget")->rowCount(), 1);
    drive.find<QTableWidget>("light_tableWidget")->selectRow(0);
    EXPECT_EQ(g_pushw_pmuList, QList<PMU*> {p});
    drive.screenshot(QStringLiteral("pushwizard_choose"));
    ASSERT_TRUE(drive.click(QStringLiteral("cancel_pushButton")));
    fwtest::pumpUntil([&] { return false; }, 200);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), QDialog::Rejected);
    EXPECT_TRUE(module.udpRequests().isEmpty());
    EXPECT_TRUE(made.empty());
}

TEST_F(PushWizardTest, StaticGatewaysAreConnectedWithoutDiscovery)
{
    // No maker: the page asks the module its port as a map gateway of protocol 1.
    DiscoveryAgent::setGatewayMaker({});
    constexpr quint32 gwSn = 0x00ABCDEF;
    module.setSerialNumber(gwSn);
    RVZone* z = network("A01", gwSn, true);
    module.core().addNetwork(air("A01"));
    for (quint32 sn : {0x0A4400C1u, 0x0A4400C2u, 0x0A4400C3u}) {
        fixture(z, sn);
        module.core().addFixture(sn, quint16(sn & 0xFFFF)).setRegister(0x1D, "00");
    }
    auto w = open(PushWizard::SYNC);
    fwtest::DialogDriver drive(w.get());
    drive.find<QRadioButton>("zone_radioButton")->setChecked(true);
    ASSERT_EQ(g_pushw_pmuList.size(), 3);
    QStringList labels;
    ASSERT_TRUE(next(*w));
    // The gateway connects on a worker; the run begins at its end.
    ASSERT_TRUE(fwtest::pumpUntil([&] { return !w->updatePage()->workers().isEmpty(); }, 20000)) << qPrintable(logText(*w));
    labels << totalLabel(*w);
    ASSERT_TRUE(runToEnd(*w)) << qPrintable(logText(*w));
    labels << totalLabel(*w);
    EXPECT_EQ(labels, (QStringList {"0/3 Complete", "3/3 complete"})) << qPrintable(logText(*w));
    EXPECT_TRUE(logText(*w).contains("Connecting to static gateways"));
    EXPECT_EQ(discoveryQueries(module), 0);
    EXPECT_FALSE(module.udpRequests().isEmpty());  // the port query
    EXPECT_TRUE(w->button(QWizard::FinishButton)->isEnabled());
    drive.screenshot(QStringLiteral("pushwizard_run_static"));
}

TEST_F(PushWizardTest, AGatewayThatDoesNotAnswerLeavesItsNetworkToTheAdapter)
{
    answering.insert(0x00A1A1A1, "A01");
    module.setSerialNumber(0x00A1A1A1);
    PMU_Remote* a = fixture(network("A01", 0x00A1A1A1, false), 0x0A4400C1);
    PMU_Remote* b = fixture(network("B02", 0x00B2B2B2, false), 0x0A4400C2);
    fwpeer::RadioCoprocessorPty& adapter = addAdapter();
    adapter.core().addNetwork(air("B02"));
    adapter.core().addFixture(0x0A4400C2, 0x00C2).setRegister(0x1D, "00");
    auto w = open(PushWizard::SYNC);
    fwtest::DialogDriver drive(w.get());
    drive.find<QTableWidget>("light_tableWidget")->selectAll();
    ASSERT_EQ(g_pushw_pmuList.size(), 2);
    ASSERT_TRUE(next(*w));
    ASSERT_TRUE(fwtest::moveClockUntil(clock, [&] { return logText(*w).contains("USB Wireless Adapter found"); }, 100,
                                       20000))
        << qPrintable(logText(*w));
    EXPECT_EQ(discoveryQueries(module), 10);
    EXPECT_TRUE(logText(*w).contains("No Ethernet Gateway found for B02 - searching for USB Wireless Adapter"));
    QStringList names;
    for (PushWUpdateThread* t : w->updatePage()->workers())
        names << t->m_name;
    EXPECT_TRUE(names.contains("USB")) << qPrintable(names.join(','));
    EXPECT_EQ(drive.find<QLabel>("worker_label_USB")->text().left(3), QStringLiteral("USB"));
    drive.screenshot(QStringLiteral("pushwizard_run_adapter"));
    ASSERT_TRUE(runToEnd(*w)) << qPrintable(logText(*w));
    // Each network's fixtures went to their own radio, and both were synced.
    EXPECT_EQ(commandedSerials(0x00A1A1A1), QList<quint64> {a->m_EEsn});
    EXPECT_TRUE(g_pushw_failedPmuList.isEmpty()) << qPrintable(logText(*w));
    EXPECT_TRUE(logText(*w).contains(QStringLiteral("%1/USB").arg(b->getEESNStr()))) << qPrintable(logText(*w));
    EXPECT_EQ(totalLabel(*w), QStringLiteral("2/2 complete"));
}

// With AES on, the table refuses a fixture without encryption support, and so do the zone and
// network ways of choosing.
TEST_F(PushWizardTest, AesRefusesAFixtureWithoutEncryptionInEveryWayOfChoosing)
{
    model.m_encryptionEnabled = true;
    struct Case
    {
        PushWizard::PUSHWIZARDOP op;
        const char* nwid;
        bool refused;
    };
    const Case cases[] = {
        {PushWizard::SYNC, "A01", true},
        {PushWizard::VERIFY, "A01", false},  // its network is not encrypted
        {PushWizard::VERIFY, "A01E", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.op == PushWizard::SYNC ? "sync " : "verify ") + c.nwid);
        qDeleteAll(model.m_pmus);
        model.m_pmus.clear();
        prompts.asked.clear();
        RVZone* z = model.getRVZonebyName(QStringLiteral("Zone ") + c.nwid);
        if (!z)
            z = network(c.nwid, 0, false);
        PMU_Remote* old = fixture(z, 0x0A4400D1);
        old->m_EEfwRevDate = 0x020000150101ull;  // 2.0.0: no encryption
        old->m_lastCommandState = 1;  // never read, so that a verify lists it too
        PMU_Remote* fresh = fixture(z, 0x0A4400D2);
        fresh->m_EEfwRevDate = 0x020100150101ull;
        fresh->m_lastCommandState = 1;
        auto w = open(c.op);
        fwtest::DialogDriver drive(w.get());
        auto* table = drive.find<QTableWidget>("light_tableWidget");
        ASSERT_EQ(table->rowCount(), 2);
        QTableWidgetItem* oldItem = table->findItems(old->m_mapName, Qt::MatchExactly).value(0);
        ASSERT_NE(oldItem, nullptr);
        EXPECT_EQ(bool(oldItem->flags() & Qt::ItemIsSelectable), !c.refused);
        EXPECT_EQ(bool(oldItem->flags() & Qt::ItemIsEnabled), !c.refused);
        EXPECT_EQ(oldItem->toolTip() == kAesTip, c.refused);
        EXPECT_EQ(prompts.asked.size(), c.refused ? 1 : 0);
        if (c.refused && !prompts.asked.isEmpty()) {
            EXPECT_TRUE(prompts.asked[0].text.startsWith("There is a fixture in this map that does not support AES"));
        }
        table->selectAll();
        const QList<PMU*> everyone = c.refused ? QList<PMU*> {fresh} : QList<PMU*> {old, fresh};
        EXPECT_EQ(QSet<PMU*>(g_pushw_pmuList.cbegin(), g_pushw_pmuList.cend()),
                  QSet<PMU*>(everyone.cbegin(), everyone.cend()));
        drive.find<QRadioButton>("zone_radioButton")->setChecked(true);
        EXPECT_EQ(g_pushw_pmuList, everyone);
        drive.find<QRadioButton>("network_radioButton")->setChecked(true);
        EXPECT_EQ(g_pushw_pmuList, everyone);
        if (c.op == PushWizard::SYNC)
            drive.screenshot(QStringLiteral("pushwizard_choose_aes"));
    }
}

// A fixture that no gateway and no adapter reaches, on Sync, Force Sync and Verify, the question
// for the adapter cancelled: it goes to the failed list uncounted, "0/1 Complete" over an empty
// bar, with Retry enabled.
TEST_F(PushWizardTest, AFixtureNothingReachesIsNotCounted)
{
    const struct
    {
        PushWizard::PUSHWIZARDOP op;
        bool force;
    } cases[] = {{PushWizard::SYNC, false}, {PushWizard::SYNC, true}, {PushWizard::VERIFY, false}};
    PMU_Remote* b = fixture(network("B02", 0, false), 0x0A4400C2);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.op == PushWizard::SYNC ? (c.force ? "force sync" : "sync") : "verify"));
        g_forceSync = c.force;
        g_pushw_failedPmuList.clear();
        promptsClosed = 0;
        auto w = open(c.op);
        fwtest::DialogDriver drive(w.get());
        drive.find<QTableWidget>("light_tableWidget")->selectAll();
        ASSERT_TRUE(next(*w));
        ASSERT_TRUE(runToEnd(*w)) << qPrintable(logText(*w));
        EXPECT_EQ(promptsClosed, 1);
        EXPECT_TRUE(logText(*w).contains("No USB Wireless Adapter found"));
        EXPECT_EQ(totalLabel(*w), QStringLiteral("0/1 Complete")) << qPrintable(logText(*w));
        EXPECT_EQ(drive.find<QProgressBar>("update_total_progressBar")->value(), 0);
        EXPECT_EQ(g_pushw_failedPmuList, QList<PMU*> {b});
        EXPECT_TRUE(drive.isEnabled("retry_pushButton"));
    }
}

// A network that no gateway and no adapter reaches, beside one a gateway serves: Retry is
// enabled, and Retry runs the fixture nothing reached alone.
TEST_F(PushWizardTest, AFixtureNothingReachesFailsAndRetryRunsOnlyTheFailed)
{
    answering.insert(0x00A1A1A1, "A01");
    module.setSerialNumber(0x00A1A1A1);
    PMU_Remote* a = fixture(network("A01", 0x00A1A1A1, false), 0x0A4400C1);
    PMU_Remote* b = fixture(network("B02", 0x00B2B2B2, false), 0x0A4400C2);
    auto w = open(PushWizard::SYNC);
    fwtest::DialogDriver drive(w.get());
    drive.find<QTableWidget>("light_tableWidget")->selectAll();
    ASSERT_TRUE(next(*w));
    ASSERT_TRUE(runToEnd(*w)) << qPrintable(logText(*w));
    EXPECT_TRUE(logText(*w).contains("No USB Wireless Adapter found"));
    EXPECT_EQ(g_pushw_failedPmuList, QList<PMU*> {b});
    EXPECT_TRUE(drive.isEnabled("retry_pushButton"));
    EXPECT_EQ(commandedSerials(0x00A1A1A1), QList<quint64> {0x0A4400C1});
    EXPECT_TRUE(logText(*w).contains(gatewayIPInstructionStr()));
    (void)a;

    const size_t gatewaysBefore = made[0x00A1A1A1].size();
    ASSERT_TRUE(drive.click(QStringLiteral("retry_pushButton")));
    EXPECT_FALSE(drive.isEnabled("retry_pushButton"));
    EXPECT_EQ(totalLabel(*w), QStringLiteral("Discovering Gateways"));
    ASSERT_TRUE(runToEnd(*w)) << qPrintable(logText(*w));
    EXPECT_EQ(g_pushw_failedPmuList, QList<PMU*> {b});
    EXPECT_TRUE(drive.isEnabled("retry_pushButton"));
    // No gateway of the retry got a command: the fixture that succeeded was not run again.
    for (size_t i = gatewaysBefore; i < made[0x00A1A1A1].size(); ++i)
        if (made[0x00A1A1A1][i]) {
            EXPECT_TRUE(made[0x00A1A1A1][i]->commands().isEmpty());
        }
}

// Cancel while a slow unit holds the worker: the worker ends after that fixture, and the
// wizard closes only once it has ended.
TEST_F(PushWizardTest, CancelOnTheRunPageWaitsForTheWorkersToEnd)
{
    answering.insert(0x00A1A1A1, "A01");
    module.setSerialNumber(0x00A1A1A1);
    slowFirstCommandMs = 600;
    RVZone* z = network("A01", 0x00A1A1A1, true);
    fixture(z, 0x0A4400C1);
    fixture(z, 0x0A4400C2);
    auto w = open(PushWizard::SYNC);
    fwtest::DialogDriver drive(w.get());
    drive.find<QTableWidget>("light_tableWidget")->selectAll();
    ASSERT_TRUE(next(*w));
    ASSERT_TRUE(fwtest::pumpUntil([&] { return !commandedSerials(0x00A1A1A1).isEmpty(); }, 10000))
        << qPrintable(logText(*w));
    bool workersLeftAtClose = true;
    QObject::connect(w.get(), &QDialog::rejected, [&] { workersLeftAtClose = !w->updatePage()->workers().isEmpty(); });
    ASSERT_TRUE(drive.click(QStringLiteral("cancel_pushButton")));
    EXPECT_TRUE(w->isVisible());  // the worker is still on its fixture
    ASSERT_EQ(w->updatePage()->workers().size(), 1);
    ASSERT_TRUE(fwtest::moveClockUntil(clock, [&] { return !w->isVisible(); }, 100, 20000)) << qPrintable(logText(*w));
    EXPECT_FALSE(workersLeftAtClose);
    EXPECT_EQ(w->result(), QDialog::Rejected);
    const QList<quint64> heard = commandedSerials(0x00A1A1A1);
    EXPECT_EQ(heard.size(), 1) << "the second fixture was not begun";
}

// Escape or a close while a worker ends its fixture, another fixture failed before: the window
// goes once the worker has ended, failures or not (a Cancel keeps it for Retry).
TEST_F(PushWizardTest, EscapeOrCloseAfterAFailureClosesOnceTheWorkersEnd)
{
    answering.insert(0x00A1A1A1, "A01");
    module.setSerialNumber(0x00A1A1A1);
    fixture(network("A01", 0x00A1A1A1, true), 0x0A4400C1);
    PMU_Remote* b = fixture(network("B02", 0, false), 0x0A4400C2);  // nothing reaches it
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "close");
        g_pushw_failedPmuList.clear();
        slowFirstCommandMs = 600;
        auto w = open(PushWizard::SYNC);
        fwtest::DialogDriver drive(w.get());
        drive.find<QTableWidget>("light_tableWidget")->selectAll();
        ASSERT_TRUE(next(*w));
        ASSERT_TRUE(fwtest::pumpUntil(
            [&] { return !commandedSerials(0x00A1A1A1).isEmpty() && g_pushw_failedPmuList.contains(b); }, 10000))
            << qPrintable(logText(*w));
        ASSERT_EQ(w->updatePage()->workers().size(), 1);
        if (escape)
            QTest::keyClick(w.get(), Qt::Key_Escape);
        else
            w->close();
        EXPECT_TRUE(w->isVisible());  // the worker is still on its fixture
        // Within the workers' bound on the clock, which stands: not the bound's timer.
        EXPECT_TRUE(fwtest::pumpUntil([&] { return !w->isVisible(); }, 10000)) << qPrintable(logText(*w));
        EXPECT_EQ(w->result(), QDialog::Rejected);
        made.clear();
    }
}

// Escape while a unit that ignores the stop holds its worker: the window goes at the workers'
// bound, and with the wizard the worker is left to end on its own with the gateway it talks
// through, which no map record names any more.
TEST_F(PushWizardTest, AWorkerHeldPastTheBoundLeavesWithItsGateway)
{
    constexpr quint32 gwSn = 0x00A1A1A1;
    answering.insert(gwSn, "A01");
    module.setSerialNumber(gwSn);
    holdPrefix = QStringLiteral("G");
    PMU_Remote* p = fixture(network("A01", gwSn, true), 0x0A4400C1);
    Held held = syncUntilHeld(gwSn);
    ASSERT_TRUE(held.worker);
    std::unique_ptr<PushWizard>& w = held.wizard;
    QPointer<fwpeer::FakeGateway>& gateway = held.gateway;
    QPointer<PushWUpdateThread>& worker = held.worker;
    // Escape: the window goes at the workers' bound, the worker still running.
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible());
    fwtest::moveClock(clock, KXWorker::s_stopMs);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), QDialog::Rejected);
    w.reset();
    ASSERT_FALSE(worker.isNull());
    ASSERT_FALSE(gateway.isNull()) << "the worker's gateway went with the wizard";
    EXPECT_NE(p->m_gateway, gateway.data());
    gateway->release();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return worker.isNull(); }, 30000));
    EXPECT_TRUE(gateway.isNull());  // it went with its worker
}

namespace {

enum class StopWay { Cancel, Escape, Close, Destroy };

std::string stopWayName(const ::testing::TestParamInfo<StopWay>& info)
{
    const char* const names[] = {"Cancel", "Escape", "Close", "Destroy"};
    return names[int(info.param)];
}

// The sync through the adapter of a fixture away on another network than its zone's, the
// unit silent from its move's "!N1" on, the adapter's waits long.
class PushWizardSilentMove : public PushWizardTest, public ::testing::WithParamInterface<StopWay>
{
};

}  // namespace

// Every way out while the silent unit holds the move: the window answers throughout, the move
// ends at its own deadline within the workers' bound on the run's clock, the record follows
// the move marked to be verified, and the adapter leaves its network after the worker's last
// command.
TEST_P(PushWizardSilentMove, TheWindowAnswersAndTheMoveEndsWithinTheBound)
{
    const StopWay way = GetParam();
    DiscoveryAgent::setUsbGatewaySetup([this](Gateway_USB_Ember* g) {
        g->m_deviceCommandTimeout = 60000;
        g->setClock(&gwClock);
        g->serialThread()->setClock(&gwClock);
    });
    constexpr quint32 sn = 0x0A4400C7;
    PMU_Remote* p = fixture(network("B07", 0, false), sn);
    p->m_networkId = QStringLiteral("C02");
    fwpeer::RadioCoprocessorPty& adapter = addAdapter();
    adapter.core().addNetwork(air("C02"));
    adapter.core().addNetwork(air("B07"));
    adapter.core().addFixture(sn, quint16(sn & 0xFFFF)).setRegister(0x1D, "00");
    auto script = std::make_shared<fwpeer::FixtureUnitScript>();
    script->silence(QStringLiteral("!N"), -1);
    adapter.core().editNode(sn, [&](fwpeer::EzspCoprocessor::RadioNode& n) { n.script = script; });
    const auto moveSent = [&] {
        for (const auto& m : adapter.core().airMessages())
            if (!m.broadcast && m.destination == (sn & 0xFFFF) && m.payload.trimmed() == "!N1")
                return true;
        return false;
    };
    const auto frames = [&](quint16 id) { return int(adapter.core().frameIds().count(id)); };

    auto w = open(PushWizard::SYNC);
    fwtest::DialogDriver drive(w.get());
    drive.find<QTableWidget>("light_tableWidget")->selectAll();
    ASSERT_EQ(g_pushw_pmuList, QList<PMU*> {p});
    ASSERT_TRUE(next(*w));
    ASSERT_TRUE(fwtest::moveClockUntil(clock, moveSent, 100, 30000)) << qPrintable(logText(*w));
    ASSERT_EQ(w->updatePage()->workers().size(), 1);
    QPointer<PushWUpdateThread> worker = w->updatePage()->workers().first();
    drive.screenshot(QStringLiteral("pushwizard_silent_move"));

    // From here the run's clock moves only as the test moves it.
    clock.setStepPerPause(0);
    clock.standStill();
    const qint64 t0 = clock.steadyMs();
    const int leavesBefore = frames(kLeaveFrame);
    fwtest::GapMeter gaps;
    switch (way) {
    case StopWay::Cancel:
        ASSERT_TRUE(drive.click(QStringLiteral("cancel_pushButton")));
        EXPECT_EQ(totalLabel(*w), QStringLiteral("Canceling: finishing the network move..."));
        break;
    case StopWay::Escape:
        QTest::keyClick(w.get(), Qt::Key_Escape);
        break;
    case StopWay::Close:
        w->close();
        break;
    case StopWay::Destroy:
        w.reset();
        break;
    }
    const auto ended = [&] { return worker.isNull() || worker->isFinished(); };
    while (!ended() && clock.steadyMs() - t0 < KXWorker::s_stopMs) {
        fwtest::moveClock(clock, 100);
        fwtest::pumpUntil(ended, 10);
    }
    // By the bound the worker has ended, or it ends with no more time on its clock.
    EXPECT_TRUE(fwtest::pumpUntil(ended, 3000));
    gaps.stop();
    EXPECT_LE(gaps.longestMissMs(), 250);
    EXPECT_LE(clock.steadyMs() - t0, KXWorker::s_stopMs);
    if (way == StopWay::Escape || way == StopWay::Close) {
        EXPECT_TRUE(fwtest::pumpUntil([&] { return !w->isVisible(); }, 3000));
        EXPECT_LE(clock.steadyMs() - t0, KXWorker::s_stopMs - 100) << "closed by the workers' bound, not their end";
    }
    w.reset();
    EXPECT_TRUE(fwtest::pumpUntil([&] { return worker.isNull(); }, 3000));

    // The record follows the move the stop cut short, to be verified there.
    EXPECT_EQ(p->m_networkId, QStringLiteral("B07"));
    EXPECT_TRUE(p->m_tbv);
    // The adapter left once, after the move's "!N1", the worker's last message.
    ASSERT_TRUE(fwtest::pumpUntil([&] { return frames(kLeaveFrame) > leavesBefore; }, 3000));
    const QList<quint16> journal = adapter.core().frameIds();
    EXPECT_GT(journal.lastIndexOf(kLeaveFrame), journal.lastIndexOf(kSendUnicastFrame));
    EXPECT_FALSE(adapter.core().onNetwork());
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, PushWizardSilentMove,
                         ::testing::Values(StopWay::Cancel, StopWay::Escape, StopWay::Close, StopWay::Destroy),
                         stopWayName);

namespace {

// What the window's thread does to the map while a worker handed off at the wizard's close is
// held by its unit.
enum class Meanwhile { Nothing, MapClosed, RecordDeleted, ZoneEdited, ZoneEditedRecordDeleted };
struct LateCase
{
    const char* name;
    bool moving;  // held in the move to the zone's network, else in the name's write
    Meanwhile meanwhile;
    friend void PrintTo(const LateCase& c, std::ostream* os) { *os << c.name; }
};

class PushWizardLateDelivery : public PushWizardTest, public ::testing::WithParamInterface<LateCase>
{
};

}  // namespace

// A worker that outlived its wizard: what it learns after is a map change, told to the map, on
// the fixture of that serial number in the map the run began on. A map closed meanwhile or a
// record deleted meanwhile takes nothing (a logged drop, the map not told), and no fixture of
// the next map is changed. A zone edited meanwhile is no part of the run: the record names the
// network the move's request named.
TEST_P(PushWizardLateDelivery, WhatAWorkerLearnsAfterTheWizardWentIsAChangeOfItsMap)
{
    const LateCase c = GetParam();
    constexpr quint32 gwSn = 0x00A1A1A1;
    constexpr quint32 sn = 0x0A4400C1;
    const QString nwid = c.moving ? QStringLiteral("B07") : QStringLiteral("A01");
    answering.insert(gwSn, nwid);
    module.setSerialNumber(gwSn);
    // The name is written last, as it is what differs; a move is made before it.
    holdPrefix = c.moving ? QStringLiteral("!N") : QStringLiteral("T ");
    RVZone* zone = network(nwid, gwSn, true);
    PMU_Remote* p = fixture(zone, sn);
    if (c.moving)
        p->m_networkId = QStringLiteral("C02");
    Held held = syncUntilHeld(gwSn);
    ASSERT_TRUE(held.worker);
    std::unique_ptr<PushWizard>& w = held.wizard;
    QPointer<fwpeer::FakeGateway>& gateway = held.gateway;
    QPointer<PushWUpdateThread>& worker = held.worker;
    QTest::keyClick(w.get(), Qt::Key_Escape);
    fwtest::moveClock(clock, KXWorker::s_stopMs);
    ASSERT_FALSE(w->isVisible());
    w.reset();
    ASSERT_FALSE(worker.isNull());
    // The run's step is not done: the name still to be written, or the move's answer to come.
    if (c.moving)
        EXPECT_EQ(p->m_networkId, QStringLiteral("C02"));
    else
        EXPECT_TRUE(p->m_EEname.isEmpty());

    PMU_Remote* next = p;
    const bool deleted = c.meanwhile == Meanwhile::RecordDeleted || c.meanwhile == Meanwhile::ZoneEditedRecordDeleted;
    if (c.meanwhile == Meanwhile::MapClosed) {
        model.purge();
        next = new PMU_Remote(sn, sn & 0xFFFF);
        next->m_mapName = QStringLiteral("Other");
        model.m_pmus.append(next);
    }
    if (c.meanwhile == Meanwhile::ZoneEdited || c.meanwhile == Meanwhile::ZoneEditedRecordDeleted) {
        // As the zone dialog writes it, on the window's thread.
        QMutexLocker locked(&model.recordLock());
        zone->m_networkId = QStringLiteral("C03");
    }
    if (deleted) {
        ASSERT_TRUE(model.deletePMU(p->m_uuid));
        p = next = nullptr;
    }
    QSignalSpy told(&model, &RVModel::signalMapChanged);
    fwtest::LogCapture log(100);
    gateway->release();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return worker.isNull(); }, 30000));
    const QString node = QStringLiteral("%1").arg(sn, 8, 16, QLatin1Char('0')).toUpper();
    if (c.meanwhile == Meanwhile::MapClosed) {
        EXPECT_TRUE(next->m_EEname.isEmpty());
        EXPECT_NE(next->m_networkId, nwid);
        EXPECT_EQ(told.count(), 0);
        EXPECT_FALSE(log.matching(QStringLiteral("node %1 came after its map was closed").arg(node)).isEmpty());
    } else if (deleted) {
        EXPECT_EQ(told.count(), 0);
        EXPECT_FALSE(log.matching(QStringLiteral("no record of node %1 any more").arg(node)).isEmpty())
            << qPrintable(log.lines().join('\n'));
        for (PMU* other : std::as_const(model.m_pmus))
            EXPECT_NE(other->m_EEsn, sn);
    } else if (c.moving) {
        // The unit was asked to go to B07: the record follows it there, to be verified.
        EXPECT_EQ(p->m_networkId, QStringLiteral("B07"));
        EXPECT_TRUE(p->m_tbv);
        EXPECT_GE(told.count(), 1) << "the map was not told";
    } else {
        EXPECT_EQ(p->m_EEname, QStringLiteral("Fixture a4400c1"));
        EXPECT_GE(told.count(), 1) << "the map was not told";
    }
}

INSTANTIATE_TEST_SUITE_P(WhatTheWindowDoesMeanwhile, PushWizardLateDelivery,
                         ::testing::Values(LateCase {"MapStillOpen", false, Meanwhile::Nothing},
                                           LateCase {"MapClosedMeanwhile", false, Meanwhile::MapClosed},
                                           LateCase {"RecordDeleted", false, Meanwhile::RecordDeleted},
                                           LateCase {"MoveWithTheZoneEdited", true, Meanwhile::ZoneEdited},
                                           LateCase {"MoveWithTheZoneEditedAndTheRecordDeleted", true,
                                                     Meanwhile::ZoneEditedRecordDeleted}),
                         [](const ::testing::TestParamInfo<LateCase>& info) { return std::string(info.param.name); });

// The wizard's close makes the adapter leave its network, on a thread of its own: with the
// adapter silent the window answers at the close and while the leave waits (its 50 ms timer
// never more than 250 ms late), and the leave lands once the adapter answers.
TEST_F(PushWizardTest, ClosingTheWizardMakesTheAdapterLeaveItsNetwork)
{
    fwpeer::RadioCoprocessorPty& adapter = addAdapter();
    const QString nwid = QStringLiteral("B07");
    const quint64 panid = RVNetwork::panidFromNwid(nwid);
    const quint64 chmask = RVNetwork::chmaskFromNwid(nwid);
    adapter.core().addNetwork(air(nwid));
    ASSERT_NE(gg->getGateway(nullptr, false), nullptr);
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "the adapter silent" : "the adapter answering");
        KXResult joined = KXResult::Failure;
        ASSERT_TRUE(fwtest::offWindow([&] { joined = gg->joinNetwork(panid, chmask, false, false, false, 0, false); }));
        ASSERT_EQ(joined, KXResult::Success);
        ASSERT_TRUE(adapter.core().onNetwork());
        const int before = int(adapter.core().frameIds().count(kLeaveFrame));
        auto w = open(PushWizard::VERIFY);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Verify Fixtures against Map"));
        EXPECT_EQ(int(adapter.core().frameIds().count(kLeaveFrame)), before);
        adapter.setPaused(silent);
        const qsizetype sent = adapter.received().size();
        fwtest::GapMeter gaps;
        w.reset();
        if (silent) {
            // Once the leave has gone out unanswered, the adapter answers again.
            EXPECT_TRUE(fwtest::pumpUntil([&] { return adapter.received().size() > sent; }, 10000));
            adapter.setPaused(false);
        }
        EXPECT_TRUE(fwtest::pumpUntil([&] { return KXWorker::handedOffAlive() == 0; }, 20000));
        gaps.stop();
        EXPECT_LE(gaps.longestMissMs(), 250) << "the window's thread stood still";
        EXPECT_EQ(int(adapter.core().frameIds().count(kLeaveFrame)), before + 1);
        EXPECT_FALSE(adapter.core().onNetwork());
    }
}

// The wizard's leave waits for the workers handed off; a run that joined another network
// meanwhile keeps it.
TEST_F(PushWizardTest, TheLeaveAfterTheWizardSparesARunJoinedMeanwhile)
{
    fwpeer::RadioCoprocessorPty& adapter = addAdapter();
    for (const char* nwid : {"B07", "C02"})
        adapter.core().addNetwork(air(QString::fromLatin1(nwid)));
    const auto joinTo = [&](const char* nwid) {
        const QString n = QString::fromLatin1(nwid);
        KXResult joined = KXResult::Failure;
        fwtest::offWindow([&] {
            joined = gg->joinNetwork(RVNetwork::panidFromNwid(n), RVNetwork::chmaskFromNwid(n), false, false, false, 0,
                                     false);
        });
        return joined;
    };
    ASSERT_NE(gg->getGateway(nullptr, false), nullptr);
    ASSERT_EQ(joinTo("B07"), KXResult::Success);
    // A worker of another dialog, handed off and held in a device exchange.
    fwtest::ThreadGate gate;
    QPointer<fwtest::BodyWorker> held = new fwtest::BodyWorker([&gate] { gate.hold(); });
    held->start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return gate.reached(); }));
    KXWorker::stopAndDelete(held, 0);
    open(PushWizard::VERIFY).reset();

    ASSERT_EQ(joinTo("C02"), KXResult::Success);
    const int leaves = int(adapter.core().frameIds().count(kLeaveFrame));
    gate.open();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return held.isNull(); }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(int(adapter.core().frameIds().count(kLeaveFrame)), leaves);
    EXPECT_TRUE(adapter.core().onNetwork());
}

// A run on the adapter, then a worker of another dialog, handed off, joins another network:
// the wizard's leave after it takes only its own workers' joins, so the other one stays.
TEST_F(PushWizardTest, TheLeaveAfterTheWizardKeepsAJoinMadeAfterItsOwnRun)
{
    QSettings().setValue(QStringLiteral("useTelegesisOnly"), true);
    fixture(network("B07", 0, false), 0x0A4400C7);
    fwpeer::RadioCoprocessorPty& adapter = addAdapter();
    for (const char* nwid : {"B07", "C02"})
        adapter.core().addNetwork(air(QString::fromLatin1(nwid)));
    adapter.core().addFixture(0x0A4400C7, 0x00C7).setRegister(0x1D, "00");
    auto w = open(PushWizard::VERIFY);
    fwtest::DialogDriver(w.get()).find<QTableWidget>("light_tableWidget")->selectAll();
    ASSERT_TRUE(next(*w));
    ASSERT_TRUE(runToEnd(*w)) << qPrintable(logText(*w));
    EXPECT_TRUE(logText(*w).contains("Wireless Adapter joined network B07")) << qPrintable(logText(*w));
    EXPECT_FALSE(adapter.core().onNetwork());  // the worker left its own join at its end

    fwtest::ThreadGate gate;
    QPointer<fwtest::BodyWorker> held = new fwtest::BodyWorker([&] {
        const QString c02 = QStringLiteral("C02");
        if (gg->joinNetwork(RVNetwork::panidFromNwid(c02), RVNetwork::chmaskFromNwid(c02), false, false, false, 0,
                            false)
            == KXResult::Success)
            gate.hold();
    });
    held->start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return gate.reached(); }, 20000));
    KXWorker::stopAndDelete(held, 0);
    const int leaves = int(adapter.core().frameIds().count(kLeaveFrame));
    w.reset();
    gate.open();
    ASSERT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 20000));
    QCoreApplication::processEvents();
    EXPECT_EQ(int(adapter.core().frameIds().count(kLeaveFrame)), leaves) << "the other dialog's join was left";
    EXPECT_TRUE(adapter.core().onNetwork());
    QSettings().remove(QStringLiteral("useTelegesisOnly"));
}

// Next on a verify: the to-be-verified marks decide whether the user is asked, and what is run.
TEST_F(PushWizardTest, VerifyAsksOnlyWhenSomeChosenFixturesArePendingVerification)
{
    struct Case
    {
        const char* name;
        QList<bool> marks;
        QList<QMessageBox::StandardButton> answers;
        bool leaves;
        int asked;
        QList<int> run;  // indexes of the fixtures left in the run
    };
    const Case cases[] = {
        {"none marked", {false, false}, {}, true, 0, {0, 1}},
        {"all marked", {true, true}, {}, true, 0, {0, 1}},
        {"some, Continue", {true, false}, {QMessageBox::Apply}, true, 1, {0}},
        {"some, Start Over", {true, false}, {QMessageBox::Reset}, true, 1, {0, 1}},
        {"some, Cancel", {true, false}, {QMessageBox::Cancel}, false, 1, {0, 1}},
    };
    RVZone* z = network("A01", 0, false);
    PMU_Remote* f[2] = {fixture(z, 0x0A4400E1), fixture(z, 0x0A4400E2)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 2; ++i) {
            f[i]->m_tbv = c.marks[i];
            f[i]->m_lastCommandState = 2;
        }
        prompts.asked.clear();
        prompts.answers = c.answers;
        auto w = open(PushWizard::VERIFY);
        fwtest::DialogDriver drive(w.get());
        EXPECT_TRUE(drive.find<QAbstractButton>("autoSelect_pushButton")->isVisible());
        drive.find<QTableWidget>("light_tableWidget")->selectAll();
        int changed = 0;
        QObject::connect(w.get(), &PushWizard::sigMapChanged, [&] { ++changed; });
        EXPECT_EQ(w->choosePage()->validatePage(), c.leaves);
        EXPECT_EQ(prompts.asked.size(), c.asked);
        if (c.asked == 1) {
            EXPECT_TRUE(prompts.asked[0].text.startsWith("Some of the selected fixtures are part of a pending verify"));
            EXPECT_EQ(prompts.asked[0].defaultButton, QMessageBox::Apply);
        }
        if (!c.leaves)
            continue;
        QList<PMU*> run;
        for (int i : c.run)
            run << f[i];
        EXPECT_EQ(g_pushw_pmuList, run);
        for (PMU* p : run)
            EXPECT_TRUE(p->m_tbv);
        EXPECT_EQ(changed, 1);
    }
}

// Auto Select takes exactly the fixtures marked to be verified.
TEST_F(PushWizardTest, AutoSelectTakesTheMarkedFixtures)
{
    RVZone* z = network("A01", 0, false);
    PMU_Remote* marked = fixture(z, 0x0A4400E1);
    PMU_Remote* plain = fixture(z, 0x0A4400E2);
    marked->m_tbv = true;
    marked->m_lastCommandState = plain->m_lastCommandState = 2;
    auto w = open(PushWizard::VERIFY);
    fwtest::DialogDriver drive(w.get());
    drive.find<QTableWidget>("light_tableWidget")->selectRow(1);
    ASSERT_TRUE(drive.click(QStringLiteral("autoSelect_pushButton")));
    EXPECT_EQ(g_pushw_pmuList, QList<PMU*> {marked});
    EXPECT_EQ(drive.text("summary_label"), QStringLiteral("1 Fixtures selected"));
}

// The option boxes by operation and settings, and the run options they become on Next.
TEST_F(PushWizardTest, OptionBoxesShowBySettingsAndBecomeTheRunOptions)
{
    RVZone* z = network("A01", 0, false);
    fixture(z, 0x0A4400E1);
    const char* const syncOnly[] = {"resetLights_checkBox", "onlyChangeNetworks_checkBox"};
    const char* const bySetting[] = {"issueTargetedWirelessReset_checkBox", "correctWQL2PowerRegisters_checkBox",
                                     "boostWQL2MinDim_checkBox", "sensorTesting_checkBox"};
    for (bool allowed : {false, true}) {
        QSettings s;
        for (const char* key : {"allowWirelessResets", "supportModeEnabled", "sensorTestingModeAllowed"})
            s.setValue(QString::fromLatin1(key), allowed);
        for (PushWizard::PUSHWIZARDOP op : {PushWizard::SYNC, PushWizard::VERIFY}) {
            SCOPED_TRACE(QStringLiteral("allowed %1 op %2").arg(allowed).arg(int(op)).toStdString());
            auto w = open(op);
            fwtest::DialogDriver drive(w.get());
            for (const char* name : syncOnly)
                EXPECT_EQ(drive.find(name)->isVisible(), op == PushWizard::SYNC) << name;
            for (const char* name : bySetting)
                EXPECT_EQ(drive.find(name)->isVisible(), op == PushWizard::SYNC && allowed) << name;
            EXPECT_EQ(drive.find<QAbstractButton>("autoSelect_pushButton")->isVisible(), op == PushWizard::VERIFY);
            for (const char* name : {"onlyChangeNetworks_checkBox", "issueTargetedWirelessReset_checkBox",
                                     "correctWQL2PowerRegisters_checkBox", "boostWQL2MinDim_checkBox",
                                     "sensorTesting_checkBox"})
                drive.find<QAbstractButton>(name)->setChecked(true);
            drive.find<QComboBox>("sensorTesting_comboBox")->setCurrentIndex(1);
            drive.find<QTableWidget>("light_tableWidget")->selectAll();
            ASSERT_TRUE(w->choosePage()->validatePage());
            const bool sync = op == PushWizard::SYNC;
            EXPECT_EQ(g_onlyChangeNetworks, sync);
            EXPECT_EQ(g_issueTargetedWirelessReset, sync);
            EXPECT_EQ(g_correctKXE2PowerRegisters, sync);
            EXPECT_EQ(g_boostKXE2MinDim, sync);
            EXPECT_TRUE(g_modifySensorTestingMode);
            EXPECT_TRUE(g_enableSensorTestingMode);
            EXPECT_FALSE(g_resetLights);
            if (sync && allowed)
                drive.screenshot(QStringLiteral("pushwizard_choose_options"));
        }
    }
    // The reset box asks first; its Cancel keeps the user on the page.
    auto w = open(PushWizard::SYNC);
    fwtest::DialogDriver drive(w.get());
    drive.find<QTableWidget>("light_tableWidget")->selectAll();
    drive.find<QAbstractButton>("resetLights_checkBox")->setChecked(true);
    prompts.asked.clear();
    prompts.answers = {QMessageBox::Cancel};
    EXPECT_FALSE(w->choosePage()->validatePage());
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Reset Warning"));
    g_resetLights = g_modifySensorTestingMode = g_enableSensorTestingMode = g_onlyChangeNetworks = false;
    g_issueTargetedWirelessReset = g_correctKXE2PowerRegisters = g_boostKXE2MinDim = false;
}

// "Use USB Wireless Adapter only": the setting checks the box, no discovery is made and every
// fixture goes to the adapter's worker.
TEST_F(PushWizardTest, AdapterOnlyMakesNoDiscovery)
{
    QSettings().setValue(QStringLiteral("useTelegesisOnly"), true);
    answering.insert(0x00A1A1A1, "A01");
    module.setSerialNumber(0x00A1A1A1);
    fixture(network("A01", 0x00A1A1A1, false), 0x0A4400C1);
    fwpeer::RadioCoprocessorPty& adapter = addAdapter();
    adapter.core().addNetwork(air("A01"));
    adapter.core().addFixture(0x0A4400C1, 0x00C1).setRegister(0x1D, "00");
    auto w = open(PushWizard::SYNC);
    fwtest::DialogDriver drive(w.get());
    EXPECT_TRUE(drive.find<QAbstractButton>("telegesisOnly_checkBox")->isChecked());
    drive.find<QTableWidget>("light_tableWidget")->selectAll();
    ASSERT_TRUE(next(*w));
    ASSERT_TRUE(fwtest::moveClockUntil(clock, [&] { return logText(*w).contains("USB Wireless Adapter found"); }, 100,
                                       20000))
        << qPrintable(logText(*w));
    QStringList names;
    for (PushWUpdateThread* t : w->updatePage()->workers())
        names << t->m_name;
    EXPECT_EQ(names, QStringList {"USB"});
    EXPECT_TRUE(module.udpRequests().isEmpty());
    EXPECT_FALSE(logText(*w).contains("No Ethernet Gateway found"));
    ASSERT_TRUE(runToEnd(*w)) << qPrintable(logText(*w));
    QSettings().remove(QStringLiteral("useTelegesisOnly"));
}

// A light-bar interruption counts once per fixture, and the notice names the process.
TEST_F(PushWizardTest, LightBarNoticeCountsEachFixtureOnce)
{
    struct Case
    {
        PushWizard::PUSHWIZARDOP op;
        QList<unsigned long> reports;
        QString notice;
    };
    const QString email = QLatin1String(kSupportEmail);
    const Case cases[] = {
        {PushWizard::SYNC, {}, QString()},
        {PushWizard::SYNC, {7, 7},
         "A lightbar communications interruption occurred on 1 fixture during the syncing process. If you see any "
         "light bar issues with this fixture, please contact " + email + "."},
        {PushWizard::VERIFY, {7, 8, 7},
         "A lightbar communications interruption occurred on 2 fixtures during the verification process. If you see "
         "any light bar issues with these fixtures, please contact " + email + "."},
    };
    for (const Case& c : cases) {
        PushWizard w(&model, c.op);
        for (unsigned long sn : c.reports)
            w.updatePage()->slotFoundBadLightBar(sn);
        w.updatePage()->reportLightBarErrors();
        EXPECT_EQ(logText(w), c.notice);
    }
}

// Which fixtures a sync, a force sync and a verify list, and the preselection of the main
// window's choice: the first preselected fixture sets the combo boxes even when it cannot be
// chosen itself.
TEST_F(PushWizardTest, EligibilityByStateAndPreselection)
{
    rule->m_activeLevel = rule->m_inactiveLevel = 0xFFFFFFFF;
    RVZone* a = network("A01", 0, false);
    RVZone* b = network("B02", 0, false);
    PMU_Remote* unread = fixture(a, 0x0A4400F0);
    unread->m_lastCommandState = 1;
    PMU_Remote* matching = fixture(a, 0x0A4400F1);
    matching->m_lastCommandState = 2;
    matching->m_EEname = matching->m_mapName;
    matching->m_EEminDim = 0xFFFFFFFF;
    matching->m_EEdelay = matching->deviceDelayFor(rule->m_delay);
    PMU_Remote* failed = fixture(a, 0x0A4400F2);
    failed->m_lastCommandState = 3;
    PMU_Remote* other = fixture(b, 0x0A4400F3);
    other->m_lastCommandState = 1;
    ASSERT_EQ(unread->getCommState(&model), 0);
    ASSERT_EQ(matching->getCommState(&model), 1);
    ASSERT_EQ(failed->getCommState(&model), 4);

    struct Case
    {
        const char* name;
        PushWizard::PUSHWIZARDOP op;
        bool force;
        QStringList rows;
    };
    const Case cases[] = {
        {"sync", PushWizard::SYNC, false, {"Fixture a4400f0", "Fixture a4400f2", "Fixture a4400f3"}},
        {"force sync", PushWizard::SYNC, true,
         {"Fixture a4400f0", "Fixture a4400f1", "Fixture a4400f2", "Fixture a4400f3"}},
        {"verify", PushWizard::VERIFY, false,
         {"Fixture a4400f0", "Fixture a4400f1", "Fixture a4400f2", "Fixture a4400f3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_forceSync = c.force;
        auto w = open(c.op);
        auto* table = fwtest::DialogDriver(w.get()).find<QTableWidget>("light_tableWidget");
        QStringList rows;
        for (int r = 0; r < table->rowCount(); ++r)
            rows << table->item(r, 0)->text();
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(table->item(0, 0)->toolTip(), QStringLiteral("Unprogrammed Fixture"));
    }
    g_forceSync = false;

    QList<QUuid> chosen {matching->m_uuid, other->m_uuid};
    PushWizard w(&model, PushWizard::SYNC);
    w.setSelectedPMUList(chosen);
    w.show();
    fwtest::DialogDriver drive(&w);
    EXPECT_EQ(drive.find<QComboBox>("network_comboBox")->currentText(), QStringLiteral("A01"));
    EXPECT_EQ(drive.find<QComboBox>("zone_comboBox")->currentText(), QStringLiteral("Zone A01"));
    EXPECT_EQ(g_pushw_pmuList, QList<PMU*> {other});
    EXPECT_EQ(drive.text("summary_label"), QStringLiteral("1 Fixtures selected"));
    const QList<QTableWidgetItem*> selected = drive.find<QTableWidget>("light_tableWidget")->selectedItems();
    ASSERT_EQ(selected.size(), 3);  // the whole row
    EXPECT_EQ(selected[0]->text(), other->m_mapName);
}

// A worker's questions are put to the user on the page, and the answer goes back to the
// worker that asked; a signal from anything else is not answered.
TEST_F(PushWizardTest, QuestionsOfAWorkerAreAnsweredIntoThatWorker)
{
    PushWizard w(&model, PushWizard::SYNC);
    fwpeer::FakeGateway radio;
    auto* worker = new PushWUpdateThread("A01", &radio, nullptr, nullptr, &model, PushWizard::SYNC, {}, w.updatePage());
    struct Case
    {
        const char* name;
        std::function<void()> ask;
        QList<QMessageBox::StandardButton> answers;
        QString title;
        int answer;
    };
    const Case cases[] = {
        {"December clock", [&] { emit worker->sigShowHappyHolidaysDialog(QDateTime(QDate(2026, 11, 30), QTime(12, 0))); },
         {QMessageBox::Ok}, "Warning", 0x400},
        {"coordination, yes", [&] { emit worker->sigShowNeedCoordinationDialog("B02"); }, {QMessageBox::Yes},
         "Allow Wireless Coordination", 0x4000},
        {"coordination, no", [&] { emit worker->sigShowNeedCoordinationDialog("B02"); }, {QMessageBox::No},
         "Allow Wireless Coordination", 0x10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.asked.clear();
        prompts.answers = c.answers;
        worker->answer(0);
        c.ask();
        ASSERT_EQ(prompts.asked.size(), 1);
        EXPECT_EQ(prompts.asked[0].title, c.title);
        EXPECT_EQ(worker->lastAnswer(), c.answer);
    }
    EXPECT_TRUE(prompts.asked[0].text.contains("B02"));
    // Not from a worker: nobody is asked.
    prompts.asked.clear();
    QMetaObject::invokeMethod(w.updatePage(), "slotShowNeedCoordinationDialog", Q_ARG(QString, "B02"));
    EXPECT_TRUE(prompts.asked.isEmpty());
    delete worker;
}
