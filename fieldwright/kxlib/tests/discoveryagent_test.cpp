#include <gtest/gtest.h>

#include <QMutex>
#include <QSignalSpy>
#include <QThread>
#include <QtEndian>

#include <atomic>
#include <thread>

#include "bodyworker.h"
#include "discoveryagent.h"
#include "ethermodulepeer.h"
#include "fixtureunitpty.h"
#include "gapmeter.h"
#include "gateway_usb_ember.h"
#include "kxgn.h"
#include "kxworker.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "pmu_remote.h"
#include "pmu_usb.h"
#include "radiocoprocessorpty.h"
#include "shortaddresscache.h"
#include "tcpembergateway.h"
#include "workerkit.h"

using fwpeer::EtherModulePeer;

namespace {

// The machine as the agent sees it: one made-up Ethernet interface and the loopback entry.
class Discovery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KXGN::setPortForTests(module.udpPort());
        DiscoveryAgent::setInterfaceLister([] {
            return QList<EthernetInterface>{
                {QStringLiteral("Ethernet"), QStringLiteral("en0"), QStringLiteral("00:11:22:33:44:55"),
                 QHostAddress(QStringLiteral("192.0.2.10")), QHostAddress(QStringLiteral("192.0.2.255"))},
                {QStringLiteral("Loopback"), QStringLiteral("lo"), QString(), QHostAddress(QHostAddress::LocalHost),
                 QHostAddress(QStringLiteral("127.255.255.255"))},
            };
        });
        agent = std::make_unique<DiscoveryAgent>();
        agent->setDiscoveryTarget(QHostAddress(QStringLiteral("127.0.0.1")));
    }
    void TearDown() override
    {
        agent.reset();
        // The listed gateways' ends, handed off by a clear, log into this test's capture.
        EXPECT_TRUE(KXWorker::finishHandedOff());
        DiscoveryAgent::setInterfaceLister({});
        DiscoveryAgent::setPortLister({});
        DiscoveryAgent::setGatewayMaker({});
        KXGN::setPortForTests(KXGN::s_port);
    }
    static QByteArray reply(quint16 command, int size, quint32 sn = 0x00C0FFEE)
    {
        QByteArray b(size, '\0');
        b.replace(0, 4, "Pyxo");
        if (size >= 6)
            qToLittleEndian(command, b.data() + 4);
        if (size >= 16)
            qToLittleEndian(sn, b.data() + 12);
        return b;
    }
    bool process(const QByteArray& d, const char* from = "127.0.0.1")
    {
        return agent->processBroadcast(d.constData(), unsigned(d.size()), QHostAddress(QString::fromLatin1(from)));
    }

    fwtest::LogCapture log {1000};
    EtherModulePeer module;
    std::unique_ptr<DiscoveryAgent> agent;
};

TEST_F(Discovery, ModuleOnLoopbackBecomesAWorkingGateway)
{
    ASSERT_EQ(agent->m_interfaces.size(), 1);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("accepted Ethernet 192.0.2.10 192.0.2.255")).size(), 1);
    constexpr quint32 sn = 0x0A4400BB;
    module.core().addFixture(sn, 0x4401);
    module.setSerialNumber(0x00ABCDEF);

    QSignalSpy found(agent.get(), &DiscoveryAgent::signalGatewayDiscovered);
    agent->discoverEtherDevices(true);
    ASSERT_TRUE(found.wait(10000));
    EXPECT_EQ(module.udpRequests().first(), QByteArray("Pyxo") + QByteArray(8, '\0'));
    ASSERT_EQ(agent->m_gateways.size(), 1);
    auto* gw = qobject_cast<TCPEmberGateway*>(agent->m_gateways.first());
    ASSERT_NE(gw, nullptr);
    EXPECT_EQ(gw->getSN(), 0x00ABCDEFu);
    EXPECT_EQ(gw->tcpPort(), module.tcpPort());
    EXPECT_EQ(gw->getTransportConnectionStatus(), KXResult::Success);

    ShortAddressCache::Instance()->setSNAddress(sn, 0x4401, false);
    QString text;
    EXPECT_EQ(gw->issuePMUCommand(sn, QStringLiteral("G0002"), text, 5, false, true), KXResult::Success);
    EXPECT_EQ(text, QStringLiteral("0A4400BB"));
    ShortAddressCache::Instance()->removeAddressForSN(sn);

    // The same module again: not added twice, and not asked its protocol again.
    const qsizetype asked = module.udpRequests().size();
    EXPECT_FALSE(process(reply(0x8000, 20, 0x00ABCDEF)));
    EXPECT_EQ(module.udpRequests().size(), asked);
    EXPECT_EQ(agent->m_gateways.size(), 1);
    EXPECT_EQ(found.count(), 1);
}

TEST_F(Discovery, SeveralModulesOnLoopbackBecomeGatewaysThroughTheMaker)
{
    // Two modules on loopback, each with a fixture behind its radio. Both answer from
    // 127.0.0.1, so the maker tells them apart by the serial number of their answer.
    EtherModulePeer second;
    struct Site
    {
        EtherModulePeer* module;
        quint32 gatewaySn;
        quint32 fixtureSn;
        quint16 address;
    };
    const Site sites[] = {{&module, 0x00A1A1A1, 0x0A4400C1, 0x4402}, {&second, 0x00B2B2B2, 0x0A4400C2, 0x4403}};
    for (const Site& s : sites) {
        s.module->setSerialNumber(s.gatewaySn);
        s.module->core().addFixture(s.fixtureSn, s.address);
    }
    QList<quint32> asked;
    DiscoveryAgent::setGatewayMaker([&](const QHostAddress& at, quint32 sn, bool&) -> Gateway* {
        asked.append(sn);
        for (const Site& s : sites)
            if (s.gatewaySn == sn)
                return new TCPEmberGateway(at, s.module->tcpPort());
        return nullptr;
    });

    QSignalSpy found(agent.get(), &DiscoveryAgent::signalGatewayDiscovered);
    // Each module answers the discovery on its own port.
    for (const Site& s : sites) {
        KXGN::setPortForTests(s.module->udpPort());
        const qsizetype before = found.count();
        agent->broadcastEtherDiscover();
        ASSERT_TRUE(found.count() > before || found.wait(10000));
    }
    EXPECT_EQ(asked, (QList<quint32> {0x00A1A1A1, 0x00B2B2B2}));
    ASSERT_EQ(agent->m_gateways.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const Site& s = sites[i];
        SCOPED_TRACE(i);
        auto* gw = qobject_cast<TCPEmberGateway*>(agent->m_gateways.at(i));
        ASSERT_NE(gw, nullptr);
        EXPECT_EQ(gw->getSN(), s.gatewaySn);
        EXPECT_EQ(gw->tcpPort(), s.module->tcpPort());
        ShortAddressCache::Instance()->setSNAddress(s.fixtureSn, s.address, false);
        QString text;
        EXPECT_EQ(gw->issuePMUCommand(s.fixtureSn, QStringLiteral("G0002"), text, 5, false, true), KXResult::Success);
        EXPECT_EQ(text, QStringLiteral("%1").arg(s.fixtureSn, 8, 16, QLatin1Char('0')).toUpper());
        ShortAddressCache::Instance()->removeAddressForSN(s.fixtureSn);
    }
    agent->clearLists();
}

// A module slow to answer, or silent: the window's thread goes on (its 50 ms timer never more
// than 250 ms late) while the module is asked its protocol and connected, and while the list is
// cleared with the gateway's leave unanswered; what answers is listed as before. The test clock
// moves on only while a question stands unanswered, so what the module does answer is awaited
// within its real bound however slow the machine.
TEST_F(Discovery, ASlowOrSilentModuleHoldsNoWindow)
{
    fwtest::OffsetClock clock;
    const fwtest::CurrentClockScope onClock(&clock);
    const auto protocolQuestions = [this] {
        int n = 0;
        for (const QByteArray& r : module.udpRequests())
            n += r.size() >= 16 && qFromLittleEndian<quint16>(r.constData() + 4) == 0x0101 && qFromLittleEndian<quint32>(r.constData() + 12) == 8;
        return n;
    };
    const struct
    {
        const char* what;
        std::function<void(EtherModulePeer&)> hold;
        // Whether the question the module leaves unanswered stands: its wait may run out.
        std::function<bool(int asked)> unanswered;
        bool listed;
    } cases[] = {
        {"its wireless reset acknowledged on the second try", [](EtherModulePeer& m) { m.ignoreWirelessResets(1); },
         [this](int) { return module.wirelessResets() == 1; }, true},
        {"its protocol question unanswered", [](EtherModulePeer& m) { m.leaveUnanswered(0x0101, 1); },
         [&](int asked) { return protocolQuestions() > asked; }, false},
    };
    const auto pumpMovingWhile = [&clock](const std::function<bool()>& done, const std::function<bool()>& unanswered) {
        return fwtest::pumpUntil(
            [&] {
                // Small steps: the next question, sent before the module has read it, keeps
                // most of its own bound.
                if (!done() && unanswered())
                    clock.advance(25);
                return done();
            },
            20000);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.hold(module);
        const int asked = protocolQuestions();
        QSignalSpy found(agent.get(), &DiscoveryAgent::signalGatewayDiscovered);
        fwtest::GapMeter gaps;
        agent->discoverEtherDevices(true);
        ASSERT_TRUE(pumpMovingWhile([&] { return protocolQuestions() > asked && agent->pendingModules() == 0; },
                                    [&] { return c.unanswered(asked); }));
        EXPECT_EQ(found.count(), c.listed ? 1 : 0);
        ASSERT_EQ(agent->m_gateways.size(), c.listed ? 1 : 0);
        if (c.listed) {
            auto* gw = qobject_cast<TCPEmberGateway*>(agent->m_gateways.first());
            ASSERT_NE(gw, nullptr);
            EXPECT_EQ(gw->getSN(), 0x00C0FFEEu);
            EXPECT_EQ(gw->getTransportConnectionStatus(), KXResult::Success);
            EXPECT_EQ(module.wirelessResets(), 2);
            gw->m_joined = true;  // on a network, as a run leaves it: its end leaves
        }
        gaps.stop();
        EXPECT_LE(gaps.longestMissMs(), 250) << "asked and connected";

        module.core().setSilent(true);  // the leave goes unanswered, and all the end asks after it
        fwtest::GapMeter clearing;
        agent->clearLists();
        EXPECT_TRUE(agent->m_gateways.isEmpty());
        ASSERT_TRUE(pumpMovingWhile([] { return KXWorker::handedOffAlive() == 0; }, [] { return true; }));
        clearing.stop();
        EXPECT_LE(clearing.longestMissMs(), 250) << "cleared";
        EXPECT_FALSE(module.hasClient());  // the gateway ended all the same
        module.core().setSilent(false);
    }
}

TEST_F(Discovery, RepliesAreCheckedBeforeAnyModuleIsAsked)
{
    const int asked = int(module.udpRequests().size());
    EXPECT_FALSE(process(reply(0x8000, 20), "192.0.2.10"));  // our own broadcast
    EXPECT_FALSE(process(reply(0x8000, 11)));
    EXPECT_EQ(log.matching(QStringLiteral("Header too short (11) from 127.0.0.1")).size(), 1);
    QByteArray reversed = reply(0x8000, 20);
    reversed.replace(0, 4, "oxyP");
    EXPECT_FALSE(process(reversed));
    EXPECT_EQ(log.matching(QStringLiteral("Bad magic (5079786f) from 127.0.0.1")).size(), 1);
    EXPECT_FALSE(process(reply(0x0001, 20)));
    EXPECT_EQ(log.matching(QStringLiteral("Unexpected command (0001) from 127.0.0.1")).size(), 1);
    EXPECT_FALSE(process(reply(0x8000, 12)));
    EXPECT_EQ(log.matching(QStringLiteral("Packet too short (12) from 127.0.0.1")).size(), 1);
    EXPECT_EQ(module.udpRequests().size(), asked);
    EXPECT_TRUE(agent->m_gateways.isEmpty());
}

TEST_F(Discovery, SensorAgentsAndUncheckedGateways)
{
    QSignalSpy agents(agent.get(), &DiscoveryAgent::signalSensorAgentDiscovered);
    module.setValue(8, 0x800000);
    EXPECT_TRUE(process(reply(0x8000, 24)));
    ASSERT_TRUE(agents.wait(10000));  // asked on a worker
    EXPECT_EQ(agents.count(), 1);
    EXPECT_TRUE(agent->m_gateways.isEmpty());

    module.setValue(8, 0x20000);
    agent->discoverEtherDevices(false);
    QSignalSpy found(agent.get(), &DiscoveryAgent::signalGatewayDiscovered);
    ASSERT_TRUE(found.wait(10000));
    EXPECT_EQ(qobject_cast<TCPEmberGateway*>(agent->m_gateways.first())->getTransportConnectionStatus(),
              KXResult::NetworkDisconnected);
    EXPECT_EQ(log.matching(QStringLiteral("(no check)")).size(), 1);
    agent->clearLists();
    EXPECT_TRUE(agent->m_gateways.isEmpty());
}

TEST_F(Discovery, UsbPortsAreChosenByTheirIdsAndProbed)
{
    fwpeer::FixtureUnitPty fixture(0x0A123456);
    fwpeer::FixtureUnitPty secondFixture(0x0A654321);
    fwpeer::RadioCoprocessorPty adapter;
    DiscoveryAgent::setPortLister([&] {
        return QList<DiscoveryAgent::UsbPort>{
            {QStringLiteral("/dev/cu.usbserial-1"), QStringLiteral("cu.usbserial-1"), QString(), true, 0x0403, true, 0x6001},
            {fixture.slavePath(), QStringLiteral("ttyA"), QStringLiteral("cable"), true, 0x0403, true, 0x6001},
            {QStringLiteral("/dev/ttyNOID"), QStringLiteral("ttyNOID"), QString(), false, 0, true, 0x6001},
            {adapter.slavePath(), QStringLiteral("ttyB"), QStringLiteral("adapter"), true, 0x1A86, true, 0x7523},
            {secondFixture.slavePath(), QStringLiteral("ttyC"), QStringLiteral("cable"), true, 0x0403, true, 0x6001},
        };
    });
    const QList<SerialPortInterface> ports = agent->getSerialPorts();
    ASSERT_EQ(ports.size(), 3);
    EXPECT_EQ(ports[0].port, fixture.slavePath());
    EXPECT_FALSE(ports[0].ezspAdapter);
    EXPECT_TRUE(ports[1].ezspAdapter);
    EXPECT_FALSE(ports[1].hardwareFlow);
    EXPECT_EQ(ports[0].rate, 115200u);

    const struct
    {
        unsigned vendor, product;
        bool flow, ezsp;
    } ids[] = {{0x1A86, 0x7523, false, true}, {0x10C4, 0x8293, true, true}, {0x1A86, 0x55D4, false, true}, {0x0403, 0x6001, false, false}};
    for (const auto& id : ids) {
        SerialPortInterface p;
        detectSerialType(id.vendor, id.product, &p);
        EXPECT_EQ(p.hardwareFlow, id.flow) << std::hex << id.vendor << ":" << id.product;
        EXPECT_EQ(p.ezspAdapter, id.ezsp) << std::hex << id.vendor << ":" << id.product;
    }

    QSignalSpy fixtures(agent.get(), &DiscoveryAgent::signalPMUDiscovered);
    agent->discoverPMU_usbs(false);
    ASSERT_EQ(agent->m_pmus.size(), 1);  // the first in list order only
    EXPECT_EQ(qobject_cast<PMU_USB*>(agent->m_pmus.first())->portName(), fixture.slavePath());
    EXPECT_EQ(agent->m_pmus.first()->m_EEsn, 0x0A123456u);
    EXPECT_EQ(fixtures.count(), 1);
    agent->discoverGateway_usbs(false);
    ASSERT_EQ(agent->m_gateways.size(), 1);
    EXPECT_EQ(agent->m_gateways.first()->getAddress(), adapter.slavePath());
    EXPECT_TRUE(qobject_cast<Gateway_USB_Ember*>(agent->m_gateways.first()));

    // The gateway search and a second fixture search both pass the cable already found.
    agent->discoverPMU_usbs(false);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Already have  %1  in PMU list.  Skipping!").arg(fixture.slavePath())).size(), 2);
    ASSERT_EQ(agent->m_pmus.size(), 2);
    EXPECT_EQ(agent->m_pmus.last()->m_EEsn, 0x0A654321u);
    agent->clearLists();
}

// A search stopped while a silent cable's probe awaits its answer tries that port no more,
// nor the next one: nothing more goes out to either.
TEST_F(Discovery, AStoppedUsbSearchSendsNothingMore)
{
    fwpeer::FixtureUnitPty silent(0x0A123456);
    fwpeer::FixtureUnitPty next(0x0A654321);
    silent.script().silence(QStringLiteral("G0002"), -1);
    DiscoveryAgent::setPortLister([&] {
        return QList<DiscoveryAgent::UsbPort>{
            {silent.slavePath(), QStringLiteral("ttyA"), QStringLiteral("cable"), true, 0x0403, true, 0x6001},
            {next.slavePath(), QStringLiteral("ttyC"), QStringLiteral("cable"), true, 0x0403, true, 0x6001},
        };
    });
    fwtest::BodyWorker search([this] { agent->discoverPMU_usbs(false); });
    search.start();
    // The probe's first read goes unawaited; the second awaits its answer.
    ASSERT_TRUE(silent.waitForRequests(2, 10000));
    search.cancel();
    ASSERT_TRUE(search.wait(QDeadlineTimer(20000)));
    EXPECT_EQ(silent.unit().requests().size(), 2) << silent.unit().requests().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(next.unit().requests().isEmpty());
    EXPECT_TRUE(agent->m_pmus.isEmpty());
}

// A clock whose pauses are noted and pass at once (the clock moves on by them).
class PauseClock : public fwtest::OffsetClock
{
public:
    void pause(int ms) override
    {
        {
            QMutexLocker locker(&m_lock);
            m_pauses << ms;
        }
        advance(ms);
        QThread::yieldCurrentThread();
    }
    QList<int> pauses() const
    {
        QMutexLocker locker(&m_lock);
        return m_pauses;
    }

private:
    mutable QMutex m_lock;
    QList<int> m_pauses;
};

TEST_F(Discovery, UsbFixtureIsReconnectedAfterFiveSecondsOnTheClock)
{
    PauseClock clock;
    KXClock* previous = KXClock::setCurrent(&clock);
    fwpeer::FixtureUnitPty fixture(0x0A123456);
    DiscoveryAgent::setPortLister([&] {
        return QList<DiscoveryAgent::UsbPort>{
            {fixture.slavePath(), QStringLiteral("ttyA"), QStringLiteral("cable"), true, 0x0403, true, 0x6001}};
    });
    agent->discoverPMU_usbs(false);
    ASSERT_EQ(agent->m_pmus.size(), 1);
    // The answer to a probe's second read comes after the first one has ended the
    // wait; it is taken before the next probe, so that it is not read as that one's.
    const auto answersTaken = [this](int n) {
        for (int i = 0; i < 1000 && log.matching(QStringLiteral("Got value reply")).size() < n; ++i)
            QThread::msleep(2);
        return log.matching(QStringLiteral("Got value reply")).size() == n;
    };
    ASSERT_TRUE(answersTaken(2));

    // Only a cable fixture of the agent's own list is reconnected.
    PMU_Remote remote(0x0A123456, 0x3456);
    EXPECT_EQ(agent->reconnectPMU_usb(&remote), nullptr);
    EXPECT_EQ(agent->reconnectPMU_usb(nullptr), nullptr);
    EXPECT_EQ(agent->m_pmus.size(), 1);

    QSignalSpy discovered(agent.get(), &DiscoveryAgent::signalPMUDiscovered);
    const qint64 before = clock.steadyMs();
    PMU* fresh = agent->reconnectPMU_usb(agent->m_pmus.first());
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(clock.pauses().contains(5000));
    EXPECT_GE(clock.steadyMs() - before, 5000);
    EXPECT_EQ(agent->m_pmus, QList<PMU*> {fresh});
    EXPECT_EQ(fresh->m_EEsn, 0x0A123456u);
    EXPECT_EQ(discovered.count(), 0);
    for (const char* line : {"deleting PMU_USB prior to reconnect", "sleep 5000 to allow plenty of time for USB to recover",
                             "creating new PMU_USB to reconnect"})
        EXPECT_EQ(log.matchingUnquoted(QString::fromLatin1(line)).size(), 1) << line;
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("reconnected to PMU_USB %1").arg(fixture.slavePath())).size(), 1);

    // A unit that no longer answers: the record goes and nothing takes its place.
    ASSERT_TRUE(answersTaken(4));
    fixture.script().silence(QStringLiteral("G0002"), -1);
    std::atomic<bool> ticking {true};
    std::thread ticker([&] {  // the cable's reply wait runs on the clock too
        while (ticking) {
            clock.advance(200);
            QThread::msleep(1);
        }
    });
    EXPECT_EQ(agent->reconnectPMU_usb(fresh), nullptr);
    ticking = false;
    ticker.join();
    EXPECT_TRUE(agent->m_pmus.isEmpty());
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("failed to reconnect to PMU_USB %1").arg(fixture.slavePath())).size(), 1);
    KXClock::setCurrent(previous);
}

}  // namespace

// One listing for the agent and the keypad configuration: the lister's entries as given,
// else the system's, IPv4 entries with their netmask.
TEST(DiscoveryInterfaces, OneListingWithNetmasks)
{
    EthernetInterface e;
    e.humanReadableName = QStringLiteral("Ethernet");
    e.ip = QHostAddress(QStringLiteral("192.0.2.10"));
    e.netmask = QHostAddress(QStringLiteral("255.255.255.0"));
    e.broadcast = QHostAddress(QStringLiteral("192.0.2.255"));
    DiscoveryAgent::setInterfaceLister([e] { return QList<EthernetInterface> {e}; });
    const QList<EthernetInterface> given = DiscoveryAgent::interfaceEntries();
    ASSERT_EQ(given.size(), 1);
    EXPECT_EQ(given[0].netmask, QHostAddress(QStringLiteral("255.255.255.0")));
    DiscoveryAgent::setInterfaceLister({});

    bool loopback = false;
    for (const EthernetInterface& s : DiscoveryAgent::interfaceEntries())
        if (s.ip == QHostAddress(QHostAddress::LocalHost)) {
            loopback = true;
            EXPECT_EQ(s.netmask, QHostAddress(QStringLiteral("255.0.0.0")));
        }
    EXPECT_TRUE(loopback);
}
