/*
 * Runs the floor plan scene: its grid, background picture, crosshair, resize handles, current tool
 * and selection. Key events set held-key flags and switch tools; the drawing previews and the
 * extent calculation read those flags. Tool changes end in a signal, after the items have been
 * made selectable and movable or fixed. Background pictures come in from a file or from a map
 * record, and both ways meet in buildBackgroundItem(). initialize() has to run before the resize
 * handles can be used, while the crosshair is made at first need.
 */
#include "mapgraphicsscene.h"

#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QUndoStack>

#include "kxdebug.h"
#include "mapbackgroundimage.h"
#include "mapitemcrosshair.h"
#include "mapitemfixture.h"
#include "mapitemgateway.h"
#include "mapitemkeypad.h"
#include "mapitemlevkeypad.h"
#include "mapitemline.h"
#include "mapitemmbgateway.h"
#include "mapitemmeter.h"
#include "mapitemrect.h"
#include "mapitemsensor.h"
#include "mapitemtext.h"
#include "mapundocommand.h"
#include "pmu.h"
#include "rvmodel.h"
#include "settoolcommand.h"

MapGraphicsScene* MapGraphicsScene::s_instance = nullptr;

namespace {

constexpr int kMapItemType = QGraphicsItem::UserType;
constexpr int kGrid = 16;
constexpr int kCrosshairStep = 32;

// Decides which items count towards the extent of the map. The tests are on the offset from
// UserType: offset 4 and offsets 7 to 19 pass, offset 5 does not.
bool isDeviceOrPathPoint(int type)
{
    const int kind = type - kMapItemType;
    return kind == 4 || (kind >= 7 && kind <= 19);
}

}  // namespace

MapGraphicsScene* MapGraphicsScene::Instance()
{
    // The constructor registers the scene too, so whichever scene is built first becomes the
    // shared one, even if it was not made here.
    if (!s_instance)
        s_instance = new MapGraphicsScene();
    return s_instance;
}

MapGraphicsScene::MapGraphicsScene(QObject* parent) : QGraphicsScene(parent), gridPen(new QPen())
{
    if (!s_instance)
        s_instance = this;
}

MapGraphicsScene::~MapGraphicsScene()
{
    // Only the registered scene clears the pointer; a second scene going away leaves the shared
    // one in place.
    if (s_instance == this)
        s_instance = nullptr;
    // Map items belong to their records and the model: they leave before the
    // scene deletes what is left (its own items and the border lines).
    delete crosshair;
    crosshair = nullptr;
    delete resizer;
    resizer = nullptr;
    // Goes through the helper and not the base class, so that the undo commands hear of the
    // deletion.
    deleteBackgroundItem();
    for (QGraphicsItem* item : items()) {
        // Child items are skipped because they leave the scene along with their parent.
        if (item->type() >= kMapItemType && !item->parentItem())
            removeItem(item);
    }
    delete gridPen;
}

// Meant to run once per scene: each call connects the selection slot again and adds another set of
// border lines and another resizer.
void MapGraphicsScene::initialize(double x, double y, double w, double h)
{
    // Comes first because createBorderLines() takes its width and height from the scene rectangle.
    setSceneRect(x, y, w, h);
    gridPen->setColor(QColor(230, 230, 230));
    // Without an index, moving items costs no upkeep, but each lookup goes through the whole item
    // list.
    setItemIndexMethod(NoIndex);
    connect(this, &QGraphicsScene::selectionChanged, this, &MapGraphicsScene::slotSelectionChanged);
    gridPen->setColor(QColor(230, 230, 230));
    createBorderLines();
    createResizingWidget();
}

void MapGraphicsScene::createBorderLines()
{
    const qreal W = sceneRect().width(), H = sceneRect().height();
    const QPen pen(QColor(120, 120, 120));
    // Top, left, bottom and right edge, measured from the origin. They are plain Qt line items, so
    // setAllItemsSelectableAndMovable() passes over them and the flags set here last.
    for (const QLineF& l : {QLineF(0, 0, W, 0), QLineF(0, 0, 0, H), QLineF(0, H, W, H), QLineF(W, 0, W, H)}) {
        QGraphicsLineItem* item = addLine(l, pen);
        item->setFlag(QGraphicsItem::ItemIsSelectable, false);
        item->setFlag(QGraphicsItem::ItemIsMovable, false);
    }
}

void MapGraphicsScene::createResizingWidget()
{
    resizer = new MapItemResizer(0, nullptr);
    // Stays hidden until updateResizingWidget() finds a selection.
    resizer->hide();
    addItem(resizer);
    connect(resizer, &MapItemResizer::signalEnteredResizeWidget, this, &MapGraphicsScene::slotEnteredResizeWidget);
    connect(resizer, &MapItemResizer::signalExitedResizeWidget, this, &MapGraphicsScene::slotExitedResizeWidget);
}

// ---- display switches ----

void MapGraphicsScene::setSnapToGrid(bool on)
{
    snapToGridOn = on;
    // The setting is held twice, here for the line and rectangle previews and in a static shared
    // by the map items, so it should be changed only through this setter.
    MapItem::s_snapToGrid = on;
}

void MapGraphicsScene::setShowGrid(bool on)
{
    showGridOn = on;
    // The grid is painted in drawBackground(), so only that layer has to be drawn again.
    invalidate(sceneRect(), BackgroundLayer);
}

void MapGraphicsScene::setShowSerialNumbers(bool on)
{
    showSerialNumbersOn = on;
    // Each item class has its own static switch; a new class with serial numbers needs a line here
    // and, for names, one in setShowNames().
    MapItemFixture::s_showSerialNumbers = on;
    MapItemSensor::s_showSerialNumbers = on;
    MapItemGateway::s_showSerialNumbers = on;
    MapItemKeypad::s_showSerialNumbers = on;
    MapItemLevKeypad::s_showSerialNumbers = on;
    MapItemMBGateway::s_showSerialNumbers = on;
    MapItemMeter::s_showSerialNumbers = on;
    update();
}

void MapGraphicsScene::setShowNames(bool on)
{
    showNamesOn = on;
    MapItemFixture::s_showNames = on;
    MapItemSensor::s_showNames = on;
    MapItemGateway::s_showNames = on;
    MapItemKeypad::s_showNames = on;
    MapItemLevKeypad::s_showNames = on;
    MapItemMBGateway::s_showNames = on;
    MapItemMeter::s_showNames = on;
    update();
}

void MapGraphicsScene::setSubtleSelected(bool on)
{
    MapItem::s_subtleSelected = on;
    update();
}

// ---- grid ----

QList<QLineF> MapGraphicsScene::gridLines(const QRectF& exposed)
{
    const int L = int(exposed.left()), T = int(exposed.top());
    const int R = int(exposed.left() + exposed.width()), B = int(exposed.top() + exposed.height());
    // Starts on the grid line at or before the exposed edge, never below 0, and runs past the far
    // edge. For an exposed span from 100 to 300, x0 is 96 and x1 is 288 + 256 = 544, so the
    // vertical lines stand at 96, 112 and so on up to 528.
    const int x0 = qMax(0, (L / kGrid) * kGrid), x1 = (R / kGrid) * kGrid + 256;
    const int y0 = qMax(0, (T / kGrid) * kGrid), y1 = (B / kGrid) * kGrid + 256;
    QList<QLineF> lines;
    for (int x = x0; x < x1; x += kGrid)
        lines.append(QLineF(x, y0, x, y1));
    for (int y = y0; y < y1; y += kGrid)
        lines.append(QLineF(x0, y, x1, y));
    return lines;
}

void MapGraphicsScene::drawBackground(QPainter* painter, const QRectF& rect)
{
    // Without antialiasing, the one-pixel grid lines stay sharp instead of smearing over two
    // pixels.
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(rect, Qt::white);
    if (showGridOn) {
        QPen pen = *gridPen;
        pen.setWidth(1);
        painter->setPen(pen);
        painter->drawLines(gridLines(rect));
    }
    // Paints the scene's background brush, if one is set, over the white and the grid; the default
    // brush paints nothing.
    QGraphicsScene::drawBackground(painter, rect);
}

void MapGraphicsScene::drawItems(QPainter* painter, int numItems, QGraphicsItem* items[],
                                 const QStyleOptionGraphicsItem options[], QWidget* widget)
{
    // Painting reads zones and rules for every fixture and changes none.
    const RVModel::LookupScope scope(model);
    // The items paint inside this call, so the scope above has to stay alive until it returns.
    QGraphicsScene::drawItems(painter, numItems, items, options, widget);
}

// ---- tools ----

void MapGraphicsScene::setTool(int tool)
{
    // The stack runs redo() as part of push() and then owns the command. Without a stack, the same
    // redo() is run by hand and the command is deleted here.
    auto* command = new SetToolCommand(tool);
    if (undoStack) {
        undoStack->push(command);
    } else {
        command->redo();
        delete command;
    }
}

void MapGraphicsScene::activateTool(int tool)
{
    currentTool = tool;
    // While panning or zooming, a drag must not pick up or move items.
    setAllItemsSelectableAndMovable(tool != PanTool && tool != ZoomTool);
    emit signalToolChanged(tool);
}

void MapGraphicsScene::setAllItemsSelectableAndMovable(bool on)
{
    for (QGraphicsItem* item : items()) {
        // Types below UserType are Qt's own, such as the border lines and the background picture,
        // and must keep the fixed flags they were created with.
        if (item->type() < kMapItemType)
            continue;
        item->setFlag(QGraphicsItem::ItemIsSelectable, on);
        item->setFlag(QGraphicsItem::ItemIsMovable, on);
    }
}

// Switches to the pan or zoom tool while a key is held, without an entry on the undo stack. The
// items can be fixed outright because the callers pass no other tool.
void MapGraphicsScene::takeTemporaryTool(int tool)
{
    // A repeated key press ends here; otherwise the temporary tool would be saved over the one to
    // return to.
    if (currentTool == tool)
        return;
    savedTool = currentTool;
    currentTool = tool;
    setAllItemsSelectableAndMovable(false);
    emit signalToolChanged(tool);
}

void MapGraphicsScene::restoreSavedTool()
{
    currentTool = savedTool;
    setAllItemsSelectableAndMovable(currentTool != PanTool && currentTool != ZoomTool);
    emit signalToolChanged(currentTool);
}

// ---- items and selection ----

void MapGraphicsScene::itemAdded(MapItem* item)
{
    if (item)
        addItem(item);
}

void MapGraphicsScene::slotLineAdded(MapItem* item)
{
    itemAdded(item);
}

void MapGraphicsScene::slotRectAdded(MapItem* item)
{
    itemAdded(item);
}

void MapGraphicsScene::slotTextAdded(MapItem* item)
{
    itemAdded(item);
}

void MapGraphicsScene::slotSelectionChanged()
{
    selectionChangedSincePress = true;
}

// Replaces the selection without any signal from the scene, so a selection that came from outside
// is not reported back as a new one. slotSelectionChanged() does not run either, and
// selectionChangedSincePress keeps its value.
void MapGraphicsScene::selectOnly(const QList<QGraphicsItem*>& list)
{
    const bool was = blockSignals(true);
    clearSelection();
    for (QGraphicsItem* item : list) {
        if (item)
            item->setSelected(true);
    }
    // Puts back the earlier state instead of plain false, so a caller that had already blocked the
    // signals keeps them blocked.
    blockSignals(was);
}

// A list of derived pointers does not convert to a list of base pointers, so it is copied entry by
// entry. The conversion needs the full class definition of each item type.
template <class T>
static QList<QGraphicsItem*> asItems(const QList<T*>& list)
{
    QList<QGraphicsItem*> out;
    out.reserve(list.size());
    for (T* i : list)
        out.append(i);
    return out;
}

void MapGraphicsScene::slotFixturesSelected(QList<MapItemFixture*>& items)
{
    selectOnly(asItems(items));
}

void MapGraphicsScene::slotGatewaysSelected(QList<MapItemGateway*>& items)
{
    selectOnly(asItems(items));
}

void MapGraphicsScene::slotKeypadsSelected(QList<MapItemKeypad*>& items)
{
    selectOnly(asItems(items));
}

void MapGraphicsScene::slotLevKeypadsSelected(QList<MapItem*>& items)
{
    selectOnly(asItems(items));
}

void MapGraphicsScene::slotMBGatewaysSelected(QList<MapItem*>& items)
{
    selectOnly(asItems(items));
}

void MapGraphicsScene::slotMetersSelected(QList<MapItem*>& items)
{
    selectOnly(asItems(items));
}

void MapGraphicsScene::slotSensorsSelected(QList<MapItem*>& items)
{
    selectOnly(asItems(items));
}

void MapGraphicsScene::slotFixturesAndSensorsSelected(QList<MapItemFixture*>& fixtures, QList<MapItem*>& sensors)
{
    // Both kinds go in one call, since a second selectOnly() would clear what the first had
    // selected.
    selectOnly(asItems(fixtures) + asItems(sensors));
}

void MapGraphicsScene::slotPMUSelectedExternally(PMU* pmu)
{
    // A null record yields a list with one null entry, which selectOnly() skips, so the result is
    // an empty selection.
    selectOnly({pmu ? static_cast<QGraphicsItem*>(pmu->mapItem()) : nullptr});
}

void MapGraphicsScene::slotLiveTextEdited(const QString& text)
{
    if (currentText)
        currentText->setText(text);
}

void MapGraphicsScene::slotLiveTextEditFinished()
{
}

// ---- extent ----

QRectF MapGraphicsScene::getAllMapItemsPlusBackgroundRect() const
{
    QRectF e;
    for (QGraphicsItem* item : items()) {
        if (!isDeviceOrPathPoint(item->type()))
            continue;
        const QRectF r = static_cast<MapItem*>(item)->rect();
        // Takes the item's position as the corner and only the size from its rectangle.
        e = e.united(QRectF(item->pos(), r.size()));
    }
    // Holding Alt leaves the picture out, so the extent covers the devices alone.
    if (m_backgroundItem && !optionKeyDown) {
        const QRectF b = m_backgroundItem->boundingRect();
        const qreal s = m_backgroundItem->scale();
        // The item's own rectangle is unscaled: a 1000 by 800 picture at scale 0.5 adds 500 by
        // 400.
        e = e.united(QRectF(b.topLeft(), QSizeF(b.width() * s, b.height() * s)));
    }
    // A margin on the right and bottom only; a map with nothing to count gives an 8 by 8
    // rectangle.
    e.setWidth(e.width() + 8);
    e.setHeight(e.height() + 8);
    return e;
}

void MapGraphicsScene::adjustSceneRectToFixturesAndBackgroundSize()
{
    // The scene never gets smaller than 2048 by 1536 from the origin. A 3000 by 1000 picture gives
    // an extent of 3008 by 1008 and so a scene of 3008 by 1536.
    setSceneRect(getAllMapItemsPlusBackgroundRect().united(QRectF(0, 0, 2048, 1536)));
}

void MapGraphicsScene::ensureVisible(const QRectF& rect)
{
    const QList<QGraphicsView*> v = views();
    // Scrolls the first view only, with a margin of 50 pixels around the rectangle.
    if (!v.isEmpty())
        v.first()->ensureVisible(rect, 50, 50);
}

// ---- crosshair ----

void MapGraphicsScene::createCrosshairIfNecessary()
{
    if (crosshair)
        return;
    crosshair = new MapItemCrosshair(0);
    // The same 16 is the lower limit in moveToNextCrosshairPos(), so the crosshair starts in the
    // top left corner of its range.
    crosshair->setPos(16, 16);
    addItem(crosshair);
}

void MapGraphicsScene::getCrosshairPos(QPointF& p)
{
    createCrosshairIfNecessary();
    p = crosshair->pos();
}

// Moves p by count steps in the crosshair's direction and puts the crosshair there. The start is
// the p passed in, not the crosshair's own place, so callers fetch that with getCrosshairPos()
// first. From (100, 100) facing right, a count of 2 gives (164, 100).
void MapGraphicsScene::moveToNextCrosshairPos(QPointF& p, int count)
{
    createCrosshairIfNecessary();
    const int s = count * kCrosshairStep;
    switch (crosshair->direction()) {
    case MapItemCrosshair::Up: p.ry() -= s; break;
    case MapItemCrosshair::Right: p.rx() += s; break;
    case MapItemCrosshair::Down: p.ry() += s; break;
    case MapItemCrosshair::Left: p.rx() -= s; break;
    default: break;
    }
    const QRectF r = sceneRect();
    // Keeps the point 16 inside the edges: in a scene 2048 wide, x ends between 16 and 2032. If
    // the scene is too narrow for both limits, the right one wins.
    p.setX(qMin(qMax(p.x(), 16.0), r.right() - 16));
    p.setY(qMin(qMax(p.y(), 16.0), r.bottom() - 16));
    crosshair->setPos(p);
}

void MapGraphicsScene::setCrosshairPos(const QPointF& p)
{
    createCrosshairIfNecessary();
    crosshair->setPos(p);
}

void MapGraphicsScene::setCrosshairDirection(int direction)
{
    // Unlike the position calls, this does not create the crosshair; with none there, the
    // direction is dropped.
    if (crosshair)
        crosshair->setDirection(direction);
}

void MapGraphicsScene::slotCrosshairUp()
{
    setCrosshairDirection(MapItemCrosshair::Up);
}

void MapGraphicsScene::slotCrosshairRight()
{
    setCrosshairDirection(MapItemCrosshair::Right);
}

void MapGraphicsScene::slotCrosshairDown()
{
    setCrosshairDirection(MapItemCrosshair::Down);
}

void MapGraphicsScene::slotCrosshairLeft()
{
    setCrosshairDirection(MapItemCrosshair::Left);
}

// ---- special keys ----

void MapGraphicsScene::slotSpecialKeyPressed(int key)
{
    switch (key) {
    case Qt::Key_Space: takeTemporaryTool(PanTool); break;
    case Qt::Key_Z: takeTemporaryTool(ZoomTool); break;
    case Qt::Key_Alt: optionKeyDown = true; break;
    case Qt::Key_Control:
        commandKeyDown = true;
        if (optionKeyDown) {
            optionKeyDown = false;
            restoreSavedTool();
        }
        break;
    case Qt::Key_Shift:
        shiftKeyDown = true;
        // Redraws the preview at once, so the effect of Shift shows without waiting for the next
        // mouse move.
        if (drawing) {
            if (currentTool == LineTool || currentTool == WorldScaleTool)
                updateDraggingLine();
            else if (currentTool == RectTool)
                updateDraggingRect();
        }
        break;
    case Qt::Key_X:
        // The axis lock can be switched on only with these two tools; the static carries it to the
        // map items.
        if (currentTool == MoveTool || currentTool == FixtureSpacingTool) {
            xKeyDown = true;
            MapItem::s_xOnly = true;
        }
        break;
    case Qt::Key_Y:
        if (currentTool == MoveTool || currentTool == FixtureSpacingTool) {
            yKeyDown = true;
            MapItem::s_yOnly = true;
        }
        break;
    case Qt::Key_A: aKeyDown = true; break;
    case Qt::Key_T: tKeyDown = true; break;
    case Qt::Key_D: dKeyDown = true; break;
    case Qt::Key_S: sKeyDown = true; break;
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Left: {
        // Plain arrow keys do nothing here; they steer the crosshair only while Alt is held, and
        // with Shift as well they also move it one step.
        if (!optionKeyDown)
            break;
        // Counted clockwise from up. These numbers have to agree with the MapItemCrosshair
        // directions, since both go through setCrosshairDirection().
        const int direction = key == Qt::Key_Up ? 0 : key == Qt::Key_Right ? 1 : key == Qt::Key_Down ? 2 : 3;
        setCrosshairDirection(direction);
        if (shiftKeyDown) {
            QPointF p;
            getCrosshairPos(p);
            moveToNextCrosshairPos(p, 1);
        }
        break;
    }
    default: break;
    }
}

void MapGraphicsScene::slotSpecialKeyReleased(int key)
{
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_Z: restoreSavedTool(); break;
    case Qt::Key_Alt:
        optionKeyDown = false;
        restoreSavedTool();
        break;
    case Qt::Key_Control: commandKeyDown = false; break;
    case Qt::Key_Shift:
        shiftKeyDown = false;
        if (drawing) {
            if (currentTool == LineTool || currentTool == WorldScaleTool)
                updateDraggingLine();
            else if (currentTool == RectTool)
                updateDraggingRect();
        }
        break;
    case Qt::Key_X:
        // Cleared whatever the tool, so a tool change while the key is down cannot leave the lock
        // on.
        xKeyDown = false;
        MapItem::s_xOnly = false;
        break;
    case Qt::Key_Y:
        yKeyDown = false;
        MapItem::s_yOnly = false;
        break;
    case Qt::Key_A: aKeyDown = false; break;
    case Qt::Key_T: tKeyDown = false; break;
    case Qt::Key_D: dKeyDown = false; break;
    case Qt::Key_S: sKeyDown = false; break;
    default: break;
    }
}

void MapGraphicsScene::clearSpecialKeys()
{
    // The flags are reset directly and not through the release handler, so the current tool stays
    // and no signal goes out.
    mouseDown = false;
    commandKeyDown = false;
    shiftKeyDown = false;
    optionKeyDown = false;
    tKeyDown = false;
    xKeyDown = false;
    yKeyDown = false;
}

// ---- resize handles ----

void MapGraphicsScene::updateResizingWidget()
{
    if (!resizer)
        return;
    const QList<QGraphicsItem*> selected = selectedItems();
    if (selected.isEmpty()) {
        resizer->hide();
        return;
    }
    QRectF r;
    bool found = false;
    for (QGraphicsItem* item : selected) {
        // Only rectangles and lines can be resized; other selected items add nothing to the frame.
        if (item->type() == MapItemRect::Type || item->type() == MapItemLine::Type) {
            r = r.united(static_cast<MapItem*>(item)->rect());
            found = true;
        }
    }
    resizer->setRect(r);
    // With nothing but other items selected, the frame is empty and both kinds of handle are
    // switched off.
    resizer->showCorners = resizer->showSides = found;
    resizer->show();
    resizer->update();
}

void MapGraphicsScene::slotEnteredResizeWidget(MapItemResizer::ResizerWidget widget)
{
    // Values after BottomRight have no resize tool of their own.
    if (widget > MapItemResizer::BottomRight)
        return;
    // The resize tools must stand in the same order as the handles: handle value 0 gives
    // ResizeTopLeftTool, value 1 the tool after it.
    currentTool = ResizeTopLeftTool + int(widget);
    setAllItemsSelectableAndMovable(true);
    emit signalToolChanged(currentTool);
}

void MapGraphicsScene::slotExitedResizeWidget()
{
    // Leaving a handle leads to the move tool, whatever tool was active before.
    currentTool = MoveTool;
    setAllItemsSelectableAndMovable(true);
    emit signalToolChanged(currentTool);
}

// ---- drawing previews ----

void MapGraphicsScene::updateDraggingLine()
{
    if (!currentLine)
        return;
    const QPointF s = dragStart;
    QPointF c = dragCurrent;
    if (drawing) {
        // The snapped point is stored back, but the Shift adjustment below changes only the local
        // copy, so letting go of Shift brings the free end back.
        if (snapToGridOn)
            dragCurrent = c = MapItem::getSnappedPoint(c);
        if (shiftKeyDown) {
            // Keeps the line along the axis with the longer travel: from (0, 0) to (100, 30) the
            // end becomes (100, 0). Equal distances give a vertical line.
            if (qAbs(c.x() - s.x()) <= qAbs(c.y() - s.y()))
                c.setX(s.x());
            else
                c.setY(s.y());
        }
        currentLine->setLine(QLineF(s, c));
    } else {
        // Before drawing starts, the line is a single point at the current position.
        currentLine->setLine(QLineF(c, c));
    }
}

void MapGraphicsScene::updateDraggingRect()
{
    if (!drawing || !currentRect)
        return;
    const QPointF s = dragStart;
    if (snapToGridOn)
        dragCurrent = MapItem::getSnappedPoint(dragCurrent);
    qreal dx = dragCurrent.x() - s.x(), dy = dragCurrent.y() - s.y();
    if (shiftKeyDown) {
        // Shift makes a square of the shorter side, and the longer side keeps its sign so that the
        // square grows towards the pointer. From (100, 100) to (40, 180), dx is -60 and dy drops
        // from 80 to 60.
        if (qAbs(dx) <= qAbs(dy))
            dy = dy < 0 ? -qAbs(dx) : qAbs(dx);
        else
            dx = dx < 0 ? -qAbs(dy) : qAbs(dy);
    }
    // A rectangle needs its top left corner and a positive size, so a drag to the left or upwards
    // moves the corner. The square above starts at (40, 100) and measures 60 by 60.
    currentRect->setRect(QRectF(dx < 0 ? s.x() + dx : s.x(), dy < 0 ? s.y() + dy : s.y(), qAbs(dx), qAbs(dy)));
}

// ---- background picture ----

void MapGraphicsScene::deleteBackgroundItem()
{
    if (!m_backgroundItem)
        return;
    // Has to come before the delete, while the pointer still names a live item.
    MapUndoCommand::itemDestroyed(m_backgroundItem);
    delete m_backgroundItem;
    m_backgroundItem = nullptr;
}

// Makes the scene item from a picture, at full opacity and unscaled. It overwrites
// m_backgroundItem without looking at it, so callers must run deleteBackgroundItem() first.
void MapGraphicsScene::buildBackgroundItem(const QImage& image)
{
    QPixmap pixmap(image.size());
    // Starts fully transparent, so the see-through parts of a PNG stay see-through.
    pixmap.fill(QColor(0, 0, 0, 0));
    {
        // The block ends the painter before the pixmap is handed to the item.
        QPainter p(&pixmap);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::NoBrush);
        p.drawImage(0, 0, image);
    }
    m_backgroundItem = new QGraphicsPixmapItem(pixmap);
    m_backgroundItem->setFlag(QGraphicsItem::ItemIsSelectable, false);
    m_backgroundItem->setFlag(QGraphicsItem::ItemIsMovable, false);
    m_backgroundItem->setOpacity(1.0);
    m_backgroundItem->setPos(0, 0);
    m_backgroundItem->setZValue(0);
    addItem(m_backgroundItem);
}

bool MapGraphicsScene::isStorableBackgroundFile(const QString& path)
{
    // Only the ending of the name counts, in any case: "Plan.PNG" passes.
    const QString lower = path.toLower();
    return lower.endsWith(QLatin1String(".png")) || lower.endsWith(QLatin1String(".jpg")) ||
           lower.endsWith(QLatin1String(".jpeg"));
}

bool MapGraphicsScene::loadBackgroundImageFile(const QString& path)
{
    // Only pictures that a map keeps and reads back (PNG and JPEG) are taken:
    // anything else would be shown now and lost at the next opening.
    if (!isStorableBackgroundFile(path)) {
        KXDebug(1, Q_FUNC_INFO) << "Background pictures must be PNG or JPEG files:" << path;
        return false;
    }
    // The file is read before anything is deleted, so one that cannot be read leaves the present
    // background alone.
    QImage image(path);
    if (image.isNull())
        return false;
    // Falls back to the shared model when the scene has been given none.
    RVModel* m = model ? model : RVModel::Instance();
    m->deleteAllBackgroundImages();
    if (m_backgroundItem) {
        deleteBackgroundItem();
        emit signalWindowModified(true);
    }
    createBackgroundImage(path, image);
    adjustSceneRectToFixturesAndBackgroundSize();
    emit signalWindowModified(true);
    return true;
}

void MapGraphicsScene::createBackgroundImage(const QString& path, const QImage& image)
{
    RVModel* m = model ? model : RVModel::Instance();
    m->createBackgroundImage(path, image.size(), QRectF(0, 0, image.width(), image.height()));
    // Removes whatever item is there after the model call, since buildBackgroundItem() would lose
    // the pointer to it.
    deleteBackgroundItem();
    buildBackgroundItem(image);
}

void MapGraphicsScene::slotBackgroundImageLoaded(MapBackgroundImage* image)
{
    if (!image)
        return;
    // The old picture goes before the record is checked, so an empty or unreadable one leaves the
    // map with no background.
    deleteBackgroundItem();
    if (image->m_data.isEmpty()) {
        KXDebug(500, Q_FUNC_INFO) << "Empty background image";
        return;
    }
    if (image->m_mimeType != QLatin1String("image/png") && image->m_mimeType != QLatin1String("image/jpeg")) {
        KXDebug(1, Q_FUNC_INFO) << "Bug: Unknown mimeType for background image";
        return;
    }
    const QByteArray format = image->m_mimeType == QLatin1String("image/png") ? "PNG" : "JPEG";
    // The record holds the picture as Base64 text. The format comes from the MIME type and is not
    // guessed from the bytes.
    const QImage picture = QImage::fromData(QByteArray::fromBase64(image->m_data), format.constData());
    if (picture.isNull()) {
        KXDebug(1, Q_FUNC_INFO) << "Bug: Failed to convert QByteArray to QImage";
        return;
    }
    buildBackgroundItem(picture);
    // Set after the build, which gives each new item an opacity of 1.0.
    m_backgroundItem->setOpacity(image->m_opacity);
    m_backgroundItem->setScale(image->m_scale);
    m_backgroundItem->setData(0, image->m_name);
    // Has to follow setScale(), because the extent is worked out from the scaled size.
    adjustSceneRectToFixturesAndBackgroundSize();
    emit signalAddedBackgroundImage();
}

void MapGraphicsScene::slotBackgroundImageCleared()
{
    RVModel* m = model ? model : RVModel::Instance();
    m->deleteAllBackgroundImages();
    // The model's pictures are cleared in any case, but the map is reported as modified only if a
    // picture was on show.
    if (m_backgroundItem) {
        deleteBackgroundItem();
        emit signalWindowModified(true);
    }
}

void MapGraphicsScene::clearBackgroundImage()
{
    slotBackgroundImageCleared();
}

void MapGraphicsScene::slotBackgroundScaleChanged(int percent)
{
    if (!m_backgroundItem)
        return;
    // 100 is the natural size and 50 is half. Only the item on show changes here; the scene
    // rectangle stays as it was.
    m_backgroundItem->setScale(percent / 100.0);
    m_backgroundItem->update();
}

void MapGraphicsScene::slotBackgroundTransparencyChanged(int percent)
{
    if (!m_backgroundItem)
        return;
    // The value is used as opacity: 100 is solid and 0 is invisible.
    m_backgroundItem->setOpacity(percent / 100.0);
    m_backgroundItem->update();
}
