#pragma once
// The floor-plan item of a vibration sensor: an hourglass.

#include "mapitemsensor.h"

class MapItemVibeSensor : public MapItemSensor
{
public:
    enum { Type = UserType + 16 };

    explicit MapItemVibeSensor(unsigned int id);
    ~MapItemVibeSensor() override = default;

    int type() const override { return Type; }

protected:
    void drawPictogram(QPainter* painter) const override;
};
