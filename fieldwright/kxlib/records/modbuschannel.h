#pragma once
// One Modbus channel of an input/output node.

#include <QString>

struct ModbusChannel
{
    int channel = 0;
    QString name;
};
