/*
 * Builds pairs of maps, in memory or from data files, runs the comparison dialog on them and
 * checks the fixture rows it lists and what applying them does to the open map. The dialog
 * compares a model of its own that was read from a file, so a test that must alter the loaded side
 * goes through comparisonModel(). Rows read as serial number, comparison text, open text and
 * command. Applying moves a created record into the open map but changes a patched one in place,
 * and the later tests follow that ownership to the end.
 */
#include <gtest/gtest.h>

#include <functional>

#include "comparemapdialog.h"
#include "comparemapkit.h"
#include "group.h"
#include "pmu_remote.h"
#include "rvnetwork.h"
#include "rvrule.h"
#include "rvzone.h"

using comparekit::box;
using comparekit::cell;
using comparekit::data;
using comparekit::rowOf;
using comparekit::rowsOf;
using comparekit::table;

namespace {

const QString kFixture = QStringLiteral("Fixture");
const QString kRenamed =
    QStringLiteral("Fieldwright was forced to rename 1 fixture(s) because duplicate fixture names are not allowed.");

// Looks the name up before creating, so repeated calls on one model share a zone. The network is
// set to A01 only on creation; a zone that is found keeps whatever it has.
RVZone* firstZone(RVModel& model, const QString& name = QStringLiteral("Zone 0001"))
{
    if (RVZone* z = model.getRVZonebyName(name))
        return z;
    RVZone* z = model.createNewZone();
    z->m_name = name;
    z->m_networkId = QStringLiteral("A01");
    return z;
}

// Without a zone the fixture lands in the model's "Zone 0001". When addPMU refuses the record it
// still belongs to this function, so it is deleted and the caller gets null; after success the
// model owns it and the pointer is only borrowed.
PMU* fixture(RVModel& model, quint64 sn, const QString& name, RVZone* zone = nullptr)
{
    auto* p = new PMU_Remote();
    p->m_EEsn = sn;
    p->m_mapName = name;
    p->m_networkId = QStringLiteral("A01");
    if (!model.addPMU(p, (zone ? zone : firstZone(model))->m_uuid)) {
        delete p;
        return nullptr;
    }
    return p;
}

class CompareFixturesTest : public comparekit::CompareTest
{
protected:
    // Both maps with their root group, as a map read from a file has.
    void SetUp() override
    {
        // The base set-up has to come first, because the next line already uses the open map.
        comparekit::CompareTest::SetUp();
        open->createRootGroup();
    }

    // The open map as saved, read into a fresh model.
    bool saved(RVModel& into) { return comparekit::reread(*open, dir.filePath(QStringLiteral("saved.map")), into); }
};

}  // namespace

TEST_F(CompareFixturesTest, LinesOfTheDataFilesAndTheProductCodeFilter)
{
    openMap("fixtures_open.map");
    auto d = compare(data("fixtures_cmp.map"));
    // Child 1 has no line because it is equal on both sides. Child 2 exists only in the comparison
    // map, three children against two, so the open side prints zeros for it. Fixtures found only
    // in the open map come last and carry no command.
    EXPECT_EQ(rowsOf(*d, kFixture),
              (QStringList {
                  QStringLiteral("0B000001|Exists|Does not exist|FdCreateFixture 0B000001"),
                  QStringLiteral("0A000020|Children=3\nCHILD 0 PRODCODE=0000000ABCF1\nCHILD 2 PRODCODE=0000000ABC03"
                                 "\nCHILD 2 SN=000000B0000C|Children=2\nCHILD 0 PRODCODE=0000000ABC01\nCHILD 2 "
                                 "PRODCODE=000000000000\nCHILD 2 SN=000000000000|PatchFixture 0A000020"),
                  QStringLiteral("00001A2B|Prod Code=00001a2b|Prod Code=00000000|PatchFixture 00001A2B"),
                  QStringLiteral("0A000040|Synced Name=\"Lamp A\"\nEE Ambient Active=64|Synced Name=\"\"\nEE Ambient "
                                 "Active=16777215|PatchFixture 0A000040"),
                  QStringLiteral("0A000050|X=200.5\nY=60|X=176\nY=48|PatchFixture 0A000050"),
                  QStringLiteral("0A000010|Does not exist|Exists|"),
              }));
    // A row without a command has no check box, so nothing can be applied to a fixture that only
    // the open map has.
    EXPECT_EQ(box(*d, rowOf(*d, kFixture, QStringLiteral("0A000010"))), nullptr);
    EXPECT_FALSE(fwtest::saveScreenshot(d.get(), QStringLiteral("comparemap_fixtures")).isEmpty());

    // The answer is set up before the click, because the click opens the filter dialog that it
    // answers.
    comparekit::answerFilter(true, [](CompareFilterDialog* f) { f->setIgnoreProdCode(true); });
    fwtest::DialogDriver(d.get()).click(QStringLiteral("filter_pushButton"));
    EXPECT_EQ(rowOf(*d, kFixture, QStringLiteral("00001A2B")), -1);
    // Six rows become five: product code was the only difference of 00001A2B, while the other rows
    // still have something to show.
    EXPECT_EQ(rowsOf(*d, kFixture).size(), 5);
}

TEST_F(CompareFixturesTest, EachComparedFieldMakesItsLine)
{
    // mine changes the open fixture before the dialog exists, theirs and flags act after the load.
    // lines is the middle of the expected row, without the serial number and the command.
    struct Case
    {
        const char* name;
        std::function<void(CompareMapDialog&)> flags;
        std::function<void(PMU&)> theirs;
        std::function<void(PMU&)> mine;
        QString lines;  // comparison|open; empty: no row
    };
    const auto none = [](CompareMapDialog&) {};
    const auto same = [](PMU&) {};
    // Firmware shows how a value becomes text: 0x0102031A0C1F splits into the bytes 1, 2, 3, 26,
    // 12 and 31 and reads "1.2.3 (2026-12-31)", while an unset value reads "N.A.". Positions print
    // with six significant digits, so 1234567 becomes 1.23457e+06.
    const Case cases[] = {
        {"map name whatever the flags", [](CompareMapDialog& d) { d.ignoreName = true; },
         [](PMU& p) { p.m_mapName = QStringLiteral("desk"); }, same, "Name=\"desk\"|Name=\"Desk\""},
        {"synced name", none, [](PMU& p) { p.m_EEname = QStringLiteral("A"); }, same, "Synced Name=\"A\"|Synced Name=\"\""},
        {"synced name ignored", [](CompareMapDialog& d) { d.ignoreName = true; },
         [](PMU& p) { p.m_EEname = QStringLiteral("A"); }, same, QString()},
        {"position in six digits", none, [](PMU& p) { p.setX(1234567.0); }, [](PMU& p) { p.setX(0.125); },
         "X=1.23457e+06|X=0.125"},
        {"firmware", none, [](PMU& p) { p.m_EEfwRevDate = 0x0102031A0C1Full; }, same,
         "FW=1.2.3 (2026-12-31)|FW=N.A."},
        {"firmware ignored", [](CompareMapDialog& d) { d.ignoreFirmwareVers = true; },
         [](PMU& p) { p.m_EEfwRevDate = 0x0102031A0C1Full; }, same, QString()},
        {"daylight flags and calibration", none,
         [](PMU& p) {
             p.m_mapDaylight = true;
             p.setEEDaylightHarvestingEnabled(true);
             p.m_dhMeter100 = 500;
         },
         same, "DH Enabled=1\nSynced DH Enabled=1\nMeter at 100=500|DH Enabled=0\nSynced DH Enabled=0\nMeter at 100=0"},
        {"both inactive targets share a label", none,
         [](PMU& p) {
             // The map value and the synced value are separate fields under one label, so changing
             // both must give two lines, map value first.
             p.m_mapDhInactiveTargetLevel = 7;
             p.m_EEDhInactiveTargetLevel = 8;
         },
         same, "Inactive Target=7\nInactive Target=8|Inactive Target=0\nInactive Target=0"},
        {"flag bits as 0 or 1", none,
         [](PMU& p) {
             p.setAmbientSensorCalibrated(true);
             p.setUseAmbientSensor(true);
             p.setUseGeneratorLevels(true);
             p.setIsCoordinationMaster(true);
         },
         same,
         "Sensor Calibrated=1\nUse Ambient Sensor=1\nUses Generator Levels=1\nCM=1|Sensor Calibrated=0\nUse "
         "Ambient Sensor=0\nUses Generator Levels=0\nCM=0"},
        {"characterization and description", none,
         [](PMU& p) {
             p.m_fixtureCharacterizationUuid = QUuid::fromString(QStringLiteral("{1b7d0c52-3a37-4c1e-9a55-6f0e2d6a1c01}"));
             p.m_description = QStringLiteral("by the window");
         },
         same,
         "Fixture Char={1b7d0c52-3a37-4c1e-9a55-6f0e2d6a1c01}\nDescription=by the window|Fixture "
         "Char={00000000-0000-0000-0000-000000000000}\nDescription="},
        {"children only on the open side make no child line", none, same,
         [](PMU& p) {
             // Child lines follow the children of the comparison side. With none there, a child of
             // the open map shows up in the count alone.
             p.setDaliChildCount(1);
             p.setDaliChildProdCode(0, 0xAB);
         },
         "Children=0|Children=1"},
        {"battery backup on one side only hides the battery values", none,
         [](PMU& p) {
             // Bit 0x80 of the flags is what the "Batteries" line prints. When it differs, count
             // and level stay out of the row although both differ here too.
             p.m_flags |= 0x80;
             p.m_numBatteries = 2;
             p.m_batteryBackupLightLevel = 0x6CCC;
         },
         same, "Batteries=1|Batteries=0"},
        {"battery values", none,
         [](PMU& p) {
             p.m_flags |= 0x80;
             p.m_numBatteries = 1;
             p.m_batteryBackupLightLevel = 0x6CCC;
             // The upper three bytes make the version, so 0x01020300 prints as 1.2.3. The open
             // side leaves the field unset and prints "N.A.".
             p.m_EEBatteryFWVer[0] = 0x01020300;
         },
         [](PMU& p) {
             p.m_flags |= 0x80;
             p.m_batteryBackupLightLevel = 0x5A00;
         },
         "Battery Ct=1\nBattery Level=CE\nBattery FW=1.2.3|Battery Ct=0\nBattery Level=UL\nBattery FW=N.A."},
        {"other battery levels", none, [](PMU& p) { p.m_batteryBackupLightLevel = 1; }, same,
         "Battery Level=Unk.|Battery Level=Unk."},
        {"fields outside the table", none,
         [](PMU& p) {
             // These values differ after the change, yet no row may appear. A fixture can
             // therefore match in the table and still hold other settings than its counterpart.
             p.m_EErampUpSpeed = 99;
             p.m_EEminDim = 5;
             p.m_powerAt100 = 40;
         },
         same, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from empty maps, since serial number 0x77 is used again each time. A
        // purged map has its root group back, whereas a newly constructed model needs the explicit
        // call.
        cmp.purge();
        open = std::make_unique<RVModel>();
        open->createRootGroup();
        fixture(cmp, 0x77, QStringLiteral("Desk"));
        c.mine(*fixture(*open, 0x77, QStringLiteral("Desk")));
        auto d = compareModel();
        // The change is made on the record as read (a map file keeps some
        // values only for some platforms), and the step runs again.
        PMU* read = d->comparisonModel()->getPMUbySN(0x77);
        ASSERT_NE(read, nullptr);
        c.theirs(*read);
        c.flags(*d);
        // populatePMUItems appends to the table and leaves earlier rows standing. A case whose
        // open side was changed already has a row from the first run, so only the rows past this
        // count belong to the second.
        const qsizetype before = rowsOf(*d, kFixture).size();
        d->populatePMUItems();
        const QStringList rows = rowsOf(*d, kFixture).mid(before);
        if (c.lines.isEmpty()) {
            EXPECT_TRUE(rows.isEmpty()) << rows.join(QLatin1Char(';')).toStdString();
            continue;
        }
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0], QStringLiteral("00000077|") + c.lines + QStringLiteral("|PatchFixture 00000077"));
    }
}

// Both fixtures keep A01 as their own network, so the B02 difference shows only on the zone line.
// Zone names that differ just in case still count as different here, although a patch finds the
// zone ignoring case.
TEST_F(CompareFixturesTest, GroupAndZoneLinesAndTheGroupFilter)
{
    RVZone* z = firstZone(cmp, QStringLiteral("Lobby"));
    z->m_networkId = QStringLiteral("B02");
    RVZone* lobby = firstZone(*open, QStringLiteral("lobby"));
    cmp.createGroup(1, QStringLiteral("North"));
    open->createGroup(1, QStringLiteral("South"));
    fixture(cmp, 0x78, QStringLiteral("Desk"), z)->m_groupId = cmp.getGroupByName(QStringLiteral("North"))->m_id;
    fixture(*open, 0x78, QStringLiteral("Desk"), lobby)->m_groupId = open->getGroupByName(QStringLiteral("South"))->m_id;
    auto d = compareModel();
    EXPECT_EQ(rowsOf(*d, kFixture),
              QStringList {QStringLiteral("00000078|Zone Name=Lobby\nZone Network=B02\nGroup=\"North\"|Zone "
                                          "Name=lobby\nZone Network=A01\nGroup=\"South\"|PatchFixture 00000078")});
    comparekit::answerFilter(true, [](CompareFilterDialog* f) { f->setIgnoreGroup(true); });
    fwtest::DialogDriver(d.get()).click(QStringLiteral("filter_pushButton"));
    EXPECT_EQ(cell(*d, rowOf(*d, kFixture, QStringLiteral("00000078")), 3),
              QStringLiteral("Zone Name=Lobby\nZone Network=B02"));
}

TEST_F(CompareFixturesTest, CreatedFixtureTakesTheFirstFreeNameAndTheBoxSaysSo)
{
    openMap("fixtures_open.map");
    auto d = compare(data("fixtures_cmp.map"));
    keepOnly(*d, {kFixture});
    box(*d, rowOf(*d, kFixture, QStringLiteral("0A000020")))->setChecked(false);
    PMU* source = d->comparisonModel()->getPMUbySN(0x0B000001);
    ASSERT_NE(source, nullptr);
    // Taken before applying, so that a uuid changed on the way into the open map would be noticed.
    // A created fixture keeps its uuid.
    const QUuid uuid = source->m_uuid;
    apply(*d);

    PMU* created = open->getPMUbySN(0x0B000001);
    // The comparison record itself, with its uuid, now the open map's only.
    EXPECT_EQ(created, source);
    EXPECT_EQ(created->m_uuid, uuid);
    EXPECT_EQ(d->comparisonModel()->getPMUbySN(0x0B000001), nullptr);
    // "Desk" already belongs to 0A000010, so the newcomer takes the first free number and the
    // older fixture keeps its name.
    EXPECT_EQ(created->m_mapName, QStringLiteral("Desk 1"));
    EXPECT_EQ(open->getPMUbySN(0x0A000010)->m_mapName, QStringLiteral("Desk"));
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Warning"));
    EXPECT_EQ(prompts.asked[0].text, kRenamed);
}

// Numbering stops at 999. "Desk 1000" would be free but is not tried, so the fixture is created
// with a duplicate name, and as nothing was renamed there is no warning.
TEST_F(CompareFixturesTest, WithEveryNumberedNameTakenTheNameStaysAndNoBoxShows)
{
    fixture(*open, 0x10, QStringLiteral("Desk"));
    // Serial numbers run from 0x1001 to 0x13E7, clear of 0x10 and 0x20, so that no fixture is
    // refused as it is added.
    for (int n = 1; n <= 999; ++n)
        fixture(*open, 0x1000 + n, QStringLiteral("Desk %1").arg(n));
    fixture(cmp, 0x20, QStringLiteral("Desk"));
    auto d = compareModel();
    keepOnly(*d, {kFixture});
    apply(*d);
    ASSERT_NE(open->getPMUbySN(0x20), nullptr);
    EXPECT_EQ(open->getPMUbySN(0x20)->m_mapName, QStringLiteral("Desk"));
    EXPECT_TRUE(prompts.asked.isEmpty());
}

TEST_F(CompareFixturesTest, CreatedFixtureBringsItsZoneAndNetworkIntoTheSavedMap)
{
    openMap("base.map");
    auto d = compare(data("new_zone_fixture.map"));
    // Only the fixture row: its zone and network come with it.
    keepOnly(*d, {kFixture});
    // The Annex zone has a row of its own, which keepOnly left unticked. Whatever arrives of the
    // zone below was brought by the fixture.
    ASSERT_GE(rowOf(*d, QStringLiteral("Zone"), QStringLiteral("Annex")), 0);
    ASSERT_EQ(open->getRVNetworkByNwid(QStringLiteral("B02")), nullptr);
    apply(*d);

    RVModel back;
    ASSERT_TRUE(saved(back));
    PMU* p = back.getPMUbySN(0x0C000001);
    ASSERT_NE(p, nullptr);
    RVZone* zone = back.getRVZonebyID(p->m_zoneId);
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->m_name, QStringLiteral("Annex"));
    EXPECT_EQ(zone->m_uuid, QUuid::fromString(QStringLiteral("{00000053-1111-4000-8000-000000000000}")));
    EXPECT_EQ(zone->m_description, QStringLiteral("east wing"));
    EXPECT_NE(back.getRVNetworkByNwid(zone->m_networkId), nullptr);
    EXPECT_NE(back.getRVNetworkByNwid(p->m_networkId), nullptr);
    // Ramp speed makes no row in the comparison, but creation takes the whole record, so the value
    // must reach the saved map. The zone's rule has to travel as well, or its uuid would point to
    // nothing.
    EXPECT_EQ(p->m_EErampUpSpeed, 3u << 7);
    ASSERT_NE(back.getRVRulebyUUID(zone->m_ruleUuid), nullptr);
    EXPECT_EQ(back.getRVRulebyUUID(zone->m_ruleUuid)->m_delay, 45u);
    EXPECT_EQ(back.m_zones.size(), 2);
}

// m_tbv is set when a patch changes values held by the device, here the synced name and the
// ambient level. Moving a fixture on the map changes only map values and must leave the mark
// clear, also after saving and reading back.
TEST_F(CompareFixturesTest, DeviceValuesMarkTheFixtureAndAMoveDoesNot)
{
    openMap("fixtures_open.map");
    auto d = compare(data("fixtures_cmp.map"));
    keepOnly(*d, {});
    for (const char* sn : {"0A000040", "0A000050"})
        box(*d, rowOf(*d, kFixture, QLatin1String(sn)))->setChecked(true);
    apply(*d);

    RVModel back;
    ASSERT_TRUE(saved(back));
    PMU* device = back.getPMUbySN(0x0A000040);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->m_tbv);
    EXPECT_EQ(device->m_EEname, QStringLiteral("Lamp A"));
    EXPECT_EQ(device->m_EEAmbActLev, 0x40u);
    PMU* moved = back.getPMUbySN(0x0A000050);
    ASSERT_NE(moved, nullptr);
    EXPECT_FALSE(moved->m_tbv);
    EXPECT_EQ(moved->x(), 200.5);
    EXPECT_EQ(moved->y(), 60.0);
    EXPECT_EQ(open->getPMUbySN(0x0A000050)->x(), 200.5);
}

TEST_F(CompareFixturesTest, PatchCopiesMapValuesChildrenBatteriesZoneAndGroup)
{
    RVZone* theirZone = firstZone(cmp, QStringLiteral("LOBBY"));
    firstZone(*open, QStringLiteral("Zone 0001"));
    RVZone* lobby = firstZone(*open, QStringLiteral("Lobby"));
    cmp.createGroup(1, QStringLiteral("North"));
    open->createGroup(1, QStringLiteral("Other"));
    // With "Other" created first, "North" need not have the same id in both maps. A patch has to
    // find the group by name, as copying the number could pick the wrong one.
    open->createGroup(1, QStringLiteral("North"));
    PMU* s = fixture(cmp, 0x90, QStringLiteral("New name"), theirZone);
    s->m_groupId = cmp.getGroupByName(QStringLiteral("North"))->m_id;
    s->m_flags |= 0x80;
    s->m_numBatteries = 3;
    s->m_dhAmb100 = 77;
    s->m_description = QStringLiteral("copied");
    // Given no zone, the fixture starts in "Zone 0001", so ending up in "Lobby" proves that the
    // patch moved it, and that "LOBBY" matched regardless of case.
    PMU* t = fixture(*open, 0x90, QStringLiteral("Old name"));
    t->m_tbv = true;  // stays set though no device value differs
    auto d = compareModel();
    // Children go into a map file for adapter platforms only; the record read back gets them here.
    PMU* read = d->comparisonModel()->getPMUbySN(0x90);
    ASSERT_NE(read, nullptr);
    read->setDaliChildCount(3);
    for (quint8 i = 0; i < 3; ++i) {
        read->setDaliChildProdCode(i, 0xC0 + i);
        read->setDaliChildSerialNumber(i, 0x50 + i);
    }
    // Differs from the three actual children, so that mixing up the two counts would show.
    read->m_expectedDaliChildCount = 4;
    read->m_numBatteries = 3;
    keepOnly(*d, {kFixture});
    apply(*d);

    // t was obtained before applying and is read afterwards, which works only because a patch
    // writes into the existing record instead of replacing it.
    EXPECT_EQ(t->m_mapName, QStringLiteral("New name"));
    EXPECT_EQ(t->m_zoneId, lobby->m_zoneId);
    EXPECT_EQ(t->m_groupId, open->getGroupByName(QStringLiteral("North"))->m_id);
    EXPECT_EQ(t->m_daliChildCount, 3);
    EXPECT_EQ(t->m_expectedDaliChildCount, 4);
    EXPECT_EQ(t->getDaliChildProdCode(2), 0xC2u);
    EXPECT_EQ(t->getDaliChildSerialNumber(2), 0x52u);
    EXPECT_TRUE(t->m_flags & 0x80);
    EXPECT_EQ(t->m_numBatteries, 0u);  // three or more reads as none
    EXPECT_EQ(t->m_dhAmb100, 77u);
    EXPECT_EQ(t->m_description, QStringLiteral("copied"));
    EXPECT_TRUE(t->m_tbv);
    EXPECT_NE(t, s);
}

TEST_F(CompareFixturesTest, KeysThatAreNoSerialNumberChangeNothing)
{
    fixture(*open, 0x91, QStringLiteral("Desk"));
    auto d = compareModel();
    const QString before = comparekit::stableMapText(*open);
    // Two keys are no hexadecimal number. The third is a proper serial number that the open map
    // has but the comparison map lacks, so there is no record to create or copy from.
    for (QString key : {QStringLiteral("XYZ"), QString(), QStringLiteral("00000091")}) {
        d->fdCreateFixture(key);
        d->fdPatchFixture(key);
    }
    EXPECT_EQ(comparekit::stableMapText(*open), before);
}

// A created record belongs to the open map alone: reloads, a later patch, the
// dialog's end and the open map's purge each touch it once at most.
TEST_F(CompareFixturesTest, CreatedFixtureOutlivesReloadsPatchesAndTheDialog)
{
    openMap("fixtures_open.map");
    auto d = compare(data("fixtures_cmp.map"));
    keepOnly(*d, {});
    box(*d, rowOf(*d, kFixture, QStringLiteral("0B000001")))->setChecked(true);
    apply(*d);
    PMU* created = open->getPMUbySN(0x0B000001);
    ASSERT_NE(created, nullptr);
    int destroyed = 0;
    // Counts deletions of this one record: zero means the open map still has it, and a second
    // owner deleting it early would show up as one before the purge.
    QObject::connect(created, &QObject::destroyed, [&destroyed] { ++destroyed; });

    for (int i = 0; i < 2; ++i) {
        comparekit::answerFilter(true);
        fwtest::DialogDriver(d.get()).click(QStringLiteral("filter_pushButton"));
    }
    // The reloaded comparison model has a record of its own; the rename shows as a patch.
    PMU* reloaded = d->comparisonModel()->getPMUbySN(0x0B000001);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_NE(reloaded, created);
    const int row = rowOf(*d, kFixture, QStringLiteral("0B000001"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(cell(*d, row, 3), QStringLiteral("Name=\"Desk\""));
    keepOnly(*d, {});
    box(*d, row)->setChecked(true);
    apply(*d);
    EXPECT_EQ(open->getPMUbySN(0x0B000001), created);
    // A patch takes the name as it stands. Unlike creation it adds no number, so "Desk 1" becomes
    // "Desk" even though 0A000010 is called that too.
    EXPECT_EQ(created->m_mapName, QStringLiteral("Desk"));

    d.reset();
    // Objects given to deleteLater die only when their deferred event is delivered. Flushing those
    // events here makes a delayed deletion by the dialog count before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(destroyed, 0);
    open->purge();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(open->m_pmus.isEmpty());
}

// Zone rows match by name, fixture creation by uuid.
TEST_F(CompareFixturesTest, CreatedFixtureWhoseZoneUuidIsNewGetsASecondZoneOfThatName)
{
    RVZone* mine = firstZone(*open);
    RVZone* theirs = firstZone(cmp);
    theirs->m_description = QStringLiteral("theirs");
    const QUuid uuid = theirs->m_uuid;
    ASSERT_NE(uuid, mine->m_uuid);
    fixture(cmp, 0x95, QStringLiteral("Desk"), theirs);
    auto d = compareModel();
    keepOnly(*d, {kFixture});
    apply(*d);

    // The uuid of the comparison zone is unknown to the open map, so the equal name does not help
    // and the zone is added beside the existing one, with an id of its own that the fixture must
    // use.
    ASSERT_EQ(open->m_zones.size(), 2);
    RVZone* second = open->getRVZonebyUUID(uuid);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_name, QStringLiteral("Zone 0001"));
    EXPECT_EQ(second->m_description, QStringLiteral("theirs"));
    ASSERT_NE(open->getPMUbySN(0x95), nullptr);
    EXPECT_EQ(open->getPMUbySN(0x95)->m_zoneId, second->m_zoneId);
    EXPECT_NE(second->m_zoneId, mine->m_zoneId);
}
