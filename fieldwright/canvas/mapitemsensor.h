#pragma once
// Base of the floor-plan items of the sensor kinds.

#include <QBrush>

#include "mapitemdevice.h"

class Sensor;

class MapItemSensor : public MapItemDevice
{
public:
    explicit MapItemSensor(unsigned int id);
    ~MapItemSensor() override = default;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    virtual void setFillColor(const QColor& color);
    virtual void fixRect();

    void setSensor(Sensor* sensor) { m_sensor = sensor; }
    Sensor* sensor() const { return m_sensor; }

    static bool s_showNames;
    static bool s_showSerialNumbers;

protected:
    Sensor* m_sensor = nullptr;
    QBrush fillBrush;
};
