#pragma once
// The floor-plan item of a current-transformer power meter: a dial.

#include "mapitemsensor.h"

class MapItemCCSPowerMeter : public MapItemSensor
{
public:
    enum { Type = UserType + 17 };

    explicit MapItemCCSPowerMeter(unsigned int id);
    ~MapItemCCSPowerMeter() override = default;

    int type() const override { return Type; }

protected:
    Style style() const override;
    void drawPictogram(QPainter* painter) const override;
};
