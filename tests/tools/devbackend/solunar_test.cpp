// The development backend's sun and moon records against independent computations: the
// foundation's solar calculator (the NOAA equations) for the sun, and for the moon a plain search
// of the altitude that libnova's full lunar theory gives, reduced to the horizon by libnova itself.

#include <gtest/gtest.h>
#include <libnova/libnova.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <optional>
#include <string>
#include <utility>

#include "devbackend/forecasts.h"
#include "devbackend/weather.h"
#include "platform/foundation/sun_calculator.h"

namespace kelvra {
namespace {

using json = nlohmann::json;

constexpr double kDaySeconds = 86400;

// A place and a date (its midnight UTC), and whether the sun rises and sets there that day.
struct SkyCase {
    const char* name;
    double lat, lon;
    double day;
    SunTimes::Kind sun = SunTimes::Kind::regular;
};

// The solunar data of a reply that covers one UTC date.
json solunarFor(double lat, double lon, double day) {
    devbackend::ForecastRequest request;
    request.lat = lat;
    request.lon = lon;
    request.models = {"gfs27"};
    request.forecastFields = {"solunar"};
    request.fromTs = day;
    request.toTs = day + 3600;
    return devbackend::forecastReply(devbackend::WeatherModel(1), request, day)["solunarData"];
}

std::optional<double> moment(const json& record, const char* key) {
    const auto it = record.find(key);
    if (it == record.end()) return std::nullopt;
    return it->get<double>();
}

// The date's local mean solar day at a longitude: from local mean midnight, a day long.
double localMidnight(double day, double lon) { return day - lon / 15 * 3600; }

// The moon's rise and set within [from, from + a day): its geocentric centre 0.7275 parallax − 34'
// above the horizon, found on a 10-minute grid and halved down to a second.
struct MoonEvents {
    std::optional<double> rise, set;
};

double moonAltitudeAboveHorizon(double t, double lat, double lon) {
    const double jd = t / kDaySeconds + 2440587.5;
    const double jde = jd + ln_get_dynamical_time_diff(jd) / kDaySeconds;
    ln_equ_posn j2000{}, equ{};
    ln_get_lunar_equ_coords(jde, &j2000);
    ln_get_equ_prec(&j2000, jde, &equ);  // from J2000 to the equinox of date
    ln_lnlat_posn observer{lon, lat};
    ln_hrz_posn hrz{};
    ln_get_hrz_from_equ(&equ, &observer, jd, &hrz);
    const double parallax = std::asin(6378.14 / ln_get_lunar_earth_dist(jd)) * 180 / std::numbers::pi;
    return hrz.alt - (0.7275 * parallax - 0.5667);
}

MoonEvents referenceMoonEvents(double lat, double lon, double from) {
    MoonEvents events;
    constexpr double kStep = 600;
    double t0 = from, a0 = moonAltitudeAboveHorizon(t0, lat, lon);
    for (double t1 = from + kStep; t1 <= from + kDaySeconds; t1 += kStep) {
        const double a1 = moonAltitudeAboveHorizon(t1, lat, lon);
        if ((a0 < 0) != (a1 < 0)) {
            double lo = t0, hi = t1;
            while (hi - lo > 1) {
                const double mid = (lo + hi) / 2;
                ((moonAltitudeAboveHorizon(mid, lat, lon) < 0) == (a0 < 0) ? lo : hi) = mid;
            }
            auto& slot = a0 < 0 ? events.rise : events.set;
            if (!slot) slot = (lo + hi) / 2;
        }
        t0 = t1, a0 = a1;
    }
    return events;
}

// Dates as midnight UTC.
constexpr double k2024_03_20 = 1710892800;
constexpr double k2024_06_06 = 1717632000;
constexpr double k2024_06_10 = 1717977600;
constexpr double k2024_06_13 = 1718236800;
constexpr double k2024_06_14 = 1718323200;
constexpr double k2024_06_21 = 1718928000;
constexpr double k2024_06_22 = 1719014400;
constexpr double k2024_06_28 = 1719532800;
constexpr double k2024_09_22 = 1726963200;
constexpr double k2024_12_07 = 1733529600;
constexpr double k2024_12_15 = 1734220800;
constexpr double k2024_12_21 = 1734739200;
constexpr double k2025_03_10 = 1741564800;
constexpr double k2026_04_18 = 1776470400;
constexpr double k2026_05_18 = 1779062400;
constexpr double k2026_10_27 = 1793059200;

const SkyCase kPlaces[] = {
    {"Marseille, June", 43.3, 5.4, k2024_06_10},
    {"Marseille, a day without moonset", 43.3, 5.4, k2024_06_13},
    {"Sydney, December", -33.87, 151.21, k2024_12_21},
    {"Honolulu, March", 21.3, -157.86, k2024_03_20},
    {"Reykjavik, September", 64.15, -21.94, k2024_09_22},
    {"Tromso, polar night", 69.6, 18.9, k2024_12_15, SunTimes::Kind::polarNight},
    {"Tromso, December, the moon rises", 69.6, 18.9, k2024_12_07, SunTimes::Kind::polarNight},
    {"Tromso, midnight sun", 69.6, 18.9, k2024_06_21, SunTimes::Kind::polarDay},
    {"Tromso, March", 69.6, 18.9, k2025_03_10},
    {"Tromso, the midnight sun begins", 69.6, 18.9, k2026_05_18},
    {"Longyearbyen, the sun rises and no longer sets", 78.22, 15.63, k2026_04_18},
    {"Longyearbyen, polar night", 78.22, 15.63, k2026_10_27, SunTimes::Kind::polarNight},
};

TEST(DevBackendSolunar, SunRisesAndSetsWhenTheSolarCalculatorSays) {
    for (const SkyCase& c : kPlaces) {
        SCOPED_TRACE(c.name);
        const json sun = solunarFor(c.lat, c.lon, c.day)["sunData"];
        ASSERT_EQ(sun.size(), 1u);
        // The same span as the record: the place's mean solar day.
        const double from = localMidnight(c.day, c.lon);
        const SunTimes expected = SunCalculator(c.lat, c.lon).sunTimesBetween(Date(from), Date(from + kDaySeconds));
        ASSERT_EQ(expected.kind, c.sun);
        // Polar night or midnight sun: no event, and no made-up one; the days the midnight sun
        // begins or ends have only one of them.
        for (const auto& [key, when] : {std::pair{"rise", expected.sunrise}, std::pair{"set", expected.sunset}}) {
            SCOPED_TRACE(key);
            const auto served = moment(sun[0], key);
            ASSERT_EQ(served.has_value(), when.has_value());
            if (served) {
                EXPECT_NEAR(*served, when->seconds, 60);
            }
        }
    }
}

TEST(DevBackendSolunar, MoonRisesAndSetsWhenItsAltitudeCrossesTheHorizon) {
    for (const SkyCase& c : kPlaces) {
        SCOPED_TRACE(c.name);
        const json moon = solunarFor(c.lat, c.lon, c.day)["moonData"];
        ASSERT_EQ(moon.size(), 1u);
        const MoonEvents expected = referenceMoonEvents(c.lat, c.lon, localMidnight(c.day, c.lon));
        for (const auto& [key, when] : {std::pair{"rise", expected.rise}, std::pair{"set", expected.set}}) {
            SCOPED_TRACE(key);
            const auto served = moment(moon[0], key);
            ASSERT_EQ(served.has_value(), when.has_value());
            if (served) {
                EXPECT_NEAR(*served, *when, 60);
            }
        }
    }
}

TEST(DevBackendSolunar, MoonPhaseIsASignedLitPercentWaxingPositive) {
    // At noon UTC on the equator's prime meridian; the lunar phases of June 2024 in UTC.
    const struct {
        const char* name;
        double day;
        double phase;
        double tolerance;
        int phaseName;
    } kCases[] = {
        {"first quarter (14 June 05:18)", k2024_06_14, 50, 8, 2},
        {"the day before full moon (22 June 01:08)", k2024_06_21, 99, 1.5, 4},
        {"the day of full moon, waning", k2024_06_22, -99, 1.5, 4},
        {"last quarter (28 June 21:53)", k2024_06_28, -50, 8, 6},
        {"new moon (6 June 12:38)", k2024_06_06, 0, 1, 0},
        {"waxing crescent", k2024_06_10, 17, 8, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const json moon = solunarFor(0, 0, c.day)["moonData"];
        ASSERT_EQ(moon.size(), 1u);
        EXPECT_NEAR(moon[0]["phase"].get<double>(), c.phase, c.tolerance);
        EXPECT_EQ(moon[0]["phaseName"].get<int>(), c.phaseName);
    }
}

}  // namespace
}  // namespace kelvra
