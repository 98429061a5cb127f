/*
 * Supplies a sensor item's pale blue colour, its letter B and a text pattern that is only marked
 * for translation here, not translated.
 */
#include "mapitembluetoothretrofit.h"

#include <QPainter>

MapItemBluetoothRetrofit::MapItemBluetoothRetrofit(unsigned int id) : MapItemSensor(id)
{
    m_color = QColor(224, 224, 255);
}

MapItemSensor::Style MapItemBluetoothRetrofit::style() const
{
    return {QT_TRANSLATE_NOOP("MapItemSensor", "BTR: %1\nSN: %2\nGroup: %3"), false, false, true};
}

void MapItemBluetoothRetrofit::drawPictogram(QPainter* painter) const
{
    drawLetter(painter, QStringLiteral("B"));
}
