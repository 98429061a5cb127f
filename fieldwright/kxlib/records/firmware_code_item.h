#pragma once
// One row of the firmware code list: the firmware kind and board of a code.

#include <QString>

class Firmware_Code_Item
{
public:
    unsigned int code = 0;
    QString type;
    QString target;
};
