#pragma once
// An under-desk occupancy sensor node.

#include "sensor.h"

class UnderdeskSensor : public Sensor
{
    Q_OBJECT

public:
    UnderdeskSensor();
    explicit UnderdeskSensor(QUuid uuid);
    ~UnderdeskSensor() override = default;

private:
    void init();
};
