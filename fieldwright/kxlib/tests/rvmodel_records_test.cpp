#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>

#include <functional>
#include <memory>

#include "fixturecharacterization.h"
#include "gateway_ether.h"
#include "group.h"
#include "keypad.h"
#include "levkeypad.h"
#include "mapbackgroundimage.h"
#include "mbgateway.h"
#include "meter.h"
#include "modelrecorder.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvroom.h"
#include "rvrule.h"
#include "rvzone.h"
#include "sensorgroup.h"
#include "testhome.h"
#include "testpmu.h"
#include "vibesensor.h"

namespace {

void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Offers a record to an add operation; a refused record stays the caller's
// and is destroyed here.
template <class T, class Add>
bool offer(T* record, Add add)
{
    std::unique_ptr<T> holder(record);
    const bool taken = add(record);
    if (taken)
        holder.release();
    return taken;
}

class RVModelRecords : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m.purge();
        ASSERT_TRUE(m.createRVZone(zoneUuid));
        zone = m.getRVZonebyUUID(zoneUuid);
    }
    void TearDown() override
    {
        m.purge();
        flushDeferredDeletes();
    }

    // Every list's size, to show that a refused operation changed nothing.
    QList<qsizetype> sizes() const
    {
        return {m.m_gateways.size(), m.m_groups.size(), m.m_keypads.size(), m.m_levKeypads.size(),
                m.m_networks.size(), m.m_rooms.size(), m.m_rules.size(), m.m_zones.size(),
                m.m_mbGateways.size(), m.m_meters.size(), m.m_pmus.size(), m.m_sensors.size(),
                m.m_sensorGroups.size(), m.m_fixtureCharacterizations.size(), m.m_lines.size(),
                m.m_backgroundImages.size()};
    }

    RVModel m;
    QUuid zoneUuid;
    RVZone* zone = nullptr;
};

}  // namespace

// The list changes inside the table reset, or inside the insertion or removal
// of the one row of a fixture; the signal follows its end.
TEST_F(RVModelRecords, AddAndDeleteKeepListTableAndSignalInOrder)
{
    struct Case
    {
        const char* name;
        std::function<bool(RVModel&)> op;
        QStringList events;
    };
    const QUuid meterUuid = QUuid::createUuid();
    const QUuid sensorUuid = QUuid::createUuid();
    const Case cases[] = {
        {"addPMU", [](RVModel& m) { return m.addPMU(new TestPMU(5), m.m_zones[0]->m_uuid); },
         {"insert pmus 0", "inserted pmus 0", "signalPMUAdded"}},
        {"deletePMU", [](RVModel& m) { return m.deletePMU(m.m_pmus[0]->m_uuid); },
         {"remove pmus 0", "removed pmus 0", "begin zones", "end zones", "signalPMURemoved"}},
        {"createRVZone", [](RVModel& m) { QUuid u; return m.createRVZone(u); },
         {"begin zones", "begin rules", "end rules", "end zones", "signalRVZoneAdded"}},
        {"deleteRVZone", [](RVModel& m) { return m.deleteRVZone(m.m_zones.last()); },
         {"begin zones", "end zones", "begin rules", "end rules", "signalRVZoneDeleted"}},
        {"createGateway", [](RVModel& m) { QUuid u; return m.createGateway(u); },
         {"begin gateways", "end gateways", "signalGatewayAdded"}},
        {"deleteGateway", [](RVModel& m) { return m.deleteGateway(m.m_gateways[0]->m_uuid); },
         {"begin gateways", "end gateways", "signalGatewayDeleted"}},
        {"createRVNetwork", [](RVModel& m) { return m.createRVNetwork("A05"); },
         {"begin networks", "end networks", "signalRVNetworkAdded"}},
        {"deleteRVNetwork", [](RVModel& m) { return m.deleteRVNetwork("A05"); },
         {"begin networks", "end networks", "signalRVNetworkDeleted"}},
        {"createMeter", [=](RVModel& m) { return m.createMeter(meterUuid); },
         {"begin meters", "end meters", "signalMeterAdded"}},
        {"deleteMeter", [=](RVModel& m) { return m.deleteMeter(meterUuid); },
         {"begin meters", "end meters", "signalMeterDeleted"}},
        {"createSensor", [=](RVModel& m) { return m.createSensor(sensorUuid, 3); },
         {"begin sensors", "end sensors", "signalSensorAdded"}},
        {"deleteSensor", [=](RVModel& m) { return m.deleteSensor(sensorUuid); },
         {"begin sensors", "end sensors", "signalSensorDeleted"}},
        {"createGroup", [](RVModel& m) { return m.createGroup(1, "Hall"); },
         {"begin groups", "end groups", "signalGroupAdded"}},
        {"deleteGroupByID", [](RVModel& m) { return m.deleteGroupByID(1); },
         {"begin groups", "end groups", "signalGroupDeleted"}},
        {"createRVRoom", [](RVModel& m) { QUuid u; return m.createRVRoom(u); }, {"signalRVRoomAdded"}},
        {"deleteRVRoom", [](RVModel& m) { return m.deleteRVRoom(m.m_rooms[0]->m_uuid); }, {"signalRVRoomDeleted"}},
        {"createSensorGroup", [](RVModel& m) { return m.createSensorGroup("SG", 6); }, {"signalSensorGroupAdded"}},
        {"deleteSensorGroup", [](RVModel& m) { return m.deleteSensorGroup(m.m_sensorGroups[0]->m_id); },
         {"signalSensorGroupDeleted"}},
        {"createKeypad", [](RVModel& m) { return m.createKeypad(5, "K", 9, "127.0.0.1", ""); },
         {"begin keypads", "end keypads", "signalRVKeypadAdded"}},
        {"deleteKeypad", [](RVModel& m) { return m.deleteKeypad(5); },
         {"begin keypads", "end keypads", "signalRVKeypadDeleted"}},
        {"createLevKeypad", [](RVModel& m) { return m.createLevKeypad(QUuid::createUuid(), "L", 3, ""); },
         {"begin levkeypads", "end levkeypads", "signalLevKeypadAdded"}},
        {"deleteLevKeypad", [](RVModel& m) { return m.deleteLevKeypad(m.m_levKeypads[0]->m_uuid); },
         {"begin levkeypads", "end levkeypads", "signalLevKeypadDeleted"}},
        {"createMBGateway", [](RVModel& m) { return m.createMBGateway(QUuid::createUuid()); },
         {"begin mbgateways", "end mbgateways", "signalMBGatewayAdded"}},
        {"deleteMBGateway", [](RVModel& m) { return m.deleteMBGateway(m.m_mbGateways[0]->m_uuid); },
         {"begin mbgateways", "end mbgateways", "signalMBGatewayDeleted"}},
    };
    for (const Case& c : cases) {
        ModelRecorder rec(&m);
        EXPECT_TRUE(c.op(m)) << c.name;
        EXPECT_EQ(rec.events, c.events) << c.name;
    }
}

TEST_F(RVModelRecords, AddedRecordIsInTheListWhenAnnounced)
{
    bool seen = false;
    QObject::connect(&m, &RVModel::signalPMUAdded, [&](QUuid u) { seen = m.getPMUbyUUID(u) != nullptr; });
    EXPECT_TRUE(m.addPMU(new TestPMU(5), zoneUuid));
    EXPECT_TRUE(seen);

    QPointer<PMU> removed;
    QObject::connect(&m, &RVModel::signalPMURemoved, [&](PMU* p) {
        removed = p;
        EXPECT_EQ(p->m_EEsn, 5u);
    });
    EXPECT_TRUE(m.deletePMU(m.m_pmus[0]->m_uuid));
    EXPECT_TRUE(removed.isNull()) << "deletePMU destroys the fixture after the signal";
}

TEST_F(RVModelRecords, BulkUpdateLeavesTheFixtureTablesAlone)
{
    m.m_bulkUpdate = true;
    ModelRecorder rec(&m);
    EXPECT_TRUE(m.addPMU(new TestPMU(5), zoneUuid));
    std::unique_ptr<PMU> taken(m.m_pmus[0]);
    EXPECT_TRUE(m.removePMU(taken->m_uuid));
    EXPECT_EQ(rec.events, (QStringList{"signalPMUAdded", "signalPMURemoved"}));
    m.m_bulkUpdate = false;
}

// A fixture comes in as the last row and goes out of its own row, with the
// list changed between the two halves; a fixture listed twice goes with a
// reset, as every copy does.
TEST_F(RVModelRecords, OneFixtureIsOneRowOfTheTable)
{
    for (quint64 sn = 1; sn <= 3; ++sn)
        ASSERT_TRUE(m.addPMU(new TestPMU(sn), zoneUuid));
    RVContainerModel* table = m.m_pmuContainerModel;
    QStringList sizes;
    const auto size = [&](const char* when) { sizes << when + QString::number(m.m_pmus.size()); };
    QObject::connect(table, &QAbstractItemModel::rowsAboutToBeInserted, [&] { size("before insert "); });
    QObject::connect(table, &QAbstractItemModel::rowsInserted, [&] { size("after insert "); });
    QObject::connect(table, &QAbstractItemModel::rowsAboutToBeRemoved, [&] { size("before remove "); });
    QObject::connect(table, &QAbstractItemModel::rowsRemoved, [&] { size("after remove "); });

    ModelRecorder rec(&m);
    ASSERT_TRUE(m.addPMU(new TestPMU(4), zoneUuid));
    PMU* second = m.m_pmus[1];
    ASSERT_TRUE(m.deletePMU(second->m_uuid));
    EXPECT_EQ(rec.events, (QStringList{"insert pmus 3", "inserted pmus 3", "signalPMUAdded", "remove pmus 1",
                                       "removed pmus 1", "begin zones", "end zones", "signalPMURemoved"}));
    EXPECT_EQ(sizes, (QStringList{"before insert 3", "after insert 4", "before remove 4", "after remove 3"}));
    EXPECT_EQ(table->rowCount(), 3);

    PMU* twice = m.m_pmus[0];
    m.m_pmus.append(twice);
    rec.events.clear();
    ASSERT_TRUE(m.removePMU(twice->m_uuid));
    std::unique_ptr<PMU> taken(twice);
    EXPECT_EQ(rec.events, (QStringList{"begin pmus", "end pmus", "begin zones", "end zones", "signalPMURemoved"}));
    EXPECT_FALSE(m.m_pmus.contains(twice));
    EXPECT_EQ(table->rowCount(), 2);
}

TEST_F(RVModelRecords, RefusedOperationsChangeNothing)
{
    m.addPMU(new TestPMU(5), zoneUuid);
    QUuid gw;
    m.createGateway(gw);
    m.m_gateways[0]->m_sn = 77;
    m.createKeypad(1, "K", 9, "127.0.0.1", "");
    m.createLevKeypad(QUuid::createUuid(), "L", 3, "");
    m.createMeter(QUuid::createUuid());
    m.m_meters[0]->m_EEsn = 4;
    m.createSensor(QUuid::createUuid(), 6);
    m.m_sensors[0]->m_EEsn = 8;

    struct Case
    {
        const char* name;
        std::function<bool(RVModel&)> op;
    };
    const QUuid none = QUuid::createUuid();
    const Case cases[] = {
        {"addPMU same sn",
         [&](RVModel& m) { return offer(new TestPMU(5), [&](PMU* p) { return m.addPMU(p, zoneUuid); }); }},
        {"addPMU unknown zone",
         [&](RVModel& m) { return offer(new TestPMU(6), [&](PMU* p) { return m.addPMU(p, none); }); }},
        {"addGateway same sn",
         [](RVModel& m) {
             auto* g = new Gateway_Ether("0.0.0.0");
             g->m_sn = 77;
             return offer(g, [&](Gateway* x) { return m.addGateway(x); });
         }},
        {"addKeypad same sn",
         [](RVModel& m) { return offer(new Keypad(3, "X", 9, "", ""), [&](Keypad* k) { return m.addKeypad(k); }); }},
        {"addLevKeypad same sn",
         [](RVModel& m) {
             auto* k = new LevKeypad();
             k->m_EEsn = 3;
             return offer(k, [&](LevKeypad* x) { return m.addLevKeypad(x); });
         }},
        {"addMeter same sn",
         [](RVModel& m) {
             auto* x = new Meter();
             x->m_EEsn = 4;
             return offer(x, [&](Meter* y) { return m.addMeter(y); });
         }},
        {"addSensor same sn",
         [](RVModel& m) {
             auto* s = new VibeSensor();
             s->m_EEsn = 8;
             return offer(s, [&](Sensor* y) { return m.addSensor(y, false); });
         }},
        {"createSensor type 1", [&](RVModel& m) { return m.createSensor(none, 1); }},
        {"removePMU unknown", [&](RVModel& m) { return m.removePMU(none); }},
        {"deletePMU unknown", [&](RVModel& m) { return m.deletePMU(none); }},
        {"deleteRVZone unknown", [&](RVModel& m) { return m.deleteRVZone(none); }},
        {"deleteRVZone null", [](RVModel& m) { return m.deleteRVZone(static_cast<RVZone*>(nullptr)); }},
        {"deleteRVNetwork a05", [](RVModel& m) { return m.deleteRVNetwork("a05"); }},
        {"deleteRVRoom unknown", [&](RVModel& m) { return m.deleteRVRoom(none); }},
        {"deleteGateway unknown", [&](RVModel& m) { return m.deleteGateway(none); }},
        {"deleteKeypad unknown", [](RVModel& m) { return m.deleteKeypad(999); }},
        {"deleteLevKeypad unknown", [&](RVModel& m) { return m.deleteLevKeypad(none); }},
        {"deleteMBGateway unknown", [&](RVModel& m) { return m.deleteMBGateway(none); }},
        {"deleteMeter unknown", [&](RVModel& m) { return m.deleteMeter(none); }},
        {"deleteSensor unknown", [&](RVModel& m) { return m.deleteSensor(none); }},
        {"deleteSensorGroup unknown", [](RVModel& m) { return m.deleteSensorGroup(12345); }},
        {"deleteGroupByID unknown", [](RVModel& m) { return m.deleteGroupByID(42); }},
        {"deleteLine unknown", [](RVModel& m) { return m.deleteLine(42); }},
        {"deleteBackgroundImage unknown", [](RVModel& m) { return m.deleteBackgroundImage(42); }},
        {"removeMapItem null", [](RVModel& m) { return m.removeMapItem(nullptr); }},
        {"addMapItem null", [](RVModel& m) { return m.addMapItem(nullptr); }},
    };
    for (const Case& c : cases) {
        const auto before = sizes();
        ModelRecorder rec(&m);
        EXPECT_FALSE(c.op(m)) << c.name;
        EXPECT_EQ(sizes(), before) << c.name;
        EXPECT_TRUE(rec.events.isEmpty()) << c.name << ": " << rec.events.join(", ").toStdString();
    }
}

TEST_F(RVModelRecords, RefusedAddLeavesTheRecordWithTheCaller)
{
    TestPMU pmu(9);
    EXPECT_FALSE(m.addPMU(&pmu, QUuid::createUuid()));
    EXPECT_EQ(pmu.m_zoneId, 65535);
    EXPECT_FALSE(m.m_pmus.contains(&pmu));

    zone->m_rampUpSpeed = 3;
    zone->m_rampDownSpeed = 5;
    auto* ok = new TestPMU(10);
    EXPECT_TRUE(m.addPMU(ok, zoneUuid));
    EXPECT_EQ(ok->m_EErampUpSpeed, 384u);
    EXPECT_EQ(ok->m_EErampDownSpeed, 640u);
    EXPECT_EQ(ok->m_zoneId, zone->m_zoneId);
    // The skip flag lets a second fixture of the same serial number in.
    TestPMU twin(10);
    EXPECT_FALSE(m.addPMU(&twin, zoneUuid));
    auto* again = new TestPMU(10);
    EXPECT_TRUE(m.addPMU(again, zoneUuid, true));
}

// A sensor group serves sensors and meters: it stays while either names it.
TEST_F(RVModelRecords, SensorGroupStaysWhileAMeterOrSensorNamesIt)
{
    m.createSensorGroup("Shared", 1);
    const quint32 gid = m.m_sensorGroups[0]->m_id;
    const QUuid s = QUuid::createUuid();
    const QUuid mt = QUuid::createUuid();
    m.createSensor(s, 6);
    m.createMeter(mt);
    m.getSensorByUUID(s)->m_groupId = gid;
    m.getMeterByUUID(mt)->m_groupId = gid;

    QSignalSpy groupDeleted(&m, &RVModel::signalSensorGroupDeleted);
    EXPECT_TRUE(m.deleteSensor(s));
    EXPECT_EQ(groupDeleted.count(), 0);
    EXPECT_NE(m.getSensorGroupByID(gid), nullptr);

    ModelRecorder rec(&m);
    EXPECT_TRUE(m.deleteMeter(mt));
    EXPECT_EQ(rec.signalsOnly(), (QStringList{"signalMeterDeleted", "signalSensorGroupDeleted"}));
    EXPECT_EQ(m.getSensorGroupByID(gid), nullptr);

    // The other way round: the last meter goes first, a sensor still names the group.
    m.createSensorGroup("Other", 1);
    const quint32 gid2 = m.m_sensorGroups[0]->m_id;
    const QUuid s2 = QUuid::createUuid();
    const QUuid mt2 = QUuid::createUuid();
    m.createSensor(s2, 3);
    m.createMeter(mt2);
    m.getSensorByUUID(s2)->m_groupId = gid2;
    m.getMeterByUUID(mt2)->m_groupId = gid2;
    EXPECT_TRUE(m.deleteMeter(mt2));
    EXPECT_NE(m.getSensorGroupByID(gid2), nullptr);
    EXPECT_TRUE(m.deleteSensor(s2));
    EXPECT_EQ(m.getSensorGroupByID(gid2), nullptr);
}

TEST_F(RVModelRecords, DeleteGatewayClearsOnlyTheNetworkThatNamesIt)
{
    m.createRVNetwork("A05");
    m.createRVNetwork("A05E");
    RVNetwork* plain = m.getRVNetworkByNwid("A05");
    RVNetwork* encrypted = m.getRVNetworkByNwid("A05E");
    ASSERT_TRUE(plain && encrypted);

    QUuid g1, g2;
    m.createGateway(g1);
    m.createGateway(g2);
    m.getGatewaybyUUID(g1)->m_networkId = "A05";
    m.getGatewaybyUUID(g2)->m_networkId = "A05";
    plain->m_gatewayUuid = g2;
    encrypted->m_gatewayUuid = g1;

    QSignalSpy deleted(&m, &RVModel::signalGatewayDeleted);
    EXPECT_TRUE(m.deleteGateway(g1));
    EXPECT_EQ(plain->m_gatewayUuid, g2) << "another gateway's link stays";
    EXPECT_EQ(encrypted->m_gatewayUuid, g1) << "A05E does not match A05";
    ASSERT_EQ(deleted.count(), 1);
    EXPECT_EQ(deleted[0][0].toString(), "A05");

    EXPECT_TRUE(m.deleteGateway(g2));
    EXPECT_TRUE(plain->m_gatewayUuid.isNull());
}

TEST_F(RVModelRecords, ZonesAreNamedNumberedAndCopied)
{
    EXPECT_EQ(zone->m_name, "Zone 0001");
    EXPECT_EQ(zone->m_zoneId, 1);
    RVRule* rule = m.getRVRulebyUUID(zone->m_ruleUuid);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->m_name, "Default rule for Zone 0001");

    zone->m_name = "Zone 0007";
    QUuid u;
    m.createRVZone(u);
    m.getRVZonebyUUID(u)->m_name = "Zone 12";
    for (const char* ignored : {"zone 0050", "Zone 60a"}) {
        m.createRVZone(u);
        m.getRVZonebyUUID(u)->m_name = ignored;
    }
    m.createRVZone(u);
    EXPECT_EQ(m.getRVZonebyUUID(u)->m_name, "Zone 0013");

    zone->m_name = "Lobby";
    zone->m_rampUpSpeed = 4;
    zone->m_networkId = "B03";
    zone->setTemperature(1);
    rule->m_activeLevel = 80;
    m.createRVZone(u);
    m.getRVZonebyUUID(u)->m_name = "Lobby copy";
    QSignalSpy added(&m, &RVModel::signalRVZoneAdded);
    EXPECT_TRUE(m.createRVZoneFromZone(u, zone));
    RVZone* copy = m.getRVZonebyUUID(u);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_name, "Lobby copy 1");
    EXPECT_EQ(copy->m_networkId, "B03");
    EXPECT_EQ(copy->m_rampUpSpeed, 4u);
    EXPECT_EQ(copy->temperature(), 1);
    EXPECT_NE(copy->m_zoneId, zone->m_zoneId);
    EXPECT_EQ(m.getRVRulebyUUID(copy->m_ruleUuid)->m_activeLevel, 80u);
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(added[0][0].toUuid(), u);

    EXPECT_TRUE(m.createRVZoneFromZone(u, nullptr));
    EXPECT_EQ(added.count(), 2);
}

TEST_F(RVModelRecords, KeypadAndGroupIdsCountUpFromTheFirstFree)
{
    m.createKeypad(5, "A", 1, "", "");
    m.createKeypad(6, "B", 2, "", "");
    QSignalSpy added(&m, &RVModel::signalRVKeypadAdded);
    EXPECT_TRUE(m.createKeypad(5, "C", 3, "", ""));
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(added[0][0].toUInt(), 7u);

    m.createGroup(1, "G1");
    m.createGroup(1, "G2");
    EXPECT_TRUE(m.createGroup(1, "G3"));
    Group* g = m.getGroupByName("G3");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->m_id, 3);
    EXPECT_EQ(g->m_parentId, 0);
}

TEST_F(RVModelRecords, DeletingAGroupMovesItsFixturesAndChildrenToItsParent)
{
    m.createGroup(1, "A");
    m.createGroup(2, "B");
    m.createGroup(3, "C");
    m.getGroupByID(2)->m_parentId = 1;
    m.getGroupByID(3)->m_parentId = 2;
    auto* p = new TestPMU(1);
    m.addPMU(p, zoneUuid);
    p->m_groupId = 2;

    EXPECT_TRUE(m.deleteGroupByID(2));
    EXPECT_EQ(p->m_groupId, 1);
    EXPECT_EQ(m.getGroupByID(3)->m_parentId, 1);

    // A grandchild keeps its own parent.
    m.createGroup(4, "D");
    m.getGroupByID(4)->m_parentId = 3;
    EXPECT_TRUE(m.deleteGroupByID(1));
    EXPECT_EQ(m.getGroupByID(3)->m_parentId, 0);
    EXPECT_EQ(m.getGroupByID(4)->m_parentId, 3);
    EXPECT_EQ(p->m_groupId, 0);

    // The root group: its fixtures keep id 0 and no group has id 0 afterwards.
    EXPECT_TRUE(m.deleteGroupByID(0));
    EXPECT_EQ(m.getGroupByID(0), nullptr);
    EXPECT_EQ(p->m_groupId, 0);
    EXPECT_EQ(m.getGroupByID(3)->m_parentId, 0);
}

TEST_F(RVModelRecords, AddSensorWithReplaceSwapsTheOldOne)
{
    m.createSensor(QUuid::createUuid(), 6);
    m.m_sensors[0]->m_EEsn = 33;
    auto* fresh = new VibeSensor();
    fresh->m_EEsn = 33;
    const QUuid before = fresh->m_uuid;
    ModelRecorder rec(&m);
    EXPECT_TRUE(m.addSensor(fresh, true));
    // The old one leaves by the removal road, told before it is freed.
    EXPECT_EQ(rec.signalsOnly(), (QStringList{"signalSensorDeleted", "signalSensorAdded"}));
    ASSERT_EQ(m.m_sensors.size(), 1);
    EXPECT_EQ(m.m_sensors[0], fresh);
    EXPECT_NE(fresh->m_uuid, before);
}

TEST_F(RVModelRecords, DeleteAllFixturesOfAZone)
{
    QUuid other;
    m.createRVZone(other);
    for (quint64 sn : {1, 2, 3})
        m.addPMU(new TestPMU(sn), sn == 2 ? other : zoneUuid);
    QSignalSpy removed(&m, &RVModel::signalPMURemoved);
    m.deleteAllPMUsForZone(zone);
    EXPECT_EQ(removed.count(), 2);
    ASSERT_EQ(m.m_pmus.size(), 1);
    EXPECT_EQ(m.m_pmus[0]->m_EEsn, 2u);
    EXPECT_NE(m.getRVZonebyUUID(zoneUuid), nullptr);
}

TEST_F(RVModelRecords, BackgroundImageFromAFile)
{
    const auto dir = fwtest::freshDir("bg");
    const QString png = QString::fromStdString((dir / "plan.PNG").string());
    const QString gif = QString::fromStdString((dir / "scan.gif").string());
    for (const QString& path : {png, gif}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\x89PNG data");
    }
    EXPECT_FALSE(m.createBackgroundImage(gif, QSize(4, 3), QRectF(0, 0, 4, 3)));
    EXPECT_TRUE(m.m_backgroundImages.isEmpty());
    EXPECT_FALSE(m.createBackgroundImage(QString::fromStdString((dir / "missing.png").string()), QSize(), QRectF()));

    QSignalSpy cleared(&m, &RVModel::signalBackgroundImageCleared);
    EXPECT_TRUE(m.createBackgroundImage(png, QSize(4, 3), QRectF(0, 0, 4, 3)));
    ASSERT_EQ(m.m_backgroundImages.size(), 1);
    MapBackgroundImage* b = m.m_backgroundImages[0];
    EXPECT_EQ(b->m_mimeType, "image/png");
    EXPECT_EQ(b->m_name, "plan");
    EXPECT_EQ(b->m_id, 1u);
    EXPECT_EQ(QByteArray::fromBase64(b->m_data), QByteArray("\x89PNG data"));
    EXPECT_EQ(b->m_size, QSize(4, 3));
    EXPECT_EQ(cleared.count(), 0);

    m.setBackgroundImagesScale(2.5);
    m.setBackgroundImagesOpacity(0.5);
    EXPECT_EQ(b->m_scale, 2.5);
    EXPECT_EQ(b->m_opacity, 0.5);
    EXPECT_TRUE(m.deleteBackgroundImage(1));
    EXPECT_TRUE(m.m_backgroundImages.isEmpty());
}

TEST_F(RVModelRecords, CharacterizationsAndCanvasItemsWithoutTheCanvas)
{
    auto* a = new FixtureCharacterization();
    a->m_uuid = QUuid::createUuid();
    a->m_name = "Warm";
    EXPECT_TRUE(m.addFixtureCharacterization(a));
    FixtureCharacterization same;
    same.m_uuid = a->m_uuid;
    same.m_name = "Warm";
    EXPECT_TRUE(m.addFixtureCharacterization(&same));
    EXPECT_EQ(m.m_fixtureCharacterizations.size(), 1);

    // Without an item kind there is nothing to copy and the counter stays.
    const quint32 next = RVModel::getNextId();
    EXPECT_EQ(m.makeCopyOfMapItem(nullptr), nullptr);
    EXPECT_EQ(RVModel::getNextId(), next + 1);
}
