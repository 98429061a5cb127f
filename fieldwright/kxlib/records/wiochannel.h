#pragma once
// One analogue input channel of an input/output node.

#include <QString>

struct WioChannel
{
    int index = 0;
    // 1 "0 - 10 V voltage sense", 2 "4 - 20 mA current sense".
    int mode = 1;
    QString name;
    double gain = 0;
    double offset = 0;
    double rangeMin = 0;
    double rangeMax = 0;
    QString units;
};
