#include <gtest/gtest.h>

#include <QCoreApplication>
#include <thread>

#include "fixturecharacterization.h"
#include "gateway.h"
#include "group.h"
#include "levkeypad.h"
#include "mbgateway.h"
#include "meter.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvroom.h"
#include "rvrule.h"
#include "rvzone.h"
#include "sensor.h"
#include "sensorgroup.h"
#include "testpmu.h"

namespace {

class RVModelFinders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m.purge();
        m.createRVZone(zoneUuid);
        zone = m.getRVZonebyUUID(zoneUuid);
        zone->m_name = "Lobby";
        zone->m_networkId = "A05";
    }
    void TearDown() override
    {
        m.purge();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    RVModel m;
    QUuid zoneUuid;
    RVZone* zone = nullptr;
};

}  // namespace

TEST_F(RVModelFinders, FirstMatchAndCaseRules)
{
    auto* first = new TestPMU(1, "Desk");
    auto* second = new TestPMU(2, "Desk");
    m.addPMU(first, zoneUuid);
    m.addPMU(second, zoneUuid);
    EXPECT_EQ(m.getPMUbyName("Desk"), first);
    EXPECT_EQ(m.getPMUbyName("desk"), nullptr);
    EXPECT_EQ(m.getPMUbySN(2), second);
    EXPECT_EQ(m.getPMUbyUUID(second->m_uuid), second);
    EXPECT_EQ(m.getPMUbyUUID(QUuid()), nullptr);

    EXPECT_EQ(m.getRVZonebyName("LOBBY"), zone);
    EXPECT_EQ(m.getRVZonebyID(zone->m_zoneId), zone);
    EXPECT_NE(m.getRVRulebyUUID(zone->m_ruleUuid), nullptr);

    QUuid roomUuid;
    m.createRVRoom(roomUuid);
    m.getRVRoombyUUID(roomUuid)->m_name = "Office";
    EXPECT_NE(m.getRVRoombyName("OFFICE"), nullptr);

    m.createGroup(1, "Floor");
    EXPECT_NE(m.getGroupByName("Floor"), nullptr);
    EXPECT_EQ(m.getGroupByName("floor"), nullptr);
    m.getGroupByID(1)->m_vantoraId = "abc";
    EXPECT_EQ(m.getGroupByVantoraID("abc"), m.getGroupByID(1));

    m.createSensorGroup("Meters", 1);
    SensorGroup* sg = m.m_sensorGroups[0];
    EXPECT_EQ(m.getSensorGroupByName("Meters"), sg);
    EXPECT_EQ(m.getSensorGroupByName("meters"), nullptr);
    EXPECT_EQ(m.getSensorGroupByID(sg->m_id), sg);
    EXPECT_EQ(m.getSensorGroupByID(quint64(sg->m_id) + (quint64(1) << 32)), nullptr);
}

TEST_F(RVModelFinders, NetworksByIdText)
{
    m.createRVNetwork("A05");
    m.createRVNetwork("A05E");
    RVNetwork* plain = m.getRVNetworkByNwid("A05");
    RVNetwork* enc = m.getRVNetworkByNwid("A05E");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(enc, nullptr);
    EXPECT_NE(plain, enc);
    EXPECT_EQ(m.getRVNetworkByNwid("a05"), nullptr);

    auto* odd = new RVNetwork();
    odd->m_groupNumber = 99;
    m.m_networks.append(odd);
    EXPECT_EQ(m.getRVNetworkByNwid("UNKNOWN"), odd);
}

TEST_F(RVModelFinders, NarrowKeysAndDevices)
{
    m.createLevKeypad(QUuid::createUuid(), "L", 0, "");
    m.m_levKeypads[0]->m_EEsn = (quint64(1) << 32) | 5;
    EXPECT_EQ(m.getLevKeypadBySN(5), nullptr);
    m.createMeter(QUuid::createUuid());
    m.m_meters[0]->m_EEsn = 77;
    EXPECT_EQ(m.getMeterBySN(77), m.m_meters[0]);
    m.m_meters[0]->m_EEsn = (quint64(1) << 40) | 77;
    EXPECT_EQ(m.getMeterBySN(77), nullptr);

    m.createKeypad(1, "K", 9, "127.0.0.9", "");
    EXPECT_EQ(m.getKeypadBySN(9), m.m_keypads[0]);
    EXPECT_EQ(m.getKeypadByIP("127.0.0.9"), m.m_keypads[0]);
    EXPECT_EQ(m.getKeypadByID(1), m.m_keypads[0]);

    const QUuid mb = QUuid::createUuid();
    m.createMBGateway(mb);
    MBGateway* g = m.getMBGatewayByUUID(mb);
    ASSERT_NE(g, nullptr);
    g->m_ipAddress = "127.0.0.3";
    g->m_macAddress = 0xA1B2C3;
    g->m_oldId = 4;
    EXPECT_EQ(m.getMBGatewayByIP("127.0.0.3"), g);
    EXPECT_EQ(m.getMBGatewayByMACAddress(0xA1B2C3), g);
    EXPECT_EQ(m.getMBGatewayByOldId(4), g);

    QUuid gw;
    m.createGateway(gw);
    m.getGatewaybyUUID(gw)->m_sn = 0x1234;
    EXPECT_EQ(m.getGatewayBySN(0x1234), m.getGatewaybyUUID(gw));
}

TEST_F(RVModelFinders, Counts)
{
    for (quint64 sn : {1, 2, 3})
        m.addPMU(new TestPMU(sn), zoneUuid);
    for (int i = 0; i < 2; ++i) {
        const QUuid s = QUuid::createUuid();
        m.createSensor(s, 6);
        m.getSensorByUUID(s)->m_zoneId = zone->m_zoneId;
        m.getSensorByUUID(s)->m_EEsn = 100 + i;
    }
    EXPECT_EQ(m.getSensorBySN(101), m.m_sensors[1]);
    EXPECT_EQ(m.nodeCountByZoneId(zone->m_zoneId), 5);
    EXPECT_EQ(m.nodeCountByZoneId(999), 0);
    EXPECT_EQ(m.zoneCountByNwId("A05"), 1);
    EXPECT_EQ(m.pmuCountByNwId("A05"), 5);

    // A fixture's own network setting does not count: only its zone's.
    m.m_pmus[0]->m_networkId = "B07";
    EXPECT_EQ(m.pmuCountByNwId("B07"), 0);

    // Two zones on one network sharing a zone id count its nodes twice.
    QUuid twin;
    m.createRVZone(twin);
    m.getRVZonebyUUID(twin)->m_zoneId = zone->m_zoneId;
    m.getRVZonebyUUID(twin)->m_networkId = "A05";
    EXPECT_EQ(m.zoneCountByNwId("A05"), 2);
    EXPECT_EQ(m.pmuCountByNwId("A05"), 10);
}

// Inside a lookup scope the indexed finders answer as the linear ones do:
// the first record of a shared key, records a list change brought in, and
// nothing once the scope ends keeps an old answer.
TEST_F(RVModelFinders, LookupScopeAnswersAsTheLists)
{
    QUuid twinUuid;
    m.createRVZone(twinUuid);
    RVZone* twin = m.getRVZonebyUUID(twinUuid);
    twin->m_zoneId = zone->m_zoneId;
    m.addFixtureCharacterization(new FixtureCharacterization());
    FixtureCharacterization* fc = m.m_fixtureCharacterizations.first();
    {
        const RVModel::LookupScope scope(&m);
        EXPECT_EQ(m.getRVZonebyID(zone->m_zoneId), zone);
        EXPECT_EQ(m.getRVRulebyUUID(twin->m_ruleUuid)->m_uuid, twin->m_ruleUuid);
        EXPECT_EQ(m.getFixtureCharacterizationByUUID(fc->m_uuid), fc);
        EXPECT_EQ(m.getGroupByID(1), nullptr);
        m.createGroup(1, "Floor");
        QUuid lateUuid;
        m.createRVZone(lateUuid);
        RVZone* late = m.getRVZonebyUUID(lateUuid);
        {
            const RVModel::LookupScope inner(&m);
            EXPECT_EQ(m.getRVZonebyID(late->m_zoneId), late);
            EXPECT_NE(m.getGroupByID(1), nullptr);
        }
        EXPECT_EQ(m.getRVRulebyUUID(late->m_ruleUuid)->m_uuid, late->m_ruleUuid);
    }
    // Keys changed in place after the scope are found again.
    twin->m_zoneId = 4242;
    EXPECT_EQ(m.getRVZonebyID(4242), twin);
    const RVModel::LookupScope scope(&m);
    EXPECT_EQ(m.getRVZonebyID(4242), twin);
}

// A scope open on the model's thread is not seen by a worker thread: its
// finders walk the lists, and a scope it opens itself does nothing. The key
// changed in place inside the open scope tells the lists' answer from the
// index's.
TEST_F(RVModelFinders, WorkerThreadsFindFromTheListsWhileAScopeIsOpen)
{
    auto* fixture = new TestPMU(7);
    ASSERT_TRUE(m.addPMU(fixture, zoneUuid, true));
    const RVModel::LookupScope scope(&m);
    ASSERT_EQ(m.getRVZonebyID(zone->m_zoneId), zone);
    QList<int> rows;
    ASSERT_TRUE(m.pmuRowsOfUuid(fixture->m_uuid, rows));
    const quint16 old = zone->m_zoneId;
    const QUuid oldUuid = fixture->m_uuid;
    zone->m_zoneId = 4242;
    fixture->m_uuid = QUuid::createUuid();
    RVZone* byNew = nullptr;
    RVZone* byOld = zone;
    RVZone* inOwnScope = nullptr;
    PMU* byOldUuid = fixture;
    std::thread worker([&] {
        byNew = m.getRVZonebyID(4242);
        byOld = m.getRVZonebyID(old);
        byOldUuid = m.getPMUbyUUID(oldUuid);
        const RVModel::LookupScope own(&m);
        inOwnScope = m.getRVZonebyID(4242);
    });
    worker.join();
    EXPECT_EQ(byNew, zone);
    EXPECT_EQ(byOld, nullptr);
    EXPECT_EQ(byOldUuid, nullptr);
    EXPECT_EQ(inOwnScope, zone);
    // The model's own thread still answers from its index.
    EXPECT_EQ(m.getRVZonebyID(old), zone);
    EXPECT_EQ(m.getPMUbyUUID(oldUuid), fixture);
}

// Fixtures by uuid in a scope: the rows of each uuid found, in list order,
// in one pass for several; the finder gives the first of a shared uuid, one
// not found is null, and a list change in the scope is seen. Outside a
// scope there are no rows to give.
TEST_F(RVModelFinders, FixturesFoundByUuidInAScopeAnswerAsTheList)
{
    QList<PMU*> p;
    for (quint64 sn : {1, 2, 3, 4})
        p.append(new TestPMU(sn));
    for (PMU* f : p)
        ASSERT_TRUE(m.addPMU(f, zoneUuid, true));
    p[3]->m_uuid = p[1]->m_uuid;
    const QUuid shared = p[1]->m_uuid;
    const QUuid absent = QUuid::createUuid();
    QList<int> rows;
    EXPECT_FALSE(m.pmuRowsOfUuid(shared, rows));
    {
        const RVModel::LookupScope scope(&m);
        m.findPMUsOfUuids({shared, p[2]->m_uuid, absent, shared});
        ASSERT_TRUE(m.pmuRowsOfUuid(shared, rows));
        EXPECT_EQ(rows, (QList<int>{1, 3}));
        EXPECT_EQ(m.getPMUbyUUID(shared), p[1]);
        EXPECT_EQ(m.getPMUbyUUID(p[2]->m_uuid), p[2]);
        EXPECT_EQ(m.getPMUbyUUID(absent), nullptr);
        ASSERT_TRUE(m.pmuRowsOfUuid(absent, rows));
        EXPECT_TRUE(rows.isEmpty());
        // Not asked for before: found on its first question.
        EXPECT_EQ(m.getPMUbyUUID(p[0]->m_uuid), p[0]);
        ASSERT_TRUE(m.pmuRowsOfUuid(p[0]->m_uuid, rows));
        EXPECT_EQ(rows, QList<int>{0});

        ASSERT_TRUE(m.removePMU(shared));
        delete p[1];
        EXPECT_EQ(m.getPMUbyUUID(shared), p[3]);
        ASSERT_TRUE(m.pmuRowsOfUuid(shared, rows));
        EXPECT_EQ(rows, QList<int>{2});
        auto* late = new TestPMU(5);
        late->m_uuid = absent;
        ASSERT_TRUE(m.addPMU(late, zoneUuid, true));
        EXPECT_EQ(m.getPMUbyUUID(absent), late);
    }
    EXPECT_FALSE(m.pmuRowsOfUuid(shared, rows));
    EXPECT_EQ(m.getPMUbyUUID(shared), p[3]);
}

// The members of a zone, in list order, alike with and without a scope; a
// fixture added inside a scope is among them.
TEST_F(RVModelFinders, ZoneMembersAnswerAsTheLists)
{
    QUuid otherUuid;
    m.createRVZone(otherUuid);
    RVZone* other = m.getRVZonebyUUID(otherUuid);
    for (quint64 sn : {1, 2, 3, 4})
        m.addPMU(new TestPMU(sn), sn == 2 ? otherUuid : zoneUuid);
    const QUuid s = QUuid::createUuid();
    m.createSensor(s, 6);
    m.getSensorByUUID(s)->m_zoneId = zone->m_zoneId;

    const auto sns = [](const QList<PMU*>& pmus) {
        QList<quint64> out;
        for (PMU* p : pmus)
            out.append(p->m_EEsn);
        return out;
    };
    const QList<quint64> mine{1, 3, 4};
    EXPECT_EQ(sns(m.pmusInZone(zone->m_zoneId)), mine);
    EXPECT_EQ(m.sensorsInZone(zone->m_zoneId), QList<Sensor*>{m.getSensorByUUID(s)});
    EXPECT_TRUE(m.pmusInZone(999).isEmpty());
    {
        const RVModel::LookupScope scope(&m);
        EXPECT_EQ(sns(m.pmusInZone(zone->m_zoneId)), mine);
        EXPECT_EQ(sns(m.pmusInZone(other->m_zoneId)), QList<quint64>{2});
        EXPECT_EQ(m.nodeCountByZoneId(zone->m_zoneId), 4);
        EXPECT_TRUE(m.sensorsInZone(other->m_zoneId).isEmpty());
        m.addPMU(new TestPMU(5), otherUuid);
        EXPECT_EQ(sns(m.pmusInZone(other->m_zoneId)), (QList<quint64>{2, 5}));
    }
    EXPECT_EQ(m.nodeCountByZoneId(other->m_zoneId), 2);
}
