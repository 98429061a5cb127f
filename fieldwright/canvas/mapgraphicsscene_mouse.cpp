// The scene's mouse interaction by tool: selection and moves with their
// commit, spacing and sizing of fixtures, drawing, frame resizing, zoom,
// double clicks, alignment, stacking order and the context menu.

#include <QCoreApplication>
#include <QGraphicsPixmapItem>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneHelpEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QMenu>
#include <QUndoStack>
#include <algorithm>
#include <cmath>

#include "additemcommand.h"
#include "kxdebug.h"
#include "mapgraphicsscene.h"
#include "mapitemcrosshair.h"
#include "mapitemfixture.h"
#include "mapitemline.h"
#include "mapitemrect.h"
#include "mapitemtext.h"
#include "moveitemcommand.h"
#include "rvmodel.h"
#include "setzvaluecommand.h"

namespace {

// Item types are offsets from the toolkit's UserType. Anything below it, such as the background
// picture, is a plain toolkit item, and the bare numbers in the switches below are these same
// offsets.
constexpr int kUser = QGraphicsItem::UserType;
constexpr int kRect = kUser + 1;
constexpr int kLine = kUser + 2;
constexpr int kFixture = kUser + 4;
constexpr int kResizer = kUser + 5;
constexpr int kCrosshair = kUser + 6;

// Gives null for a null item, for the toolkit's own items and for a custom item that is no
// MapItem, so callers test the result instead of the type.
MapItem* asMapItem(QGraphicsItem* item)
{
    return item && item->type() >= kUser ? dynamic_cast<MapItem*>(item) : nullptr;
}

// The toolkit's fuzzy equality of two coordinates.
bool sameCoordinate(double a, double b)
{
    // A relative test against zero would allow no difference at all, so an absolute tolerance is
    // used here.
    if (a == 0 || b == 0)
        return std::abs(a - b) <= 1e-12;
    // The tolerance grows with the smaller value: near 1000, two coordinates are equal when they
    // differ by at most 1e-9.
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

bool samePoint(const QPointF& a, const QPointF& b)
{
    return sameCoordinate(a.x(), b.x()) && sameCoordinate(a.y(), b.y());
}

// Kind 4 is the fixture. Rectangles and lines (1, 2), the resize handles (5) and the crosshair (6)
// stay out, so a context menu opened on a rectangle is handled like one on an empty spot.
bool isDeviceOrPathPoint(int type)
{
    const int kind = type - kUser;
    return kind == 4 || (kind >= 7 && kind <= 19);
}

// Kinds 14 and 15 lie inside the range but are not sensors; the double click handler deals with
// them before it asks here.
bool isSensorKind(int type)
{
    switch (type - kUser) {
    case 11:
    case 12:
    case 13:
    case 16:
    case 17:
    case 18:
    case 19: return true;
    default: return false;
    }
}

}  // namespace

QPointF MapGraphicsScene::snapped(const QPointF& p) const
{
    return snapToGridOn ? QPointF(MapItem::getSnappedPoint(p)) : p;
}

// Takes ownership of the commands. push() runs each command's redo(), so callers must pass
// commands that have not been applied by a call of redo() yet.
void MapGraphicsScene::pushMacro(const QString& text, const QList<QUndoCommand*>& commands)
{
    // An empty macro would still show up as a step in the undo history.
    if (commands.isEmpty())
        return;
    // Without a stack the changes are carried out but cannot be undone, and the commands are
    // deleted here because nothing else will own them.
    if (!undoStack) {
        for (QUndoCommand* c : commands) {
            c->redo();
            delete c;
        }
        return;
    }
    undoStack->beginMacro(text);
    for (QUndoCommand* c : commands)
        undoStack->push(c);
    undoStack->endMacro();
}

// ---- press, move, release ----

void MapGraphicsScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // buttons() is the set of held buttons, not the one that caused the event: a right press while
    // the left button is down still goes on to the tool.
    if (!(event->buttons() & Qt::LeftButton)) {
        QGraphicsScene::mousePressEvent(event);
        return;
    }
    // On macOS the toolkit reports the Control key as Meta. Such a press is left alone before any
    // press state is written.
    if (event->modifiers() & Qt::MetaModifier) {
        event->ignore();
        return;
    }
    pressPos = event->scenePos();
    selectionChangedSincePress = false;
    mouseDown = true;
    contextMenuPos = QPointF();

    // Taken before the selection is changed below; both conditions judge the selection as it was
    // when the button went down.
    const QList<QGraphicsItem*> selected = selectedItems();
    QGraphicsItem* top = itemAt(pressPos, QTransform());
    if (selected.size() == 1 && top && top->type() == kFixture && top->isSelected()) {
        clickThroughFixtures(top);
    } else if (selected.size() != 1 && (currentTool == LineTool || currentTool == RectTool ||
                                        currentTool == TextTool || currentTool == FixtureTool ||
                                        currentTool == WorldScaleTool)) {
        // The toolkit's own signal is held back and one is sent by hand, so listeners hear exactly
        // one change, even when nothing was selected. A single selected item is left selected.
        const bool was = blockSignals(true);
        clearSelection();
        blockSignals(was);
        emit selectionChanged();
    }

    switch (currentTool) {
    case ResizeTopLeftTool:
    case ResizeTopTool:
    case ResizeTopRightTool:
    case ResizeLeftTool:
    case ResizeRightTool:
    case ResizeBottomLeftTool:
    case ResizeBottomTool:
    case ResizeBottomRightTool:
    case FixtureSizeTool: mousePressInAResizeMode(event); break;
    case FixtureSpacingTool:
    // The world-scale press just records positions; its measuring line starts with the first move,
    // in mouseMoveInLineMode.
    case WorldScaleTool: mousePressInFixtureSpacingMode(event); break;
    case ZoomTool: mousePressInZoomMode(event); break;
    case TextTool: mousePressInTextMode(event); break;
    case MoveTool: mousePressInMoveMode(event); break;
    // The line and rectangle tools end up here too: they create nothing on the press, but on the
    // first move with the button down or on the release.
    default: QGraphicsScene::mousePressEvent(event); break;
    }
}

// Hands the selection to the next fixture of an overlapping pile, in order of id and wrapping at
// the end. With ids 5, 9 and 12, clicking 9 selects 12 and clicking 12 selects 5. Overlap is
// judged by bounding rectangles, so a fixture in the pile need not lie under the pointer.
void MapGraphicsScene::clickThroughFixtures(QGraphicsItem* clicked)
{
    QList<QGraphicsItem*> pile;
    for (QGraphicsItem* i : clicked->collidingItems(Qt::IntersectsItemBoundingRect)) {
        if (i->type() == kFixture)
            pile.append(i);
    }
    if (pile.isEmpty())
        return;
    // collidingItems() leaves out the item it is called on, so the clicked fixture is added by
    // hand; its id must be in the list for the lookup below.
    pile.append(clicked);
    QList<unsigned int> ids;
    for (QGraphicsItem* i : pile)
        ids.append(static_cast<MapItem*>(i)->getId());
    // The toolkit promises no lasting order for colliding items; sorting makes repeated clicks
    // walk through the pile in a fixed cycle.
    std::sort(ids.begin(), ids.end());
    const unsigned int own = static_cast<MapItem*>(clicked)->getId();
    const qsizetype at = ids.indexOf(own);
    const unsigned int next = ids[(at + 1) % ids.size()];
    clicked->setSelected(false);
    clicked->update();
    for (QGraphicsItem* i : pile) {
        if (static_cast<MapItem*>(i)->getId() == next) {
            i->setSelected(true);
            i->update();
            break;
        }
    }
}

void MapGraphicsScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    // The resizing, spacing and sizing handlers have no button test of their own, so it is made
    // here. The line, rectangle and text handlers are called for any move and look at mouseDown,
    // drawing or the current item themselves.
    const bool left = event->buttons() & Qt::LeftButton;
    switch (currentTool) {
    case MoveTool: mouseMoveInMoveMode(event); break;
    case LineTool:
    case WorldScaleTool: mouseMoveInLineMode(event); break;
    case RectTool: mouseMoveInRectMode(event); break;
    case TextTool: mouseMoveInTextMode(event); break;
    case ResizeTopLeftTool:
    case ResizeTopTool:
    case ResizeTopRightTool:
    case ResizeLeftTool:
    case ResizeRightTool:
    case ResizeBottomLeftTool:
    case ResizeBottomTool:
    case ResizeBottomRightTool:
        if (left)
            mouseMoveInDragResizeMode(event);
        else
            QGraphicsScene::mouseMoveEvent(event);
        break;
    case FixtureSpacingTool:
        if (left)
            mouseMoveInFixtureSpacingMode(event);
        else
            QGraphicsScene::mouseMoveEvent(event);
        break;
    case FixtureSizeTool:
        if (left)
            mouseMoveInFixtureSizingMode(event);
        else
            QGraphicsScene::mouseMoveEvent(event);
        break;
    default: QGraphicsScene::mouseMoveEvent(event); break;
    }
}

void MapGraphicsScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // Lowered before the tool's handler runs, so that later moves do not start a new line or
    // rectangle.
    mouseDown = false;
    contextMenuPos = QPointF();
    if (selectionChangedSincePress) {
        emit selectionChanged();
    } else if (model) {
        // Selected path points cause the signal even when no selection change was noted since the
        // press. One signal covers them all, hence the break.
        for (MapItem* point : std::as_const(model->m_pathPoints)) {
            if (point && point->isSelected()) {
                emit selectionChanged();
                break;
            }
        }
    }
    switch (currentTool) {
    case MoveTool:
    case FixtureSpacingTool: mouseReleaseInADraggingMode(event); break;
    case LineTool:
    case WorldScaleTool: mouseReleaseInLineMode(event); break;
    case RectTool: mouseReleaseInRectMode(event); break;
    case TextTool: mouseReleaseInTextMode(event); break;
    case ZoomTool: mouseReleaseInZoomMode(event); break;
    default: QGraphicsScene::mouseReleaseEvent(event); break;
    }
}

void MapGraphicsScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    pressPos = event->scenePos();
    QGraphicsItem* item = itemAt(pressPos, QTransform());
    // The background picture counts as an empty spot. The signal passes pressPos by reference, so
    // a directly connected slot can change the member itself.
    if (!item || item->type() == QGraphicsPixmapItem::Type) {
        emit signalMapEmptySpotDoubleClicked(pressPos);
        return;
    }
    const int type = item->type();
    switch (type - kUser) {
    case 4: emit signalMapPMUDoubleClicked(item); return;
    case 7: emit signalMapGatewayDoubleClicked(item); return;
    case 8: emit signalMapKeypadDoubleClicked(item); return;
    case 14: emit signalMapLevKeypadDoubleClicked(item); return;
    case 9: emit signalMapMBGatewayDoubleClicked(item); return;
    case 10: emit signalMapMeterDoubleClicked(item); return;
    case 15: KXDebug(1, Q_FUNC_INFO) << "Double clicking point does nothing"; return;
    default: break;
    }
    // Several kinds share the sensor signal, so they are tested as a group after the kinds with a
    // signal of their own.
    if (isSensorKind(type)) {
        emit signalMapSensorDoubleClicked(item);
        return;
    }
    KXDebug(1, Q_FUNC_INFO) << "Bug: Unknown type clicked: " << type;
}

// ---- move tool ----

void MapGraphicsScene::mousePressInMoveMode(QGraphicsSceneMouseEvent* event)
{
    // With T held the press just places the crosshair. The base class is not called, so the
    // selection stays as it is.
    if (tKeyDown) {
        setCrosshairPos(pressPos);
        event->accept();
        return;
    }
    if (resizer && resizer->isVisible() && resizer->rect().contains(pressPos)) {
        // Start of a frame drag: the frame and the selected items remember where they stood, and
        // the moves add the pointer's offset to that. The base class must not see this press, or
        // the toolkit would begin its own item drag as well.
        resizer->lastPos = resizer->pos();
        for (QGraphicsItem* i : selectedItems()) {
            if (MapItem* m = asMapItem(i))
                m->lastPos = m->pos();
        }
        frameDrag = true;
        dragStart = pressPos;
        event->accept();
        return;
    }
    if (selectedItems().size() > 10)
        emit signalMousePressInFixtureMovingMode();
    QGraphicsScene::mousePressEvent(event);
}

void MapGraphicsScene::mouseMoveInMoveMode(QGraphicsSceneMouseEvent* event)
{
    if (!frameDrag) {
        QGraphicsScene::mouseMoveEvent(event);
        return;
    }
    // Measured from the press, not from the last move, so rounding does not add up. With the press
    // at (100, 100) and the pointer at (130, 90), each item stands at its lastPos plus (30, -10).
    const QPointF d = event->scenePos() - dragStart;
    if (resizer)
        resizer->setPos(resizer->lastPos + d);
    for (QGraphicsItem* i : selectedItems()) {
        if (MapItem* m = asMapItem(i))
            m->setPos(m->lastPos + d);
    }
}

// Ends a drag of the move or the spacing tool. The order matters: the base class finishes its own
// drag first, then a click without distance is taken back, then the handles are fitted, and last
// the remaining differences between pos() and lastPos become the undo step.
void MapGraphicsScene::mouseReleaseInADraggingMode(QGraphicsSceneMouseEvent* event)
{
    frameDrag = false;
    if (selectedItems().size() > 10)
        emit signalMouseReleaseInFixtureMovingMode();
    QGraphicsScene::mouseReleaseEvent(event);
    // Released where it was pressed: nothing moved, even if a move event
    // without distance put the items on the grid.
    if (samePoint(event->scenePos(), pressPos)) {
        for (QGraphicsItem* i : selectedItems()) {
            MapItem* m = asMapItem(i);
            if (m && i->type() != kResizer && !samePoint(m->pos(), m->lastPos))
                m->moveExactly(m->lastPos);
        }
    }
    // While the spacing tool still has a selection the handles are not fitted again.
    if (selectedItems().isEmpty() || currentTool == MoveTool)
        updateResizingWidget();
    handlePossibleItemMove();
}

// Compares each selected item's position with lastPos, which must hold the place where the gesture
// began. Items that did not move get no command, so a plain click leaves the undo history
// untouched.
void MapGraphicsScene::handlePossibleItemMove()
{
    const QList<QGraphicsItem*> selected = selectedItems();
    if (selected.isEmpty())
        return;
    const QRectF r = sceneRect();
    // The right and bottom limits lie 16 inside the scene: a scene rectangle of (0, 0, 1000, 800)
    // allows positions up to (984, 784).
    const qreal right = r.x() + r.width() - 16, bottom = r.y() + r.height() - 16;
    bool outOfBounds = false;
    QList<QUndoCommand*> commands;
    for (QGraphicsItem* i : selected) {
        if (i->type() < kUser)
            continue;
        const int kind = i->type() - kUser;
        MapItem* m = asMapItem(i);
        if (!m || kind < 1 || kind > 19 || kind == 5) {
            KXDebug(1, Q_FUNC_INFO) << "BUG: MoveItemCommand for unknown type" << i->type();
            continue;
        }
        const QPointF oldPos = m->lastPos;
        // An item the gesture did not move (a plain click) stays where it is,
        // off the grid or not.
        const bool unmoved = samePoint(m->pos(), oldPos);
        const QPointF newPos = unmoved ? m->pos() : snapped(m->pos());
        // Tested after snapping, since the snapped position is the one that would be committed.
        // One item outside is enough to take back the whole gesture.
        if (newPos.x() < 0 || newPos.y() < 0 || newPos.x() > right || newPos.y() > bottom)
            outOfBounds = true;
        if (!samePoint(newPos, oldPos))
            commands.append(new MoveItemCommand(i, newPos, oldPos));
    }
    if (commands.isEmpty())
        return;
    // These commands never reach the stack: undo() is used to put the items back at their old
    // positions, and the commands must then be deleted here.
    if (outOfBounds) {
        for (QUndoCommand* c : commands) {
            c->undo();
            delete c;
        }
        return;
    }
    pushMacro(QCoreApplication::translate("MapGraphicsScene", "Move"), commands);
}

// ---- zoom tool ----

void MapGraphicsScene::mousePressInZoomMode(QGraphicsSceneMouseEvent* event)
{
    dragStart = event->scenePos();
}

void MapGraphicsScene::mouseReleaseInZoomMode(QGraphicsSceneMouseEvent* event)
{
    // Normalizing lets the user drag in any direction. A click without a drag gives an empty
    // rectangle and leaves the zoom alone.
    const QRectF r = QRectF(dragStart, event->scenePos()).normalized();
    const QList<QGraphicsView*> v = views();
    if (!v.isEmpty() && !r.isEmpty())
        v.first()->fitInView(r, Qt::KeepAspectRatio);
}

// ---- spacing and size tools ----

void MapGraphicsScene::mousePressInFixtureSpacingMode(QGraphicsSceneMouseEvent*)
{
    // The anchor is the upper left corner of the selected fixtures' positions;
    // it starts from the first of them, so that fixtures anywhere count.
    bool first = true;
    // For this tool dragStart is the fixed point of the scaling, not the pointer's position. It
    // stays at (0, 0) when no fixture is selected.
    dragStart = QPointF();
    const QList<QGraphicsItem*> selected = selectedItems();
    for (QGraphicsItem* i : selected) {
        if (i->type() != kFixture)
            continue;
        auto* m = static_cast<MapItem*>(i);
        m->lastPos = m->pos();
        // The two axes are taken separately, so the anchor need not be the place of a fixture:
        // positions (40, 90) and (10, 200) give (10, 90).
        if (first) {
            dragStart = m->pos();
            first = false;
        } else {
            dragStart.setX(qMin(dragStart.x(), m->pos().x()));
            dragStart.setY(qMin(dragStart.y(), m->pos().y()));
        }
    }
    if (selected.size() > 10)
        emit signalMousePressInFixtureMovingMode();
}

// Stretches the distances from the anchor by the pointer's travel since the press. A drag of 50 to
// the right gives the factor 1.5, so a fixture 40 right of the anchor goes to 60 right of it; with
// Shift the factor is 1.05 and the distance 42. Working from lastPos, a drag back to the start
// restores the layout.
void MapGraphicsScene::mouseMoveInFixtureSpacingMode(QGraphicsSceneMouseEvent* event)
{
    const qreal dx = event->scenePos().x() - pressPos.x();
    const qreal dy = event->scenePos().y() - pressPos.y();
    const qreal D = shiftKeyDown ? 1000 : 100;
    qreal fx = 1 + dx / D, fy = 1 + dy / D;
    // X limits the change to the horizontal axis and Y to the vertical one; with both held nothing
    // moves.
    if (xKeyDown)
        fy = 1;
    if (yKeyDown)
        fx = 1;
    const QPointF a = dragStart;
    for (QGraphicsItem* i : selectedItems()) {
        if (i->type() == kCrosshair)
            continue;
        // Other kinds of items join in while A is held.
        if (i->type() != kFixture && !aKeyDown)
            continue;
        MapItem* m = asMapItem(i);
        if (!m)
            continue;
        m->setPos(a.x() + fx * (m->lastPos.x() - a.x()), a.y() + fy * (m->lastPos.y() - a.y()));
    }
    update();
}

// Keeps the frame and the item rectangles as they are at the press. mouseMoveInDragResizeMode
// scales from these, so the sizes do not drift over many small moves.
void MapGraphicsScene::mousePressInAResizeMode(QGraphicsSceneMouseEvent* event)
{
    dragStart = event->scenePos();
    frameStartRect = resizer ? resizer->rect() : QRectF();
    for (QGraphicsItem* i : selectedItems()) {
        if (MapItem* m = asMapItem(i))
            m->startRect = m->rect();
    }
}

void MapGraphicsScene::mouseMoveInFixtureSizingMode(QGraphicsSceneMouseEvent* event)
{
    dragStart = event->scenePos();
    update();
}

void MapGraphicsScene::mouseMoveInDragResizeMode(QGraphicsSceneMouseEvent* event)
{
    const QPointF p = snapped(event->scenePos());
    const QRectF F = frameStartRect;
    QRectF N = F;
    // The handle is the tool's offset from ResizeTopLeftTool, for example 11 - 7 = 4 for the right
    // one. The eight resize tools must therefore stay consecutive and in the order of the
    // resizer's own handle values.
    const int handle = currentTool - ResizeTopLeftTool;
    const bool leftEdge = handle == MapItemResizer::TopLeft || handle == MapItemResizer::Left ||
                          handle == MapItemResizer::BottomLeft;
    const bool rightEdge = handle == MapItemResizer::TopRight || handle == MapItemResizer::Right ||
                           handle == MapItemResizer::BottomRight;
    const bool topEdge = handle == MapItemResizer::TopLeft || handle == MapItemResizer::Top ||
                         handle == MapItemResizer::TopRight;
    const bool bottomEdge = handle == MapItemResizer::BottomLeft || handle == MapItemResizer::Bottom ||
                            handle == MapItemResizer::BottomRight;
    // Moving the left edge must keep the right one in place, so the width gives up what x gains: a
    // frame at 100 with width 200, dragged to 150, becomes 150 wide and still ends at 300.
    if (leftEdge) {
        N.setX(p.x());
        N.setWidth(F.width() - (p.x() - F.x()));
    }
    if (rightEdge)
        N.setWidth(p.x() - F.x());
    if (topEdge) {
        N.setY(p.y());
        N.setHeight(F.height() - (p.y() - F.y()));
    }
    if (bottomEdge)
        N.setHeight(p.y() - F.y());
    // A frame without width or height gives no factor on that axis: the
    // items keep their size along it.
    qreal sx = 1, sy = 1;
    // Continuing that example, the factor is 150 / 200 = 0.75. It turns negative when the edge is
    // dragged past the opposite one.
    if ((leftEdge || rightEdge) && F.width() != 0)
        sx = N.width() / F.width();
    if ((topEdge || bottomEdge) && F.height() != 0)
        sy = N.height() / F.height();
    // With no factor on an axis the frame's old origin is kept there too, so the items do not
    // shift along it.
    const qreal nx = (leftEdge || rightEdge) && F.width() == 0 ? F.x() : N.x();
    const qreal ny = (topEdge || bottomEdge) && F.height() == 0 ? F.y() : N.y();
    for (QGraphicsItem* i : selectedItems()) {
        // Texts and devices in the selection keep their size and place.
        if (i->type() != kRect && i->type() != kLine)
            continue;
        auto* m = static_cast<MapItem*>(i);
        const QRectF o = m->startRect;
        qreal w = sx * o.width(), h = sy * o.height();
        if (snapToGridOn && handle != MapItemResizer::BottomRight) {
            const QSize s = MapItem::getSnappedSize(QSizeF(w, h));
            w = s.width();
            h = s.height();
        }
        // Each item keeps its relative place in the frame: with the factor 0.75 and the frame
        // going from 100 to 150, an item at 200 with width 40 goes to 150 + 0.75 * 100 = 225 and
        // gets width 30 when sizes are not snapped.
        m->setRect(QRectF(nx + sx * (o.x() - F.x()), ny + sy * (o.y() - F.y()), w, h));
    }
    // Past the opposite edge N has a negative width or height; the handles get the upright form of
    // the same rectangle.
    if (resizer)
        resizer->setRect(N.normalized());
}

// ---- drawing ----

void MapGraphicsScene::startDraggingText(const QPointF& p)
{
    if (!model)
        return;
    drawing = true;
    dragStart = snapped(p);
    quint32 id = 0;
    currentText = static_cast<MapItemText*>(model->createText(id));
    if (!currentText)
        return;
    currentText->setPos(dragStart);
    update();
    currentText->setSelected(true);
}

void MapGraphicsScene::updateDraggingText()
{
    dragCurrent = snapped(dragCurrent);
    if (currentText)
        currentText->setPos(dragCurrent);
}

void MapGraphicsScene::mousePressInTextMode(QGraphicsSceneMouseEvent* event)
{
    // mousePressEvent raises mouseDown before it calls this, so the text is created on the press
    // itself and then follows the pointer until the release.
    if (!mouseDown)
        return;
    dragCurrent = event->scenePos();
    startDraggingText(dragCurrent);
    updateDraggingText();
}

void MapGraphicsScene::mouseMoveInTextMode(QGraphicsSceneMouseEvent* event)
{
    dragCurrent = event->scenePos();
    if (drawing)
        updateDraggingText();
}

void MapGraphicsScene::mouseReleaseInTextMode(QGraphicsSceneMouseEvent* event)
{
    if (!drawing) {
        startDraggingText(event->scenePos());
        return;
    }
    drawing = false;
    if (!currentText)
        return;
    auto* command = new AddItemCommand(currentText, QCoreApplication::translate("MapGraphicsScene", "Add Text"));
    if (undoStack)
        undoStack->push(command);
    else
        delete command;
    emit signalTextCreated(currentText);
}

void MapGraphicsScene::startDraggingLine(const QPointF& p)
{
    if (!model)
        return;
    drawing = true;
    dragStart = snapped(p);
    quint32 id = 0;
    currentLine = static_cast<MapItemLine*>(model->createLine(id));
    if (!currentLine)
        return;
    // Starts one unit long in each direction, so the new line has a length before the first
    // update.
    currentLine->setLine(QLineF(dragStart, dragStart + QPointF(1, 1)));
    currentLine->setSelected(true);
}

MapItemLine* MapGraphicsScene::measuringLine() const
{
    return currentTool == WorldScaleTool ? currentLine.data() : nullptr;
}

void MapGraphicsScene::mouseMoveInLineMode(QGraphicsSceneMouseEvent* event)
{
    dragCurrent = event->scenePos();
    // Once a line exists it follows the pointer with or without the button, which also serves a
    // line begun by a click.
    if (!currentLine && mouseDown)
        startDraggingLine(dragCurrent);
    if (currentLine)
        updateDraggingLine();
    // Sent for each move in this mode, even while no line exists, so slow slots on this signal are
    // felt during drawing.
    emit selectionChanged();
}

void MapGraphicsScene::mouseReleaseInLineMode(QGraphicsSceneMouseEvent* event)
{
    const QPointF p = event->scenePos();
    // A click without a move arrives here with nothing drawn yet. It starts a line that stays
    // current, follows the pointer and is completed by the next release.
    if (!drawing) {
        startDraggingLine(p);
        if (currentLine)
            currentLine->setLine(QLineF(dragStart, p));
        return;
    }
    drawing = false;
    if (currentTool == WorldScaleTool) {
        if (currentLine) {
            // The length and id are read first and the pointer is cleared before the signal, so
            // slots find no measuring line. Afterwards the line is reached by its id alone, which
            // needs no pointer that a slot's work could have made stale.
            const double length = currentLine->line().length();
            const quint32 id = currentLine->getId();
            currentLine = nullptr;
            emit signalMouseReleaseInWorldMode(length);
            if (model)
                model->deleteLine(id);
        }
    } else if (currentLine) {
        auto* command = new AddItemCommand(currentLine, QCoreApplication::translate("MapGraphicsScene", "Add Line"));
        if (undoStack)
            undoStack->push(command);
        else
            delete command;
    }
    // Must be cleared even after a normal finish: the move handler would otherwise go on dragging
    // the completed line instead of starting a new one.
    currentLine = nullptr;
}

void MapGraphicsScene::startDraggingRect(const QPointF& p)
{
    // A gesture already under way keeps its rectangle; no second one is created.
    if (drawing || !model)
        return;
    drawing = true;
    dragStart = snapped(p);
    quint32 id = 0;
    currentRect = static_cast<MapItemRect*>(model->createRect(id));
    if (!currentRect)
        return;
    const qreal side = snapToGridOn ? 16 : 1;
    currentRect->setRect(QRectF(p.x(), p.y(), side, side));
    currentRect->setSelected(true);
}

void MapGraphicsScene::mouseMoveInRectMode(QGraphicsSceneMouseEvent* event)
{
    dragCurrent = event->scenePos();
    if (!currentRect) {
        if (!mouseDown)
            return;
        startDraggingRect(dragCurrent);
    }
    updateDraggingRect();
}

void MapGraphicsScene::mouseReleaseInRectMode(QGraphicsSceneMouseEvent* event)
{
    if (drawing) {
        drawing = false;
        if (currentRect) {
            auto* command =
                new AddItemCommand(currentRect, QCoreApplication::translate("MapGraphicsScene", "Add Rectangle"));
            if (undoStack)
                undoStack->push(command);
            else
                delete command;
        }
        currentRect = nullptr;
        return;
    }
    // As with lines, a click without a move starts a rectangle here; moves then shape it, and the
    // next release adds it through the branch above.
    startDraggingRect(event->scenePos());
    if (currentRect)
        currentRect->setRect(QRectF(dragStart, QSizeF(1, 1)));
}

// ---- selection, alignment, stacking ----

void MapGraphicsScene::slotActionSelectAll()
{
    // Holding the signals back replaces one signal for each item with a single one at the end.
    // Items without the selectable flag ignore the call.
    const bool was = blockSignals(true);
    for (QGraphicsItem* i : items()) {
        if (i->type() != kCrosshair)
            i->setSelected(true);
    }
    blockSignals(was);
    emit selectionChanged();
}

void MapGraphicsScene::slotActionDeselectAll()
{
    const bool was = blockSignals(true);
    clearSelection();
    blockSignals(was);
    emit selectionChanged();
}

void MapGraphicsScene::slotActionAlignLeftEdges()
{
    alignItemEdges(true, false);
    emit selectionChanged();
}

void MapGraphicsScene::slotActionAlignTopEdges()
{
    alignItemEdges(false, true);
    emit selectionChanged();
}

// Moves the items to the smallest x or y among them: with x at 30, 50 and 80, all go to 30 and two
// commands are made. If both flags are set, the left edge wins.
void MapGraphicsScene::alignItemEdges(bool left, bool top)
{
    QList<MapItem*> taken;
    for (QGraphicsItem* i : selectedItems()) {
        if (i->type() == kResizer || i->type() == kCrosshair)
            continue;
        const int kind = i->type() - kUser;
        if (kind < 1 || kind > 19)
            continue;
        if (MapItem* m = asMapItem(i))
            taken.append(m);
    }
    if (taken.isEmpty())
        return;
    // The edge starts from the first item, so that items anywhere count.
    qreal minX = taken.first()->pos().x(), minY = taken.first()->pos().y();
    for (MapItem* m : std::as_const(taken)) {
        minX = qMin(minX, m->pos().x());
        minY = qMin(minY, m->pos().y());
    }
    QList<QUndoCommand*> commands;
    for (MapItem* m : std::as_const(taken)) {
        // The step starts from lastPos, so that has to match the item's resting position when this
        // is called.
        const QPointF oldPos = m->lastPos;
        QPointF newPos = oldPos;
        if (left)
            newPos.setX(minX);
        else if (top)
            newPos.setY(minY);
        if (!samePoint(newPos, oldPos))
            commands.append(new MoveItemCommand(m, newPos, oldPos));
    }
    pushMacro(QCoreApplication::translate("MapGraphicsScene", "Move"), commands);
}

void MapGraphicsScene::slotActionMoveToFront()
{
    const QList<QGraphicsItem*> selected = selectedItems();
    if (!selected.isEmpty()) {
        if (undoStack)
            undoStack->beginMacro(QCoreApplication::translate("MapGraphicsScene", "Move to Front"));
        // The items are raised one after another inside one undo step, and each sees the levels
        // set before it: two overlapping items at 5 end at 6 and 7.
        for (QGraphicsItem* i : selected)
            moveItemToFrontOrBack(i, 1);
        if (undoStack)
            undoStack->endMacro();
    }
    update();
}

void MapGraphicsScene::slotActionMoveToBack()
{
    const QList<QGraphicsItem*> selected = selectedItems();
    if (!selected.isEmpty()) {
        if (undoStack)
            undoStack->beginMacro(QCoreApplication::translate("MapGraphicsScene", "Move to Back"));
        for (QGraphicsItem* i : selected)
            moveItemToFrontOrBack(i, -1);
        if (undoStack)
            undoStack->endMacro();
    }
    update();
}

// Puts the item one level beyond those it overlaps; d is 1 for the front and -1 for the back. Over
// neighbours at 4 and 9 the new level is 10 for the front and 3 for the back.
void MapGraphicsScene::moveItemToFrontOrBack(QGraphicsItem* item, int d)
{
    if (!item)
        return;
    // The start value lies at the far end for the chosen direction, so that ordinary neighbours'
    // levels replace it.
    qreal z = -32768.0 * d;
    for (QGraphicsItem* other : item->collidingItems(Qt::IntersectsItemBoundingRect))
        z = d > 0 ? qMax(z, other->zValue()) : qMin(z, other->zValue());
    // Keeps levels above zero: going behind an item at 2 gives 1, while going behind one at 1 is
    // refused and logged.
    if (z > 1 && z < 65536) {
        auto* command = new SetZValueCommand(item, z + d);
        if (undoStack) {
            undoStack->push(command);
        } else {
            command->redo();
            delete command;
        }
    } else {
        KXDebug(1, Q_FUNC_INFO) << "Bug: Tried to move a graphics object to an illegal z-level. Type:"
                                << item->type();
    }
}

// ---- context menu ----

void MapGraphicsScene::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    if (currentTool == PanTool)
        return;
    showContextualMenu(event->scenePos(), event->screenPos());
}

void MapGraphicsScene::showContextualMenu(const QPointF& scenePos, const QPoint& screenPos)
{
    // Set before the signal and before the menu opens, so slots that prepare the menu and the
    // actions chosen from it can read the position.
    contextMenuPos = scenePos;
    emit signalContextMenuFromMap();
    QGraphicsItem* item = itemAt(scenePos, QTransform());
    if (item && isDeviceOrPathPoint(item->type())) {
        // Adds the item to the selection without clearing the others, so the menu's actions find
        // it selected.
        item->setSelected(true);
        emit selectionChanged();
        if (mapContextMenu)
            mapContextMenu->exec(screenPos);
    } else if (item && item->type() == kCrosshair) {
        if (crosshairContextMenu)
            crosshairContextMenu->exec(screenPos);
    } else {
        if (mapContextMenu)
            mapContextMenu->exec(screenPos);
        // exec() returns after the menu has closed, so the chosen action has already run with the
        // position. In the other branches it stays set until the next left press or a release.
        contextMenuPos = QPointF();
    }
}

void MapGraphicsScene::helpEvent(QGraphicsSceneHelpEvent* event)
{
    // The fixtures under the pointer take the text of their records as they are now.
    for (QGraphicsItem* item : items(event->scenePos())) {
        if (item->type() != MapItemFixture::Type)
            continue;
        auto* fixture = static_cast<MapItemFixture*>(item);
        fixture->setToolTip(fixture->toolTipText());
    }
    // The base class shows the tip, so the texts must be renewed before this call.
    QGraphicsScene::helpEvent(event);
}
