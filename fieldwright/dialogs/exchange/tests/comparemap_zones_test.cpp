#include <gtest/gtest.h>

#include <functional>

#include "comparemapdialog.h"
#include "comparemapkit.h"
#include "rvroom.h"
#include "rvrule.h"
#include "rvzone.h"

using comparekit::box;
using comparekit::cell;
using comparekit::data;
using comparekit::rowOf;
using comparekit::rowsOf;
using comparekit::table;

namespace {

const QString kZone = QStringLiteral("Zone");

// A zone with its rule, and a room of that name (made once per model).
RVZone* zone(RVModel& model, const QString& name, const QString& room = QStringLiteral("Hall"))
{
    RVZone* z = model.createNewZone();
    z->m_name = name;
    z->m_networkId = QStringLiteral("A01");
    RVRoom* r = model.getRVRoombyName(room);
    if (!r) {
        QUuid uuid;
        model.createRVRoom(uuid);
        r = model.getRVRoombyUUID(uuid);
        r->m_name = room;
    }
    z->m_roomUuid = r->m_uuid;
    return z;
}

RVRule* ruleOf(RVModel& model, RVZone* z)
{
    return model.getRVRulebyUUID(z->m_ruleUuid);
}

class CompareZonesTest : public comparekit::CompareTest
{
};

}  // namespace

TEST_F(CompareZonesTest, CaseOnlyNamesMatchAndARenamedZoneIsCreatedBesideTheOldOne)
{
    openMap("zones_open.map");
    auto d = compare(data("zones_cmp.map"));
    const QString stockroom = QStringLiteral("{00000012-1111-4000-8000-000000000000}");
    const QString office = QStringLiteral("{00000013-1111-4000-8000-000000000000}");
    // Lobby against LOBBY: no row; the rooms, alike in name, differ only in description.
    EXPECT_EQ(rowsOf(*d, kZone),
              (QStringList {QStringLiteral("Stockroom|Exists|Does not exist|FdCreateZone ") + stockroom,
                            QStringLiteral("Office|Active Level=80\nSafety Lighting=2|Active Level=100\nSafety "
                                           "Lighting=0|PatchZone ") +
                                office,
                            QStringLiteral("Storage|Does not exist|Exists|")}));
    const int absent = rowOf(*d, kZone, QStringLiteral("Storage"));
    EXPECT_EQ(box(*d, absent), nullptr);
    EXPECT_FALSE(fwtest::saveScreenshot(d.get(), QStringLiteral("comparemap_zones")).isEmpty());
    apply(*d);

    ASSERT_EQ(open->m_zones.size(), 4);
    RVZone* storage = open->getRVZonebyName(QStringLiteral("Storage"));
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(storage->m_description, QString());
    EXPECT_EQ(storage->m_uuid, QUuid(stockroom));
    RVZone* created = open->getRVZonebyName(QStringLiteral("Stockroom"));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->m_description, QStringLiteral("shelves"));
    // The old zone keeps the uuid; the new one has its own.
    EXPECT_NE(created->m_uuid, storage->m_uuid);
    EXPECT_NE(created->m_zoneId, storage->m_zoneId);
    // Linked to the open map's room of that name; no second room.
    EXPECT_EQ(open->m_rooms.size(), 1);
    EXPECT_EQ(created->m_roomUuid, open->m_rooms[0]->m_uuid);
    RVZone* patched = open->getRVZonebyName(QStringLiteral("Office"));
    EXPECT_EQ(patched->m_flags, 18u);
    EXPECT_EQ(ruleOf(*open, patched)->m_activeLevel, 80u);
    EXPECT_EQ(open->getRVZonebyName(QStringLiteral("Lobby"))->m_name, QStringLiteral("Lobby"));
}

TEST_F(CompareZonesTest, EachComparedFieldMakesItsLine)
{
    struct Case
    {
        const char* name;
        std::function<void(RVModel&, RVZone*)> change;  // on the comparison zone
        QString theirs;
        QString mine;
    };
    const Case cases[] = {
        {"network", [](RVModel&, RVZone* z) { z->m_networkId = QStringLiteral("B02"); }, "Network=B02", "Network=A01"},
        {"rule levels",
         [](RVModel& m, RVZone* z) {
             ruleOf(m, z)->m_inactiveLevel = 5;
             ruleOf(m, z)->m_delay = 90;
         },
         "Inactive Level=5\nSensor Delay=90", "Inactive Level=0\nSensor Delay=30"},
        {"ramps",
         [](RVModel&, RVZone* z) {
             z->m_rampUpSpeed = 3;
             z->m_rampDownSpeed = 7;
         },
         "Ramp Up=3\nRamp Down=7", "Ramp Up=0\nRamp Down=0"},
        {"temperature", [](RVModel&, RVZone* z) { z->setTemperature(1); }, "Temp=1", "Temp=65535"},
        {"description", [](RVModel&, RVZone* z) { z->m_description = QStringLiteral("x"); }, "Description=x",
         "Description="},
        {"each flag its own bit value",
         [](RVModel&, RVZone* z) { z->m_flags = RVZone::IgnoreOccupancy | RVZone::SafetyLighting |
                                                RVZone::CoordinationEnabled; },
         "Ignore Occ. Sensors=1\nSafety Lighting=2\nCoordination Enabled=4\nDH Enabled=0",
         "Ignore Occ. Sensors=0\nSafety Lighting=0\nCoordination Enabled=0\nDH Enabled=16"},
        {"room name, letter case counts",
         [](RVModel& m, RVZone* z) { m.getRVRoombyUUID(z->m_roomUuid)->m_name = QStringLiteral("HALL"); },
         "Room=HALL", "Room=Hall"},
        {"room description only", [](RVModel& m, RVZone* z) { m.getRVRoombyUUID(z->m_roomUuid)->m_description = QStringLiteral("y"); },
         QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cmp.purge();
        open = std::make_unique<RVModel>();
        zone(*open, QStringLiteral("Lobby"));
        zone(cmp, QStringLiteral("LOBBY"));
        auto d = compareModel();
        ASSERT_TRUE(rowsOf(*d, kZone).isEmpty());
        // The change is made on the record as read, and the step runs again.
        RVModel& read = *d->comparisonModel();
        RVZone* theirs = read.getRVZonebyName(QStringLiteral("LOBBY"));
        c.change(read, theirs);
        d->populateZoneItems();
        const QStringList rows = rowsOf(*d, kZone);
        if (c.theirs.isEmpty()) {
            EXPECT_TRUE(rows.isEmpty()) << rows.join(QLatin1Char(';')).toStdString();
            continue;
        }
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0], QStringLiteral("LOBBY|") + c.theirs + QLatin1Char('|') + c.mine +
                               QStringLiteral("|PatchZone ") + theirs->m_uuid.toString(QUuid::WithBraces));
    }
}

TEST_F(CompareZonesTest, CreatedZoneCarriesTheComparisonSettingsAndItsOwnRule)
{
    zone(*open, QStringLiteral("Zone 0001"));  // takes the first zone id
    RVZone* theirs = zone(cmp, QStringLiteral("Freezer"), QStringLiteral("Cold Store"));
    theirs->m_networkId = QStringLiteral("C03");
    theirs->m_flags = RVZone::SafetyLighting;
    theirs->m_rampUpSpeed = 4;
    theirs->m_rampDownSpeed = 6;
    theirs->setTemperature(1);
    theirs->m_description = QStringLiteral("walk-in");
    cmp.getRVRoombyUUID(theirs->m_roomUuid)->m_description = QStringLiteral("north side");
    RVRule* rule = ruleOf(cmp, theirs);
    rule->m_activeLevel = 60;
    rule->m_inactiveLevel = 20;
    rule->m_delay = 300;
    const QUuid uuid = theirs->m_uuid;
    auto d = compareModel();
    keepOnly(*d, {kZone});
    apply(*d);

    RVZone* created = open->getRVZonebyUUID(uuid);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->m_name, QStringLiteral("Freezer"));
    EXPECT_EQ(created->m_networkId, QStringLiteral("C03"));
    EXPECT_EQ(created->m_flags, quint32(RVZone::SafetyLighting));
    EXPECT_EQ(created->m_rampUpSpeed, 4u);
    EXPECT_EQ(created->m_rampDownSpeed, 6u);
    EXPECT_EQ(created->temperature(), 1);
    EXPECT_EQ(created->m_description, QStringLiteral("walk-in"));
    EXPECT_NE(created->m_zoneId, open->getRVZonebyName(QStringLiteral("Zone 0001"))->m_zoneId);
    RVRule* own = ruleOf(*open, created);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own->m_uuid, rule->m_uuid);
    EXPECT_EQ(own->m_name, QStringLiteral("Default rule for Zone 0002"));
    EXPECT_EQ(own->m_activeLevel, 60u);
    EXPECT_EQ(own->m_inactiveLevel, 20u);
    EXPECT_EQ(own->m_delay, 300u);
    // The room the open map lacked is made with the comparison room's name and description.
    RVRoom* room = open->getRVRoombyUUID(created->m_roomUuid);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->m_name, QStringLiteral("Cold Store"));
    EXPECT_EQ(room->m_description, QStringLiteral("north side"));
}

TEST_F(CompareZonesTest, PatchTakesTheComparisonNameAndLinksTheRoomByName)
{
    RVZone* mine = zone(*open, QStringLiteral("Lobby"));
    const QUuid myUuid = mine->m_uuid;
    const quint16 myId = mine->m_zoneId;
    RVZone* other = zone(*open, QStringLiteral("Annex"), QStringLiteral("atrium"));
    RVZone* theirs = zone(cmp, QStringLiteral("LOBBY"), QStringLiteral("Atrium"));
    theirs->m_description = QStringLiteral("front door");
    theirs->setTemperature(2);
    theirs->m_flags = 0;
    ruleOf(cmp, theirs)->m_delay = 120;
    auto d = compareModel();
    ASSERT_EQ(rowsOf(*d, kZone).size(), 2);  // the patch, and Annex only here
    apply(*d);

    EXPECT_EQ(mine->m_name, QStringLiteral("LOBBY"));
    EXPECT_EQ(mine->m_description, QStringLiteral("front door"));
    EXPECT_EQ(mine->temperature(), 2);
    EXPECT_EQ(mine->m_flags, 0u);
    EXPECT_EQ(ruleOf(*open, mine)->m_delay, 120u);
    EXPECT_EQ(mine->m_uuid, myUuid);
    EXPECT_EQ(mine->m_zoneId, myId);
    // "Atrium" is the open map's "atrium", ignoring case.
    EXPECT_EQ(mine->m_roomUuid, other->m_roomUuid);
    EXPECT_EQ(open->m_rooms.size(), 2);
}

TEST_F(CompareZonesTest, KeysThatNameNoZoneChangeNothing)
{
    zone(*open, QStringLiteral("Lobby"));
    auto d = compareModel();
    const QString before = comparekit::stableMapText(*open);
    for (QString key : {QStringLiteral("{00000000-0000-4000-8000-0000000000ff}"), QStringLiteral("not a uuid")}) {
        d->fdCreateZone(key);
        d->fdPatchZone(key);
    }
    EXPECT_EQ(comparekit::stableMapText(*open), before);
}
