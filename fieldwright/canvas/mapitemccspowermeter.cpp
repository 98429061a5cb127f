/*
 * Gives a sensor item its olive colour, a dial with an orange segment and a text pattern only
 * marked for translation here.
 */
#include "mapitemccspowermeter.h"

#include <QPainter>

MapItemCCSPowerMeter::MapItemCCSPowerMeter(unsigned int id) : MapItemSensor(id)
{
    m_color = QColor(150, 150, 0);
}

MapItemSensor::Style MapItemCCSPowerMeter::style() const
{
    return {QT_TRANSLATE_NOOP("MapItemSensor", "Sensor: %1\nSN: %2\nGroup: %3"), false, false, true};
}

void MapItemCCSPowerMeter::drawPictogram(QPainter* painter) const
{
    drawDial(painter, QColor(255, 165, 0));
}
