/*
 * Gives a sensor item its light blue colour and draws the triangle with the pen and brush already
 * set.
 */
#include "mapitemkxaiosensor.h"

#include <QPainter>

MapItemKXAIOSensor::MapItemKXAIOSensor(unsigned int id) : MapItemSensor(id)
{
    m_color = QColor(150, 150, 255);
}

void MapItemKXAIOSensor::drawPictogram(QPainter* painter) const
{
    const QPointF points[] = {{-7, -7}, {7, -7}, {0, 5}};
    painter->drawPolygon(points, 3, Qt::OddEvenFill);
}
