#pragma once
// The floor-plan item of a Bluetooth retrofit node.

#include "mapitemsensor.h"

class MapItemBluetoothRetrofit : public MapItemSensor
{
public:
    enum { Type = UserType + 18 };

    explicit MapItemBluetoothRetrofit(unsigned int id) : MapItemSensor(id) {}
    ~MapItemBluetoothRetrofit() override = default;

    int type() const override { return Type; }
};
