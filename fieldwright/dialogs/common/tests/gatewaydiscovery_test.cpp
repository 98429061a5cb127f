#include <gtest/gtest.h>

#include "discoveryagent.h"
#include "ethermodulepeer.h"
#include "fakegateway.h"
#include "fixtureorder.h"
#include "gapmeter.h"
#include "gatewaydiscovery.h"
#include "kxgn.h"
#include "kxworker.h"
#include "offsetclock.h"
#include "pmu_remote.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "tcpembergateway.h"
#include "workerkit.h"

#include <QWidget>

namespace {

// A map of networks, each with a zone, and some with a gateway record.
struct Map
{
    // gateway: 0 none; fixed: its address is fixed (else DHCP); recorded: the record is in the map.
    RVZone* network(const QString& nwid, quint32 gateway, bool fixed = true, bool recorded = true)
    {
        auto* n = new RVNetwork();
        RVNetwork::groupAndFreqFromNwid(nwid, &n->m_groupNumber, &n->m_freqIndex, &n->m_encrypted);
        if (gateway) {
            auto* record = new fwpeer::FakeGateway(Gateway::TypeTCPEmber, nwid);
            record->m_sn = gateway;
            record->m_dhcp = !fixed;
            record->m_address = QStringLiteral("127.0.0.1");
            n->m_gatewayUuid = record->m_uuid;
            if (recorded)
                model.m_gateways.append(record);
            else
                delete record;
        }
        model.m_networks.append(n);
        RVZone* z = model.createNewZone();
        z->m_networkId = nwid;
        return z;
    }
    PMU* fixture(RVZone* zone, quint32 sn)
    {
        auto* p = new PMU_Remote(sn, 0);
        p->m_zoneId = zone ? zone->m_zoneId : 999;
        p->m_networkId = zone ? zone->m_networkId : QStringLiteral("Z09");
        model.m_pmus.append(p);
        return p;
    }
    RVModel model;
};

}  // namespace

TEST(GatewayDiscovery, NeededGatewaysAndWhetherAllAreStatic)
{
    struct Case
    {
        const char* name;
        std::function<QList<PMU*>(Map&)> build;
        QList<quint64> serials;
        bool allStatic;
    };
    const Case cases[] = {
        {"one fixed gateway for two fixtures",
         [](Map& m) {
             RVZone* z = m.network("A01", 0xA1);
             return QList<PMU*> {m.fixture(z, 1), m.fixture(z, 2)};
         },
         {0xA1}, true},
        {"a DHCP gateway",
         [](Map& m) {
             return QList<PMU*> {m.fixture(m.network("A01", 0xA1), 1), m.fixture(m.network("B02", 0xB2, false), 2)};
         },
         {0xA1, 0xB2}, false},
        {"a gateway the map lacks",
         [](Map& m) {
             return QList<PMU*> {m.fixture(m.network("A01", 0xA1), 1),
                                 m.fixture(m.network("B02", 0xB2, true, false), 2)};
         },
         {0xA1}, false},
        {"no zone, no gateway: nothing needed",
         [](Map& m) { return QList<PMU*> {m.fixture(nullptr, 1), m.fixture(m.network("A01", 0), 2)}; }, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map m;
        const GatewayDiscovery::Needs needs = GatewayDiscovery::neededGateways(&m.model, c.build(m));
        EXPECT_EQ(needs.serials, c.serials);
        EXPECT_EQ(needs.allStatic, c.allStatic);
    }
}

TEST(GatewayDiscovery, FixturesSortByTheirNetworkId)
{
    Map m;
    PMU* b = m.fixture(m.network("B01", 0), 1);
    PMU* a = m.fixture(m.network("A02", 0), 2);
    PMU* lower = m.fixture(m.network("a01", 0), 3);
    QList<PMU*> list {lower, b, a};
    sortByNetwork(list);
    EXPECT_EQ(list, (QList<PMU*> {a, b, lower}));  // case-sensitive: capitals first
    EXPECT_TRUE(pmuNetworkLessThan(a, b));
    EXPECT_FALSE(pmuNetworkLessThan(b, b));
}

// Rounds on the clock: a broadcast each round until every needed gateway answered, or the
// round count is reached; without a count the rounds go on until all have answered.
TEST(GatewayDiscovery, RoundsEndWhenAllAnswerOrAtTheirCount)
{
    fwtest::OffsetClock clock;
    fwtest::CurrentClockScope scope(&clock);
    fwpeer::EtherModulePeer module;
    module.setSerialNumber(0xA1);
    KXGN::setPortForTests(module.udpPort());
    DiscoveryAgent::setInterfaceLister([] {
        return QList<EthernetInterface> {{QStringLiteral("Ethernet"), QStringLiteral("en0"), QString(),
                                          QHostAddress(QStringLiteral("127.0.0.2")), QHostAddress(QStringLiteral("127.0.0.1"))}};
    });
    DiscoveryAgent::setGatewayMaker([](const QHostAddress&, quint32, bool&) -> Gateway* { return new fwpeer::FakeGateway(); });
    const auto queries = [&] {
        int n = 0;
        for (const QByteArray& d : module.udpRequests())
            n += d == QByteArray("Pyxo") + QByteArray(8, '\0');
        return n;
    };
    struct Case
    {
        QList<quint64> serials;
        int roundMs;
        int maxRounds;
        int queries;
        bool allFound;
    };
    const Case cases[] = {
        {{0xA1}, 2000, 0, 1, true},         // found in the first round
        {{0xA1, 0xB2}, 1000, 10, 10, false},  // one never answers: ten rounds
    };
    for (const Case& c : cases) {
        DiscoveryAgent agent;
        GatewayDiscovery discovery(&agent);
        const int before = queries();
        QList<bool> finished;
        QObject::connect(&discovery, &GatewayDiscovery::sigFinished, [&](bool all) { finished << all; });
        discovery.start(c.serials, c.roundMs, c.maxRounds);
        // The first round's broadcast, and its answer before the clock moves on.
        fwtest::moveClock(clock, 0);
        ASSERT_TRUE(fwtest::pumpUntil([&] { return agent.m_gateways.size() == 1; }, 5000));
        ASSERT_TRUE(fwtest::moveClockUntil(clock, [&] { return !finished.isEmpty(); }, c.roundMs / 10, 20000));
        EXPECT_EQ(finished, QList<bool> {c.allFound});
        // Every round's broadcast was sent; the module reads them on its own thread.
        fwtest::pumpUntil([&] { return queries() - before >= c.queries; }, 10000);
        EXPECT_EQ(queries() - before, c.queries);
        EXPECT_EQ(discovery.foundCount(), 1);
        EXPECT_NE(discovery.gatewayBySerial(0xA1), nullptr);
    }
    DiscoveryAgent::setGatewayMaker({});
    DiscoveryAgent::setInterfaceLister({});
    KXGN::setPortForTests(KXGN::s_port);
}

// The map's static gateways connected on a worker, the module slow to answer (its wireless reset
// acknowledged on the second try): the window's 50 ms timer never more than 250 ms late, the
// gateway added with its record's name and network at the end; the window closed first, nothing
// added and the gateway made ended all the same.
TEST(GatewayDiscovery, StaticGatewaysConnectOnAWorker)
{
    fwpeer::EtherModulePeer module;
    KXGN::setPortForTests(module.udpPort());
    DiscoveryAgent::setGatewayMaker(
        [&](const QHostAddress& at, quint32, bool&) -> Gateway* { return new TCPEmberGateway(at, module.tcpPort()); });
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed first" : "open");
        Map map;
        map.network(QStringLiteral("A01"), 0xA1);
        map.model.getGatewayBySN(0xA1)->m_name = QStringLiteral("Lobby GW");
        DiscoveryAgent agent;
        GatewayDiscovery discovery(&agent);
        QWidget window;
        window.show();
        QList<int> added;
        QObject::connect(&discovery, &GatewayDiscovery::sigStaticConnected, [&](int n) { added << n; });
        module.ignoreWirelessResets(1);
        const int resets = module.wirelessResets();
        fwtest::GapMeter gaps;
        discovery.connectStaticThen(&window, &map.model, {0xA1});
        EXPECT_TRUE(added.isEmpty());
        if (closed) {
            ASSERT_TRUE(fwtest::pumpUntil([&] { return module.wirelessResets() > resets; }, 10000));
            window.close();
        }
        ASSERT_TRUE(fwtest::pumpUntil([&] { return !added.isEmpty() || (closed && KXWorker::handedOffAlive() == 0); }, 20000));
        gaps.stop();
        EXPECT_LE(gaps.longestMissMs(), 250);
        if (closed) {
            EXPECT_TRUE(added.isEmpty());
            EXPECT_TRUE(agent.m_gateways.isEmpty());
            EXPECT_FALSE(module.hasClient());
            continue;
        }
        EXPECT_EQ(added, QList<int> {1});
        ASSERT_EQ(agent.m_gateways.size(), 1);
        auto* gw = qobject_cast<TCPEmberGateway*>(agent.m_gateways.first());
        ASSERT_NE(gw, nullptr);
        EXPECT_EQ(gw->getSN(), 0xA1u);
        EXPECT_EQ(gw->getName(), QStringLiteral("Lobby GW"));
        EXPECT_EQ(gw->getNetworkID(), QStringLiteral("A01"));
        EXPECT_EQ(gw->getTransportConnectionStatus(), KXResult::Success);
        agent.clearLists();
        ASSERT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 20000));
    }
    DiscoveryAgent::setGatewayMaker({});
    KXGN::setPortForTests(KXGN::s_port);
}
