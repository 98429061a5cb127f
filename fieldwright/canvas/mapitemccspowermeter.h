#pragma once
// The floor-plan item of a power meter node.

#include "mapitemsensor.h"

class MapItemCCSPowerMeter : public MapItemSensor
{
public:
    enum { Type = UserType + 17 };

    explicit MapItemCCSPowerMeter(unsigned int id) : MapItemSensor(id) {}
    ~MapItemCCSPowerMeter() override = default;

    int type() const override { return Type; }
};
