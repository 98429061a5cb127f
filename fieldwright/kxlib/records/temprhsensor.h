#pragma once
// A temperature and humidity sensor node.

#include "sensor.h"

class TempRhSensor : public Sensor
{
    Q_OBJECT

public:
    TempRhSensor();
    explicit TempRhSensor(QUuid uuid);
    ~TempRhSensor() override = default;

private:
    void init();
};
