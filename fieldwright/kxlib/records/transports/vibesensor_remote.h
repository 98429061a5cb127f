#pragma once
// Transport of a vibration sensor through a gateway: the mode registers, then
// the common sensor programming.

#include "sensor_remote.h"

class VibeSensor_Remote : public Sensor_Remote
{
    Q_OBJECT

public:
    VibeSensor_Remote() = default;
    VibeSensor_Remote(unsigned long serialNumber, unsigned int shortAddress)
        : Sensor_Remote(serialNumber, shortAddress)
    {
    }

    KXResult toPhysicalSensor(RVModel* model, Sensor* mapRecord) override;
};
