#pragma once
// A vibration sensor node.

#include "sensor.h"

class VibeSensor : public Sensor
{
    Q_OBJECT

public:
    VibeSensor();
    explicit VibeSensor(QUuid uuid);
    ~VibeSensor() override = default;

private:
    void init();
};
