#pragma once
// The floor-plan item of a Bluetooth retrofit: a circle with a B.

#include "mapitemsensor.h"

class MapItemBluetoothRetrofit : public MapItemSensor
{
public:
    enum { Type = UserType + 18 };

    explicit MapItemBluetoothRetrofit(unsigned int id);
    ~MapItemBluetoothRetrofit() override = default;

    int type() const override { return Type; }

protected:
    Style style() const override;
    void drawPictogram(QPainter* painter) const override;
};
