#pragma once
// A Bluetooth retrofit node; a sensor kind without settings of its own.

#include "sensor.h"

class BluetoothRetrofit : public Sensor
{
    Q_OBJECT

public:
    BluetoothRetrofit();
    explicit BluetoothRetrofit(QUuid uuid);
    ~BluetoothRetrofit() override = default;

private:
    void init();
};
