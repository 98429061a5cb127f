#pragma once
// A smart cord: a plug-in sensor node that reports what it powers.

#include "sensor.h"

class SmartCord : public Sensor
{
    Q_OBJECT

public:
    SmartCord();
    explicit SmartCord(QUuid uuid);
    ~SmartCord() override = default;

private:
    void init();
};
