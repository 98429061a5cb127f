#include "mapitemresizer.h"

#include <QGraphicsSceneHoverEvent>
#include <QPainter>

MapItemResizer::MapItemResizer(unsigned int id, QObject* parent) : QObject(parent), MapItem(id)
{
    setZValue(200);
    setFlags({});
    setAcceptHoverEvents(true);
    m_pen.setWidthF(0.2);
    m_pen.setColor(Qt::red);
}

QRectF MapItemResizer::boundingRect() const
{
    return frame.adjusted(-4, -4, 4, 4);
}

QPainterPath MapItemResizer::shape() const
{
    QPainterPath path;
    const_cast<MapItemResizer*>(this)->updateResizerRects();
    if (showCorners) {
        for (int w : {TopLeft, TopRight, BottomLeft, BottomRight})
            path.addRect(handleRects[w]);
    }
    if (showSides) {
        for (int w : {Top, Left, Right, Bottom})
            path.addRect(handleRects[w]);
    }
    return path;
}

QRectF MapItemResizer::rect() const
{
    return QRectF(pos(), frame.size());
}

void MapItemResizer::setRect(const QRectF& r)
{
    prepareGeometryChange();
    setPos(r.topLeft());
    frame = QRectF(0, 0, r.width(), r.height());
}

void MapItemResizer::updateResizerRects()
{
    const qreal x = frame.x() - 4, y = frame.y() - 4, w = frame.width(), h = frame.height();
    const QSizeF s(8, 8);
    handleRects[TopLeft] = QRectF(QPointF(x, y), s);
    handleRects[Top] = QRectF(QPointF(x + w / 2, y), s);
    handleRects[TopRight] = QRectF(QPointF(x + w, y), s);
    handleRects[Left] = QRectF(QPointF(x, y + h / 2), s);
    handleRects[Right] = QRectF(QPointF(x + w, y + h / 2), s);
    handleRects[BottomLeft] = QRectF(QPointF(x, y + h), s);
    handleRects[Bottom] = QRectF(QPointF(x + w / 2, y + h), s);
    handleRects[BottomRight] = QRectF(QPointF(x + w, y + h), s);
}

MapItemResizer::ResizerWidget MapItemResizer::findWhichResizeWidget(QPointF p)
{
    updateResizerRects();
    for (ResizerWidget w : {TopLeft, TopRight, BottomLeft, BottomRight, Top, Left, Right, Bottom}) {
        if (handleRects[w].contains(p))
            return w;
    }
    return None;
}

void MapItemResizer::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    updateResizerRects();
    painter->setBrush(Qt::NoBrush);
    painter->setPen(m_pen);
    if (showCorners) {
        for (int w : {TopLeft, TopRight, BottomLeft, BottomRight})
            painter->drawRect(handleRects[w]);
    }
    if (showSides) {
        for (int w : {Top, Left, Right, Bottom})
            painter->drawRect(handleRects[w]);
    }
}

void MapItemResizer::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
}

void MapItemResizer::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    const ResizerWidget w = findWhichResizeWidget(event->pos());
    if (w != None)
        emit signalEnteredResizeWidget(w);
}

void MapItemResizer::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    emit signalExitedResizeWidget();
}

QVariant MapItemResizer::itemChange(GraphicsItemChange change, const QVariant& value)
{
    return QGraphicsItem::itemChange(change, value);
}
