/*
 * Supplies what sets this MapItemSensor apart: its colour, its label style and the letter U as its
 * pictogram.
 */
#include "mapitemunderdesksensor.h"

#include <QPainter>

MapItemUnderdeskSensor::MapItemUnderdeskSensor(unsigned int id) : MapItemSensor(id)
{
    m_color = QColor(255, 224, 224);
}

MapItemSensor::Style MapItemUnderdeskSensor::style() const
{
    return {QT_TRANSLATE_NOOP("MapItemSensor", "Underdesk: %1\nSN: %2\nGroup: %3"), false, false, true};
}

void MapItemUnderdeskSensor::drawPictogram(QPainter* painter) const
{
    drawLetter(painter, QStringLiteral("U"));
}
