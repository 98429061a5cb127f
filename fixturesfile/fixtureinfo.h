/*
 * Carries a catalogue row after conversion, with numeric attributes as 32-bit unsigned integers or
 * doubles, descriptive ones as text.
 */
#pragma once
#include <cstdint>
#include <string>

namespace fixturesfile {

// One product of the fixture catalogue, converted.
struct FixtureInfo
{
    uint32_t ProdCode = 0;
    std::string ProdType;
    std::string ProdName;
    std::string WirelessType;
    // Written in hexadecimal: "10" in the row gives 16.
    uint32_t Lightbars = 0;
    uint32_t MinDim = 0;
    double P0 = 0;
    double P1 = 0;
    double P100 = 0;
    uint32_t OverTempThresholdLow = 0;
    uint32_t OverTempThresholdHigh = 0;
    uint32_t OverTempDummingLimit = 0;
    uint32_t ISenseThreshold = 0;
};

}  // namespace fixturesfile
