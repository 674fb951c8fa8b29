#include "platform/foundation/sun_calculator.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>

namespace kelvra {
namespace {

constexpr double kSecondsPerDay = 86400;
constexpr double kDeg = std::numbers::pi / 180;

double toRadians(double degrees) { return degrees * kDeg; }
double toDegrees(double radians) { return radians / kDeg; }

// Days from 1970-01-01 to year-month-day in the proleptic Gregorian calendar.
long daysFromCivil(long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

struct SolarPosition {
    double declination;     // radians
    double equationOfTime;  // minutes: apparent minus mean solar time
};

SolarPosition solarPosition(double unixSeconds) {
    const double julianDay = unixSeconds / kSecondsPerDay + 2440587.5;
    const double t = (julianDay - 2451545.0) / 36525.0;  // Julian centuries since J2000

    const double meanLongitude = std::fmod(280.46646 + t * (36000.76983 + t * 0.0003032), 360.0);
    const double meanAnomaly = 357.52911 + t * (35999.05029 - 0.0001537 * t);
    const double eccentricity = 0.016708634 - t * (0.000042037 + 0.0000001267 * t);
    const double m = toRadians(meanAnomaly);
    const double centre = std::sin(m) * (1.914602 - t * (0.004817 + 0.000014 * t)) +
                          std::sin(2 * m) * (0.019993 - 0.000101 * t) + std::sin(3 * m) * 0.000289;
    const double trueLongitude = meanLongitude + centre;
    const double omega = toRadians(125.04 - 1934.136 * t);
    const double apparentLongitude = trueLongitude - 0.00569 - 0.00478 * std::sin(omega);
    const double meanObliquity =
        23.0 + (26.0 + (21.448 - t * (46.815 + t * (0.00059 - t * 0.001813))) / 60.0) / 60.0;
    const double obliquity = toRadians(meanObliquity + 0.00256 * std::cos(omega));

    const double declination = std::asin(std::sin(obliquity) * std::sin(toRadians(apparentLongitude)));

    const double y = std::pow(std::tan(obliquity / 2), 2);
    const double l0 = toRadians(meanLongitude);
    const double equation = y * std::sin(2 * l0) - 2 * eccentricity * std::sin(m) +
                            4 * eccentricity * y * std::sin(m) * std::cos(2 * l0) -
                            0.5 * y * y * std::sin(4 * l0) -
                            1.25 * eccentricity * eccentricity * std::sin(2 * m);
    return {declination, 4 * toDegrees(equation)};
}

// Cosine of the hour angle at which the sun's centre reaches the zenith distance; outside
// [-1, 1] when it never does that day (above -1: never sets; below: never rises).
double cosHourAngle(double latitude, double declination, double zenith) {
    const double lat = toRadians(latitude);
    return (std::cos(toRadians(zenith)) - std::sin(lat) * std::sin(declination)) /
           (std::cos(lat) * std::cos(declination));
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const SunTimes& times) {
    switch (times.kind) {
        case SunTimes::Kind::polarDay: return os << "SunTimes(polar day)";
        case SunTimes::Kind::polarNight: return os << "SunTimes(polar night)";
        case SunTimes::Kind::regular: break;
    }
    os << "SunTimes(rise ";
    if (times.sunrise) os << *times.sunrise; else os << "none";
    os << ", set ";
    if (times.sunset) os << *times.sunset; else os << "none";
    return os << ")";
}

SunCalculator::SunCalculator(double latitude, double longitude, double zenith)
    : latitude_(std::clamp(latitude, -90.0, 90.0)), longitude_(longitude), zenith_(zenith) {}

SunTimes SunCalculator::sunTimesNear(Date noon) const {
    // Mean solar noon at this longitude nearest the given moment; the equation of time then moves
    // it to the true transit, and the hour angle of the zenith distance to rise and set.
    const double offset = longitude_ * 240;  // seconds of mean solar time east of Greenwich
    const double day = std::round((noon.seconds + offset - kSecondsPerDay / 2) / kSecondsPerDay);
    const double meanNoon = day * kSecondsPerDay + kSecondsPerDay / 2 - offset;

    double transit = meanNoon;
    for (int i = 0; i < 2; ++i) transit = meanNoon - solarPosition(transit).equationOfTime * 60;

    const double cosAtTransit = cosHourAngle(latitude_, solarPosition(transit).declination, zenith_);
    if (cosAtTransit > 1) return {SunTimes::Kind::polarNight, std::nullopt, std::nullopt};
    if (cosAtTransit < -1) return {SunTimes::Kind::polarDay, std::nullopt, std::nullopt};

    // Declination and equation of time change during the day: iterate at the event itself.
    auto event = [&](double sign) {
        double t = transit + sign * toDegrees(std::acos(cosAtTransit)) * 240;
        for (int i = 0; i < 3; ++i) {
            const SolarPosition position = solarPosition(t);
            const double c = std::clamp(cosHourAngle(latitude_, position.declination, zenith_), -1.0, 1.0);
            t = meanNoon - position.equationOfTime * 60 + sign * toDegrees(std::acos(c)) * 240;
        }
        return Date(t);
    };
    return {SunTimes::Kind::regular, event(-1), event(+1)};
}

SunTimes SunCalculator::sunTimesForDay(int year, int month, int day, double utcOffsetSeconds) const {
    const double midnightGMT =
        static_cast<double>(daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day))) *
        kSecondsPerDay;
    return sunTimesNear(Date(midnightGMT + kSecondsPerDay / 2 - utcOffsetSeconds));
}

}  // namespace kelvra
