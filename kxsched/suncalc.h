#pragma once
#include <optional>

namespace kxsched {

// Sunrise and sunset after the NOAA solar calculation (zenith 90.833 degrees).
class SunCalc
{
public:
    // Minutes after 0:00 UTC of the date; longitude positive to the west.
    // Nothing when the sun does not rise or set that day.
    static std::optional<double> sunriseUTC(int year, int month, int day, double latitude, double longitudeWest);
    static std::optional<double> sunsetUTC(int year, int month, int day, double latitude, double longitudeWest);

    static double julianDay(int year, int month, int day);
};

}  // namespace kxsched
