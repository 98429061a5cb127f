#pragma once
// One row of the fixture catalogue: what a product code register value stands for.

#include <QString>

#include "kxdebug.h"

class platform
{
public:
    platform() = default;
    ~platform() = default;

    // Adapter-based KXA products of the V series, the VS-01 aside.
    bool isKXAV() const;
    bool isKXAV_S_01() const;
    bool isXEMDALI() const;
    // Full scale of the ambient light reading: Success with the divisor, or Failure.
    KXResult getAmbientDivisor(unsigned long& divisor) const;

    unsigned int prodCodeReg = 0;
    QString type;
    QString name;
    QString wirelessType;
    unsigned int lightbars = 0;
    unsigned int minDim = 0;
    double p0 = 0.0;
    double p1 = 0.0;
    double p100 = 0.0;
    unsigned int overTempThresholdLow = 0;
    unsigned int overTempThresholdHigh = 0;
    unsigned int overTempDimmingLimit = 0;
    unsigned int iSenseThreshold = 0;
};
