/*
 * Computes the UTC minute of sunrise or sunset from polynomials in Julian centuries counted from
 * 2000. Both public calls turn the date into a Julian day and hand it to eventUTC, where they
 * differ only in the sign of the hour angle. The helpers for the sun's position return degrees,
 * but hourAngleSunrise returns radians. No state is kept between calls.
 */
#include "suncalc.h"

#include <cmath>
#include <numbers>

namespace kxsched {

namespace {

constexpr double kZenith = 90.833;

double rad(double d) { return d * std::numbers::pi / 180.0; }
double deg(double r) { return r * 180.0 / std::numbers::pi; }

double julianCentury(double jd) { return (jd - 2451545.0) / 36525.0; }
double jdFromCentury(double t) { return t * 36525.0 + 2451545.0; }

double geomMeanLongSun(double t)
{
    double l0 = 280.46646 + t * (36000.76983 + 0.0003032 * t);
    // fmod keeps the sign of its first argument, so dates before 2000 can leave a negative
    // remainder that needs one more turn.
    l0 = std::fmod(l0, 360.0);
    return l0 < 0 ? l0 + 360.0 : l0;
}

double geomMeanAnomalySun(double t) { return 357.52911 + t * (35999.05029 - 0.0001537 * t); }

double eccentricityEarthOrbit(double t) { return 0.016708634 - t * (0.000042037 + 0.0000001267 * t); }

double sunEqOfCenter(double t)
{
    double m = rad(geomMeanAnomalySun(t));
    return std::sin(m) * (1.914602 - t * (0.004817 + 0.000014 * t)) + std::sin(2 * m) * (0.019993 - 0.000101 * t) +
           std::sin(3 * m) * 0.000289;
}

double sunApparentLong(double t)
{
    double trueLong = geomMeanLongSun(t) + sunEqOfCenter(t);
    double omega = 125.04 - 1934.136 * t;
    return trueLong - 0.00569 - 0.00478 * std::sin(rad(omega));
}

double obliquityCorrection(double t)
{
    double seconds = 21.448 - t * (46.8150 + t * (0.00059 - t * 0.001813));
    double e0 = 23.0 + (26.0 + seconds / 60.0) / 60.0;
    double omega = 125.04 - 1934.136 * t;
    return e0 + 0.00256 * std::cos(rad(omega));
}

double sunDeclination(double t)
{
    return deg(std::asin(std::sin(rad(obliquityCorrection(t))) * std::sin(rad(sunApparentLong(t)))));
}

// Minutes of time.
double equationOfTime(double t)
{
    double epsilon = obliquityCorrection(t);
    double l0 = geomMeanLongSun(t);
    double e = eccentricityEarthOrbit(t);
    double m = geomMeanAnomalySun(t);
    double y = std::tan(rad(epsilon) / 2.0);
    y *= y;
    double etime = y * std::sin(2.0 * rad(l0)) - 2.0 * e * std::sin(rad(m)) +
                   4.0 * e * y * std::sin(rad(m)) * std::cos(2.0 * rad(l0)) - 0.5 * y * y * std::sin(4.0 * rad(l0)) -
                   1.25 * e * e * std::sin(2.0 * rad(m));
    // Four minutes of time pass for each degree the earth turns.
    return deg(etime) * 4.0;
}

std::optional<double> hourAngleSunrise(double lat, double solarDec)
{
    double latRad = rad(lat);
    double sdRad = rad(solarDec);
    double arg = std::cos(rad(kZenith)) / (std::cos(latRad) * std::cos(sdRad)) - std::tan(latRad) * std::tan(sdRad);
    // The negated range test refuses NaN as well. Outside the range acos has no real result: the
    // sun stays above or below the zenith limit all day.
    if (!(arg >= -1.0 && arg <= 1.0))
        return std::nullopt;
    return std::acos(arg);
}

// Two passes: the second evaluates the sun at the time the first one found.
std::optional<double> eventUTC(bool rise, double jd, double lat, double lngWest)
{
    double t = julianCentury(jd);
    double timeUTC = 0;
    for (int pass = 0; pass < 2; ++pass) {
        double tt = pass == 0 ? t : julianCentury(jdFromCentury(t) + timeUTC / 1440.0);
        double eqTime = equationOfTime(tt);
        auto ha = hourAngleSunrise(lat, sunDeclination(tt));
        if (!ha)
            return std::nullopt;
        double hourAngle = rise ? *ha : -*ha;
        double delta = lngWest - deg(hourAngle);
        // At longitude 0 with an hour angle of 90 degrees and eqTime 0, sunrise is 720 - 360 = 360
        // (6:00) and sunset 1080 (18:00). The result is not wrapped into one day: at 151 degrees
        // east the same sunrise is -244, on the previous UTC date.
        timeUTC = 720.0 + 4.0 * delta - eqTime;
    }
    return timeUTC;
}

}  // namespace

double SunCalc::julianDay(int year, int month, int day)
{
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end of the counted year. 2000-01-01 becomes month 13 of 1999 and gives 2451544.5,
    // where the half marks midnight.
    if (month <= 2) {
        year -= 1;
        month += 12;
    }
    double a = std::floor(year / 100.0);
    double b = 2 - a + std::floor(a / 4.0);
    return std::floor(365.25 * (year + 4716)) + std::floor(30.6001 * (month + 1)) + day + b - 1524.5;
}

std::optional<double> SunCalc::sunriseUTC(int year, int month, int day, double latitude, double longitudeWest)
{
    return eventUTC(true, julianDay(year, month, day), latitude, longitudeWest);
}

std::optional<double> SunCalc::sunsetUTC(int year, int month, int day, double latitude, double longitudeWest)
{
    return eventUTC(false, julianDay(year, month, day), latitude, longitudeWest);
}

}  // namespace kxsched
