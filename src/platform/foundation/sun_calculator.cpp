#include "platform/foundation/sun_calculator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <optional>
#include <ostream>
#include <vector>

namespace kelvra {
namespace {

constexpr double kSecondsPerDay = 86400;
constexpr double kDeg = std::numbers::pi / 180;

double toRadians(double degrees) { return degrees * kDeg; }
double toDegrees(double radians) { return radians / kDeg; }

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

// sin(altitude) − cos(zenith): positive while the sun's centre is above the event's zenith distance.
double heightAboveEvent(double unixSeconds, double latitude, double longitude, double zenith) {
    const SolarPosition position = solarPosition(unixSeconds);
    // True solar time, in days; the hour angle is 0 at true noon.
    const double solarDays = (unixSeconds + longitude * 240 + position.equationOfTime * 60) / kSecondsPerDay;
    const double hourAngle = (solarDays - 0.5) * 2 * std::numbers::pi;
    const double lat = toRadians(latitude);
    return std::sin(lat) * std::sin(position.declination) +
           std::cos(lat) * std::cos(position.declination) * std::cos(hourAngle) - std::cos(toRadians(zenith));
}

// The moment of true solar time `solarSeconds` (0 midnight, 43200 noon, counted from 1970) at a
// longitude: its mean solar time corrected by the equation of time.
double trueSolarMoment(double solarSeconds, double longitude) {
    const double mean = solarSeconds - longitude * 240;
    double t = mean;
    for (int i = 0; i < 2; ++i) t = mean - solarPosition(t).equationOfTime * 60;
    return t;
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
    // The solar day around the true noon nearest the given moment: from one lower transit to the next.
    const double solarNoon = std::round((noon.seconds + longitude_ * 240 - kSecondsPerDay / 2) / kSecondsPerDay) *
                                 kSecondsPerDay + kSecondsPerDay / 2;
    return sunTimesBetween(Date(trueSolarMoment(solarNoon - kSecondsPerDay / 2, longitude_)),
                           Date(trueSolarMoment(solarNoon + kSecondsPerDay / 2, longitude_)));
}

SunTimes SunCalculator::sunTimesBetween(Date from, Date to) const {
    const auto height = [&](double t) { return heightAboveEvent(t, latitude_, longitude_, zenith_); };
    // The sun climbs from a lower transit to the upper one and sinks from there to the next lower
    // one, so between consecutive transits it crosses the event's height at most once. The span is
    // cut at every transit inside it and each piece searched by halving.
    std::vector<double> edges{from.seconds};
    const double firstHalfDay = std::floor((from.seconds + longitude_ * 240) / (kSecondsPerDay / 2)) - 1;
    for (double k = firstHalfDay;; ++k) {
        const double transit = trueSolarMoment(k * kSecondsPerDay / 2, longitude_);
        if (transit >= to.seconds) break;
        if (transit > from.seconds) edges.push_back(transit);
    }
    edges.push_back(to.seconds);

    SunTimes times;
    const bool upAtStart = height(from.seconds) > 0;
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        double lo = edges[i], hi = edges[i + 1];
        const bool upAtLo = height(lo) > 0;
        if (upAtLo == (height(hi) > 0)) continue;
        while (hi - lo > 0.01) {
            const double mid = (lo + hi) / 2;
            ((height(mid) > 0) == upAtLo ? lo : hi) = mid;
        }
        std::optional<Date>& event = upAtLo ? times.sunset : times.sunrise;
        if (!event) event = Date((lo + hi) / 2);
    }
    if (!times.sunrise && !times.sunset) {
        times.kind = upAtStart ? SunTimes::Kind::polarDay : SunTimes::Kind::polarNight;
    }
    return times;
}

SunTimes SunCalculator::sunTimesForDay(int year, int month, int day, double utcOffsetSeconds) const {
    const std::chrono::sys_days date{std::chrono::year{year} / month / day};
    const double midnight =
        static_cast<double>(date.time_since_epoch().count()) * kSecondsPerDay - utcOffsetSeconds;
    return sunTimesBetween(Date(midnight), Date(midnight + kSecondsPerDay));
}

}  // namespace kelvra
