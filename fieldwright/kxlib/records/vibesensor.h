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

    // Only 1 (vibration) and 2 (impact); anything else is logged and ignored.
    void setMapMode(unsigned int mode) override;
    void setEEMode(unsigned int mode) override;

private:
    void makeSensor();
};
