#pragma once
// The floor-plan item of a smart cord.

#include "mapitemsensor.h"

class MapItemSmartCord : public MapItemSensor
{
public:
    enum { Type = UserType + 13 };

    explicit MapItemSmartCord(unsigned int id) : MapItemSensor(id) {}
    ~MapItemSmartCord() override = default;

    int type() const override { return Type; }
};
