#pragma once
// The floor-plan item of a smart cord: a diamond.

#include "mapitemsensor.h"

class MapItemSmartCord : public MapItemSensor
{
public:
    enum { Type = UserType + 13 };

    explicit MapItemSmartCord(unsigned int id);
    ~MapItemSmartCord() override = default;

    int type() const override { return Type; }

protected:
    void drawPictogram(QPainter* painter) const override;
};
