#include "mapitemmeter.h"

#include <QCursor>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include "meter.h"

bool MapItemMeter::s_showNames = false;
bool MapItemMeter::s_showSerialNumbers = false;

MapItemMeter::MapItemMeter(unsigned int id) : MapItem(id)
{
    m_color = QColor(190, 190, 255);
    font.setPixelSize(9);
    fixRect();
    setAcceptHoverEvents(true);
}

void MapItemMeter::fixRect()
{
    const bool labels = s_showNames || s_showSerialNumbers;
    const QRectF r = labels ? QRectF(-14.5, -14 / 2.0, 29, 14 + 11) : QRectF(-14 / 2.0, -14 / 2.0, 14, 14);
    if (r != localRect) {
        prepareGeometryChange();
        localRect = r;
    }
}

QRectF MapItemMeter::rect() const
{
    return QRectF(pos().x() - localRect.width() / 2, pos().y() - localRect.height() / 2, localRect.width(),
                  localRect.height());
}

QRectF MapItemMeter::boundingRect() const
{
    return localRect.adjusted(-1.3, -1.3, 1.3, 1.3);
}

void MapItemMeter::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    fixRect();
    const bool selected = option->state & QStyle::State_Selected;
    QPen pen(Qt::black);
    pen.setWidthF(selected ? 3 : 1);
    painter->setPen(pen);
    painter->setBrush((s_subtleSelected && !selected) ? QBrush(Qt::NoBrush) : QBrush(m_color));
    painter->drawRect(QRectF(-14 / 2.0, -14 / 2.0, 14, 14));
}

QVariant MapItemMeter::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change != ItemPositionChange)
        return MapItem::itemChange(change, value);
    QPointF p = lockedAxes(value.toPointF());
    if (s_snapToGrid)
        p = getSnappedPoint(p);
    if (m_record)
        m_record->doSignalXYPositionChanged();
    return p;
}

void MapItemMeter::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    setCursor(Qt::ArrowCursor);
}

void MapItemMeter::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    setCursor(Qt::CrossCursor);
}

void MapItemMeter::setFillColor(const QColor& color)
{
    m_fillBrush = QBrush(color);
    QColor half = color;
    half.setAlphaF(0.5);
    m_halfBrush = QBrush(half);
}
