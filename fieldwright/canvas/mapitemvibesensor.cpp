/*
 * Sets the colour and the pictogram of a MapItemSensor.
 */
#include "mapitemvibesensor.h"

#include <QPainter>

MapItemVibeSensor::MapItemVibeSensor(unsigned int id) : MapItemSensor(id)
{
    m_color = QColor(255, 100, 100);
}

void MapItemVibeSensor::drawPictogram(QPainter* painter) const
{
    // The outline passes (0, 0) twice, which pinches it into two triangles.
    const QPointF points[] = {{-7, -7}, {0, 0}, {-7, 5}, {7, 5}, {0, 0}, {7, -7}};
    painter->drawPolygon(points, 6, Qt::OddEvenFill);
}
