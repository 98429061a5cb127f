#include "mapitempathoutline.h"

#include <QPainter>

MapItemPathOutline::MapItemPathOutline(const QPolygonF& polygon) : MapItem(0), m_polygon(polygon)
{
    setFlag(ItemIsSelectable, false);
    setFlag(ItemIsMovable, false);
    setOpacity(1.0);
    setZValue(32767);
    setPen(QPen(Qt::red));
}

QRectF MapItemPathOutline::boundingRect() const
{
    const double half = pen().widthF() / 2 + 1;
    return m_polygon.boundingRect().adjusted(-half, -half, half, half);
}

void MapItemPathOutline::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setPen(pen());
    painter->setBrush(Qt::NoBrush);
    painter->drawPolygon(m_polygon);
}
