#include "mapitemtemprhsensor.h"

#include <QPainter>

MapItemTempRhSensor::MapItemTempRhSensor(unsigned int id) : MapItemSensor(id)
{
    m_color = QColor(100, 255, 100);
}

void MapItemTempRhSensor::drawPictogram(QPainter* painter) const
{
    const QPointF points[] = {{0, -7}, {7, 5}, {-7, 5}};
    painter->drawPolygon(points, 3, Qt::OddEvenFill);
}
