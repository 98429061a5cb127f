#pragma once
// The floor-plan item of an under-desk sensor: a circle with a U.

#include "mapitemsensor.h"

class MapItemUnderdeskSensor : public MapItemSensor
{
public:
    enum { Type = UserType + 19 };

    explicit MapItemUnderdeskSensor(unsigned int id);
    ~MapItemUnderdeskSensor() override = default;

    int type() const override { return Type; }

protected:
    Style style() const override;
    void drawPictogram(QPainter* painter) const override;
};
