/*
 * Tests RVModel's life in memory, from a new model with no group through filling, purging and
 * reuse. A helper puts records of many kinds in the model. Tests then call purge() and compare
 * list sizes, flags, emitted signals and table resets with what an emptied model should show.
 * Purged records are deleted through Qt's deferred deletion, so a test has to flush those events
 * before it can expect a record to be gone. The remaining tests cover what survives a purge, the
 * single shared instance, the table models with their proxies, and the map number that marks late
 * change notices as stale.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QSortFilterProxyModel>

#include "fixturecharacterization.h"
#include "group.h"
#include "mapbackgroundimage.h"
#include "modelrecorder.h"
#include "rvmodel.h"
#include "rvzone.h"
#include "testpmu.h"
#include "unknownitem.h"

namespace {

// No event loop runs inside a test body, so objects handed to deleteLater() would stay alive. A
// null receiver with this event type delivers the pending deletions for every object of the
// thread, and nothing else.
void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A model holding at least one record of every kind.
void fillEveryKind(RVModel& m)
{
    // Purging first gives the model its root group with id 0, so the "Hall" group below can take
    // id 1. A failed ASSERT here leaves this helper alone; the calling test carries on with a
    // partly filled model.
    m.purge();
    QUuid zone;
    ASSERT_TRUE(m.createRVZone(zone));
    // The serial numbers 1, 2, 3 are compared later, in this order, with those of the removal
    // signals.
    for (quint64 sn : {1, 2, 3})
        ASSERT_TRUE(m.addPMU(new TestPMU(sn), zone));
    QUuid uuid;
    ASSERT_TRUE(m.createGateway(uuid));
    ASSERT_TRUE(m.createRVRoom(uuid));
    ASSERT_TRUE(m.createGroup(1, "Hall"));
    ASSERT_TRUE(m.createRVNetwork("A05"));
    ASSERT_TRUE(m.createKeypad(1, "K", 10, "127.0.0.1", ""));
    ASSERT_TRUE(m.createLevKeypad(QUuid::createUuid(), "L", 11, ""));
    ASSERT_TRUE(m.createMBGateway(QUuid::createUuid()));
    ASSERT_TRUE(m.createMeter(QUuid::createUuid()));
    ASSERT_TRUE(m.createSensor(QUuid::createUuid(), 6));
    ASSERT_TRUE(m.createSensorGroup("SG", 6));
    auto* fc = new FixtureCharacterization();
    fc->m_uuid = QUuid::createUuid();
    ASSERT_TRUE(m.addFixtureCharacterization(fc));
    // Images and unknown items go straight into their lists, and the values below straight into
    // their fields, so no create call is involved.
    m.m_backgroundImages.append(new MapBackgroundImage(RVModel::getNextId()));
    m.m_unknownItems.append(new UnknownItem("Future"));
    // Each of these three differs from what purge() must leave behind (false, false, 0), so a
    // reset that was left out would show.
    m.m_encryptionEnabled = true;
    m.m_siteConfigurationSet = true;
    m.m_mapVersion = 13;
}

}  // namespace

TEST(RVModelLifecycle, PurgeOfEveryKindLeavesOnlyTheRootGroup)
{
    RVModel m;
    fillEveryKind(m);
    // Attached after the fill, so the recorded sequence starts with the purge and holds none of
    // the creation signals.
    ModelRecorder rec(&m);

    // Removal signals arrive while the record is still alive.
    QList<QPointer<PMU>> removedAlive;
    // The serials are copied during the signal, while the QPointers above turn null by themselves
    // once a fixture is destroyed. The two together tell "removed from the list" from "deleted".
    QList<quint64> removedSns;
    QObject::connect(&m, &RVModel::signalPMURemoved, [&](PMU* p) {
        removedAlive << QPointer<PMU>(p);
        removedSns << p->m_EEsn;
        // The fixture must have left the list before the signal goes out, so a slot that looks at
        // the model already sees it without the fixture.
        EXPECT_FALSE(m.m_pmus.contains(p));
    });
    QPointer<RVZone> zoneSeen;
    // Reading the name through the pointer inside the slot needs a zone that is still whole, not
    // one already emptied or deleted.
    QObject::connect(&m, &RVModel::signalRVZoneDeleted, [&](RVZone* z) {
        zoneSeen = z;
        EXPECT_FALSE(z->m_name.isEmpty());
    });

    EXPECT_TRUE(m.purge());

    EXPECT_EQ(removedSns, (QList<quint64>{1, 2, 3}));
    for (const auto& p : removedAlive)
        EXPECT_FALSE(p.isNull()) << "deferred deletion keeps the fixture until the event loop";
    EXPECT_FALSE(zoneSeen.isNull());
    // The same pointers are checked on both sides of this call: not null before it, null after it.
    // That pins the deletion to the event delivery and not to purge() itself.
    flushDeferredDeletes();
    for (const auto& p : removedAlive)
        EXPECT_TRUE(p.isNull());
    EXPECT_TRUE(zoneSeen.isNull());

    ASSERT_EQ(m.m_groups.size(), 1);
    EXPECT_EQ(m.m_groups[0]->m_id, 0);
    EXPECT_EQ(m.m_groups[0]->m_name, "Root Group");
    EXPECT_TRUE(m.m_pmus.isEmpty() && m.m_zones.isEmpty() && m.m_rules.isEmpty() && m.m_rooms.isEmpty());
    EXPECT_TRUE(m.m_gateways.isEmpty() && m.m_networks.isEmpty() && m.m_keypads.isEmpty());
    EXPECT_TRUE(m.m_levKeypads.isEmpty() && m.m_mbGateways.isEmpty() && m.m_meters.isEmpty());
    EXPECT_TRUE(m.m_sensors.isEmpty() && m.m_sensorGroups.isEmpty() && m.m_fixtureCharacterizations.isEmpty());
    EXPECT_TRUE(m.m_backgroundImages.isEmpty() && m.m_unknownItems.isEmpty());
    EXPECT_FALSE(m.m_encryptionEnabled);
    EXPECT_FALSE(m.m_siteConfigurationSet);
    EXPECT_EQ(m.m_mapVersion, 0);

    // Each of these tables is reset exactly once, with begin and end paired. A missing end would
    // leave attached views in the middle of a reset.
    for (const char* t : {"gateways", "keypads", "levkeypads", "pmus", "meters", "mbgateways", "networks",
                          "rules", "sensors", "zones"}) {
        EXPECT_EQ(rec.count(QString("begin ") + t), 1) << t;
        EXPECT_EQ(rec.count(QString("end ") + t), 1) << t;
    }
    // Once for emptying, once more for the new root group.
    EXPECT_EQ(rec.count("begin groups"), 2);

    // The order is part of the contract: fixtures go before their zone, and the new root group is
    // announced last. The list has no entry for the dropped "Hall" group, the fixture
    // characterization or the unknown item.
    const QStringList expected = {
        "signalPMURemoved", "signalPMURemoved", "signalPMURemoved", "signalRVZoneDeleted",
        "signalGatewayDeleted", "signalRVRoomDeleted", "signalRVNetworkDeleted", "signalRVKeypadDeleted",
        "signalLevKeypadDeleted", "signalMBGatewayDeleted", "signalMeterDeleted", "signalSensorDeleted",
        "signalSensorGroupDeleted", "signalBackgroundImageCleared", "signalGroupAdded",
    };
    EXPECT_EQ(rec.signalsOnly(), expected);
}

TEST(RVModelLifecycle, PurgeOfEmptyModelOnlyMakesTheRootGroup)
{
    RVModel m;
    EXPECT_TRUE(m.m_groups.isEmpty()) << "a new model has no group";
    ModelRecorder rec(&m);
    QSignalSpy groupAdded(&m, &RVModel::signalGroupAdded);
    EXPECT_TRUE(m.purge());
    EXPECT_EQ(rec.signalsOnly(), QStringList{"signalGroupAdded"});
    ASSERT_EQ(groupAdded.count(), 1);
    // First emission, first argument: the id of the added group, 0 for the root.
    EXPECT_EQ(groupAdded[0][0].value<quint16>(), 0);
    // The fixture table is reset even though it had no rows, so a reset does not show that
    // something was removed.
    EXPECT_EQ(rec.count("begin pmus"), 1);
    EXPECT_EQ(rec.count("begin groups"), 2);
    ASSERT_EQ(m.m_groups.size(), 1);

    // A second purge keeps exactly one root group.
    m.purge();
    EXPECT_EQ(m.m_groups.size(), 1);
    flushDeferredDeletes();
}

TEST(RVModelLifecycle, RootGroupUnderAnyNameIsKept)
{
    RVModel m;
    // The group with id 0 counts as the root whatever its name, so createRootGroup() adds nothing
    // and does not rename "Top".
    m.createGroup(0, "Top");
    QSignalSpy added(&m, &RVModel::signalGroupAdded);
    m.createRootGroup();
    EXPECT_EQ(added.count(), 0);
    ASSERT_EQ(m.m_groups.size(), 1);
    EXPECT_EQ(m.m_groups[0]->m_name, "Top");
}

TEST(RVModelLifecycle, BackgroundImagesAndCounter)
{
    RVModel m;
    QSignalSpy cleared(&m, &RVModel::signalBackgroundImageCleared);
    // With no image to delete the call returns false, and the purge after it emits no cleared
    // signal either.
    EXPECT_FALSE(m.deleteAllBackgroundImages());
    m.purge();
    EXPECT_EQ(cleared.count(), 0);
    m.m_backgroundImages.append(new MapBackgroundImage(1));
    m.m_backgroundImages.append(new MapBackgroundImage(2));
    EXPECT_TRUE(m.deleteAllBackgroundImages());
    // Two images are dropped with one signal: it is sent for the list, not per image.
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_TRUE(m.m_backgroundImages.isEmpty());

    // The counter is static and goes on across purges: after n the next number is n + 1. A purge
    // neither restarts it nor takes a number for the root group it makes.
    const quint32 n = RVModel::getNextId();
    m.purge();
    EXPECT_EQ(RVModel::getNextId(), n + 1);
    flushDeferredDeletes();
}

TEST(RVModelLifecycle, PurgeKeepsHeaderRecords)
{
    // Editor, creator and world scale outlive a purge, while the site configuration goes back to
    // its defaults. Code that purges before loading another map must expect the first three to
    // keep their old values until something overwrites them.
    RVModel m;
    MapEditor editor("Ann", "ann@example.org", "555");
    m.setMapEditor(editor);
    MapCreator creator;
    creator.m_application = "Fieldwright";
    m.setMapCreator(creator);
    WorldScale ws;
    ws.m_xPPM = 12.5;
    m.setWorldScale(ws);
    SiteConfiguration sc;
    sc.facilityName = "Plant";
    m.setSiteConfiguration(sc);
    EXPECT_TRUE(m.m_siteConfigurationSet);

    m.purge();
    MapEditor out;
    m.getMapEditor(out);
    EXPECT_EQ(out.m_name, "Ann");
    EXPECT_EQ(out.m_phone, "555");
    EXPECT_EQ(m.m_mapCreator.m_application, "Fieldwright");
    WorldScale wsOut;
    m.getWorldScale(wsOut);
    EXPECT_EQ(wsOut.m_xPPM, 12.5);
    SiteConfiguration scOut;
    m.getSiteConfiguration(scOut);
    EXPECT_TRUE(scOut.facilityName.isEmpty());
    // The default time zone is a fixed text, not an empty one, so a reset configuration differs
    // from one with every field blank.
    EXPECT_EQ(scOut.timeZone, "Eastern Time (US & Canada)");
    EXPECT_FALSE(m.m_siteConfigurationSet);
}

TEST(RVModelLifecycle, InstanceIsOneModel)
{
    RVModel* a = RVModel::Instance();
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(a, RVModel::Instance());
}

TEST(RVModelLifecycle, TablesShowTheListsAndProxiesFollowThem)
{
    RVModel m;
    m.purge();
    QUuid zone;
    m.createRVZone(zone);
    m.addPMU(new TestPMU(7), zone);
    EXPECT_EQ(m.m_pmuContainerModel->rowCount(), 1);
    EXPECT_EQ(m.m_zoneContainerModel->rowCount(), 1);
    EXPECT_EQ(m.m_groupContainerModel->rowCount(), 1);
    EXPECT_EQ(m.m_pmuProxyModel->sourceModel(), m.m_pmuContainerModel);
    // With dynamic filtering on, the proxy takes up source changes by itself, which is why its row
    // count is already 1 without any explicit refresh.
    EXPECT_TRUE(m.m_pmuProxyModel->dynamicSortFilter());
    EXPECT_EQ(m.m_pmuProxyModel->rowCount(), 1);
    // The QObject parent makes the model own its table, so the table is destroyed together with
    // the model.
    EXPECT_EQ(m.m_pmuContainerModel->parent(), &m);
    EXPECT_EQ(m.m_pmuContainerModel->rvModel(), &m);
    m.purge();
    flushDeferredDeletes();
}

// Each close begins a new map: a change announced for the one closed is dropped.
TEST(RVModelLifecycle, AChangeAnnouncedForAClosedMapIsDropped)
{
    RVModel m;
    QSignalSpy told(&m, &RVModel::signalMapChanged);
    // The number is taken before the purge, as work started for the old map would hold it. After
    // the purge it no longer matches and the signal count stays at 1; the current number raises it
    // to 2.
    const quint64 first = m.mapId();
    m.announceChange(first);
    EXPECT_EQ(told.count(), 1);
    m.purge();
    EXPECT_NE(m.mapId(), first);
    m.announceChange(first);
    EXPECT_EQ(told.count(), 1);
    m.announceChange(m.mapId());
    EXPECT_EQ(told.count(), 2);
}
