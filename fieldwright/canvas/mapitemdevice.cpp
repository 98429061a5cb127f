#include "mapitemdevice.h"

#include <QCursor>

MapItemDevice::MapItemDevice(unsigned int id, const QColor& color, const bool& showNames,
                             const bool& showSerialNumbers)
    : MapItem(id), m_showNames(&showNames), m_showSerialNumbers(&showSerialNumbers)
{
    m_color = color;
    font.setPixelSize(9);
    setAcceptHoverEvents(true);
}

void MapItemDevice::setLocalRect(const QRectF& r)
{
    if (r != localRect) {
        prepareGeometryChange();
        localRect = r;
    }
}

QRectF MapItemDevice::rect() const
{
    return QRectF(pos().x() - localRect.width() / 2, pos().y() - localRect.height() / 2, localRect.width(),
                  localRect.height());
}

QRectF MapItemDevice::boundingRect() const
{
    return localRect.adjusted(-1.3, -1.3, 1.3, 1.3);
}

QPen MapItemDevice::outlinePen(bool selected)
{
    QPen pen(Qt::black);
    pen.setWidthF(selected ? 3 : 1);
    return pen;
}

QVariant MapItemDevice::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change != ItemPositionChange)
        return MapItem::itemChange(change, value);
    QPointF p = lockedAxes(value.toPointF());
    if (s_snapToGrid)
        p = getSnappedPoint(p);
    reportMove(p);
    return p;
}

void MapItemDevice::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    setCursor(Qt::ArrowCursor);
}

void MapItemDevice::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    setCursor(Qt::CrossCursor);
}
