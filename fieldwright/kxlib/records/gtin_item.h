#pragma once
// One row of the GTIN list: a DALI driver and how its power is metered.

#include <QString>

class GTIN_Item
{
public:
    QString code_str;
    unsigned int power_meter_method = 0;
    QString name;
};
