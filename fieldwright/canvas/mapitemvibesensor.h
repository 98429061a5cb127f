#pragma once
// The floor-plan item of a vibration sensor.

#include "mapitemsensor.h"

class MapItemVibeSensor : public MapItemSensor
{
public:
    enum { Type = UserType + 16 };

    explicit MapItemVibeSensor(unsigned int id) : MapItemSensor(id) {}
    ~MapItemVibeSensor() override = default;

    int type() const override { return Type; }
};
