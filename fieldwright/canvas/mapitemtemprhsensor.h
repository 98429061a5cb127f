#pragma once
// The floor-plan item of a temperature and humidity sensor: a triangle pointing up.

#include "mapitemsensor.h"

class MapItemTempRhSensor : public MapItemSensor
{
public:
    enum { Type = UserType + 11 };

    explicit MapItemTempRhSensor(unsigned int id);
    ~MapItemTempRhSensor() override = default;

    int type() const override { return Type; }

protected:
    void drawPictogram(QPainter* painter) const override;
};
