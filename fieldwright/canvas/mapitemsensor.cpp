#include "mapitemsensor.h"

#include <QCursor>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include "sensor.h"

bool MapItemSensor::s_showNames = false;
bool MapItemSensor::s_showSerialNumbers = false;

MapItemSensor::MapItemSensor(unsigned int id) : MapItem(id), fillBrush(QColor(255, 255, 255))
{
    font.setPixelSize(9);
    fixRect();
    setAcceptHoverEvents(true);
}

void MapItemSensor::fixRect()
{
    const bool labels = s_showNames || s_showSerialNumbers;
    const QRectF r = labels ? QRectF(-14.5, -7, 29, 25) : QRectF(-7, -7, 14, 14);
    if (r != localRect) {
        prepareGeometryChange();
        localRect = r;
    }
}

void MapItemSensor::setFillColor(const QColor& color)
{
    fillBrush = QBrush(color);
}

QRectF MapItemSensor::rect() const
{
    return QRectF(pos().x() - localRect.width() / 2, pos().y() - localRect.height() / 2, localRect.width(),
                  localRect.height());
}

QRectF MapItemSensor::boundingRect() const
{
    return localRect.adjusted(-1.3, -1.3, 1.3, 1.3);
}

void MapItemSensor::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    fixRect();
    const bool selected = option->state & QStyle::State_Selected;
    QPen pen(Qt::black);
    pen.setWidthF(selected ? 3 : 1);
    painter->setPen(pen);
    painter->setBrush((s_subtleSelected && !selected) ? QBrush(Qt::NoBrush) : fillBrush);
    painter->drawEllipse(QRectF(-7, -7, 14, 14));
}

QVariant MapItemSensor::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change != ItemPositionChange)
        return MapItem::itemChange(change, value);
    QPointF p = lockedAxes(value.toPointF());
    if (s_snapToGrid)
        p = getSnappedPoint(p);
    if (m_sensor)
        m_sensor->doSignalXYPositionChanged();
    return p;
}

void MapItemSensor::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    setCursor(Qt::ArrowCursor);
}

void MapItemSensor::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    setCursor(Qt::CrossCursor);
}
