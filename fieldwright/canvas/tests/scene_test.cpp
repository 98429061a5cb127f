/*
 * Drives a real MapGraphicsScene, wired to the RVModel and an undo stack, through its public slots
 * and members, mostly without mouse or keyboard events. Key slots and tool calls go in; crosshair
 * positions, item flags, drag modes, grid lines and stack contents are read back. The model and
 * the scene are joined by signals: a line or rectangle created in the model reaches the scene
 * through a connection, while fixtures and background pictures are handed to the scene by the test
 * itself. The later tests push commands that hold pointers to items, so the stack, the model and
 * the scene have to be taken down in that order.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QGraphicsPixmapItem>
#include <QGraphicsSceneHelpEvent>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include "../../kxlib/tests/testpmu.h"
#include "addpmucommand.h"
#include "additemcommand.h"
#include "canvasservices.h"
#include "mapbackgroundimage.h"
#include "mapgraphicsscene.h"
#include "mapgraphicsview.h"
#include "mapitemcrosshair.h"
#include "mapitemfixture.h"
#include "mapitemline.h"
#include "mapitemrect.h"
#include "moveitemcommand.h"
#include "rvmodel.h"
#include "setbackgroundopacitycommand.h"
#include "setbackgroundscalecommand.h"
#include "settoolcommand.h"
#include "setzvaluecommand.h"
#include "testhome.h"

namespace {

// Holds one scene, stack and model per test. The members are destroyed in reverse order of
// declaration, so the services scope, declared near the top, outlasts the scene and the stack. The
// scene keeps a bare pointer to the stack, which is why the stack is declared before it.
class Scene : public ::testing::Test
{
protected:
    CanvasServices services;
    KXServicesScope servicesScope{services};

    void SetUp() override
    {
        scene = std::make_unique<MapGraphicsScene>();
        ASSERT_EQ(MapGraphicsScene::Instance(), scene.get());
        scene->initialize(0, 0, 16384, 12288);
        scene->undoStack = &stack;
        // QUndoStack accepts a new limit only while it is empty, so this has to come before the
        // first push.
        stack.setUndoLimit(300);
        // The model comes from Instance() and is not owned by the fixture, so it is purged here
        // and again in TearDown instead of being deleted.
        model = RVModel::Instance();
        model->purge();
        scene->model = model;
        // Only added lines, added rectangles and a cleared background are forwarded. No fixture
        // signal is connected, so tests that need a fixture on the scene call itemAdded() after
        // addPMU().
        connect(model, &RVModel::signalLineAdded, scene.get(), &MapGraphicsScene::slotLineAdded);
        connect(model, &RVModel::signalRectAdded, scene.get(), &MapGraphicsScene::slotRectAdded);
        connect(model, &RVModel::signalBackgroundImageCleared, scene.get(),
                &MapGraphicsScene::slotBackgroundImageCleared);
        scene->setSnapToGrid(false);
    }
    void TearDown() override
    {
        // The commands go first because they point at items, then the records while the scene can
        // still receive the model's signals, then the scene itself.
        stack.clear();
        model->purge();
        scene.reset();
        // These flags are static and would outlive the scene: a test that ends with an axis lock
        // on, or with snapping off, would otherwise change the moves of the next one.
        MapItem::s_xOnly = MapItem::s_yOnly = false;
        MapItem::s_snapToGrid = true;
        // No event loop runs between tests, so objects given to deleteLater() would pile up.
        // Deferred deletes have to be asked for by their event type to be carried out here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The two overloads differ only in the signal's signature, one carrying a MapItem* and one
    // carrying nothing. The type of the member pointer picks the right one, so the calls in SetUp
    // need no casts.
    template <class F>
    static void connect(RVModel* m, void (RVModel::*signal)(MapItem*), MapGraphicsScene* s, F slot)
    {
        QObject::connect(m, signal, s, slot);
    }
    template <class F>
    static void connect(RVModel* m, void (RVModel::*signal)(), MapGraphicsScene* s, F slot)
    {
        QObject::connect(m, signal, s, slot);
    }

    // The line is created by the model, whose signal puts it on the scene before its ends are set.
    // It therefore already counts as a record of the map, with no command on the stack.
    MapItemLine* newLine(qreal x1, qreal y1, qreal x2, qreal y2)
    {
        quint32 id = 0;
        auto* line = static_cast<MapItemLine*>(model->createLine(id));
        line->setLine(x1, y1, x2, y2);
        return line;
    }

    // Saves the map into a fresh directory and has xmllint count the elements named by the tag, so
    // the result speaks for the written file and not for the lists in memory. If xmllint cannot
    // start or prints no number, toInt() gives 0; the callers expect at least 1, so that shows up
    // as a failure.
    int savedCount(const char* tag)
    {
        const auto dir = fwtest::freshDir("scene");
        const QString path = QString::fromStdString((dir / "m.map").string());
        EXPECT_EQ(model->save(path), RVSaveStatus::Success);
        QProcess p;
        p.start(QStringLiteral("xmllint"),
                {QStringLiteral("--xpath"), QStringLiteral("count(//%1)").arg(QLatin1String(tag)), path});
        p.waitForFinished(-1);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed().toInt();
    }

    QUndoStack stack;
    std::unique_ptr<MapGraphicsScene> scene;
    RVModel* model = nullptr;
};

// Returns the raw bytes of a plain red PNG of the given size. Callers encode them as base64
// themselves, since that is the form they store in m_data.
QByteArray pngBytes(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return png;
}

}  // namespace

TEST_F(Scene, CrosshairStartsTopLeftPointingDownAndStepsInsideTheScene)
{
    QPointF p;
    // Asking for the position is enough to bring the crosshair into being; no key or step has come
    // before.
    scene->getCrosshairPos(p);
    EXPECT_EQ(p, QPointF(16, 16));
    MapItemCrosshair* c = scene->crosshairItem();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->direction(), MapItemCrosshair::Down);
    EXPECT_EQ(c->type(), 65542);
    EXPECT_EQ(c->zValue(), 65536);

    scene->slotCrosshairRight();
    p = QPointF(16000, 100);
    // A step is 32 units, as the arrow key test shows, so twenty of them would lead to 16000 + 640
    // = 16640. The walk stops 16 short of the right edge, at 16384 - 16 = 16368, and one call with
    // a count of 20 must end at the same place.
    for (int i = 0; i < 20; ++i)
        scene->moveToNextCrosshairPos(p, 1);
    EXPECT_EQ(p, QPointF(16368, 100));
    EXPECT_EQ(c->pos(), QPointF(16368, 100));
    p = QPointF(16000, 100);
    scene->moveToNextCrosshairPos(p, 20);
    EXPECT_EQ(p, QPointF(16368, 100));

    scene->slotCrosshairUp();
    // One step up from 40 would give 8, which is raised to the lower bound of 16.
    p = QPointF(100, 40);
    scene->moveToNextCrosshairPos(p, 1);
    EXPECT_EQ(p, QPointF(100, 16));

    // The lower bound is 16 whatever the scene's left edge.
    scene->setSceneRect(-500, -500, 2000, 2000);
    scene->slotCrosshairLeft();
    p = QPointF(40, 40);
    scene->moveToNextCrosshairPos(p, 3);
    EXPECT_EQ(p, QPointF(16, 40));
    // And the upper bounds follow the scene's right and bottom edges.
    scene->slotCrosshairDown();
    // The scene now runs from -500 to 1500, so the limit is 1500 - 16 = 1484, and 1400 + 5 * 32 =
    // 1560 is cut back to it.
    p = QPointF(40, 1400);
    scene->moveToNextCrosshairPos(p, 5);
    EXPECT_EQ(p, QPointF(40, 1484));
}

TEST_F(Scene, OptionArrowsTurnTheCrosshairAndShiftStepsIt)
{
    scene->slotSpecialKeyPressed(Qt::Key_Alt);
    scene->slotSpecialKeyPressed(Qt::Key_Right);
    // Option with an arrow only sets a direction; without Shift there is no step, and so no
    // crosshair is created.
    EXPECT_EQ(scene->crosshairItem(), nullptr);

    scene->slotSpecialKeyPressed(Qt::Key_Shift);
    scene->slotSpecialKeyPressed(Qt::Key_Right);
    ASSERT_NE(scene->crosshairItem(), nullptr);
    // It did not exist when the direction was set: it still points down.
    EXPECT_EQ(scene->crosshairItem()->direction(), MapItemCrosshair::Down);
    EXPECT_EQ(scene->crosshairItem()->pos(), QPointF(16, 48));

    // Option and Shift are both still held and the item exists by now, so one press turns it to
    // the right and then moves it from x = 16 to 48.
    scene->slotSpecialKeyPressed(Qt::Key_Right);
    EXPECT_EQ(scene->crosshairItem()->direction(), MapItemCrosshair::Right);
    EXPECT_EQ(scene->crosshairItem()->pos(), QPointF(48, 48));

    // Without Option the arrows do nothing.
    scene->slotSpecialKeyReleased(Qt::Key_Alt);
    scene->slotSpecialKeyPressed(Qt::Key_Up);
    EXPECT_EQ(scene->crosshairItem()->direction(), MapItemCrosshair::Right);
    EXPECT_EQ(scene->crosshairItem()->pos(), QPointF(48, 48));
}

TEST_F(Scene, TemporaryToolsAndAxisLocksStayOutOfTheUndoHistory)
{
    QSignalSpy tools(scene.get(), &MapGraphicsScene::signalToolChanged);
    // setTool() goes through the stack, whereas the key slots and activateTool() change the tool
    // directly. That is why the count stays at 1 through everything below until the undo.
    scene->setTool(3);
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.text(0), QStringLiteral("Change Tool"));
    quint32 id = 0;
    MapItem* rect = model->createRect(id);

    scene->slotSpecialKeyPressed(Qt::Key_Space);
    EXPECT_EQ(scene->tool(), 0);
    EXPECT_FALSE(rect->flags() & QGraphicsItem::ItemIsSelectable);
    EXPECT_FALSE(scene->resizerItem()->flags() & QGraphicsItem::ItemIsMovable);
    scene->slotSpecialKeyReleased(Qt::Key_Space);
    EXPECT_EQ(scene->tool(), 3);
    EXPECT_TRUE(rect->flags() & QGraphicsItem::ItemIsSelectable);
    EXPECT_TRUE(scene->resizerItem()->flags() & QGraphicsItem::ItemIsMovable);

    scene->slotSpecialKeyPressed(Qt::Key_Z);
    EXPECT_EQ(scene->tool(), 18);
    EXPECT_FALSE(rect->flags() & QGraphicsItem::ItemIsMovable);
    scene->slotSpecialKeyReleased(Qt::Key_Z);
    EXPECT_EQ(scene->tool(), 3);
    EXPECT_EQ(stack.count(), 1);

    // X only counts with the move and spacing tools; its release always clears the lock.
    MapItem::s_xOnly = true;
    scene->slotSpecialKeyPressed(Qt::Key_X);
    EXPECT_FALSE(scene->xKeyDown);
    scene->slotSpecialKeyReleased(Qt::Key_X);
    EXPECT_FALSE(MapItem::s_xOnly);
    scene->activateTool(2);
    scene->slotSpecialKeyPressed(Qt::Key_Y);
    EXPECT_TRUE(MapItem::s_yOnly);
    scene->slotSpecialKeyReleased(Qt::Key_Y);
    EXPECT_FALSE(MapItem::s_yOnly);

    // Releasing Option returns to the tool saved by the last Space or Z.
    scene->activateTool(4);
    scene->slotSpecialKeyPressed(Qt::Key_Alt);
    scene->slotSpecialKeyReleased(Qt::Key_Alt);
    EXPECT_EQ(scene->tool(), 3);

    // The command restores the tool that was active when setTool(3) ran, which is the scene's
    // starting tool 2, whatever tools were activated in between. The undo also emits
    // signalToolChanged.
    stack.undo();
    EXPECT_EQ(scene->tool(), 2);
    EXPECT_EQ(tools.last().at(0).toInt(), 2);
    EXPECT_EQ(tools.first().at(0).toInt(), 3);
}

TEST_F(Scene, ShiftConstrainsTheLineBeingDrawnAtOnce)
{
    scene->activateTool(3);
    quint32 id = 0;
    // The state of a drag in progress is set up by hand, without mouse events, so that a change of
    // the line can only come from the calls made here.
    scene->currentLine = static_cast<MapItemLine*>(model->createLine(id));
    scene->drawing = true;
    scene->dragStart = QPointF(0, 0);
    scene->dragCurrent = QPointF(30, 10);
    scene->updateDraggingLine();
    // An item's line is in its own coordinates, so its position has to be added to compare the
    // ends in scene coordinates.
    const auto ends = [&] { return scene->currentLine->line().translated(scene->currentLine->pos()); };
    EXPECT_EQ(ends(), QLineF(0, 0, 30, 10));
    // The drag is wider than it is high, 30 against 10, so the line becomes horizontal and its end
    // drops to y = 0. The end returns to (30, 10) on release because dragCurrent keeps the
    // pointer's true position.
    scene->slotSpecialKeyPressed(Qt::Key_Shift);
    EXPECT_EQ(ends(), QLineF(0, 0, 30, 0));
    scene->slotSpecialKeyReleased(Qt::Key_Shift);
    EXPECT_EQ(ends(), QLineF(0, 0, 30, 10));
}

TEST_F(Scene, ClearSpecialKeysKeepsTheSpacingKeys)
{
    for (int key : {Qt::Key_Control, Qt::Key_Shift, Qt::Key_A, Qt::Key_D, Qt::Key_S, Qt::Key_T})
        scene->slotSpecialKeyPressed(key);
    // X counts only with the move and spacing tools, so tool 2 is activated before it is pressed.
    scene->activateTool(2);
    scene->slotSpecialKeyPressed(Qt::Key_X);
    scene->mouseDown = true;
    scene->clearSpecialKeys();
    EXPECT_FALSE(scene->mouseDown || scene->commandKeyDown || scene->shiftKeyDown || scene->optionKeyDown ||
                 scene->tKeyDown || scene->xKeyDown || scene->yKeyDown);
    EXPECT_TRUE(scene->aKeyDown && scene->dKeyDown && scene->sKeyDown);
    // The key state of X is cleared but the axis lock it set is not: the two are separate, and the
    // lock goes when X is released.
    EXPECT_TRUE(MapItem::s_xOnly);
}

TEST_F(Scene, GridStartsAtTheOriginAndReachesPastTheExposedArea)
{
    for (const QLineF& l : MapGraphicsScene::gridLines(QRectF(-100, -100, 50, 50))) {
        EXPECT_GE(qMin(l.x1(), l.x2()), 0);
        EXPECT_GE(qMin(l.y1(), l.y2()), 0);
    }
    // The exposed area starts at 20, which is rounded down to the grid line at 16. Sixteen
    // vertical lines come first, at x = 16 to 256, then sixteen horizontal ones; each ends at 272,
    // one cell past the last line.
    const QList<QLineF> lines = MapGraphicsScene::gridLines(QRectF(20, 20, 10, 10));
    ASSERT_EQ(lines.size(), 32);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(lines[i], QLineF(16 + 16 * i, 16, 16 + 16 * i, 272));
        EXPECT_EQ(lines[16 + i], QLineF(16, 16 + 16 * i, 272, 16 + 16 * i));
    }

    // The grid shows and goes at once.
    QImage img(64, 64, QImage::Format_RGB32);
    // Source and target have the same size, so a pixel of the image is a unit of the scene: (16,
    // 40) lies on a vertical line and (20, 40) between lines. The black fill makes sure that any
    // white was painted by the scene.
    const auto draw = [&] {
        img.fill(Qt::black);
        QPainter p(&img);
        scene->render(&p, QRectF(0, 0, 64, 64), QRectF(0, 0, 64, 64));
    };
    scene->setShowGrid(true);
    draw();
    EXPECT_EQ(img.pixelColor(16, 40), QColor(230, 230, 230));
    EXPECT_EQ(img.pixelColor(20, 40), QColor(Qt::white));
    scene->setShowGrid(false);
    draw();
    EXPECT_EQ(img.pixelColor(16, 40), QColor(Qt::white));
}

TEST_F(Scene, ExtentCountsDevicesAndTheBackgroundUnlessOptionIsHeld)
{
    // With nothing to count, the result is just the margin of 8 that is also added to the right
    // and bottom of real content.
    EXPECT_EQ(scene->getAllMapItemsPlusBackgroundRect(), QRectF(0, 0, 8, 8));
    auto* pmu = new TestPMU(7);
    QUuid zone;
    model->createRVZone(zone);
    ASSERT_TRUE(model->addPMU(pmu, zone, true));
    scene->itemAdded(pmu->mapItem());
    pmu->setPosition(QPointF(100, 200));
    const QSizeF size = pmu->mapItem()->rect().size();
    const QRectF fixture(QPointF(100, 200), size + QSizeF(8, 8));
    // Lines and the crosshair do not count.
    newLine(0, 0, 5000, 5000);
    scene->setCrosshairPos(QPointF(9000, 9000));
    EXPECT_EQ(scene->getAllMapItemsPlusBackgroundRect(), fixture);
    scene->adjustSceneRectToFixturesAndBackgroundSize();
    EXPECT_EQ(scene->sceneRect(), QRectF(0, 0, 2048, 1536));

    MapBackgroundImage bg(1);
    bg.m_data = pngBytes(3000, 1000).toBase64();
    bg.m_mimeType = QStringLiteral("image/png");
    bg.m_scale = 0.5;
    scene->slotBackgroundImageLoaded(&bg);
    // The picture counts at its scaled size: 3000 * 0.5 + 8 = 1508 by 1000 * 0.5 + 8 = 508. The
    // fixture lies within that and adds nothing.
    EXPECT_EQ(scene->getAllMapItemsPlusBackgroundRect(), QRectF(0, 0, 1508, 508));
    scene->slotSpecialKeyPressed(Qt::Key_Alt);
    EXPECT_EQ(scene->getAllMapItemsPlusBackgroundRect(), fixture);
}

TEST_F(Scene, SelectionFromTheTablesIsNotEchoed)
{
    auto* a = new TestPMU(1);
    auto* b = new TestPMU(2);
    QUuid zone;
    model->createRVZone(zone);
    model->addPMU(a, zone, true);
    model->addPMU(b, zone, true);
    scene->itemAdded(a->mapItem());
    scene->itemAdded(b->mapItem());
    // The spy covers all three calls below. Each replaces the former selection, the empty list
    // clearing it, and selectionChanged must stay silent so that the tables do not get their own
    // selection back.
    QSignalSpy changed(scene.get(), &QGraphicsScene::selectionChanged);
    QList<MapItemFixture*> list{static_cast<MapItemFixture*>(b->mapItem())};
    scene->slotFixturesSelected(list);
    EXPECT_EQ(scene->selectedItems(), QList<QGraphicsItem*>{b->mapItem()});
    scene->slotPMUSelectedExternally(a);
    EXPECT_EQ(scene->selectedItems(), QList<QGraphicsItem*>{a->mapItem()});
    list.clear();
    scene->slotFixturesSelected(list);
    EXPECT_TRUE(scene->selectedItems().isEmpty());
    EXPECT_EQ(changed.count(), 0);
}

// A fixture's tool tip is its record's text when the pointer asks for it,
// drawn or not, and follows the record between two asks; empty space has none.
TEST_F(Scene, FixtureToolTipIsTheRecordsTextWhenAskedFor)
{
    auto* pmu = new TestPMU(0xBEEF, QStringLiteral("Desk"));
    QUuid zone;
    model->createRVZone(zone);
    ASSERT_TRUE(model->addPMU(pmu, zone, true));
    scene->itemAdded(pmu->mapItem());
    pmu->setPosition(QPointF(300, 200));
    auto* item = static_cast<MapItemFixture*>(pmu->mapItem());
    const auto ask = [&](QPointF at) {
        QGraphicsSceneHelpEvent help(QEvent::GraphicsSceneHelp);
        help.setScenePos(at);
        // A new event starts out accepted, so it is cleared first; afterwards the flag tells
        // whether the scene found a tip at that point.
        help.setAccepted(false);
        QCoreApplication::sendEvent(scene.get(), &help);
        return help.isAccepted();
    };
    EXPECT_TRUE(ask(QPointF(300, 200)));
    EXPECT_EQ(item->toolTip(), item->toolTipText());
    EXPECT_TRUE(item->toolTip().startsWith(QStringLiteral("Desk\nSN: 0000BEEF")));
    // The record is changed directly and no signal is sent, so the new name can only appear if the
    // text is read again on the next ask.
    pmu->m_mapName = QStringLiteral("Door");
    EXPECT_TRUE(ask(QPointF(301, 201)));
    EXPECT_TRUE(item->toolTip().startsWith(QStringLiteral("Door\nSN: 0000BEEF")));
    EXPECT_FALSE(ask(QPointF(900, 900)));
}

TEST_F(Scene, EachToolGivesTheViewItsCursorAndDragMode)
{
    MapGraphicsView view;
    view.setScene(scene.get());
    view.connectToScene();
    view.resize(200, 200);
    view.show();
    for (const QCursor* c : {&view.panCursor, &view.zoomCursor, &view.fixtureCursor, &view.lineCursor,
                             &view.rectCursor, &view.labelCursor, &view.resizeHorizontalCursor,
                             &view.resizeVerticalCursor, &view.resizeDownhillCursor, &view.resizeUphillCursor}) {
        EXPECT_FALSE(c->pixmap().isNull());
        EXPECT_EQ(c->hotSpot(), QPoint(6, 6));
    }
    using DM = QGraphicsView::DragMode;
    struct Row
    {
        int tool;
        const QCursor* cursor;  // null: the cross
        int mode;               // -1: unchanged
    };
    const Row rows[] = {
        {0, &view.panCursor, DM::ScrollHandDrag},
        {1, nullptr, -1},
        {2, nullptr, DM::RubberBandDrag},
        {3, &view.lineCursor, DM::NoDrag},
        {4, &view.rectCursor, DM::NoDrag},
        {5, &view.labelCursor, DM::NoDrag},
        {6, &view.fixtureCursor, DM::NoDrag},
        {7, &view.resizeDownhillCursor, DM::NoDrag},
        {8, &view.resizeVerticalCursor, DM::NoDrag},
        {9, &view.resizeUphillCursor, DM::NoDrag},
        {10, &view.resizeHorizontalCursor, DM::NoDrag},
        {11, &view.resizeHorizontalCursor, DM::NoDrag},
        {12, &view.resizeUphillCursor, DM::NoDrag},
        {13, &view.resizeVerticalCursor, DM::NoDrag},
        {14, &view.resizeDownhillCursor, DM::NoDrag},
        {15, &view.resizeDownhillCursor, DM::NoDrag},
        {16, nullptr, DM::NoDrag},
        {17, nullptr, DM::NoDrag},
        {18, &view.zoomCursor, DM::RubberBandDrag},
        {19, &view.lineCursor, DM::NoDrag},
        {23, nullptr, -1},
    };
    // A point far from every item, so that the press reaches no item.
    const QPoint at(150, 150);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.tool);
        // No row starts in NoDrag, and tools 2 and 18, which expect RubberBandDrag, start in
        // ScrollHandDrag. Rows with mode -1 must keep the mode set here. It is set before the tool
        // is activated because setDragMode() can itself change the viewport's cursor.
        const DM before = r.tool % 2 ? DM::RubberBandDrag : DM::ScrollHandDrag;
        view.setDragMode(before);
        scene->activateTool(r.tool);
        // Read before the press, since a press in ScrollHandDrag swaps the cursor for a closed
        // hand.
        const QCursor shown = view.viewport()->cursor();
        if (r.cursor) {
            EXPECT_EQ(shown.shape(), Qt::BitmapCursor);
            EXPECT_EQ(shown.pixmap().toImage(), r.cursor->pixmap().toImage());
        } else {
            EXPECT_EQ(shown.shape(), Qt::CrossCursor);
        }
        EXPECT_EQ(view.cursor().shape(), shown.shape());
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(view.dragMode(), r.mode < 0 ? before : DM(r.mode));
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at);
    }
}

TEST_F(Scene, CommandsCarryTheirTextsAndAreNeverMerged)
{
    MapItemLine* line = newLine(0, 0, 32, 32);
    auto* pmu = new TestPMU(3);
    QUuid zone;
    model->createRVZone(zone);
    MapBackgroundImage bg(1);
    bg.m_data = pngBytes(8, 8).toBase64();
    bg.m_mimeType = QStringLiteral("image/png");
    scene->slotBackgroundImageLoaded(&bg);
    QGraphicsItem* picture = scene->backgroundItem();

    // Pushing a command also runs it. An empty text selects the command's default, "Add PMU" or
    // "Add Item"; a given text is used as it stands.
    stack.push(new AddPMUCommand(model, pmu, zone, QString()));
    stack.push(new AddPMUCommand(model, new TestPMU(4), zone, QStringLiteral("Add Fixture")));
    stack.push(new AddItemCommand(line, QString()));
    stack.push(new AddItemCommand(line, QStringLiteral("Add Line")));
    stack.push(new MoveItemCommand(line, QPointF(48, 48), QPointF(0, 0)));
    stack.push(new SetToolCommand(3));
    stack.push(new SetZValueCommand(line, 100));
    // Two scalings of the same picture in a row are the likeliest pair to be merged. They must
    // stay two entries, so that the second undo below goes back to 2.0 and not to 1.0.
    stack.push(new SetBackgroundScaleCommand(model, picture, 1.0, 2.0));
    stack.push(new SetBackgroundScaleCommand(model, picture, 2.0, 3.0));
    stack.push(new SetBackgroundOpacityCommand(model, picture, 1.0, 0.5));
    const QStringList texts{"Add PMU",    "Add Fixture",     "Add Item",         "Add Line",
                            "Move Item",  "Change Tool",     "Move Front/Back",  "Scale Background",
                            "Scale Background", "Set Background Transparency"};
    ASSERT_EQ(stack.count(), texts.size());
    for (int i = 0; i < stack.count(); ++i)
        EXPECT_EQ(stack.text(i), texts[i]);
    EXPECT_EQ(picture->scale(), 3.0);
    EXPECT_EQ(picture->opacity(), 0.5);
    stack.undo();
    stack.undo();
    EXPECT_EQ(picture->scale(), 2.0);
    EXPECT_EQ(picture->opacity(), 1.0);
    // The two undos took back only the opacity and the second scaling, so both added fixtures are
    // still in the model.
    EXPECT_EQ(model->m_pmus.size(), 2);
}

TEST_F(Scene, UndoOfAddLineLeavesTheSavedMapAndRedoAppendsIt)
{
    MapItemLine* kept = newLine(0, 0, 16, 16);
    MapItemLine* line = newLine(32, 32, 64, 64);
    MapItemLine* last = newLine(80, 80, 96, 96);
    EXPECT_EQ(line->scene(), scene.get());
    // The line is already in the model when its command is pushed, so the first run of the command
    // must not add it again: the saved count stays at 3.
    stack.push(new AddItemCommand(line, QStringLiteral("Add Line")));
    EXPECT_EQ(line->lastPos, QPointF(32, 32));
    EXPECT_EQ(savedCount("MapItemLine"), 3);

    stack.undo();
    EXPECT_EQ(line->scene(), nullptr);
    EXPECT_EQ(savedCount("MapItemLine"), 2);
    stack.redo();
    EXPECT_EQ(line->scene(), scene.get());
    // Redo appends the line at the end instead of putting it back between its old neighbours, so
    // the order changes from kept, line, last to kept, last, line.
    EXPECT_EQ(model->m_lines, (QList<MapItem*>{kept, last, line}));
    EXPECT_EQ(savedCount("MapItemLine"), 3);

    // A move undone becomes the last committed position.
    stack.push(new MoveItemCommand(line, QPointF(48, 48), line->pos()));
    EXPECT_EQ(line->lastPos, QPointF(48, 48));
    stack.undo();
    EXPECT_EQ(line->pos(), QPointF(32, 32));
    EXPECT_EQ(line->lastPos, QPointF(32, 32));
}

TEST_F(Scene, TheStackKeepsThreeHundredCommands)
{
    // Even numbers choose tool 4 and odd ones tool 3, so each call is a real change, and the last
    // one, i = 300, leaves tool 4.
    for (int i = 0; i < 301; ++i)
        scene->setTool(i % 2 ? 3 : 4);
    EXPECT_EQ(stack.count(), 300);
    EXPECT_EQ(scene->tool(), 4);
    while (stack.canUndo())
        stack.undo();
    // The oldest change (to 4 from 2) fell off: the earliest state left is tool 4.
    EXPECT_EQ(scene->tool(), 4);
}

// Items deleted outside the stack: the commands that name them go dead, the others still work.
TEST_F(Scene, UndoAndRedoAfterDeletionsTouchNoFreedItem)
{
    MapItemLine* line = newLine(0, 0, 32, 32);
    MapItemLine* other = newLine(100, 100, 132, 132);
    // The id is taken now because the line is gone once deleteLine() has run.
    const quint32 lineId = line->getId();
    auto* pmu = new TestPMU(5);
    QUuid zone;
    model->createRVZone(zone);
    MapBackgroundImage bg(1);
    bg.m_data = pngBytes(8, 8).toBase64();
    bg.m_mimeType = QStringLiteral("image/png");
    scene->slotBackgroundImageLoaded(&bg);
    // The scene's picture was loaded from bg, which the model does not know. This second record,
    // on the heap, gives deleteAllBackgroundImages() something to remove, and the model's signal
    // then clears the scene's picture.
    auto* record = new MapBackgroundImage(1);
    record->m_data = bg.m_data;
    model->m_backgroundImages.append(record);

    stack.push(new AddItemCommand(line, QStringLiteral("Add Line")));
    stack.push(new AddPMUCommand(model, pmu, zone, QStringLiteral("Add Fixture")));
    // The macro mixes moves of two items that will be deleted with one that stays, so it must skip
    // the dead ones and still carry out the live one. It counts as a single command, which makes
    // five in all.
    stack.beginMacro(QStringLiteral("Move"));
    stack.push(new MoveItemCommand(line, QPointF(48, 48), QPointF(0, 0)));
    // Undo goes to the old position given here, (96, 96), although the line was drawn from (100,
    // 100).
    stack.push(new MoveItemCommand(other, QPointF(160, 160), QPointF(96, 96)));
    stack.push(new MoveItemCommand(pmu->mapItem(), QPointF(64, 64), QPointF(0, 0)));
    stack.endMacro();
    stack.push(new SetZValueCommand(line, 5));
    stack.push(new SetBackgroundScaleCommand(model, scene->backgroundItem(), 1.0, 2.0));
    ASSERT_EQ(stack.count(), 5);

    // Delete of the line and the fixture, and a cleared background.
    ASSERT_TRUE(model->deleteLine(lineId));
    ASSERT_TRUE(model->deletePMU(pmu->m_uuid));
    ASSERT_TRUE(model->deleteAllBackgroundImages());
    EXPECT_EQ(scene->backgroundItem(), nullptr);

    // Running the whole stack back and then forward takes each command that names a deleted item
    // through its undo path, where it must do nothing to the freed item.
    while (stack.canUndo())
        stack.undo();
    EXPECT_EQ(other->pos(), QPointF(96, 96));
    while (stack.canRedo())
        stack.redo();
    EXPECT_EQ(other->pos(), QPointF(160, 160));
    stack.undo();
    EXPECT_EQ(other->pos(), QPointF(96, 96));
    // The map stays as the deletions left it.
    EXPECT_TRUE(model->m_pmus.isEmpty());
    EXPECT_EQ(model->m_lines, QList<MapItem*>{other});
    EXPECT_EQ(savedCount("MapItemLine"), 1);
    // Only the move macro (which still moves a live item) is left.
    EXPECT_EQ(stack.count(), 1);
}
