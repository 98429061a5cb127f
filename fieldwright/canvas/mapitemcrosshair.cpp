/*
 * Draws a round mark 16 across, centred on its position, with a line from the centre towards the
 * side chosen by setDirection. That call stores the direction and asks for a repaint, and paint
 * then turns it into one of four end points.
 */
#include "mapitemcrosshair.h"

#include <QCoreApplication>
#include <QCursor>
#include <QPainter>

MapItemCrosshair::MapItemCrosshair(unsigned int id) : MapItem(id), shapeRect(-8, -8, 16, 16)
{
    setZValue(65536);
    // Qt reports position changes to itemChange only while ItemSendsGeometryChanges is set.
    setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
    m_color = QColor(0, 0, 0, 255);
    setAcceptHoverEvents(true);
}

QRectF MapItemCrosshair::boundingRect() const
{
    return shapeRect;
}

QRectF MapItemCrosshair::rect() const
{
    return QRectF(pos() - QPointF(8, 8), QSizeF(16, 16));
}

void MapItemCrosshair::setDirection(int direction)
{
    m_direction = direction;
    update();
}

void MapItemCrosshair::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    setToolTip(QCoreApplication::translate("MapItemCrosshair", "Next fixture (or gateway) will be added here"));
    painter->setBrush(QBrush(QColor(255, 255, 100), Qt::SolidPattern));
    QPen p = m_pen;
    p.setWidth(1);
    p.setColor(m_color);
    painter->setPen(p);
    painter->drawEllipse(shapeRect);
    // Indexed by Direction, with y growing downwards: Down is 2 and ends at (0, 8). A value
    // outside 0 to 3 draws no line.
    static const QPointF tips[4] = {QPointF(0, -8), QPointF(8, 0), QPointF(0, 8), QPointF(-8, 0)};
    if (m_direction >= 0 && m_direction < 4)
        painter->drawLine(QPointF(0, 0), tips[m_direction]);
    painter->drawEllipse(shapeRect.adjusted(5, 5, -5, -5));
}

void MapItemCrosshair::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    setCursor(Qt::ArrowCursor);
    MapItem::hoverEnterEvent(event);
}

void MapItemCrosshair::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    setCursor(Qt::CrossCursor);
    MapItem::hoverLeaveEvent(event);
}
