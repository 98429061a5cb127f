#include "mapitemsmartcord.h"

#include <QPainter>

MapItemSmartCord::MapItemSmartCord(unsigned int id) : MapItemSensor(id)
{
    m_color = QColor(255, 140, 0);
}

void MapItemSmartCord::drawPictogram(QPainter* painter) const
{
    const QPointF points[] = {{0, -7}, {7, 0}, {0, 7}, {-7, 0}};
    painter->drawPolygon(points, 4, Qt::OddEvenFill);
}
