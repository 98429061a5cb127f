#include "mapitemmbgateway.h"

#include <QCursor>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include "mbgateway.h"

bool MapItemMBGateway::s_showNames = false;
bool MapItemMBGateway::s_showSerialNumbers = false;

MapItemMBGateway::MapItemMBGateway(unsigned int id) : MapItem(id)
{
    m_color = QColor(0, 200, 255, 128);
    font.setPixelSize(9);
    fixRect();
    setAcceptHoverEvents(true);
}

void MapItemMBGateway::fixRect()
{
    const bool labels = s_showNames || s_showSerialNumbers;
    const QRectF r = labels ? QRectF(-14.5, -14 / 2.0, 29, 14 + 11) : QRectF(-21 / 2.0, -14 / 2.0, 21, 14);
    if (r != localRect) {
        prepareGeometryChange();
        localRect = r;
    }
}

QRectF MapItemMBGateway::rect() const
{
    return QRectF(pos().x() - localRect.width() / 2, pos().y() - localRect.height() / 2, localRect.width(),
                  localRect.height());
}

QRectF MapItemMBGateway::boundingRect() const
{
    return localRect.adjusted(-1.3, -1.3, 1.3, 1.3);
}

void MapItemMBGateway::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    fixRect();
    const bool selected = option->state & QStyle::State_Selected;
    QPen pen(Qt::black);
    pen.setWidthF(selected ? 3 : 1);
    painter->setPen(pen);
    painter->setBrush((s_subtleSelected && !selected) ? QBrush(Qt::NoBrush) : QBrush(m_color));
    painter->drawRect(QRectF(-21 / 2.0, -14 / 2.0, 21, 14));
}

QVariant MapItemMBGateway::itemChange(GraphicsItemChange change, const QVariant& value)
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

void MapItemMBGateway::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    setCursor(Qt::ArrowCursor);
}

void MapItemMBGateway::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    setCursor(Qt::CrossCursor);
}
