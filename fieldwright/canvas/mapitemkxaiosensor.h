#pragma once
// The floor-plan item of an analogue input/output node: a triangle pointing down.

#include "mapitemsensor.h"

class MapItemKXAIOSensor : public MapItemSensor
{
public:
    enum { Type = UserType + 12 };

    explicit MapItemKXAIOSensor(unsigned int id);
    ~MapItemKXAIOSensor() override = default;

    int type() const override { return Type; }

protected:
    void drawPictogram(QPainter* painter) const override;
};
