#pragma once
// Transport of a vibration sensor on a USB cable: the mode registers, then the
// common sensor programming.

#include "sensor_usb.h"

class VibeSensor_USB : public Sensor_USB
{
    Q_OBJECT

public:
    explicit VibeSensor_USB(const QString& portName) : Sensor_USB(portName) {}

    KXResult toPhysicalSensor(RVModel* model, Sensor* mapRecord) override;
};
