/*
 * Turns tool numbers, wheel turns and drags near the edge into a cursor, a drag mode, a scale and
 * a scroll position on top of QGraphicsView. The cursor changes as soon as the scene signals a new
 * tool, while the drag mode waits for the next mouse press. Moves during a drag feed
 * checkForAutoScroll, which sets the step fields and runs the timer; slotAutoScroll then moves the
 * scroll bars on each timeout. connectToScene has to be called after the scene is set, since
 * without a MapGraphicsScene it connects nothing.
 */
#include "mapgraphicsview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

#include "mapgraphicsscene.h"
#include "rvmodel.h"

namespace {

QCursor cursorFrom(const char* path)
{
    return QCursor(QPixmap(QString::fromLatin1(path)), 6, 6);
}

}  // namespace

MapGraphicsView::MapGraphicsView(QWidget* parent) : QGraphicsView(parent)
{
    setTransform(QTransform());
    scale(1, 1);
    createCursors();
    // The view is the timer's parent and deletes it, which is why the destructor can stay
    // defaulted.
    autoScrollTimer = new QTimer(this);
    connect(autoScrollTimer, &QTimer::timeout, this, &MapGraphicsView::slotAutoScroll);
}

void MapGraphicsView::paintEvent(QPaintEvent* event)
{
    // Painting reads zones and rules for every fixture and changes none.
    auto* s = qobject_cast<MapGraphicsScene*>(scene());
    // A named local keeps the scope alive through the base call below, where the items are
    // painted. Without a MapGraphicsScene it gets null and the base still paints.
    const RVModel::LookupScope scope(s ? s->model : nullptr);
    QGraphicsView::paintEvent(event);
}

void MapGraphicsView::createCursors()
{
    fixtureCursor = cursorFrom(":/Map_Cursors/cursor_draw_fixture.png");
    lineCursor = cursorFrom(":/Map_Cursors/cursor_draw_line.png");
    rectCursor = cursorFrom(":/Map_Cursors/cursor_draw_rect.png");
    labelCursor = cursorFrom(":/Map_Cursors/cursor_draw_label.png");
    panCursor = cursorFrom(":/Map_Cursors/cursor_pan.png");
    zoomCursor = cursorFrom(":/Map_Cursors/cursor_zoomno.png");
    resizeHorizontalCursor = cursorFrom(":/Map_Cursors/resize_horizontally.tiff");
    resizeVerticalCursor = cursorFrom(":/Map_Cursors/resize_vertically.tiff");
    resizeDownhillCursor = cursorFrom(":/Map_Cursors/resize_diagonallydownhill.tiff");
    resizeUphillCursor = cursorFrom(":/Map_Cursors/resize_diagonallyuphill.tiff");
}

void MapGraphicsView::connectToScene()
{
    // Each call adds a connection, so a second call for the same scene would run the slot twice
    // per change.
    if (auto* s = qobject_cast<MapGraphicsScene*>(scene()))
        connect(s, &MapGraphicsScene::signalToolChanged, this, &MapGraphicsView::slotToolChanged);
}

QCursor MapGraphicsView::cursorForTool(int tool) const
{
    switch (tool) {
    case 0: return panCursor;
    case 3: return lineCursor;
    case 4: return rectCursor;
    case 5: return labelCursor;
    case 6: return fixtureCursor;
    case 7:
    case 14:
    case 15: return resizeDownhillCursor;
    case 8:
    case 13: return resizeVerticalCursor;
    case 9:
    case 12: return resizeUphillCursor;
    case 10:
    case 11: return resizeHorizontalCursor;
    case 18: return zoomCursor;
    case 19: return lineCursor;
    // Numbers without a case, such as 1, 2, 16 and 17, get the cross.
    default: return QCursor(Qt::CrossCursor);
    }
}

bool MapGraphicsView::dragModeForTool(int tool, DragMode& mode)
{
    switch (tool) {
    case 0: mode = ScrollHandDrag; return true;
    case 2:
    case 18: mode = RubberBandDrag; return true;
    case 1: return false;
    default:
        if (tool >= 3 && tool <= 19) {
            mode = NoDrag;
            return true;
        }
        // Tool 1 and numbers outside 0 to 19 leave the caller's mode untouched.
        return false;
    }
}

void MapGraphicsView::slotToolChanged(int tool)
{
    const QCursor c = cursorForTool(tool);
    setCursor(c);
    // The viewport is a widget of its own that covers the view, and its cursor wins there, so
    // setting the view's alone would not show over the plan.
    viewport()->setCursor(c);
}

void MapGraphicsView::keyPressEvent(QKeyEvent* event)
{
    // Skipping the base class keeps arrow keys from scrolling and the scene from getting the key
    // through this view; ignoring the event passes it on to the parent widget.
    event->ignore();
}

void MapGraphicsView::keyReleaseEvent(QKeyEvent* event)
{
    event->ignore();
}

void MapGraphicsView::mousePressEvent(QMouseEvent* event)
{
    if (auto* s = qobject_cast<MapGraphicsScene*>(scene())) {
        DragMode mode = dragMode();
        // The mode must be set before the base class sees the press, because that press starts the
        // rubber band or hand drag.
        if (dragModeForTool(s->tool(), mode) && mode != dragMode()) {
            setDragMode(mode);
            // Leaving the hand drag puts back the cursor it found; the tool's own is wanted.
            if (mode != ScrollHandDrag)
                slotToolChanged(s->tool());
        }
    }
    QGraphicsView::mousePressEvent(event);
}

namespace {

// The scale the transform would have after a step by the factor.
double scaleAfter(QTransform t, double factor)
{
    // The transform is a copy, so the view keeps its own until the step is allowed. The width of a
    // mapped unit square is the resulting scale: 0.1 with factor 0.5 gives 0.05, which is below
    // the limit.
    return t.scale(factor, factor).mapRect(QRectF(0, 0, 1, 1)).width();
}

bool allowedScale(double w)
{
    return w >= 0.07 && w <= 100 && w != 1.0;
}

}  // namespace

void MapGraphicsView::scaleView(double factor)
{
    if (!allowedScale(scaleAfter(transform(), factor)))
        return;
    scale(factor, factor);
}

void MapGraphicsView::slotScaleChange(double s)
{
    // Replaces the whole transform instead of multiplying it, and does not apply the limits of
    // scaleView.
    setTransform(QTransform::fromScale(s, s));
}

void MapGraphicsView::resetScale()
{
    setTransform(QTransform());
}

void MapGraphicsView::zoomToFit()
{
    auto* s = qobject_cast<MapGraphicsScene*>(scene());
    if (!s)
        return;
    const QRectF e = s->getAllMapItemsPlusBackgroundRect();
    // Leaves a margin of 16 scene units on each side, so a 100 by 50 plan at the origin is fitted
    // as 132 by 82 from -16, -16.
    fitInView(QRectF(e.x() - 16, e.y() - 16, e.width() + 32, e.height() + 32), Qt::KeepAspectRatio);
}

void MapGraphicsView::fitToUnscaledRect(const QRectF& rect)
{
    fitInView(rect, Qt::KeepAspectRatio);
}

QRectF MapGraphicsView::getVisibleRect()
{
    const double s = transform().m11();
    visibleRect = QRectF(horizontalScrollBar()->value(), verticalScrollBar()->value(), viewport()->width() / s,
                         viewport()->height() / s);
    return visibleRect;
}

void MapGraphicsView::mouseMoveEvent(QMouseEvent* event)
{
    auto* s = qobject_cast<MapGraphicsScene*>(scene());
    if (s && s->mouseDown && s->tool() != MapGraphicsScene::FixtureSpacingTool && s->tool() != 17)
        checkForAutoScroll(event->position());
    QGraphicsView::mouseMoveEvent(event);
}

void MapGraphicsView::mouseReleaseEvent(QMouseEvent* event)
{
    autoScrollTimer->stop();
    QGraphicsView::mouseReleaseEvent(event);
}

void MapGraphicsView::checkForAutoScroll(const QPointF& pos)
{
    const int R = contentsRect().right(), B = contentsRect().bottom();
    const int x = int(std::lround(pos.x())), y = int(std::lround(pos.y()));
    autoScrollStepX = autoScrollStepY = 0;
    if (x > R - 15)
        autoScrollStepX = 16;
    else if (x <= 14)
        autoScrollStepX = -16;
    if (y > B - 15)
        autoScrollStepY = 16;
    else if (y < 15)
        autoScrollStepY = -16;
    if (autoScrollStepX || autoScrollStepY) {
        // Starting a running timer restarts its 10 ms interval, while autoScrollTicks keeps
        // counting, so the speed built up is not lost by moving along the edge.
        autoScrollTimer->start(10);
    } else if (autoScrollTimer->isActive()) {
        autoScrollTicks = 0;
        autoScrollTimer->stop();
    }
}

void MapGraphicsView::slotAutoScroll()
{
    if (!autoScrollStepX && !autoScrollStepY)
        return;
    ++autoScrollTicks;
    const double s = transform().m11();
    // s / 40 × (ticks / 20) × step, in one expression so that whole steps stay whole.
    const double growth = s * double(autoScrollTicks / 20);
    const auto delta = [&](int step) {
        const int d = int(growth * step / 40);
        // Early ticks truncate to 0, so the smallest move is one pixel in the direction of the
        // step.
        return d == 0 && step != 0 ? (step > 0 ? 1 : -1) : d;
    };
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    int nx = h->value() + delta(autoScrollStepX);
    int ny = v->value() + delta(autoScrollStepY);
    // Reaching an end on either axis restarts the shared tick count, which slows both axes again.
    if (nx > h->maximum()) {
        nx = h->maximum();
        autoScrollTicks = 0;
    }
    if (ny > v->maximum()) {
        ny = v->maximum();
        autoScrollTicks = 0;
    }
    if (nx < 0 || ny < 0)
        autoScrollTicks = 0;
    h->setValue(qMax(0, nx));
    v->setValue(qMax(0, ny));
}

void MapGraphicsView::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ShiftModifier)) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    const double s = transform().m11();
    const QPointF p = mapToScene(QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()));
    const double hw = (viewport()->width() / 2) / s, hh = (viewport()->height() / 2) / s;
    // Only the direction of the turn counts: a delta of 120 gives about 1.41 and so a full
    // doubling.
    const double factor = std::pow(2.0, event->angleDelta().y() / 240.0) > 1 ? 2.0 : 0.5;
    scaleView(factor);
    // Read again because scaleView may have refused the step, in which case the scale is still s.
    const double s2 = transform().m11();
    const QPoint q = mapFromScene(p);
    horizontalScrollBar()->setValue(int(q.x() + hw * s2));
    verticalScrollBar()->setValue(int(q.y() + hh * s2));
    event->accept();
}
