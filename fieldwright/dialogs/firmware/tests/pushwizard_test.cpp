#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>

#include <map>
#include <memory>
#include <vector>

#include "dialogdriver.h"
#include "discoveryagent.h"
#include "emberdialog.h"
#include "embergateway.h"
#include "ethermodulepeer.h"
#include "fakegateway.h"
#include "gateway_usb_ember.h"
#include "globalgateway.h"
#include "kxgn.h"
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
#include "workerkit.h"

namespace {

constexpr quint16 kLeaveFrame = 0x20;
const QString kAesTip = QStringLiteral(
    "This fixture does not support encryption and cannot be Synced or Verified with AES Encryption enabled.");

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
            if (closePrompt && gg->prompt())
                gg->prompt()->reject();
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
        gg->deleteGateway();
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
            for (const auto& c : g->commands())
                if (c.kind == fwpeer::FakeGateway::Command::Device && !out.contains(c.sn))
                    out << c.sn;
        return out;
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
    // Gateway serial numbers the maker builds, with their network; the gateways it made.
    QMap<quint32, QString> answering;
    std::vector<std::pair<quint32, QString>> units;
    std::map<quint32, std::vector<fwpeer::FakeGateway*>> made;
    int slowFirstCommandMs = 0;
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
    (void)adapter;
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
    ASSERT_TRUE(runToEnd(*w)) << qPrintable(logText(*w));
    EXPECT_EQ(commandedSerials(0x00A1A1A1), QList<quint64> {0x0A4400C1});
    EXPECT_TRUE(g_pushw_failedPmuList.isEmpty() || g_pushw_failedPmuList == QList<PMU*> {b}) << (void*)a;
}
