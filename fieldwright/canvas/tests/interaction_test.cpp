// The floor plan driven through the real view with mouse and hover events.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QUndoStack>

#include "../../kxlib/tests/testpmu.h"
#include "canvasservices.h"
#include "mapgraphicsscene.h"
#include "mapgraphicsview.h"
#include "mapitemcrosshair.h"
#include "mapitemfixture.h"
#include "mapitemline.h"
#include "mapitemrect.h"
#include "rvmodel.h"
#include "testhome.h"

namespace {

// Wires a scene, a view, the shared model and an undo stack together for each test. A gesture is
// checked by its traces in three places: the item, the model's record and the number and text of
// the undo steps.
class Interaction : public ::testing::Test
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
        model = RVModel::Instance();
        model->purge();
        scene->model = model;
        // Lines, rectangles and texts made by the model reach the scene through these signals. The
        // model outlives the scene, but Qt drops the connections when the scene is destroyed, so
        // they do not pile up from test to test.
        QObject::connect(model, &RVModel::signalLineAdded, scene.get(), &MapGraphicsScene::slotLineAdded);
        QObject::connect(model, &RVModel::signalRectAdded, scene.get(), &MapGraphicsScene::slotRectAdded);
        QObject::connect(model, &RVModel::signalTextAdded, scene.get(), &MapGraphicsScene::slotTextAdded);
        model->createRVZone(zone);
        scene->setSnapToGrid(false);
        view = std::make_unique<MapGraphicsView>();
        view->setScene(scene.get());
        view->connectToScene();
        // hover() sends moves with no button down, which Qt delivers only to a widget that tracks
        // the mouse.
        view->setMouseTracking(true);
        view->resize(400, 300);
        view->show();
        scene->setTool(MapGraphicsScene::MoveTool);
        // Choosing a tool can itself push an undo step, so the stack is emptied last and the tests
        // count from 0.
        stack.clear();
    }
    void TearDown() override
    {
        // The view goes before the scene it shows, and the undo commands go while the model and
        // the scene still exist. The model is shared, so it is purged rather than deleted, and the
        // static snap flag and id counter are put back for the next test.
        view.reset();
        stack.clear();
        model->purge();
        scene.reset();
        MapItem::s_snapToGrid = true;
        RVModel::s_nextId = 1;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Shows the scene point in the middle of the view; checks that it maps exactly.
    QPoint at(const QPointF& p)
    {
        // This converts without scrolling, so a test calls centerOn() itself first. mapFromScene()
        // rounds to whole pixels, so a fractional scene point would not come back equal and would
        // fail the check below.
        const QPoint v = view->mapFromScene(p);
        EXPECT_EQ(view->mapToScene(v), p) << "the view does not show the point exactly";
        return v;
    }
    void send(QEvent::Type type, const QPointF& p, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        const QPoint v = at(p);
        // A graphics view takes its mouse input through the viewport, so the event is addressed
        // there, in viewport coordinates. sendEvent() handles it before returning, so a test can
        // check the result on its next line.
        QMouseEvent e(type, QPointF(v), QPointF(view->viewport()->mapToGlobal(v)), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &e);
    }
    // By Qt's convention the third argument is the button that changed and the fourth the buttons
    // held afterwards. A move therefore names no changed button, and a release no longer counts
    // the left button as held.
    void press(const QPointF& p) { send(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); }
    void drag(const QPointF& p) { send(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
    void hover(const QPointF& p) { send(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); }
    void release(const QPointF& p) { send(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }
    void click(const QPointF& p)
    {
        press(p);
        release(p);
    }

    // Puts a fixture on the plan as if it had been committed at p. An id of 0 takes the next free
    // number, while a given id also resets the counter to it. No signal is connected for fixtures,
    // so itemAdded() is called by hand. lastPos must be set too, because a refused drop returns
    // the item there and a finished drag is compared with it.
    TestPMU* fixture(const QPointF& p, quint32 id = 0)
    {
        if (id)
            RVModel::s_nextId = id;
        auto* pmu = new TestPMU(id ? id : RVModel::s_nextId);
        EXPECT_TRUE(model->addPMU(pmu, zone, true));
        scene->itemAdded(pmu->mapItem());
        pmu->setPosition(p);
        pmu->mapItem()->lastPos = p;
        return pmu;
    }
    // Makes the rectangle through the model, so the connected slot brings it into the scene. Its
    // pos() is the top left corner of r, and lastPos records that as the committed place.
    MapItemRect* rect(const QRectF& r)
    {
        quint32 id = 0;
        auto* item = static_cast<MapItemRect*>(model->createRect(id));
        item->setRect(r);
        item->lastPos = item->pos();
        return item;
    }

    QUndoStack stack;
    std::unique_ptr<MapGraphicsScene> scene;
    std::unique_ptr<MapGraphicsView> view;
    RVModel* model = nullptr;
    QUuid zone;
};

// Returns 0 when nothing or more than one item is selected, so comparing with an id also proves
// that it is the sole selection.
unsigned int selectedId(QGraphicsScene* s)
{
    const QList<QGraphicsItem*> sel = s->selectedItems();
    return sel.size() == 1 ? static_cast<MapItem*>(sel.first())->getId() : 0;
}

}  // namespace

TEST_F(Interaction, ClicksWalkThroughStackedFixturesInIdOrder)
{
    const QPointF spot(200, 200);
    // The ids are created out of order, so the order of creation cannot pass for the order of ids.
    for (quint32 id : {12u, 7u, 30u})
        fixture(spot, id);
    view->centerOn(spot);
    for (QGraphicsItem* i : scene->items()) {
        if (i->type() == MapItemFixture::Type && static_cast<MapItem*>(i)->getId() == 12)
            i->setSelected(true);
    }
    ASSERT_EQ(selectedId(scene.get()), 12u);
    // Starting from 12, each click goes to the next higher id and wraps from the highest to the
    // lowest: 30, then 7, 12 and 30 again.
    for (unsigned int expected : {30u, 7u, 12u, 30u}) {
        click(spot);
        EXPECT_EQ(selectedId(scene.get()), expected);
    }
    EXPECT_EQ(stack.count(), 0);
}

TEST_F(Interaction, DropOutsideTheSceneIsTakenBackAndInsideIsOneMove)
{
    scene->setSceneRect(0, 0, 2000, 1000);
    TestPMU* pmu = fixture(QPointF(1900, 500));
    view->centerOn(1940, 500);
    press(QPointF(1900, 500));
    drag(QPointF(1950, 500));
    // The item follows the pointer even to a place where it may not stay; the release decides.
    // Both 1985 and 1984 lie inside the 2000 wide scene, yet just 1984 is accepted, so the item
    // needs room around its position.
    drag(QPointF(1985, 500));
    EXPECT_EQ(pmu->mapItem()->pos(), QPointF(1985, 500));
    release(QPointF(1985, 500));
    EXPECT_EQ(pmu->mapItem()->pos(), QPointF(1900, 500));
    EXPECT_EQ(pmu->mapItem()->lastPos, QPointF(1900, 500));
    EXPECT_EQ(pmu->x(), 1900);
    EXPECT_EQ(stack.count(), 0);

    press(QPointF(1900, 500));
    drag(QPointF(1984, 500));
    release(QPointF(1984, 500));
    EXPECT_EQ(pmu->mapItem()->pos(), QPointF(1984, 500));
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.text(0), QStringLiteral("Move"));
    EXPECT_EQ(pmu->mapItem()->lastPos, QPointF(1984, 500));

    // A drag back to where it was committed makes no step.
    press(QPointF(1984, 500));
    drag(QPointF(1990, 500));
    drag(QPointF(1984, 500));
    release(QPointF(1984, 500));
    EXPECT_EQ(stack.count(), 1);

    stack.undo();
    EXPECT_EQ(pmu->mapItem()->pos(), QPointF(1900, 500));
    // Undo must take lastPos back as well, or the next drag would be compared with a place the
    // fixture has left.
    EXPECT_EQ(pmu->mapItem()->lastPos, QPointF(1900, 500));
}

TEST_F(Interaction, LineToolWithSnappingDrawsFromTheFirstMove)
{
    scene->setSnapToGrid(true);
    scene->setTool(MapGraphicsScene::LineTool);
    view->centerOn(60, 50);
    // Snapping takes the nearest multiple of 16. The press at 21, 30 and the first move to 23, 33
    // both give 16, 32, and the end at 90, 70 gives 96, 64.
    press(QPointF(21, 30));
    drag(QPointF(23, 33));
    drag(QPointF(90, 70));
    release(QPointF(90, 70));
    ASSERT_EQ(model->m_lines.size(), 1);
    // The last step is looked up by index because the tool change above may have left a step below
    // it.
    EXPECT_EQ(stack.text(stack.count() - 1), QStringLiteral("Add Line"));
    EXPECT_EQ(scene->tool(), MapGraphicsScene::LineTool);

    const auto dir = fwtest::freshDir("interaction");
    const QString path = QString::fromStdString((dir / "line.map").string());
    ASSERT_EQ(model->save(path), RVSaveStatus::Success);
    QStringList ends;
    // The saved file is read back with the external xmllint program, one run per attribute. If the
    // program or an attribute is absent, the string is empty and the comparison below fails.
    for (const char* a : {"x1", "y1", "x2", "y2"}) {
        QProcess p;
        p.start(QStringLiteral("xmllint"),
                {QStringLiteral("--xpath"), QStringLiteral("string(//MapItemLine/@%1)").arg(QLatin1String(a)), path});
        p.waitForFinished(-1);
        ends << QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    EXPECT_EQ(ends, (QStringList{"16", "32", "96", "64"}));

    // Undo takes it off the scene and out of the map.
    MapItem* line = model->m_lines.first();
    stack.undo();
    EXPECT_TRUE(model->m_lines.isEmpty());
    EXPECT_EQ(line->scene(), nullptr);
    stack.redo();
    // The pointers are compared, so redo must bring back the same item and not an equal copy. The
    // item therefore has to stay alive while it is undone.
    EXPECT_EQ(model->m_lines, QList<MapItem*>{line});
}

TEST_F(Interaction, WorldScaleLineIsMeasuredAndLeavesNothing)
{
    QSignalSpy measured(scene.get(), &MapGraphicsScene::signalMouseReleaseInWorldMode);
    scene->setTool(MapGraphicsScene::WorldScaleTool);
    view->centerOn(100, 100);
    press(QPointF(50, 50));
    drag(QPointF(50, 50));
    drag(QPointF(80, 90));
    release(QPointF(80, 90));
    ASSERT_EQ(measured.count(), 1);
    // From 50, 50 to 80, 90 is 30 across and 40 down, which gives a length of 50.
    EXPECT_DOUBLE_EQ(measured.first().at(0).toDouble(), 50.0);
    EXPECT_TRUE(model->m_lines.isEmpty());
    EXPECT_EQ(stack.count(), 1);  // only the tool change
}

TEST_F(Interaction, LeftHandleStretchesTheSelectedRectangles)
{
    // The scene is extended to the left and above 0, so the view can centre near the origin and
    // the pointer can approach the left edge from outside, at -30.
    scene->setSceneRect(-500, -500, 16884, 12788);
    MapItemRect* a = rect(QRectF(0, 0, 50, 50));
    MapItemRect* b = rect(QRectF(50, 50, 50, 50));
    view->centerOn(50, 50);
    a->setSelected(true);
    b->setSelected(true);
    // A click on empty floor plan inside the frame fits the frame to the selection.
    scene->updateResizingWidget();
    ASSERT_TRUE(scene->resizerItem()->isVisible());
    EXPECT_EQ(scene->resizerItem()->rect(), QRectF(0, 0, 100, 100));

    QSignalSpy tools(scene.get(), &MapGraphicsScene::signalToolChanged);
    hover(QPointF(-30, 50));
    hover(QPointF(0, 50));
    hover(QPointF(1, 50));
    // No button has been pressed yet: hovering over the left edge of the frame is enough to switch
    // the tool.
    ASSERT_EQ(scene->tool(), MapGraphicsScene::ResizeLeftTool);
    EXPECT_EQ(view->viewport()->cursor().pixmap().toImage(), view->resizeHorizontalCursor.pixmap().toImage());
    press(QPointF(0, 50));
    drag(QPointF(30, 50));
    drag(QPointF(50, 50));
    release(QPointF(50, 50));
    // The right edge at 100 stays fixed while the left edge goes from 0 to 50, so widths and
    // distances from 100 are halved. The first rectangle starts at 100 - 100 / 2 = 50 and the
    // second at 100 - 50 / 2 = 75, each 25 wide. Heights do not change.
    EXPECT_EQ(a->rect(), QRectF(50, 0, 25, 50));
    EXPECT_EQ(b->rect(), QRectF(75, 50, 25, 50));
    EXPECT_EQ(scene->resizerItem()->rect(), QRectF(50, 0, 50, 100));
    EXPECT_EQ(stack.count(), 0);
    EXPECT_TRUE(a->isSelected() && b->isSelected());

    // Off the handles the move tool is back.
    hover(QPointF(300, 300));
    EXPECT_EQ(scene->tool(), MapGraphicsScene::MoveTool);
}

TEST_F(Interaction, SpacingSpreadsFixturesFromTheirCornerWhereverTheyAre)
{
    struct Case
    {
        QPointF first;
        bool shift;
        QList<QPointF> expected;
    };
    // Each case drags by 50, which multiplies the distances from the corner by 1.5: 32 becomes 48
    // and 64 becomes 96. With Shift the growth is a tenth of that, a factor of 1.05, so they
    // become 33.6 and 67.2.
    const Case cases[] = {
        {{100, 100}, false, {{100, 100}, {148, 100}, {196, 100}}},
        {{100, 100}, true, {{100, 100}, {133.6, 100}, {167.2, 100}}},
        // Beyond the old sentinel of 10240 the corner is still the fixtures' own.
        {{11000, 100}, false, {{11000, 100}, {11048, 100}, {11096, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first.x());
        scene->setTool(MapGraphicsScene::MoveTool);
        scene->clearSelection();
        QList<TestPMU*> pmus;
        for (int i = 0; i < 3; ++i) {
            pmus << fixture(c.first + QPointF(32 * i, 0));
            pmus.last()->mapItem()->setSelected(true);
        }
        scene->setTool(MapGraphicsScene::FixtureSpacingTool);
        // Shift is reported through the key slots, since send() builds its events with no
        // modifier.
        if (c.shift)
            scene->slotSpecialKeyPressed(Qt::Key_Shift);
        view->centerOn(c.first + QPointF(100, 100));
        const QPointF from = c.first + QPointF(20, 100);
        // Counted after the tool change, so that the difference below comes from the drag alone.
        const int before = stack.count();
        press(from);
        drag(from + QPointF(25, 0));
        drag(from + QPointF(50, 0));
        release(from + QPointF(50, 0));
        if (c.shift)
            scene->slotSpecialKeyReleased(Qt::Key_Shift);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(pmus[i]->mapItem()->pos().x(), c.expected[i].x(), 1e-9);
            EXPECT_EQ(pmus[i]->mapItem()->pos().y(), c.expected[i].y());
        }
        EXPECT_EQ(stack.count(), before + 1);  // one "Move"
        EXPECT_EQ(stack.text(stack.count() - 1), QStringLiteral("Move"));
        // The first two cases use the same corner, so fixtures left behind would lie under the
        // next ones.
        for (TestPMU* p : pmus)
            model->deletePMU(p->m_uuid);
    }
}

TEST_F(Interaction, AlignUsesTheItemsOwnEdgesBeyondTheOldSentinel)
{
    scene->setSceneRect(0, 0, 40000, 12288);
    MapItemRect* a = rect(QRectF(17100, 100, 20, 20));
    MapItemRect* b = rect(QRectF(17000, 300, 20, 20));
    MapItemRect* c = rect(QRectF(17300, 500, 20, 20));
    for (MapItem* m : {static_cast<MapItem*>(a), static_cast<MapItem*>(b), static_cast<MapItem*>(c)})
        m->setSelected(true);
    // The leftmost edge, 17000 from the second rectangle, becomes the common one; the vertical
    // positions stay as they are.
    scene->slotActionAlignLeftEdges();
    EXPECT_EQ(a->pos(), QPointF(17000, 100));
    EXPECT_EQ(b->pos(), QPointF(17000, 300));
    EXPECT_EQ(c->pos(), QPointF(17000, 500));
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.text(0), QStringLiteral("Move"));
    EXPECT_EQ(stack.command(0)->childCount(), 2);  // b was already there

    scene->slotActionAlignTopEdges();
    EXPECT_EQ(c->pos(), QPointF(17000, 100));
    stack.undo();
    stack.undo();
    EXPECT_EQ(c->pos(), QPointF(17300, 500));

    // Nothing taken into account: no macro.
    scene->clearSelection();
    scene->slotActionAlignLeftEdges();
    // The two undone steps still count until something is pushed. A new macro would have discarded
    // them and left a count of 1.
    EXPECT_EQ(stack.count(), 2);
}

TEST_F(Interaction, PressesClearTheSelectionForDrawingToolsAndTPlacesTheCrosshair)
{
    TestPMU* a = fixture(QPointF(100, 100));
    TestPMU* b = fixture(QPointF(300, 100));
    a->mapItem()->setSelected(true);
    b->mapItem()->setSelected(true);
    view->centerOn(200, 150);

    // T with the move tool: the crosshair goes to the click, the selection stays.
    scene->slotSpecialKeyPressed(Qt::Key_T);
    // Without T held, a press on empty floor plan clears the selection with this tool.
    click(QPointF(200, 200));
    scene->slotSpecialKeyReleased(Qt::Key_T);
    ASSERT_NE(scene->crosshairItem(), nullptr);
    EXPECT_EQ(scene->crosshairItem()->pos(), QPointF(200, 200));
    EXPECT_EQ(scene->selectedItems().size(), 2);

    // A right-button press gets only the standard handling.
    send(QEvent::MouseButtonPress, QPointF(210, 210), Qt::RightButton, Qt::RightButton);
    // The position is still that of the earlier left click, so a right press must not overwrite
    // it.
    EXPECT_EQ(scene->pressPos, QPointF(200, 200));
    send(QEvent::MouseButtonRelease, QPointF(210, 210), Qt::RightButton, Qt::NoButton);

    scene->setTool(MapGraphicsScene::FixtureTool);
    QSignalSpy changed(scene.get(), &QGraphicsScene::selectionChanged);
    press(QPointF(250, 250));
    EXPECT_TRUE(scene->selectedItems().isEmpty());
    // Two fixtures are deselected but the signal comes once, so the selection is cleared as a
    // whole.
    EXPECT_EQ(changed.count(), 1);
    release(QPointF(250, 250));
}

TEST_F(Interaction, StackingStaysBetweenTheBackgroundAndTheCrosshair)
{
    TestPMU* a = fixture(QPointF(100, 100));
    // At a distance of 4 this fixture overlaps the first, while the third stands clear of both.
    // The action depends on what the selected item overlaps.
    fixture(QPointF(104, 100));
    TestPMU* lone = fixture(QPointF(600, 600));
    a->mapItem()->setSelected(true);
    scene->slotActionMoveToFront();
    EXPECT_EQ(a->mapItem()->zValue(), 16385);
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.text(0), QStringLiteral("Move to Front"));

    scene->clearSelection();
    lone->mapItem()->setSelected(true);
    scene->slotActionMoveToFront();  // overlaps nothing: refused
    EXPECT_EQ(lone->mapItem()->zValue(), 32768);
}

TEST_F(Interaction, FrameDragKeepsTheSelectionAndManySelectedBracketTheGesture)
{
    MapItemRect* r = rect(QRectF(100, 100, 200, 100));
    TestPMU* inside = fixture(QPointF(200, 150));
    r->setSelected(true);
    scene->updateResizingWidget();
    view->centerOn(200, 150);
    // The press lands on the unselected fixture inside the frame.
    press(QPointF(200, 150));
    drag(QPointF(230, 170));
    release(QPointF(230, 170));
    EXPECT_EQ(scene->selectedItems(), QList<QGraphicsItem*>{r});
    // The frame takes the press, so the selected rectangle moves by the drag of 30, 20 and the
    // fixture under the pointer neither moves nor becomes selected.
    EXPECT_EQ(r->pos(), QPointF(130, 120));
    EXPECT_EQ(inside->mapItem()->pos(), QPointF(200, 150));
    EXPECT_EQ(scene->resizerItem()->rect(), QRectF(130, 120, 200, 100));
    ASSERT_EQ(stack.count(), 1);
    scene->clearSelection();
    scene->updateResizingWidget();
    EXPECT_FALSE(scene->resizerItem()->isVisible());

    QSignalSpy pressed(scene.get(), &MapGraphicsScene::signalMousePressInFixtureMovingMode);
    QSignalSpy released(scene.get(), &MapGraphicsScene::signalMouseReleaseInFixtureMovingMode);
    QList<TestPMU*> many;
    for (int i = 0; i < 10; ++i) {
        many << fixture(QPointF(1000 + 32 * i, 1000));
        many.last()->mapItem()->setSelected(true);
    }
    view->centerOn(1100, 1100);
    // Ten selected fixtures are not enough for the press signal; eleven are. This click also
    // clears the selection, which is why the ten are selected again before the eleventh joins
    // them.
    click(QPointF(1100, 1200));
    EXPECT_EQ(pressed.count(), 0);
    for (TestPMU* p : many)
        p->mapItem()->setSelected(true);
    many << fixture(QPointF(1400, 1000));
    many.last()->mapItem()->setSelected(true);
    click(QPointF(1100, 1200));
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(released.count(), 0);  // the press on empty floor plan cleared the selection
}

TEST_F(Interaction, DoubleClicksReachTheMainWindowNotTheItems)
{
    TestPMU* pmu = fixture(QPointF(200, 200));
    MapItemRect* r = rect(QRectF(400, 100, 50, 50));
    view->centerOn(300, 200);
    QSignalSpy fixtureSpy(scene.get(), &MapGraphicsScene::signalMapPMUDoubleClicked);
    QList<QPointF> empty;
    // The signal hands over its point by non-const reference, so the lambda copies the value while
    // the signal is being delivered.
    QObject::connect(scene.get(), &MapGraphicsScene::signalMapEmptySpotDoubleClicked,
                     [&](QPointF& p) { empty << p; });
    send(QEvent::MouseButtonDblClick, QPointF(200, 200), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonDblClick, QPointF(300, 300), Qt::LeftButton, Qt::LeftButton);
    // This point is on the left edge of the rectangle, so it counts neither as a fixture nor as an
    // empty spot, and neither signal may fire for it.
    send(QEvent::MouseButtonDblClick, QPointF(400, 125), Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(fixtureSpy.count(), 1);
    EXPECT_EQ(fixtureSpy.first().at(0).value<QGraphicsItem*>(), pmu->mapItem());
    EXPECT_EQ(empty, QList<QPointF>{QPointF(300, 300)});
    // A double click records its position just as a left press does.
    EXPECT_EQ(scene->pressPos, QPointF(400, 125));
    EXPECT_TRUE(r->scene());
}
