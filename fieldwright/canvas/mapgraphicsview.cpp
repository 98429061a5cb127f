#include "mapgraphicsview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>

#include "mapgraphicsscene.h"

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
        return false;
    }
}

void MapGraphicsView::slotToolChanged(int tool)
{
    const QCursor c = cursorForTool(tool);
    setCursor(c);
    viewport()->setCursor(c);
}

void MapGraphicsView::keyPressEvent(QKeyEvent* event)
{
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
        if (dragModeForTool(s->tool(), mode) && mode != dragMode()) {
            setDragMode(mode);
            // Leaving the hand drag puts back the cursor it found; the tool's own is wanted.
            if (mode != ScrollHandDrag)
                slotToolChanged(s->tool());
        }
    }
    QGraphicsView::mousePressEvent(event);
}
