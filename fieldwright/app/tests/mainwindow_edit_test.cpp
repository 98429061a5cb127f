#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsView>
#include <QGraphicsPixmapItem>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTableView>
#include <QTest>
#include <QUndoStack>
#include <functional>
#include <memory>

#include "appservices.h"
#include "appversion.h"
#include "dataview.h"
#include "dialogdriver.h"
#include "gateway_ether.h"
#include "group.h"
#include "keypad.h"
#include "kxservices.h"
#include "logcapture.h"
#include "mainwindow.h"
#include "mainwindowform.h"
#include "mapgraphicsscene.h"
#include "mapgraphicsview.h"
#include "mapitem.h"
#include "mapitempathoutline.h"
#include "mapitempoint.h"
#include "mbgateway.h"
#include "meter.h"
#include "pmu_remote.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvrule.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "sensor.h"
#include "shortaddresscache.h"
#include "testhome.h"

namespace {

// Records every dialog the edit slots open, with its arguments, and answers
// as told; the zone and record dialogs may change their record first.
class StandIns : public ScriptedPrompts
{
public:
    bool runSelectMany(QWidget*, RVModel*, SelectManyChoice& choice) override
    {
        dialogs << QStringLiteral("SelectMany");
        if (!selectMany)
            return false;
        choice = *selectMany;
        return true;
    }
    bool runSpecifyXY(QWidget*, double& x, double& y) override
    {
        dialogs << QStringLiteral("SpecifyXY %1 %2").arg(x).arg(y);
        if (typedXY.isEmpty())
            return false;
        x = typedXY.first().x();
        y = typedXY.takeFirst().y();
        return true;
    }
    bool runZoneDialog(QWidget*, const QList<RVZone*>& zones, bool isNew, DialogHost&) override
    {
        dialogs << QStringLiteral("Zone %1 new=%2").arg(zones.size()).arg(isNew);
        if (zoneEdit && !zones.isEmpty())
            zoneEdit(zones.first());
        return accept;
    }
    bool runGroupDialog(QWidget*, const QList<Group*>& groups, bool isNew) override
    {
        dialogs << QStringLiteral("Group %1 new=%2").arg(groups.size()).arg(isNew);
        return accept;
    }
    bool runMeterDialog(QWidget*, Meter*, bool isNew) override
    {
        dialogs << QStringLiteral("Meter new=%1").arg(isNew);
        return accept;
    }
    bool runKeypadDialog(QWidget*, Keypad*, bool isNew) override
    {
        dialogs << QStringLiteral("Keypad new=%1").arg(isNew);
        return accept;
    }
    bool runSensorDialog(QWidget*, Sensor* sensor) override
    {
        dialogs << QStringLiteral("Sensor %1").arg(sensor->m_uuid.toString());
        return accept;
    }
    // The wizard reports a change before it ends, as a real one may.
    bool runAddSensor(QWidget*, int kind, DialogHost& host) override
    {
        dialogs << QStringLiteral("AddSensor %1").arg(kind);
        host.slotMapChanged();
        return accept;
    }
    void showAddFixtures(QWidget*, DialogHost&, const QPointF& at) override
    {
        dialogs << QStringLiteral("AddFixtures %1 %2").arg(at.x()).arg(at.y());
    }

    std::optional<SelectManyChoice> selectMany;
    QList<QPointF> typedXY;
    std::function<void(RVZone*)> zoneEdit;
    bool accept = true;
};

class EditTest : public ::testing::Test
{
protected:
    KXServicesScope servicesScope{appServices()};

    void SetUp() override
    {
        QSettings s;
        s.clear();
        s.setValue(QStringLiteral("firstRun"), QLatin1String(kAppVersion));
        s.setValue(QStringLiteral("editor_name"), QStringLiteral("Tester"));
        s.setValue(QStringLiteral("checkForUpdates"), false);
        s.setValue(QStringLiteral("snapToGrid"), false);
        MainWindow::s_appIsInitialized = false;
        QDir().mkpath(MainWindow::getDocumentsDirPath());
        QFile::remove(MainWindow::generateAutoSaveFileName(QString()));
        prompts = std::make_unique<StandIns>();
        w = std::make_unique<MainWindow>();
        w->resetWindow();
        model = RVModel::Instance();
        scene = w->scene();
        QPointF home(16, 16);
        scene->setCrosshairPos(home);
    }
    void TearDown() override
    {
        w.reset();
        RVModel::Instance()->purge();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        prompts.reset();
        MapItem::s_snapToGrid = true;
    }
    QUuid zone(const QString& name = QString())
    {
        QUuid uuid;
        model->createRVZone(uuid);
        if (!name.isEmpty())
            model->getRVZonebyUUID(uuid)->m_name = name;
        return uuid;
    }
    // A fixture placed as the map reader places it: its move commands start there.
    PMU* fixture(quint64 sn, QPointF at, const QUuid& zoneUuid)
    {
        auto* p = new PMU_Remote();
        p->m_EEsn = sn;
        p->m_mapName = QStringLiteral("F%1").arg(sn, 0, 16);
        p->setPosition(at);
        if (!model->addPMU(p, zoneUuid, true)) {
            delete p;
            return nullptr;
        }
        p->m_mapItem->lastPos = at;
        return p;
    }
    static QPointF pos(PMU* p) { return p->m_mapItem->pos(); }
    void select(const QList<MapItem*>& items)
    {
        scene->clearSelection();
        for (MapItem* i : items)
            i->setSelected(true);
        QCoreApplication::processEvents();
    }
    // Selects the groups table's rows of those ids, as a click would.
    void selectGroupRows(const QList<unsigned short>& ids)
    {
        QTableView* t = w->dataView()->table(DataView::GroupsTab);
        QAbstractItemModel* m = t->model();
        QItemSelection want;
        for (int row = 0; row < m->rowCount(); ++row) {
            const QModelIndex i = m->index(row, 0);
            if (ids.contains(quint16(m->data(i, Qt::UserRole).toUInt())))
                want.select(i, m->index(row, m->columnCount() - 1));
        }
        t->selectionModel()->select(want, QItemSelectionModel::ClearAndSelect);
        QCoreApplication::processEvents();
    }
    // Writes what the event-loop turn left to write; the number of autosave files written.
    int writesAfterTurn(int before)
    {
        QCoreApplication::processEvents();
        return w->autoSaveWrites() - before;
    }

    std::unique_ptr<StandIns> prompts;
    std::unique_ptr<MainWindow> w;
    RVModel* model = nullptr;
    MapGraphicsScene* scene = nullptr;
};

}  // namespace

// Gather sorts by x then y and lines the items up from the crosshair; Alt
// reverses the order; one Undo puts all of them back.
TEST_F(EditTest, GatherOrdersAndUndoesInOneStep)
{
    const QUuid z = zone();
    PMU* a = fixture(0xA1, {100, 5}, z);
    PMU* b = fixture(0xA2, {40, 9}, z);
    PMU* c = fixture(0xA3, {40, 1}, z);
    select({a->m_mapItem, b->m_mapItem, c->m_mapItem});
    w->undoStack()->clear();

    w->on_actionGatherHorizontally_triggered();
    EXPECT_EQ(pos(c), QPointF(16, 16));
    EXPECT_EQ(pos(b), QPointF(48, 16));
    EXPECT_EQ(pos(a), QPointF(80, 16));
    ASSERT_EQ(w->undoStack()->count(), 1);
    EXPECT_EQ(w->undoStack()->undoText(), QStringLiteral("Gather"));
    w->undoStack()->undo();
    EXPECT_EQ(pos(a), QPointF(100, 5));
    EXPECT_EQ(pos(b), QPointF(40, 9));
    EXPECT_EQ(pos(c), QPointF(40, 1));

    // Everything in place already: nothing is pushed.
    w->on_actionGatherHorizontally_triggered();
    const int pushed = w->undoStack()->count();
    w->on_actionGatherHorizontally_triggered();
    EXPECT_EQ(w->undoStack()->count(), pushed);
    w->undoStack()->undo();

    QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(w.get(), &alt);
    QList<QGraphicsItem*> items{c->m_mapItem, a->m_mapItem, b->m_mapItem};
    w->sortItemsGeometrically(items, true);
    EXPECT_EQ(items, (QList<QGraphicsItem*>{a->m_mapItem, b->m_mapItem, c->m_mapItem}));
    QKeyEvent altUp(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(w.get(), &altUp);
}

// Select Many: four to eight digits select every fixture that holds them, a
// label selects by its first eight characters, others select nothing; the
// gather runs in the order found, unsorted.
TEST_F(EditTest, SelectManyBySerialDigits)
{
    const QUuid z = zone();
    PMU* a = fixture(0x00001A2B, {200, 0}, z);
    PMU* b = fixture(0x1A2B0000, {100, 0}, z);
    PMU* c = fixture(0x12345678, {0, 0}, z);
    struct Case
    {
        QString text;
        QList<PMU*> selected;
    };
    const QList<Case> cases = {
        {QStringLiteral("1a2b"), {a, b}},
        {QStringLiteral("1a2"), {}},
        {QStringLiteral("123456789"), {}},
        {QStringLiteral("12345678-KXM100-07 x"), {c}},
        {QStringLiteral("\n,5678\n"), {c}},
    };
    for (const Case& k : cases) {
        scene->clearSelection();
        prompts->selectMany = SelectManyChoice{k.text};
        w->on_actionSelectMany_triggered();
        for (PMU* p : {a, b, c})
            EXPECT_EQ(p->m_mapItem->isSelected(), k.selected.contains(p)) << k.text.toStdString();
    }
    prompts->selectMany = SelectManyChoice{QStringLiteral("1A2B"), true, false, true};
    w->on_actionSelectMany_triggered();
    EXPECT_FALSE(a->m_mapItem->isSelected());
    EXPECT_EQ(pos(a), QPointF(16, 16));
    EXPECT_EQ(pos(b), QPointF(48, 16));
}

// Rename: one fixture takes the base name as it stands; otherwise numbers
// follow the positional order, and items of other kinds take none.
TEST_F(EditTest, RenameByPosition)
{
    const QUuid z = zone();
    PMU* a = fixture(0xB1, {0, 10}, z);
    PMU* b = fixture(0xB2, {50, 0}, z);
    select({a->m_mapItem, b->m_mapItem});
    prompts->textAnswers = {QStringLiteral("Row")};
    w->on_actionRenameVertically_triggered();
    EXPECT_EQ(b->m_mapName, QStringLiteral("Row1"));
    EXPECT_EQ(a->m_mapName, QStringLiteral("Row2"));
    ASSERT_EQ(prompts->texts.size(), 1);
    EXPECT_EQ(prompts->texts[0].title, QStringLiteral("Rename Fixtures Vertically"));
    EXPECT_TRUE(w->isWindowModified());

    select({a->m_mapItem});
    prompts->textAnswers = {QStringLiteral(" Lobby ")};
    w->on_actionRenameHorizontally_triggered();
    EXPECT_EQ(a->m_mapName, QStringLiteral(" Lobby "));

    // Cancelled: nothing changes.
    w->on_actionRenameHorizontally_triggered();
    EXPECT_EQ(a->m_mapName, QStringLiteral(" Lobby "));
}

// A power gateway with two of its three meters: the orphan error names the
// one left and nothing goes; with all three, the confirmation counts four and
// the autosave file is written once.
TEST_F(EditTest, DeleteRefusesOrphansAndAutosavesOnce)
{
    QAbstractItemModelTester meterTester(model->m_meterContainerModel,
                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QUuid gw = QUuid::createUuid();
    model->createMBGateway(gw);
    QList<Meter*> meters;
    for (int i = 0; i < 3; ++i) {
        const QUuid u = QUuid::createUuid();
        model->createMeter(u);
        Meter* m = model->getMeterByUUID(u);
        m->m_mbGatewayUuid = gw;
        meters << m;
    }
    MBGateway* gateway = model->getMBGatewayByUUID(gw);
    QCoreApplication::processEvents();

    select({gateway->m_mapItem, meters[0]->m_mapItem, meters[1]->m_mapItem});
    w->on_actionDelete_triggered();
    ASSERT_EQ(prompts->titles(), QStringList{QStringLiteral("Error")});
    EXPECT_TRUE(prompts->asked[0].text.startsWith(
        QStringLiteral("This action would leave 1 Power Meter(s) without a parent Power Gateway.")));
    EXPECT_EQ(model->m_meters.size(), 3);

    prompts->asked.clear();
    select({gateway->m_mapItem, meters[0]->m_mapItem, meters[1]->m_mapItem, meters[2]->m_mapItem});
    const int before = w->autoSaveWrites();
    prompts->answers = {QMessageBox::Ok};
    w->on_actionDelete_triggered();
    ASSERT_EQ(prompts->titles(), QStringList{QStringLiteral("Confirm Deletion")});
    EXPECT_EQ(prompts->asked[0].text,
              QStringLiteral("Are you sure you want to delete 4 items?\n\nYou cannot undo this action."));
    EXPECT_EQ(prompts->asked[0].defaultButton, QMessageBox::Cancel);
    EXPECT_TRUE(model->m_meters.isEmpty());
    EXPECT_TRUE(model->m_mbGateways.isEmpty());
    EXPECT_EQ(writesAfterTurn(before), 1);
}

// Zone rows take precedence: a zone that holds a fixture is refused; an empty
// one is confirmed by name and deleted; the root group is refused on its own.
TEST_F(EditTest, DeleteZonesAndGroups)
{
    QAbstractItemModelTester zoneTester(model->m_zoneContainerModel,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QUuid full = zone(QStringLiteral("Full"));
    const QUuid empty = zone(QStringLiteral("Empty"));
    PMU* p = fixture(0xC1, {0, 0}, full);
    select({p->m_mapItem});
    QList<unsigned short> ids{model->getRVZonebyUUID(full)->m_zoneId};
    w->dataView()->setSelectedZoneList(ids);
    w->on_actionDelete_triggered();
    ASSERT_EQ(prompts->titles(), QStringList{QStringLiteral("Can't Delete Zone")});
    EXPECT_EQ(prompts->asked[0].text,
              QStringLiteral("A zone cannot be deleted until all fixtures in the zone have been deleted."));
    EXPECT_EQ(model->m_pmus.size(), 1);

    prompts->asked.clear();
    ids = {model->getRVZonebyUUID(empty)->m_zoneId};
    w->dataView()->setSelectedZoneList(ids);
    prompts->answers = {QMessageBox::Ok};
    w->on_actionDelete_triggered();
    ASSERT_EQ(prompts->asked.size(), 1);
    EXPECT_EQ(prompts->asked[0].text,
              QStringLiteral("Are you sure you want to delete the zone 'Empty'?\n\nThis can't be undone."));
    EXPECT_EQ(model->getRVZonebyUUID(empty), nullptr);
    EXPECT_EQ(model->m_pmus.size(), 1);

    model->createGroup(1, QStringLiteral("G"));
    w->dataView()->clearSelectedZoneList();
    scene->clearSelection();
    QList<unsigned short> groups{0, model->getGroupByName(QStringLiteral("G"))->m_id};
    selectGroupRows(groups);
    prompts->asked.clear();
    prompts->answers = {QMessageBox::Ok};
    w->on_actionDelete_triggered();
    EXPECT_EQ(prompts->titles(), (QStringList{QStringLiteral("Confirm Deletion"), QStringLiteral("Cannot Delete Root Group")}));
    EXPECT_EQ(model->getGroupByName(QStringLiteral("G")), nullptr);
    EXPECT_NE(model->getGroupByID(0), nullptr);
}

// A quarter turn clockwise keeps the smallest x and y; a later Scale starts
// from the turned places (the turn leaves the recorded positions in step).
TEST_F(EditTest, RotateThenScale)
{
    const QUuid z = zone();
    PMU* a = fixture(0xD1, {0, 0}, z);
    PMU* b = fixture(0xD2, {100, 0}, z);
    PMU* c = fixture(0xD3, {0, 50}, z);
    w->on_actionRotateMapItems_triggered();
    ASSERT_EQ(prompts->titles(), QStringList{QStringLiteral("Rotate Map Items")});
    EXPECT_EQ(prompts->asked[0].defaultButton, QMessageBox::Yes);
    EXPECT_EQ(pos(a), QPointF(50, 0));
    EXPECT_EQ(pos(b), QPointF(50, 100));
    EXPECT_EQ(pos(c), QPointF(0, 0));
    EXPECT_EQ(w->undoStack()->count(), 0);

    prompts->numberAnswers = {2.0};
    w->on_actionScaleEntireMap_triggered();
    EXPECT_EQ(pos(a), QPointF(100, 0));
    EXPECT_EQ(pos(b), QPointF(100, 200));
    EXPECT_EQ(pos(c), QPointF(0, 0));

    // Answering No turns nothing.
    prompts->answers = {QMessageBox::No};
    w->on_actionRotateMapItems_triggered();
    EXPECT_EQ(pos(b), QPointF(100, 200));
}

// Scale 2 moves (10, 20) to (20, 40) and doubles the background's scale, as
// one step; path points follow, annotations stay.
TEST_F(EditTest, ScaleMovesDevicesAndBackgroundInOneStep)
{
    const QUuid z = zone();
    PMU* p = fixture(0xE1, {10, 20}, z);
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(Qt::white);
    scene->createBackgroundImage(QStringLiteral("plan.png"), image);
    QGraphicsPixmapItem* background = scene->backgroundItem();
    ASSERT_NE(background, nullptr);
    background->setScale(1.5);
    quint32 lineId = 0;
    MapItem* line = model->createLine(lineId);
    ASSERT_NE(line, nullptr);
    line->setPos(30, 30);
    line->lastPos = QPointF(30, 30);
    w->undoStack()->clear();

    prompts->numberAnswers = {2.0};
    w->on_actionScaleEntireMap_triggered();
    ASSERT_EQ(prompts->numbers.size(), 1);
    EXPECT_EQ(prompts->numbers[0].title, QStringLiteral("Scale Map"));
    EXPECT_EQ(prompts->numbers[0].minimum, 0.01);
    EXPECT_EQ(prompts->numbers[0].maximum, 100.0);
    EXPECT_EQ(pos(p), QPointF(20, 40));
    EXPECT_DOUBLE_EQ(background->scale(), 3.0);
    EXPECT_EQ(line->pos(), QPointF(30, 30));
    ASSERT_EQ(w->undoStack()->count(), 1);
    EXPECT_EQ(w->undoStack()->undoText(), QStringLiteral("Scale Map"));
    w->undoStack()->undo();
    EXPECT_EQ(pos(p), QPointF(10, 20));
    EXPECT_DOUBLE_EQ(background->scale(), 1.5);

    // Cancelled: nothing pushed.
    w->on_actionScaleEntireMap_triggered();
    EXPECT_EQ(w->undoStack()->count(), 1);
}

// Selecting a zone row selects exactly its fixtures and sensors on the map;
// selecting on the map selects the rows of every kind and clears the zone rows.
TEST_F(EditTest, ZoneRowAndMapSelectionsFollowEachOther)
{
    const QUuid lobby = zone(QStringLiteral("Lobby"));
    const QUuid hall = zone(QStringLiteral("Hall"));
    PMU* inLobby = fixture(0xF1, {0, 0}, lobby);
    PMU* inHall = fixture(0xF2, {64, 0}, hall);
    const QUuid su = QUuid::createUuid();
    model->createSensor(su, 3);
    Sensor* sensor = model->getSensorByUUID(su);
    sensor->m_zoneId = model->getRVZonebyUUID(lobby)->m_zoneId;
    QCoreApplication::processEvents();
    DataView* dv = w->dataView();

    scene->clearSelection();
    QList<unsigned short> ids{model->getRVZonebyUUID(lobby)->m_zoneId};
    dv->setSelectedZoneList(ids);
    QCoreApplication::processEvents();
    EXPECT_TRUE(inLobby->m_mapItem->isSelected());
    EXPECT_TRUE(sensor->m_mapItem->isSelected());
    EXPECT_FALSE(inHall->m_mapItem->isSelected());
    QList<unsigned short> zonesNow;
    dv->getSelectedZoneList(zonesNow);
    EXPECT_EQ(zonesNow, ids);

    // The tables show one kind at a time: fixtures first, then sensors.
    select({inHall->m_mapItem, sensor->m_mapItem});
    QList<QUuid> pmus, sensors;
    dv->getSelectedPMUList(pmus);
    dv->getSelectedZoneList(zonesNow);
    EXPECT_EQ(pmus, QList<QUuid>{inHall->m_uuid});
    EXPECT_TRUE(zonesNow.isEmpty());
    EXPECT_FALSE(inLobby->m_mapItem->isSelected());
    select({sensor->m_mapItem});
    dv->getSelectedPMUList(pmus);
    dv->getSelectedSensorList(sensors);
    EXPECT_TRUE(pmus.isEmpty());
    EXPECT_EQ(sensors, QList<QUuid>{su});

    // A network row that no zone uses clears the map's selection.
    model->createRVNetwork(QStringLiteral("B07"));
    QList<QString> nets{QStringLiteral("B07")};
    dv->setSelectedNetworkList(nets);
    QCoreApplication::processEvents();
    EXPECT_TRUE(scene->selectedItems().isEmpty());
}

// Selecting a group row selects the fixtures of that group and of every
// group below it.
TEST_F(EditTest, GroupRowSelectsFixturesOfTheSubtree)
{
    const QUuid z = zone();
    model->createGroup(1, QStringLiteral("Top"));
    model->createGroup(1, QStringLiteral("Mid"));
    model->createGroup(1, QStringLiteral("Leaf"));
    Group* top = model->getGroupByName(QStringLiteral("Top"));
    Group* mid = model->getGroupByName(QStringLiteral("Mid"));
    Group* leaf = model->getGroupByName(QStringLiteral("Leaf"));
    mid->m_parentId = top->m_id;
    leaf->m_parentId = mid->m_id;
    PMU* a = fixture(0x101, {0, 0}, z);
    PMU* b = fixture(0x102, {32, 0}, z);
    PMU* c = fixture(0x103, {64, 0}, z);
    a->m_groupId = top->m_id;
    b->m_groupId = leaf->m_id;
    QList<unsigned short> ids{top->m_id};
    selectGroupRows(ids);
    QCoreApplication::processEvents();
    EXPECT_TRUE(a->m_mapItem->isSelected());
    EXPECT_TRUE(b->m_mapItem->isSelected());
    EXPECT_FALSE(c->m_mapItem->isSelected());
}

// Add Zone: a cancelled dialog leaves no zone and the modified mark as it
// was; an accepted one with a new name names the zone's rule after it.
TEST_F(EditTest, AddZoneThroughItsDialog)
{
    QAbstractItemModelTester ruleTester(model->m_ruleContainerModel,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (bool modified : {false, true}) {
        w->setWindowModified(modified);
        prompts->accept = false;
        w->on_actionAddZone_triggered();
        EXPECT_TRUE(model->m_zones.isEmpty());
        EXPECT_EQ(w->isWindowModified(), modified);
    }
    EXPECT_EQ(prompts->dialogs, (QStringList{QStringLiteral("Zone 1 new=1"), QStringLiteral("Zone 1 new=1")}));

    prompts->accept = true;
    prompts->zoneEdit = [](RVZone* z) {
        z->m_name = QStringLiteral("Atrium");
        z->m_networkId = QStringLiteral("C03");
    };
    w->on_actionAddZone_triggered();
    ASSERT_EQ(model->m_zones.size(), 1);
    RVZone* z = model->m_zones.first();
    EXPECT_EQ(z->m_name, QStringLiteral("Atrium"));
    ASSERT_NE(model->getRVRulebyUUID(z->m_ruleUuid), nullptr);
    EXPECT_EQ(model->getRVRulebyUUID(z->m_ruleUuid)->m_name, QStringLiteral("Default rule for Atrium"));
    EXPECT_NE(model->getRVNetworkByNwid(QStringLiteral("C03")), nullptr);
    EXPECT_TRUE(w->isWindowModified());

    // With that zone selected, the next one copies it.
    QList<unsigned short> ids{z->m_zoneId};
    w->dataView()->setSelectedZoneList(ids);
    prompts->zoneEdit = nullptr;
    w->on_actionAddZone_triggered();
    ASSERT_EQ(model->m_zones.size(), 2);
    EXPECT_EQ(model->m_zones[1]->m_name, QStringLiteral("Atrium copy"));
}

// Adding fixtures on a map without zones offers a zone first; a cancelled
// zone dialog stops the action before the wizard. With a zone, an empty-spot
// double-click moves the crosshair there and opens the wizard there.
TEST_F(EditTest, AddFixturesNeedsAZone)
{
    prompts->answers = {QMessageBox::Yes};
    prompts->accept = false;
    w->on_actionAdd_triggered();
    EXPECT_EQ(prompts->titles(), QStringList{QStringLiteral("No Zones")});
    EXPECT_TRUE(model->m_zones.isEmpty());
    EXPECT_EQ(prompts->dialogs, QStringList{QStringLiteral("Zone 1 new=1")});

    zone();
    prompts->dialogs.clear();
    QPointF spot(320, 160);
    emit scene->signalMapEmptySpotDoubleClicked(spot);
    EXPECT_EQ(prompts->dialogs, QStringList{QStringLiteral("AddFixtures 320 160")});
    QPointF cross;
    scene->getCrosshairPos(cross);
    EXPECT_EQ(cross, spot);
    EXPECT_FALSE(w->isModalDialogActive());
}

// Power meters need a power source; an accepted one lands at the crosshair,
// which steps on; a cancelled one is taken back without a trace.
TEST_F(EditTest, PowerMetersFromTheMenu)
{
    w->on_actionAddPowerMeter_triggered();
    EXPECT_EQ(prompts->titles(), QStringList{QStringLiteral("No Power Gateways or WIOs")});
    EXPECT_TRUE(model->m_meters.isEmpty());

    auto* wio = new Sensor(QUuid::createUuid());
    wio->m_sensorType = 4;
    wio->m_EEsn = 0x4444;
    ASSERT_TRUE(model->addSensor(wio));
    QPointF start(64, 64);
    scene->setCrosshairPos(start);
    w->setWindowModified(false);
    w->on_actionAddPowerMeter_triggered();
    w->on_actionAddPowerMeter_triggered();
    ASSERT_EQ(model->m_meters.size(), 2);
    EXPECT_EQ(prompts->dialogs, (QStringList{QStringLiteral("Meter new=1"), QStringLiteral("Meter new=1")}));
    EXPECT_EQ(model->m_meters[0]->position(), start);
    EXPECT_NE(model->m_meters[1]->position(), start);
    EXPECT_EQ(model->m_meters[1]->m_mapItem->scene(), scene);
    EXPECT_EQ(model->m_meters[1]->m_mapItem->lastPos, model->m_meters[1]->position());

    QCoreApplication::processEvents();
    w->setWindowModified(false);
    prompts->accept = false;
    const int before = w->autoSaveWrites();
    w->on_actionAddPowerMeter_triggered();
    EXPECT_EQ(model->m_meters.size(), 2);
    EXPECT_FALSE(w->isWindowModified());
    EXPECT_EQ(writesAfterTurn(before), 0);
}

// Ruvela keypads draw their id and then their serial number from the
// item counter; a group added and cancelled leaves nothing.
TEST_F(EditTest, KeypadsAndGroupsFromTheMenu)
{
    w->on_actionAddRuvelaKeypad_triggered();
    w->on_actionAddRuvelaKeypad_triggered();
    ASSERT_EQ(model->m_keypads.size(), 2);
    EXPECT_NE(model->m_keypads[0]->m_id, model->m_keypads[1]->m_id);
    EXPECT_EQ(model->m_keypads[0]->m_sn, model->m_keypads[0]->m_id + 1);

    const qsizetype groups = model->m_groups.size();
    prompts->accept = false;
    w->setWindowModified(false);
    w->on_actionCreateGroup_triggered();
    EXPECT_EQ(model->m_groups.size(), groups);
    EXPECT_FALSE(w->isWindowModified());
    EXPECT_TRUE(prompts->dialogs.contains(QStringLiteral("Group 1 new=1")));
}

// Groups from zones: existing names are reported, not the created ones.
// Assigning matches names exactly, counts each miss, and marks the map
// modified with an autosave written.
TEST_F(EditTest, GroupsFromZonesAndAssignment)
{
    const QUuid lobby = zone(QStringLiteral("Lobby"));
    const QUuid hall = zone(QStringLiteral("Hall"));
    model->createGroup(1, QStringLiteral("Lobby"));
    prompts->answers = {QMessageBox::Yes};
    w->slotAutoCreateGroupsFromZones();
    ASSERT_EQ(prompts->titles(), (QStringList{QStringLiteral("Group Danger"), QStringLiteral("Group Errors")}));
    EXPECT_EQ(prompts->asked[1].text,
              QStringLiteral("There were 1 groups that already existed. See the log for specific errors."));
    ASSERT_NE(model->getGroupByName(QStringLiteral("Hall")), nullptr);

    PMU* a = fixture(0x201, {0, 0}, lobby);
    PMU* b = fixture(0x202, {32, 0}, hall);
    model->getGroupByName(QStringLiteral("Hall"))->m_name = QStringLiteral("hall");
    for (int run = 0; run < 2; ++run) {
        prompts->asked.clear();
        QCoreApplication::processEvents();
        w->setWindowModified(false);
        const int before = w->autoSaveWrites();
        prompts->answers = {QMessageBox::Yes};
        w->slotAutoAssignGroups_triggered();
        EXPECT_EQ(a->m_groupId, model->getGroupByName(QStringLiteral("Lobby"))->m_id);
        EXPECT_EQ(b->m_groupId, 0);
        ASSERT_EQ(prompts->asked.size(), 2);
        EXPECT_EQ(prompts->asked[1].text,
                  QStringLiteral("There were 1 errors trying to auto assign groups. See the log for specific errors."));
        EXPECT_TRUE(w->isWindowModified());
        EXPECT_EQ(writesAfterTurn(before), 1);
    }

    // No: nothing changes.
    a->m_groupId = 0;
    prompts->answers = {QMessageBox::No};
    w->slotAutoAssignGroups_triggered();
    EXPECT_EQ(a->m_groupId, 0);
}

// Specify X, Y moves by whole units and undoes to whole units; -999 or text
// that does not read is refused.
TEST_F(EditTest, SpecifyXY)
{
    const QUuid z = zone();
    PMU* p = fixture(0x301, {10.7, 20.2}, z);
    select({p->m_mapItem});
    prompts->typedXY = {QPointF(-999, 5)};
    w->on_actionSpecifyXY_triggered();
    EXPECT_EQ(prompts->titles(), QStringList{QStringLiteral("Invalid Coordinates")});
    EXPECT_EQ(pos(p), QPointF(10.7, 20.2));

    prompts->typedXY = {QPointF(100.9, 50)};
    w->on_actionSpecifyXY_triggered();
    EXPECT_EQ(pos(p), QPointF(100, 50));
    w->undoStack()->undo();
    EXPECT_EQ(pos(p), QPointF(10, 20));
}

// The path's outline: a closed polygon above everything, rebuilt (and
// autosaved once) only when a point moved; shown as Show Path says; gone
// with the last point.
TEST_F(EditTest, PathOutlineFollowsItsPoints)
{
    for (int i = 0; i < 3; ++i) {
        auto* point = new MapItemPoint(RVModel::getNextId());
        point->setPos(100 * i, 50 * (i % 2));
        model->m_pathPoints.append(point);
        emit model->signalPathPointAdded(point);
    }
    auto* outline = dynamic_cast<MapItemPathOutline*>(model->m_pathPolygonItem);
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->scene(), scene);
    EXPECT_EQ(outline->zValue(), 32767);
    EXPECT_FALSE(outline->flags() & QGraphicsItem::ItemIsSelectable);
    EXPECT_EQ(outline->polygon(), QPolygonF({QPointF(0, 0), QPointF(100, 50), QPointF(200, 0)}));
    EXPECT_EQ(outline->isVisible(), w->form()->actionShowPath->isChecked());

    QCoreApplication::processEvents();
    int before = w->autoSaveWrites();
    MapItem* moved = model->m_pathPoints[1];
    select({moved});
    moved->setPos(100, 80);
    w->updateFixtureCounts();
    EXPECT_EQ(writesAfterTurn(before), 1);
    outline = dynamic_cast<MapItemPathOutline*>(model->m_pathPolygonItem);
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->polygon()[1], QPointF(100, 80));
    before = w->autoSaveWrites();
    w->updateFixtureCounts();
    EXPECT_EQ(writesAfterTurn(before), 0);
    EXPECT_EQ(model->m_pathPolygonItem, outline);

    for (int i = 0; i < 2; ++i) {
        w->form()->actionShowPath->trigger();
        EXPECT_EQ(outline->isVisible(), w->form()->actionShowPath->isChecked());
        EXPECT_EQ(model->m_pathPolygonItem, outline);
    }

    prompts->answers = {QMessageBox::Ok};
    w->on_actionDeleteLastPathPoint_triggered();
    EXPECT_TRUE(model->m_pathPoints.isEmpty());
    EXPECT_EQ(model->m_pathPolygonItem, nullptr);
}

// The model's announcements: a learned short address is kept and logged
// (a serial that is not in the map changes nothing); a zone deleted takes an
// unused network without gateway and an unused room with it.
TEST_F(EditTest, ModelAnnouncements)
{
    const QUuid z = zone();
    PMU* p = fixture(0x00ABCDEF, {0, 0}, z);
    w->setWindowModified(false);
    {
        fwtest::LogCapture log(500);
        emit ShortAddressCache::Instance()->signalShortAddressCacheChanged(0x1234, 0x77);
        EXPECT_FALSE(w->isWindowModified());
        EXPECT_TRUE(log.lines().isEmpty());
        emit ShortAddressCache::Instance()->signalShortAddressCacheChanged(0x00ABCDEF, 0x2B);
        EXPECT_EQ(p->m_wsrc, 0x2B);
        EXPECT_TRUE(w->isWindowModified());
        EXPECT_EQ(log.matching(QStringLiteral("\"Added 00abcdef: 002b\"")).size(), 1);
    }

    RVZone* zone2 = model->getRVZonebyUUID(this->zone());
    zone2->m_networkId = QStringLiteral("D05");
    model->createRVNetwork(QStringLiteral("D05"));
    QUuid room;
    model->createRVRoom(room);
    zone2->m_roomUuid = room;
    model->deleteRVZone(zone2);
    EXPECT_EQ(model->getRVNetworkByNwid(QStringLiteral("D05")), nullptr);
    EXPECT_EQ(model->getRVRoombyUUID(room), nullptr);

    RVZone* zone3 = model->getRVZonebyUUID(this->zone());
    zone3->m_networkId = QStringLiteral("D06");
    model->createRVNetwork(QStringLiteral("D06"));
    model->getRVNetworkByNwid(QStringLiteral("D06"))->m_gatewayUuid = QUuid::createUuid();
    model->deleteRVZone(zone3);
    EXPECT_NE(model->getRVNetworkByNwid(QStringLiteral("D06")), nullptr);

    // A gateway deleted takes its network when no zone uses it.
    auto* gateway = new Gateway_Ether(QString());
    gateway->m_sn = 0x77;
    gateway->m_networkId = QStringLiteral("D06");
    ASSERT_TRUE(model->addGateway(gateway));
    model->deleteGateway(gateway->m_uuid);
    EXPECT_EQ(model->getRVNetworkByNwid(QStringLiteral("D06")), nullptr);
}

// The Edit menu names what Undo and Redo would do.
TEST_F(EditTest, EditMenuNamesTheCommands)
{
    w->undoStack()->clear();
    w->slotEditMenuAboutToShow();
    EXPECT_EQ(w->form()->actionUndo->text(), QStringLiteral("&Undo "));
    EXPECT_EQ(w->form()->actionRedo->text(), QStringLiteral("&Redo "));
    const QUuid z = zone();
    PMU* a = fixture(0x401, {100, 100}, z);
    select({a->m_mapItem});
    w->on_actionGatherVertically_triggered();
    w->slotEditMenuAboutToShow();
    EXPECT_EQ(w->form()->actionUndo->text(), QStringLiteral("&Undo Gather"));
}

namespace {

bool tabShown(DataView* dv, int kind)
{
    for (int position = 0; dv->tabAt(position) >= 0; ++position) {
        if (dv->tabAt(position) == kind)
            return true;
    }
    return false;
}

}  // namespace

// A fixture added outside a bulk change is selected alone, in its table and
// on the map; one added in a bulk change leaves the selection alone. A Ruvela
// keypad from elsewhere keeps its place and shows its tab.
TEST_F(EditTest, AddedRecordsReachTheSceneAndTables)
{
    const QUuid z = zone();
    PMU* first = fixture(0x501, {0, 0}, z);
    PMU* second = fixture(0x502, {32, 0}, z);
    EXPECT_FALSE(first->m_mapItem->isSelected());
    EXPECT_TRUE(second->m_mapItem->isSelected());
    QList<QUuid> rows;
    w->dataView()->getSelectedPMUList(rows);
    EXPECT_EQ(rows, QList<QUuid>{second->m_uuid});

    w->setBulkChange(true);
    PMU* third = fixture(0x503, {64, 0}, z);
    w->setBulkChange(false);
    EXPECT_EQ(third->m_mapItem->scene(), scene);
    EXPECT_FALSE(third->m_mapItem->isSelected());
    EXPECT_TRUE(second->m_mapItem->isSelected());
    // Its table too: the added fixture is one more row, not a new table.
    w->dataView()->getSelectedPMUList(rows);
    EXPECT_EQ(rows, QList<QUuid>{second->m_uuid});

    EXPECT_FALSE(tabShown(w->dataView(), DataView::KeypadsTab));
    auto* keypad = new Keypad(0, QStringLiteral("K"), 0x9001, QString(), QString());
    keypad->setPosition(QPointF(200, 120));
    ASSERT_TRUE(model->addKeypad(keypad));
    EXPECT_TRUE(tabShown(w->dataView(), DataView::KeypadsTab));
    EXPECT_EQ(keypad->position(), QPointF(200, 120));
    EXPECT_EQ(keypad->m_mapItem->lastPos, QPointF(200, 120));
    EXPECT_EQ(keypad->m_mapItem->scene(), scene);
}

// Double-clicking a device edits what its table then has selected: the one
// sensor row opens the sensor dialog; fixtures are edited as the selection.
TEST_F(EditTest, DoubleClickEditsTheTableSelection)
{
    const QUuid su = QUuid::createUuid();
    model->createSensor(su, 3);
    Sensor* sensor = model->getSensorByUUID(su);
    select({sensor->m_mapItem});
    emit scene->signalMapSensorDoubleClicked(sensor->m_mapItem);
    EXPECT_EQ(prompts->dialogs, QStringList{QStringLiteral("Sensor %1").arg(su.toString())});
    EXPECT_FALSE(w->isModalDialogActive());
}

// Center on selection zooms to 300 % around the mean of the selected
// fixtures; center on zone fits the zone's fixtures with a 16-unit margin.
TEST_F(EditTest, CenteringOnSelectionAndZone)
{
    w->resize(800, 600);
    w->show();
    const QUuid z = zone();
    // Far enough from the scene's edge for the view to centre anywhere.
    PMU* a = fixture(0x601, {1000, 1000}, z);
    PMU* b = fixture(0x602, {1100, 1050}, z);
    select({a->m_mapItem, b->m_mapItem});
    QGraphicsView* view = w->form()->map_graphicsView;
    w->on_actionCenterOnSelection_triggered();
    EXPECT_EQ(view->transform(), QTransform::fromScale(3.0, 3.0));
    const QPointF centre = view->mapToScene(view->viewport()->rect().center());
    EXPECT_NEAR(centre.x(), 1050, 1);
    EXPECT_NEAR(centre.y(), 1025, 1);

    b->setPosition(QPointF(300, 250));
    a->setPosition(QPointF(100, 200));
    QList<unsigned short> ids{model->getRVZonebyUUID(z)->m_zoneId};
    w->dataView()->setSelectedZoneList(ids);
    w->on_actionCenterOnZone_triggered();
    const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
    EXPECT_TRUE(shown.adjusted(-1, -1, 1, 1).contains(QRectF(84, 184, 232, 82))) << shown.x() << " " << shown.width();
    EXPECT_LT(shown.width(), 232 * 4);
}

// An accepted zone edit that leaves a room without zones deletes the room
// and autosaves; an unchanged one writes nothing from the slot.
TEST_F(EditTest, ZoneEditTidiesRooms)
{
    const QUuid first = zone(QStringLiteral("One"));
    const QUuid second = zone(QStringLiteral("Two"));
    QUuid roomA, roomB;
    model->createRVRoom(roomA);
    model->createRVRoom(roomB);
    model->getRVZonebyUUID(first)->m_roomUuid = roomA;
    model->getRVZonebyUUID(second)->m_roomUuid = roomB;
    QCoreApplication::processEvents();
    w->setWindowModified(false);

    QList<unsigned short> ids{model->getRVZonebyUUID(first)->m_zoneId};
    int before = w->autoSaveWrites();
    w->slotEditZone(ids);
    EXPECT_EQ(writesAfterTurn(before), 0);
    EXPECT_NE(model->getRVRoombyUUID(roomA), nullptr);

    prompts->zoneEdit = [roomB](RVZone* z) { z->m_roomUuid = roomB; };
    before = w->autoSaveWrites();
    w->slotEditZone(ids);
    EXPECT_EQ(model->getRVRoombyUUID(roomA), nullptr);
    EXPECT_NE(model->getRVRoombyUUID(roomB), nullptr);
    EXPECT_EQ(writesAfterTurn(before), 1);
}

// The sensor wizards get their kind; a cancelled one leaves an unmodified
// map unmodified, an accepted one keeps what it reported.
TEST_F(EditTest, SensorWizardsKeepTheModifiedMark)
{
    zone();
    QCoreApplication::processEvents();
    const QList<std::pair<void (MainWindow::*)(), int>> actions = {
        {&MainWindow::on_actionAddTempRhSensor_triggered, 3},    {&MainWindow::on_actionAddKXAIO_triggered, 4},
        {&MainWindow::on_actionAddSmartCord_triggered, 5},       {&MainWindow::on_actionAddVibeSensor_triggered, 6},
        {&MainWindow::on_actionAddCCSPowerMeter_triggered, 7},   {&MainWindow::on_actionAddBluetoothRetrofit_triggered, 8},
        {&MainWindow::on_actionAddUnderdeskSensor_triggered, 9},
    };
    prompts->accept = false;
    for (const auto& [action, kind] : actions) {
        prompts->dialogs.clear();
        w->setWindowModified(false);
        (w.get()->*action)();
        EXPECT_EQ(prompts->dialogs, QStringList{QStringLiteral("AddSensor %1").arg(kind)});
        EXPECT_FALSE(w->isWindowModified()) << kind;
    }
    prompts->accept = true;
    w->setWindowModified(false);
    w->on_actionAddKXAIO_triggered();
    EXPECT_TRUE(w->isWindowModified());
}

// Deleting fixtures in one bulk change: the tables are reset once at the
// end and stay consistent for their views; a text annotation counts nothing.
TEST_F(EditTest, DeleteFixturesResetsTheirTableOnce)
{
    QAbstractItemModelTester pmuTester(model->m_pmuContainerModel,
                                       QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester proxyTester(model->m_pmuProxyModel,
                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QUuid z = zone();
    PMU* a = fixture(0x701, {0, 0}, z);
    fixture(0x702, {32, 0}, z);
    PMU* c = fixture(0x703, {64, 0}, z);
    quint32 textId = 0;
    MapItem* text = model->createText(textId);
    ASSERT_NE(text, nullptr);
    scene->addItem(text);
    QCoreApplication::processEvents();

    select({a->m_mapItem, text});
    prompts->answers = {QMessageBox::Ok};
    w->on_actionDelete_triggered();
    ASSERT_EQ(prompts->asked.size(), 1);
    EXPECT_EQ(prompts->asked[0].text,
              QStringLiteral("Are you sure you want to delete this item?\n\nYou cannot undo this action."));
    EXPECT_EQ(model->m_pmus.size(), 2);
    EXPECT_EQ(model->m_texts.size(), 1);
    EXPECT_EQ(model->m_pmuProxyModel->rowCount(), 2);

    QSignalSpy resets(model->m_pmuContainerModel, &QAbstractItemModel::modelReset);
    select({c->m_mapItem, model->m_pmus.first()->m_mapItem});
    prompts->answers = {QMessageBox::Ok};
    w->on_actionDelete_triggered();
    EXPECT_TRUE(model->m_pmus.isEmpty());
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model->m_pmuProxyModel->rowCount(), 0);
}

// With Snap to Grid on, Gather and Scale land their items on the grid; Undo
// puts every item back exactly where it was, Redo on the grid again.
TEST_F(EditTest, UndoOfGatherAndScaleRestoresExactPlacesWithSnapping)
{
    const QUuid z = zone();
    PMU* a = fixture(0xF1, {13, 17}, z);
    PMU* b = fixture(0xF2, {101, 5}, z);
    PMU* c = fixture(0xF3, {250, 33}, z);
    QPointF cross(20, 30);
    scene->setCrosshairPos(cross);
    w->form()->actionSnapToGrid->setChecked(true);
    w->on_actionSnapToGrid_triggered();
    ASSERT_TRUE(scene->snapToGrid());
    const QList<QPointF> before = {pos(a), pos(b), pos(c)};
    ASSERT_EQ(before, (QList<QPointF>{{13, 17}, {101, 5}, {250, 33}}));
    struct Case
    {
        const char* action;
        QList<QPointF> done;  // where the grid puts them
    };
    // Gather from (20, 30) in steps of 32; Scale by 2.
    const QList<Case> cases = {{"Gather", {{16, 32}, {48, 32}, {80, 32}}},
                               {"Scale Map", {{32, 32}, {208, 16}, {496, 64}}}};
    for (const Case& k : cases) {
        select({a->m_mapItem, b->m_mapItem, c->m_mapItem});
        w->undoStack()->clear();
        if (QLatin1String(k.action) == QLatin1String("Gather")) {
            w->on_actionGatherHorizontally_triggered();
        } else {
            prompts->numberAnswers = {2.0};
            w->on_actionScaleEntireMap_triggered();
        }
        ASSERT_EQ(w->undoStack()->count(), 1) << k.action;
        EXPECT_EQ((QList<QPointF>{pos(a), pos(b), pos(c)}), k.done) << k.action;
        for (int round = 0; round < 2; ++round) {
            w->undoStack()->undo();
            EXPECT_EQ((QList<QPointF>{pos(a), pos(b), pos(c)}), before) << k.action;
            EXPECT_EQ(a->position(), QPointF(13, 17)) << k.action;
            EXPECT_EQ(c->m_mapItem->lastPos, QPointF(250, 33)) << k.action;
            w->undoStack()->redo();
            EXPECT_EQ((QList<QPointF>{pos(a), pos(b), pos(c)}), k.done) << k.action;
        }
        w->undoStack()->undo();
    }
}

namespace {

// What the left of the status line shows, and whether it is shown whole: a
// passing message where one is up, else the window's own count rows.
QString statusLeft(MainWindow* w, bool* whole)
{
    QStatusBar* bar = w->statusBar();
    if (!bar->currentMessage().isEmpty()) {
        // A message is drawn up to the first permanent widget shown.
        int room = bar->width();
        for (QWidget* child : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible() && child->x() > 0 && child->objectName() != QLatin1String("statusRows"))
                room = qMin(room, child->x());
        *whole = bar->fontMetrics().horizontalAdvance(bar->currentMessage()) <= room - 8;
        return bar->currentMessage();
    }
    QStringList shown;
    *whole = true;
    for (const char* name : {"countLine_label", "onSiteLine_label"}) {
        auto* line = w->findChild<QLabel*>(QLatin1String(name));
        if (!line || !line->isVisible())
            continue;
        shown << line->text();
        *whole = *whole && line->width() >= line->fontMetrics().horizontalAdvance(line->text());
    }
    return shown.join(QLatin1Char('|'));
}

}  // namespace

// After each kind of record is added, also one added from a menu whose tip
// leaves the line as it closes, the status line shows the map's counts; at the
// window's default width they, and an on-site pause beside an autosave
// failure, are shown whole.
TEST_F(EditTest, StatusLineShowsTheCountsWhole)
{
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    const int width = w->width();
    const auto menuTips = [&] {
        QStatusTipEvent tip(QStringLiteral("Add a record"));
        QCoreApplication::sendEvent(w.get(), &tip);
        QStatusTipEvent gone{QString()};
        QCoreApplication::sendEvent(w.get(), &gone);
    };
    const auto counted = [&] {
        const qsizetype nodes = model->m_pmus.size() + model->m_sensors.size();
        return std::tuple{QStringLiteral("%1 node").arg(nodes), QStringLiteral("%1 zone").arg(model->m_zones.size()),
                          QStringLiteral("%1 network").arg(model->m_networks.size())};
    };
    QUuid z;
    const struct
    {
        const char* kind;
        std::function<void()> add;
    } steps[] = {
        {"zone", [&] { z = zone(); }},
        {"fixture", [&] { fixture(0x601, {0, 0}, z); }},
        {"network", [&] { model->createRVNetwork(QStringLiteral("B07")); }},
        {"gateway",
         [&] {
             auto* g = new Gateway_Ether(QString());
             g->m_sn = 0x71;
             g->m_networkId = QStringLiteral("B07");
             model->addGateway(g);
         }},
        {"group", [&] { model->createGroup(1, QStringLiteral("G")); }},
        {"keypad", [&] { w->on_actionAddRuvelaKeypad_triggered(); }},
        {"other keypad", [&] { model->createLevKeypad(QUuid::createUuid(), QStringLiteral("L"), 0x81, QString()); }},
        {"power gateway", [&] { w->on_actionAddModbusGateway_triggered(); }},
        {"meter", [&] { w->on_actionAddPowerMeter_triggered(); }},
        {"sensor", [&] { model->createSensor(QUuid::createUuid(), 1); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.kind);
        menuTips();
        step.add();
        QCoreApplication::processEvents();
        bool whole = false;
        const QString shown = statusLeft(w.get(), &whole);
        const auto [nodes, zones, networks] = counted();
        EXPECT_TRUE(shown.startsWith(nodes) && shown.contains(zones) && shown.contains(networks))
            << shown.toStdString();
        EXPECT_TRUE(whole) << shown.toStdString();
    }

    // An autosave failure and the on-site pause at once.
    auto* failing = w->findChild<QLabel*>(QStringLiteral("autoSaveFailing_label"));
    ASSERT_TRUE(failing);
    failing->setText(QStringLiteral("Autosave is failing: No space left on device"));
    failing->show();
    w->slotRVResumeTime(QDateTime::currentDateTime().addSecs(2 * 3600 + 5 * 60 + 30));
    w->slotRVPaused();
    w->updateFixtureCounts();
    QCoreApplication::processEvents();
    bool whole = false;
    const QString shown = statusLeft(w.get(), &whole);
    EXPECT_TRUE(shown.contains(QStringLiteral("Ruvela Paused: 2h 5m remaining"))) << shown.toStdString();
    EXPECT_TRUE(whole) << shown.toStdString();
    EXPECT_TRUE(failing->isVisible());
    EXPECT_EQ(w->width(), width);
    fwtest::saveScreenshot(w.get(), QStringLiteral("mainwindow_status_line"));
    w->slotRVResumed();
}
