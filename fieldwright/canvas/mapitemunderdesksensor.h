#pragma once
// The floor-plan item of an under-desk sensor.

#include "mapitemsensor.h"

class MapItemUnderdeskSensor : public MapItemSensor
{
public:
    enum { Type = UserType + 19 };

    explicit MapItemUnderdeskSensor(unsigned int id) : MapItemSensor(id) {}
    ~MapItemUnderdeskSensor() override = default;

    int type() const override { return Type; }
};
