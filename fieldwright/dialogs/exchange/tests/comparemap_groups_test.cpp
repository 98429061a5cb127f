/*
 * Runs the comparison dialog over maps that differ in groups, sensor groups, background images or
 * sensors, and checks the rows, the warnings and the open map after applying. Each kind has its
 * own matching key: name for groups, id for sensor groups, serial number for sensors, while a
 * map's single image is simply set against the other's. Commands run in row order, so an earlier
 * row can decide what a later one finds. Where a map file would alter or drop a value, the tests
 * change the loaded comparison model and call the populate step again, which appends rows to the
 * table.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <limits>

#include "comparemapdialog.h"
#include "comparemapkit.h"
#include "group.h"
#include "mapbackgroundimage.h"
#include "rvmodel.h"
#include "rvzone.h"
#include "sensorgroup.h"
#include "vibesensor.h"

using comparekit::box;
using comparekit::cell;
using comparekit::rowOf;
using comparekit::rowsOf;
using comparekit::table;

namespace {

// Both maps hold the root group, as every map read or purged does.
class CompareGroupsTest : public comparekit::CompareTest
{
protected:
    // The base set-up must run before either map is touched. Comparing parents by name relies on
    // the root group, since a top-level group shows "Root Group" as its parent.
    void SetUp() override
    {
        CompareTest::SetUp();
        open->createRootGroup();
        cmp.createRootGroup();
    }
};

// The parent must already be in the model, because its id is read at once. Without a parent the
// group stays where createGroup put it.
Group* group(RVModel& model, const QString& name, const QString& parent = QString())
{
    model.createGroup(1, name);
    Group* g = model.getGroupByName(name);
    if (!parent.isEmpty())
        g->m_parentId = model.getGroupByName(parent)->m_id;
    return g;
}

// Every group of a map as "id:parent id", in list order.
QStringList groupTree(RVModel& model)
{
    QStringList tree;
    for (Group* g : std::as_const(model.m_groups))
        tree << QStringLiteral("%1:%2").arg(g->m_id).arg(g->m_parentId);
    return tree;
}

// createSensorGroup hands out an id of its own, which is replaced here because sensor groups are
// matched by id and the tests need to choose it. The new group is taken from the end of the list,
// so nothing may be added in between.
SensorGroup* sensorGroup(RVModel& model, quint32 id, const QString& name, int type)
{
    model.createSensorGroup(name, type);
    SensorGroup* g = model.m_sensorGroups.last();
    g->m_id = id;
    return g;
}

// The bounds are 24 larger than the 640 by 480 image in each direction. Using the written values
// from the start keeps an open image, which was not through a file, equal to a comparison image
// that was. The model's list owns the record.
MapBackgroundImage* image(RVModel& model, quint32 id, const QString& mime = QStringLiteral("image/png"))
{
    auto* i = new MapBackgroundImage(id);
    i->m_data = QByteArrayLiteral("iVBORw0KGgo=");
    i->m_name = QStringLiteral("floor.png");
    i->m_mimeType = mime;
    i->m_size = QSize(640, 480);
    i->m_mapBounds = QRectF(0, 0, 664, 504);  // what writing a map gives this image
    i->m_clipRect = QRectF(0, 0, 640, 480);
    model.m_backgroundImages.append(i);
    return i;
}

// Adds a zone on every call without looking for the name first, so calling it twice with one name
// gives two zones.
RVZone* zone(RVModel& model, const QString& name, const QString& nwid)
{
    RVZone* z = model.createNewZone();
    z->m_name = name;
    z->m_networkId = nwid;
    return z;
}

// Network and zone come from z, which must belong to the same model. Both maps get equal names and
// positions for equal serial numbers, so a test sees only the differences it sets afterwards. A
// refused sensor is deleted and null is returned.
Sensor* sensor(RVModel& model, quint64 sn, RVZone* z)
{
    auto* s = new VibeSensor();
    s->m_EEsn = sn;
    s->m_mapName = QStringLiteral("Sensor %1").arg(sn);
    s->m_networkId = z->m_networkId;
    s->m_zoneId = z->m_zoneId;
    s->setX(10);
    s->setY(20);
    if (!model.addSensor(s)) {
        delete s;
        return nullptr;
    }
    return s;
}

// value() gives an empty entry when there is no prompt at that index, so a missing message fails
// the comparison instead of reading past the list.
QString title(ScriptedPrompts& prompts, int i)
{
    return prompts.asked.value(i).title;
}

}  // namespace

// ---- groups ----

TEST_F(CompareGroupsTest, GroupsMatchByNameAndCompareTheirParentsByName)
{
    group(cmp, QStringLiteral("Floor 1"));
    group(cmp, QStringLiteral("Floor 2"));
    group(cmp, QStringLiteral("East"), QStringLiteral("Floor 2"));
    group(cmp, QStringLiteral("North wing"), QStringLiteral("Floor 1"));
    Group* stairs = group(cmp, QStringLiteral("Stairs"));
    // "Landing" is created after "Stairs", so when the "Stairs" row is applied the open map has no
    // such group yet. "Stairs" then stays under the root, and this passes without a message.
    stairs->m_parentId = group(cmp, QStringLiteral("Landing"))->m_id;  // a parent from a later row
    group(*open, QStringLiteral("Floor 1"));
    group(*open, QStringLiteral("Floor 2"));
    group(*open, QStringLiteral("East"), QStringLiteral("Floor 1"));
    group(*open, QStringLiteral("West wing"));

    auto d = compareModel();
    // The commands carry the ids of the comparison map, so the expected rows are built from cmp
    // and not from the open map.
    const QString east = QString::number(cmp.getGroupByName(QStringLiteral("East"))->m_id);
    const QString north = QString::number(cmp.getGroupByName(QStringLiteral("North wing"))->m_id);
    EXPECT_EQ(rowsOf(*d, QStringLiteral("Group")),
              (QStringList {
                  QStringLiteral("East|Parent=Floor 2|Parent=Floor 1|PatchGroup ") + east,
                  QStringLiteral("North wing|Exists|Does not exist|FdCreateGroup ") + north,
                  QStringLiteral("Stairs|Exists|Does not exist|FdCreateGroup %1")
                      .arg(cmp.getGroupByName(QStringLiteral("Stairs"))->m_id),
                  QStringLiteral("Landing|Exists|Does not exist|FdCreateGroup %1")
                      .arg(cmp.getGroupByName(QStringLiteral("Landing"))->m_id),
                  QStringLiteral("West wing|Does not exist|Exists|"),
              }));
    EXPECT_EQ(box(*d, rowOf(*d, QStringLiteral("Group"), QStringLiteral("West wing"))), nullptr);
    EXPECT_FALSE(fwtest::saveScreenshot(d.get(), QStringLiteral("comparemap_groups")).isEmpty());
    apply(*d);

    EXPECT_TRUE(prompts.asked.isEmpty());
    RVModel saved;
    ASSERT_TRUE(comparekit::reread(*open, dir.filePath(QStringLiteral("saved.map")), saved));
    // Resolves the parent through the saved ids, which shows that the links survive writing. A
    // group that was lost gives "(missing)" rather than a null access.
    const auto parentOf = [&saved](const char* name) {
        Group* g = saved.getGroupByName(QLatin1String(name));
        return g ? saved.getGroupByID(g->m_parentId)->m_name : QStringLiteral("(missing)");
    };
    EXPECT_EQ(parentOf("East"), QStringLiteral("Floor 2"));
    EXPECT_EQ(parentOf("North wing"), QStringLiteral("Floor 1"));
    EXPECT_EQ(parentOf("West wing"), QStringLiteral("Root Group"));
    EXPECT_EQ(parentOf("Stairs"), QStringLiteral("Root Group"));
    EXPECT_EQ(parentOf("Landing"), QStringLiteral("Root Group"));
    // A created group takes the lowest free id of the open map.
    EXPECT_EQ(saved.getGroupByName(QStringLiteral("North wing"))->m_id, 5);
}

// The two maps nest the same pair the opposite way round: Building under Floor in the comparison
// map, Floor under Building in the open one. Taking over the first parent alone would close a
// loop.
TEST_F(CompareGroupsTest, PatchThatWouldMakeAGroupItsOwnAncestorIsRefused)
{
    Group* building = group(cmp, QStringLiteral("Building"));
    building->m_parentId = group(cmp, QStringLiteral("Floor"))->m_id;
    group(*open, QStringLiteral("Building"));
    group(*open, QStringLiteral("Floor"), QStringLiteral("Building"));
    group(*open, QStringLiteral("Room"), QStringLiteral("Floor"));
    const QStringList before = groupTree(*open);

    auto d = compareModel();
    const int buildingRow = rowOf(*d, QStringLiteral("Group"), QStringLiteral("Building"));
    const int floor = rowOf(*d, QStringLiteral("Group"), QStringLiteral("Floor"));
    ASSERT_GE(buildingRow, 0);
    ASSERT_GE(floor, 0);
    EXPECT_EQ(cell(*d, buildingRow, 3), QStringLiteral("Parent=Floor"));
    // Only the move of Building under its own child Floor is applied.
    box(*d, floor)->setChecked(false);
    apply(*d);

    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(title(prompts, 0), QStringLiteral("Group Parent Error"));
    EXPECT_EQ(prompts.asked[0].text, QStringLiteral("Skipping setting the parent of group \"Building\" to \"Floor\" "
                                                    "because \"Floor\" is already a child of \"Building\"."));
    EXPECT_EQ(prompts.asked[0].buttons, QMessageBox::Ok);
    RVModel saved;
    ASSERT_TRUE(comparekit::reread(*open, dir.filePath(QStringLiteral("saved.map")), saved));
    // Ids, parents and list order all have to match the state before applying, so a refused patch
    // leaves no trace, not even on the uninvolved "Room".
    EXPECT_EQ(groupTree(saved), before);
}

// A parent whose own chain is broken is refused for a created group, which
// stays under the root.
TEST_F(CompareGroupsTest, CreatedGroupUnderABrokenChainStaysUnderTheRoot)
{
    group(cmp, QStringLiteral("Floor"));
    group(cmp, QStringLiteral("Room"), QStringLiteral("Floor"));
    // Id 99 belongs to no group, so walking up from "Floor" does not reach the root. The row shows
    // this as an empty parent name.
    group(*open, QStringLiteral("Floor"))->m_parentId = 99;  // names no group
    auto d = compareModel();
    ASSERT_EQ(rowsOf(*d, QStringLiteral("Group")),
              (QStringList {QStringLiteral("Floor|Parent=Root Group|Parent=|PatchGroup 1"),
                            QStringLiteral("Room|Exists|Does not exist|FdCreateGroup 2")}));
    // The patch would mend the chain; only the creation is applied.
    box(*d, rowOf(*d, QStringLiteral("Group"), QStringLiteral("Floor")))->setChecked(false);
    apply(*d);
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(title(prompts, 0), QStringLiteral("Group setParentID failed"));
    EXPECT_EQ(prompts.asked[0].text, QStringLiteral("Group setParentID failed. This should never happen. Contact support."));
    Group* room = open->getGroupByName(QStringLiteral("Room"));
    ASSERT_NE(room, nullptr);
    // 0 is the id of the root group. The group itself is still created; only the link to "Floor"
    // is refused.
    EXPECT_EQ(room->m_parentId, 0);
}

// ---- sensor groups ----

TEST_F(CompareGroupsTest, SensorGroupRowsFollowTheTypeAndCreationCopiesNameTypeAndId)
{
    // The type picks the row label: 1 gives "Power Meter Group", 3 gives "Temp/Rh Sensor Group",
    // and other types such as 6 or -1 give plain "Sensor Group".
    sensorGroup(cmp, 0x10, QStringLiteral("Meters"), 1);
    sensorGroup(cmp, 0x11, QStringLiteral("Climate"), 3);
    SensorGroup* motion = sensorGroup(cmp, 0x12, QStringLiteral("Motion"), 6);
    motion->m_flags = 5;
    motion->m_description = QStringLiteral("hall");
    SensorGroup* renamed = sensorGroup(cmp, 0x13, QStringLiteral("Doors new"), 3);
    // The largest 32-bit value checks that flags are printed and copied unsigned; as a signed
    // number it would read -1.
    renamed->m_flags = 4294967295u;
    // Shares id 0x13 with "Doors new", so the pair is compared although name and type differ. Its
    // row is labelled by the comparison side's type, 3, and not by the -1 here.
    SensorGroup* mine = sensorGroup(*open, 0x13, QStringLiteral("Doors"), -1);
    mine->m_description = QStringLiteral("front");
    sensorGroup(*open, 0x14, QStringLiteral("Old"), 1);
    // A map keeps only the sensor groups its sensors use.
    RVZone* z = zone(cmp, QStringLiteral("Lobby"), QStringLiteral("A01"));
    // One sensor for each of the ids 0x10 to 0x13, so that all four groups are still in the map
    // when it is read back.
    for (quint32 id = 0x10; id <= 0x13; ++id)
        sensor(cmp, 0x300 + id, z)->m_groupId = id;

    auto d = compareModel();
    // The label varies with the type, so rows are picked by its ending. Plain "Group" is left out,
    // as it stands for ordinary groups.
    QStringList rows;
    for (int r = 0; r < table(*d)->rowCount(); ++r)
        if (cell(*d, r, 1).endsWith(QStringLiteral("Group")) && cell(*d, r, 1) != QStringLiteral("Group"))
            rows << cell(*d, r, 1) + QLatin1Char('|') + cell(*d, r, 2) + QLatin1Char('|') + cell(*d, r, 3) +
                        QLatin1Char('|') + cell(*d, r, 4) + QLatin1Char('|') + comparekit::command(*d, r);
    EXPECT_EQ(rows, (QStringList {
                        QStringLiteral("Power Meter Group|Meters (16)|Exists|Does not exist|FdCreateSensorGroup 16"),
                        QStringLiteral("Temp/Rh Sensor Group|Climate (17)|Exists|Does not exist|FdCreateSensorGroup 17"),
                        QStringLiteral("Sensor Group|Motion (18)|Exists|Does not exist|FdCreateSensorGroup 18"),
                        QStringLiteral("Temp/Rh Sensor Group|Doors new|Name=Doors new\nType=3\nFlags=4294967295\n"
                                       "Description=|Name=Doors\nType=-1\nFlags=0\nDescription=front|"
                                       "PatchSensorGroup 19"),
                        QStringLiteral("Sensor Group|Old (20)|Does not exist|Exists|"),
                    }));
    apply(*d);

    SensorGroup* created = open->getSensorGroupByID(0x12);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->m_name, QStringLiteral("Motion"));
    EXPECT_EQ(created->m_type, 6);
    // Creation takes over name, type and id only. The flags 5 and the description "hall" of the
    // source stay behind, whereas a patch, checked next, copies both.
    EXPECT_EQ(created->m_flags, 0u);
    EXPECT_TRUE(created->m_description.isEmpty());
    EXPECT_EQ(mine->m_name, QStringLiteral("Doors new"));
    EXPECT_EQ(mine->m_type, 3);
    EXPECT_EQ(mine->m_flags, 4294967295u);
    EXPECT_TRUE(mine->m_description.isEmpty());
    EXPECT_EQ(mine->m_id, 0x13u);
    EXPECT_NE(open->getSensorGroupByID(0x14), nullptr);

    // What creation left out shows as a patch row the next time.
    d->slot_compareToFieldwright();
    // "Motion" now exists on both sides and turns from a create row into a patch row. "Old" had no
    // command and is listed as before.
    EXPECT_EQ(rowsOf(*d, QStringLiteral("Sensor Group")),
              (QStringList {QStringLiteral("Motion|Flags=5\nDescription=hall|Flags=0\nDescription=|PatchSensorGroup 18"),
                            QStringLiteral("Old (20)|Does not exist|Exists|")}));
}

// ---- background images ----

TEST_F(CompareGroupsTest, TwoImagesInEitherMapSkipTheImageComparisonWithOneWarning)
{
    // Either map having more than one image is enough to stop the comparison, and the text names
    // the map and its count.
    struct Case
    {
        const char* name;
        int mine;
        int theirs;
        QString text;
    };
    const Case cases[] = {
        {"two in the open map", 2, 1,
         QStringLiteral("The current map has 2 background images, which is kind of not allowed. So we're going to "
                        "skip comparing background images.")},
        {"three in the comparison map", 0, 3,
         QStringLiteral("The map you selected to load has 3 background images, which is kind of not allowed. So "
                        "we're going to skip comparing background images.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cmp.purge();
        open->purge();
        prompts.asked.clear();
        // The opacity of 0.25 differs from the comparison image, so a row would appear if the
        // images were compared after all.
        for (int i = 0; i < c.mine; ++i)
            image(*open, 40 + i)->m_opacity = 0.25;
        for (int i = 0; i < c.theirs; ++i)
            image(cmp, 50 + i);
        auto d = compareModel();
        ASSERT_EQ(prompts.asked.size(), 1);
        EXPECT_EQ(title(prompts, 0), QStringLiteral("Error"));
        EXPECT_EQ(prompts.asked[0].text, c.text);
        EXPECT_TRUE(rowsOf(*d, QStringLiteral("Background Image")).isEmpty());
    }
}

TEST_F(CompareGroupsTest, ImageTypesDecideBetweenCreateAbsentAndCompare)
{
    const QString unknown = QStringLiteral("unknown");
    const QString png = QStringLiteral("image/png");
    const QString none;
    // An image of unknown type counts as no image when the other side has none or a real one. Only
    // when both are unknown are the two compared like ordinary images.
    struct Case
    {
        QString theirs;  // empty: no image
        QString mine;
        QString row;  // "create", "absent", "compare" or empty
    };
    const Case cases[] = {
        {none, none, {}},
        {none, unknown, {}},
        {none, png, QStringLiteral("absent")},
        {unknown, none, {}},
        {png, none, QStringLiteral("create")},
        {png, unknown, QStringLiteral("create")},
        {unknown, png, QStringLiteral("absent")},
        {unknown, unknown, QStringLiteral("compare")},
        {png, png, QStringLiteral("compare")},
    };
    // A written map always holds an image (one of unknown type when it has
    // none), so the cases are set on the loaded models and the step runs again.
    auto d = compareModel();
    RVModel* loaded = d->comparisonModel();
    for (const Case& c : cases) {
        SCOPED_TRACE((c.theirs + QStringLiteral(" against ") + c.mine).toStdString());
        // The lists own their images, so they are deleted first and the dangling pointers cleared
        // before new ones are added.
        qDeleteAll(loaded->m_backgroundImages);
        loaded->m_backgroundImages.clear();
        qDeleteAll(open->m_backgroundImages);
        open->m_backgroundImages.clear();
        // Scale 2 against the default 1 guarantees a difference, so every case that compares must
        // produce a row.
        if (!c.theirs.isEmpty())
            image(*loaded, 7, c.theirs)->m_scale = 2;
        if (!c.mine.isEmpty())
            image(*open, 8, c.mine);
        const int before = table(*d)->rowCount();
        d->populateBackgroundImageItems();
        QStringList rows;
        for (int r = before; r < table(*d)->rowCount(); ++r)
            rows << cell(*d, r, 1) + QLatin1Char('|') + cell(*d, r, 2) + QLatin1Char('|') + cell(*d, r, 3) +
                        QLatin1Char('|') + cell(*d, r, 4) + QLatin1Char('|') + comparekit::command(*d, r);
        QStringList expected;
        // The keys differ by command: creation carries 1, the number shown in the row, while a
        // patch carries the comparison image's id, 7.
        if (c.row == QStringLiteral("create"))
            expected << QStringLiteral("Background Image|1|Exists|Does not exist|FdCreateImage 1");
        else if (c.row == QStringLiteral("absent"))
            expected << QStringLiteral("Background Image|1|Does not exist|Exists|");
        else if (c.row == QStringLiteral("compare"))
            expected << QStringLiteral("Background Image|1|Scale=2|Scale=1|PatchImage 7");
        EXPECT_EQ(rows, expected);
    }
}

// The image names differ as well, but no name line may appear. Patching still copies the name, so
// it changes only because the opacity gave the image a row.
TEST_F(CompareGroupsTest, ImageDifferingOnlyInOpacityPatchesTheOpacityAndAnnouncesTheImageOnce)
{
    // 0.5 is exact in single precision, so it comes back from the file unchanged and can be
    // compared without a tolerance.
    image(cmp, 3)->m_opacity = 0.5;  // the map file keeps single precision
    MapBackgroundImage* mine = image(*open, 9);
    mine->m_name = QStringLiteral("plan.png");  // the name is copied, never compared
    auto d = compareModel();
    EXPECT_EQ(rowsOf(*d, QStringLiteral("Background Image")),
              QStringList {QStringLiteral("1|Opacity=0.5|Opacity=1|PatchImage 3")});
    // The pointer type has to be registered before the spy is made, or the spy could not store the
    // signal's argument for the check below.
    qRegisterMetaType<MapBackgroundImage*>();
    QSignalSpy loaded(d.get(), &CompareMapDialog::signalBackgroundImageLoaded);
    apply(*d);

    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0][0].value<MapBackgroundImage*>(), mine);
    // The same record must still be in the list: a patch writes into it, so its id stays 9 and
    // does not become the comparison image's 3.
    ASSERT_EQ(open->m_backgroundImages, QList<MapBackgroundImage*>({mine}));
    EXPECT_EQ(mine->m_opacity, 0.5);
    EXPECT_EQ(mine->m_id, 9u);
    RVModel scratch;
    const MapBackgroundImage* fresh = image(scratch, 9);  // the open map's image as it was
    EXPECT_EQ(mine->m_data, fresh->m_data);
    EXPECT_EQ(mine->m_mimeType, fresh->m_mimeType);
    EXPECT_EQ(mine->m_scale, fresh->m_scale);
    EXPECT_EQ(mine->m_size, fresh->m_size);
    EXPECT_EQ(mine->m_clipRect, fresh->m_clipRect);
    EXPECT_EQ(mine->m_mapBounds, fresh->m_mapBounds);
    EXPECT_EQ(mine->m_name, QStringLiteral("floor.png"));
}

TEST_F(CompareGroupsTest, CreatedImageIsANewRecordOfTheOpenMap)
{
    MapBackgroundImage* theirs = image(cmp, 12);
    theirs->m_opacity = 0.5;
    auto d = compareModel();
    qRegisterMetaType<MapBackgroundImage*>();
    QSignalSpy loaded(d.get(), &CompareMapDialog::signalBackgroundImageLoaded);
    apply(*d);
    ASSERT_EQ(open->m_backgroundImages.size(), 1);
    MapBackgroundImage* created = open->m_backgroundImages[0];
    // Images are copied on creation, unlike sensors, whose record moves over. The comparison model
    // keeps its own image, and the copy takes over its id 12.
    EXPECT_NE(created, d->comparisonModel()->m_backgroundImages.value(0));
    EXPECT_EQ(created->m_id, 12u);
    EXPECT_EQ(created->m_opacity, 0.5);
    EXPECT_EQ(created->m_name, QStringLiteral("floor.png"));
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0][0].value<MapBackgroundImage*>(), created);
}

// Clip rectangles and map bounds are equal within 1e-12 relative, or 1e-12
// absolute when one side is zero; the map file keeps single precision, so
// the cases are set on the loaded comparison model and the step runs again.
TEST_F(CompareGroupsTest, RectanglesCompareWithTheFuzzyTest)
{
    struct Case
    {
        double a;
        double b;
        bool equal;
    };
    // For 100 the allowed difference is 100 * 1e-12 = 1e-10, so 1e-11 passes and 1e-9 does not.
    // Against zero a relative limit would shrink to nothing, so the absolute one applies: 1e-13
    // passes, 1e-11 fails.
    const Case cases[] = {
        {100, 100 + 1e-11, true},
        {100, 100 + 1e-9, false},
        {0, 1e-13, true},
        {0, 1e-11, false},
        {-100, -100 - 1e-11, true},
        {1e-13, 0, true},
    };
    image(cmp, 1);
    MapBackgroundImage* mine = image(*open, 1);
    auto d = compareModel();
    // No row at the start shows that the image written and read back equals the one in memory.
    // Without that, the counts in the loop would include a difference not made by the case.
    ASSERT_TRUE(rowsOf(*d, QStringLiteral("Background Image")).isEmpty());
    MapBackgroundImage* theirs = d->comparisonModel()->m_backgroundImages.value(0);
    ASSERT_NE(theirs, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " against " << c.b);
        EXPECT_EQ(comparemap::fuzzyEqual(c.a, c.b), c.equal);
        mine->m_clipRect = QRectF(0, 0, 640, 480);
        theirs->m_clipRect = mine->m_clipRect;
        mine->m_mapBounds = QRectF(c.a, 0, 664, 504);
        theirs->m_mapBounds = QRectF(c.b, 0, 664, 504);
        // The table keeps growing from case to case, so each one counts from its own start. An
        // unequal case adds one row for the bounds and a second for the clip rectangle.
        const int before = table(*d)->rowCount();
        d->populateBackgroundImageItems();
        ASSERT_EQ(table(*d)->rowCount(), before + (c.equal ? 0 : 1));
        if (!c.equal) {
            EXPECT_TRUE(cell(*d, before, 3).startsWith(QStringLiteral("BoundsRect={")));
        }
        // The same on the other rectangle.
        mine->m_mapBounds = theirs->m_mapBounds;
        mine->m_clipRect = QRectF(0, c.a, 640, 480);
        theirs->m_clipRect = QRectF(0, c.b, 640, 480);
        d->populateBackgroundImageItems();
        ASSERT_EQ(table(*d)->rowCount(), before + (c.equal ? 0 : 2));
        if (!c.equal) {
            EXPECT_TRUE(cell(*d, before + 1, 3).startsWith(QStringLiteral("ClipRect={0, ")));
        }
    }
}

// ---- sensors ----

TEST_F(CompareGroupsTest, SensorDifferencesListedInOrderAndPatched)
{
    RVZone* theirZone = zone(cmp, QStringLiteral("LOBBY"), QStringLiteral("A02"));
    zone(*open, QStringLiteral("Hall"), QStringLiteral("A01"));
    RVZone* lobby = zone(*open, QStringLiteral("Lobby"), QStringLiteral("A03"));
    RVZone* hall = open->getRVZonebyName(QStringLiteral("Hall"));
    sensorGroup(cmp, 0x21, QStringLiteral("Motion"), 6);
    sensorGroup(*open, 0x21, QStringLiteral("Motion"), 6);
    Sensor* s = sensor(cmp, 255, theirZone);
    s->m_mapName = QStringLiteral("Desk 4");
    // A differing device name gives no line in the row, yet the patch copies it along with the
    // listed values.
    s->m_EEname = QStringLiteral("device name");
    s->setX(12.25);
    s->m_networkId = QStringLiteral("A09");
    s->m_mapFrequency = 2;
    s->m_EEfrequency = 3;
    s->m_EEeui64 = 255;
    s->m_description = QStringLiteral("by the window");
    s->m_groupId = 0x21;
    Sensor* unknownGroup = sensor(cmp, 0x1000, theirZone);
    // Neither map has a sensor group 0x99. It still shows as GroupID=153, but a patch must not
    // leave the open sensor pointing at a group that does not exist.
    unknownGroup->m_groupId = 0x99;
    Sensor* mine = sensor(*open, 255, hall);
    mine->m_EEeui64 = 7;
    Sensor* mine2 = sensor(*open, 0x1000, hall);
    sensor(*open, 0x2000, hall);

    auto d = compareModel();
    // The sensors sit in zones with different names, "LOBBY" and "Hall", but only the zone's
    // network makes a line. An unset group prints as 4294967295, which is 0xFFFFFFFF.
    EXPECT_EQ(rowsOf(*d, QStringLiteral("Sensor")),
              (QStringList {
                  QStringLiteral("000000FF|Name=\"Desk 4\"\nX=12.25\nNetwork=A09\nZone Network=A02\nFrequency=2\n"
                                 "EE Frequency=3\nEui64=255\nDescription=by the window\nGroupID=33|"
                                 "Name=\"Sensor 255\"\nX=10\nNetwork=A01\nZone Network=A01\nFrequency=60\n"
                                 "EE Frequency=60\nEui64=7\nDescription=\nGroupID=4294967295|PatchSensor 000000FF"),
                  QStringLiteral("00001000|Network=A02\nZone Network=A02\nGroupID=153|Network=A01\nZone Network=A01\n"
                                 "GroupID=4294967295|PatchSensor 00001000"),
                  QStringLiteral("00002000|Does not exist|Exists|"),
              }));
    EXPECT_EQ(box(*d, rowOf(*d, QStringLiteral("Sensor"), QStringLiteral("00002000"))), nullptr);
    EXPECT_FALSE(fwtest::saveScreenshot(d.get(), QStringLiteral("comparemap_sensors")).isEmpty());
    keepOnly(*d, {QStringLiteral("Sensor")});  // zone rows would change the zones the sensors use
    apply(*d);

    // The zone follows the name, ignoring case, whatever its network.
    EXPECT_EQ(mine->m_zoneId, lobby->m_zoneId);
    EXPECT_EQ(mine->m_mapName, QStringLiteral("Desk 4"));
    EXPECT_EQ(mine->m_EEname, QStringLiteral("device name"));
    EXPECT_EQ(mine->x(), 12.25);
    EXPECT_EQ(mine->y(), 20);
    EXPECT_EQ(mine->m_networkId, QStringLiteral("A09"));
    EXPECT_EQ(mine->m_mapFrequency, 2u);
    EXPECT_EQ(mine->m_EEfrequency, 3u);
    EXPECT_EQ(mine->m_description, QStringLiteral("by the window"));
    EXPECT_EQ(mine->m_groupId, 0x21u);
    // The Eui64 is listed but not copied, so the open sensor keeps its own.
    EXPECT_EQ(mine->m_EEeui64, 7u);
    // A sensor group the open map does not know is not copied.
    EXPECT_EQ(mine2->m_groupId, 0xFFFFFFFFu);
    EXPECT_NE(open->getSensorBySN(0x2000), nullptr);

    d->slot_compareToFieldwright();
    // What the patch cannot settle comes back: "Lobby" is on A03 here and on A02 in the comparison
    // map, and the Eui64 and the unknown group were left alone. The sensors' own network no longer
    // differs.
    EXPECT_EQ(rowsOf(*d, QStringLiteral("Sensor")),
              (QStringList {
                  QStringLiteral("000000FF|Zone Network=A02\nEui64=255|Zone Network=A03\nEui64=7|PatchSensor 000000FF"),
                  QStringLiteral("00001000|Zone Network=A02\nGroupID=153|Zone Network=A03\nGroupID=4294967295|"
                                 "PatchSensor 00001000"),
                  QStringLiteral("00002000|Does not exist|Exists|"),
              }));
}

TEST_F(CompareGroupsTest, SensorDifferingOnlyInItsEuiKeepsItsRowAfterApplyAndTheNextRun)
{
    RVZone* theirs = zone(cmp, QStringLiteral("Lobby"), QStringLiteral("A01"));
    RVZone* mine = zone(*open, QStringLiteral("Lobby"), QStringLiteral("A01"));
    sensor(cmp, 0x77, theirs)->m_EEeui64 = 0x0011223344556677ull;
    Sensor* target = sensor(*open, 0x77, mine);
    target->m_EEeui64 = 1;
    // The value prints in decimal, 0x0011223344556677 being 4822678189205111, while the serial
    // number is in hexadecimal.
    const QString row = QStringLiteral("00000077|Eui64=4822678189205111|Eui64=1|PatchSensor 00000077");

    auto d = compareModel();
    ASSERT_EQ(rowsOf(*d, QStringLiteral("Sensor")), QStringList {row});
    keepOnly(*d, {QStringLiteral("Sensor")});  // zone rows would change the zones the sensors use
    apply(*d);
    EXPECT_EQ(target->m_EEeui64, 1u);
    EXPECT_EQ(open->getSensorBySN(0x77), target);
    d->slot_compareToFieldwright();
    EXPECT_EQ(rowsOf(*d, QStringLiteral("Sensor")), QStringList {row});
    // A second dialog loads the comparison map afresh, so the row comes from the data and not from
    // anything the first dialog remembered.
    auto again = compareModel();
    EXPECT_EQ(rowsOf(*again, QStringLiteral("Sensor")), QStringList {row});
}

// Placement goes by the sensor's network and ignores the zone it had in the comparison map. 0x502
// was in "Front" but joins "Zone 0003", the first zone on A01; nothing in the open map is on B07,
// so 0x501 gets a zone made for it.
TEST_F(CompareGroupsTest, CreatedSensorGoesToTheFirstZoneOfItsNetworkOrToANewZone)
{
    RVZone* onB07 = zone(cmp, QStringLiteral("Annex"), QStringLiteral("B07"));
    RVZone* onA01 = zone(cmp, QStringLiteral("Front"), QStringLiteral("A01"));
    Sensor* newNet = sensor(cmp, 0x501, onB07);
    sensor(cmp, 0x502, onA01);
    newNet->m_networkId = QStringLiteral("B07");
    RVZone* z3 = zone(*open, QStringLiteral("Zone 0003"), QStringLiteral("A01"));
    zone(*open, QStringLiteral("Lobby"), QStringLiteral("A01"));
    ASSERT_EQ(open->m_zones.size(), 2);

    auto d = compareModel();
    EXPECT_EQ(rowsOf(*d, QStringLiteral("Sensor")),
              (QStringList {QStringLiteral("00000501|Exists|Does not exist|FdCreateSensor 00000501"),
                            QStringLiteral("00000502|Exists|Does not exist|FdCreateSensor 00000502")}));
    Sensor* source = d->comparisonModel()->getSensorBySN(0x501);
    ASSERT_NE(source, nullptr);
    // A created sensor is given a new uuid, unlike a created fixture, and because the record
    // itself moves over, the old value has to be noted first.
    const QUuid oldUuid = source->m_uuid;
    keepOnly(*d, {QStringLiteral("Sensor")});  // zone rows would change the zones the sensors use
    apply(*d);

    ASSERT_EQ(open->m_zones.size(), 3);
    RVZone* created = open->m_zones[2];
    // The number follows the highest one in use. Zones 0001 and 0002 are free and the map has just
    // two zones, but the new name still continues after 0003.
    EXPECT_EQ(created->m_name, QStringLiteral("Zone 0004"));
    EXPECT_EQ(created->m_networkId, QStringLiteral("B07"));
    Sensor* placed = open->getSensorBySN(0x501);
    ASSERT_EQ(placed, source);
    EXPECT_EQ(placed->m_zoneId, created->m_zoneId);
    EXPECT_NE(placed->m_uuid, oldUuid);
    EXPECT_EQ(open->getSensorBySN(0x502)->m_zoneId, z3->m_zoneId);
    // The record left the comparison model.
    EXPECT_EQ(d->comparisonModel()->getSensorBySN(0x501), nullptr);
    EXPECT_EQ(d->comparisonModel()->getSensorBySN(0x502), nullptr);
    RVModel saved;
    ASSERT_TRUE(comparekit::reread(*open, dir.filePath(QStringLiteral("saved.map")), saved));
    ASSERT_NE(saved.getSensorBySN(0x501), nullptr);
    ASSERT_NE(saved.getRVZonebyID(saved.getSensorBySN(0x501)->m_zoneId), nullptr);
    EXPECT_EQ(saved.getRVZonebyID(saved.getSensorBySN(0x501)->m_zoneId)->m_name, QStringLiteral("Zone 0004"));
}

TEST_F(CompareGroupsTest, MalformedSensorKeysChangeNothing)
{
    RVZone* z = zone(*open, QStringLiteral("Lobby"), QStringLiteral("A01"));
    sensor(*open, 0x10, z);
    Sensor* mine = sensor(*open, 0x20, z);
    // Differs in name and sits on a network the open map lacks, so a key wrongly taken for 0x20
    // would rename the open sensor, and a wrong creation would add a zone.
    sensor(cmp, 0x20, zone(cmp, QStringLiteral("Annex"), QStringLiteral("B07")))->m_mapName = QStringLiteral("Other");
    auto d = compareModel();
    // "10" is a readable serial number, but only the open map has that sensor, so there is nothing
    // to copy from. "0x" is a prefix without digits.
    for (QString key : {QStringLiteral("zz"), QString(), QStringLiteral("10"), QStringLiteral("0x")}) {
        SCOPED_TRACE(key.toStdString());
        d->fdCreateSensor(key);
        d->fdPatchSensor(key);
        EXPECT_EQ(open->m_zones.size(), 1);
        EXPECT_EQ(open->m_sensors, QList<Sensor*>({open->getSensorBySN(0x10), mine}));
        // The default name uses the decimal serial number, so 0x20 gives "Sensor 32".
        EXPECT_EQ(mine->m_mapName, QStringLiteral("Sensor 32"));
        EXPECT_NE(d->comparisonModel()->getSensorBySN(0x20), nullptr);
    }
}

TEST_F(CompareGroupsTest, CreatedSensorBelongsToTheOpenMapThroughReloadsTheDialogsEndAndAPurge)
{
    RVZone* z = zone(cmp, QStringLiteral("Annex"), QStringLiteral("B07"));
    sensor(cmp, 0x601, z);
    group(*open, QStringLiteral("Only here"));  // a row that stays, so Filter stays enabled
    auto d = compareModel();
    keepOnly(*d, {QStringLiteral("Sensor")});  // zone rows would change the zones the sensors use
    apply(*d);
    Sensor* s = open->getSensorBySN(0x601);
    ASSERT_NE(s, nullptr);
    int destroyed = 0;
    // The counter tells whether anything deletes the moved record before the open map does.
    QObject::connect(s, &QObject::destroyed, [&destroyed] { ++destroyed; });

    for (int i = 0; i < 2; ++i) {
        comparekit::answerFilter(true);
        fwtest::DialogDriver(d.get()).click(QStringLiteral("filter_pushButton"));
    }
    Sensor* reloaded = d->comparisonModel()->getSensorBySN(0x601);
    ASSERT_NE(reloaded, nullptr);
    // The reload reads the file again and builds another sensor with the same serial number. Were
    // both models to share one record, each would delete it.
    EXPECT_NE(reloaded, s);
    d.reset();
    // Delivers pending deleteLater calls, which otherwise would not have run yet, so the zero
    // below also covers delayed deletions by the dialog.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(open->getSensorBySN(0x601), s);
    // Uses the record once the dialog and its comparison model are gone, so it must not depend on
    // either of them.
    EXPECT_EQ(s->getSNStr(), QStringLiteral("00000601"));
    open->purge();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Exactly one deletion, made by the purge: zero would be a leak and two a record with two
    // owners.
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(open->m_sensors.isEmpty());
}
