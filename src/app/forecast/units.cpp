/*
 * Converts forecast values between their stored SI units and the units shown to a user, and turns
 * wind speeds into short text. A scale conversion that runs both ways multiplies by a constant one
 * way and divides by the same constant the other, while Beaufort numbers come from a table of
 * speed bounds. The wind speed formatter converts first and only then decides about rounding, from
 * the converted figure.
 */
#include "app/forecast/units.h"

#include <array>
#include <cmath>
#include <utility>

#include "app/categories/text_format_helper.h"

namespace kelvra {
namespace {

// These factors are rounded, and the rounding shows in the results: 10000 m gives 6.2 miles.
// Changing a digit changes displayed figures in both directions of a pair.
constexpr double kMilesPerMeter = 0.00062;
constexpr double kNauticalMilesPerMeter = 0.000539957;
constexpr double kMphPerMS = 2.24;
constexpr double kKmhPerMS = 3.6;
constexpr double kKnotsPerMS = 1.94;
constexpr double kFeetPerMeter = 3.28;
constexpr double kLbsPerKg = 2.20462262185;
constexpr double kMMPerInch = 25.4;
constexpr double kPi = 3.141592653589793;

// One row of the lookup. Rows must rise by bound, because the first row whose bound exceeds the
// speed wins: exactly 5.5 m/s skips the row ending at 5.5 and gives 4.
struct BeaufortStep {
    double upperBoundMS;
    double number;
};

// Upper bound (exclusive) in m/s and the Beaufort number below it. Constant data: nothing to
// build at run time, so concurrent first calls are safe.
constexpr std::array<BeaufortStep, 13> kBeaufortTable{{
    {0.3, 0}, {1.6, 1}, {3.4, 2}, {5.5, 3}, {8.0, 4}, {10.8, 5}, {13.9, 6},
    {17.2, 7}, {20.8, 8}, {24.5, 9}, {28.5, 10}, {32.7, 11}, {1000, 12},
}};

}  // namespace

double ZTMUnit::milesFromMeters(double meters) { return meters * kMilesPerMeter; }
double ZTMUnit::nauticalMilesFromMeters(double meters) { return meters * kNauticalMilesPerMeter; }
double ZTMUnit::kilometersFromMeters(double meters) { return meters / 1000; }

double ZTMUnit::mphFromMS(double ms) { return ms * kMphPerMS; }
double ZTMUnit::kmhFromMS(double ms) { return ms * kKmhPerMS; }
double ZTMUnit::knotsFromMS(double ms) { return ms * kKnotsPerMS; }
double ZTMUnit::msFromKnots(double knots) { return knots / kKnotsPerMS; }
double ZTMUnit::msFromKmh(double kmh) { return kmh / kKmhPerMS; }
double ZTMUnit::msFromMph(double mph) { return mph / kMphPerMS; }

// Not an exact inverse of bftFromMS, which uses the table: 6 m/s gives 4, and 4 gives 0.836 × 8 =
// 6.688 m/s. A negative number gives NaN.
double ZTMUnit::msFromBft(double bft) { return 0.836 * std::pow(bft, 1.5); }

double ZTMUnit::bftFromMS(double ms) {
    // Without this test a speed of 1000 m/s or more, or an infinite one, would pass every bound
    // and end at the final 0.
    if (ms > 40) {
        return 12;
    }
    for (const BeaufortStep& step : kBeaufortTable) {
        if (step.upperBoundMS > ms) {
            return step.number;
        }
    }
    return 0;  // NaN compares false with every bound
}

double ZTMUnit::metersFromFeet(double feet) { return feet / kFeetPerMeter; }
double ZTMUnit::feetFromMeters(double meters) { return meters * kFeetPerMeter; }

double ZTMUnit::celsiumFromKlevin(double kelvin) { return kelvin - 273.15; }
double ZTMUnit::fahrenheitFromKlevin(double kelvin) { return kelvin * 9 / 5 - 459.67; }
double ZTMUnit::kelvinFromKlevin(double kelvin) { return kelvin; }
double ZTMUnit::kelvinFromCelsium(double celsius) { return celsius + 273.15; }

double ZTMUnit::windSpeedFromUGRD(double u, double v) {
    // Narrowing before squaring fixes the precision of the result, so summing in double could
    // change its last digits.
    const float uf = static_cast<float>(u);
    const float vf = static_cast<float>(v);
    const float sum = uf * uf + vf * vf;
    return std::sqrt(static_cast<double>(sum));
}

// atan2(u, v) measures from north, and adding 180 turns the direction of travel into the origin: u
// = 1, v = 0 gives 90 + 180 = 270, a west wind. North comes out as 360 for u = 0, v = -1.
double ZTMUnit::angleFromUGRD(double u, double v) {
    if (u == 0 && v == 0) {
        return 360;
    }
    double a = std::atan2(u, v) * 180 / kPi + 180;
    if (a > 360) {
        a -= 360;
    }
    if (a < 0) {
        a += 360;
    }
    return a;
}

double ZTMUnit::windDirectionFromUGRD(double u, double v) { return angleFromUGRD(u, v); }

double ZTMUnit::directionToFromDirectionFrom(double directionFrom) {
    // The remainder gives what subtracting 360 until below 360 gives, but also ends for huge
    // and infinite values (an infinity becomes NaN) instead of looping for ever.
    double d = std::fmod(directionFrom + 180, 360);
    // fmod keeps the sign of its first argument: -200 becomes -20 and then 340.
    if (d < 0) {
        d += 360;
    }
    return d;
}

double ZTMUnit::hectoPascalsFromPascals(double pascals) { return pascals / 100; }
double ZTMUnit::inchesOfMercuryFromPascals(double pascals) { return pascals * 0.0002953; }
double ZTMUnit::milimetersOfMercuryFromPascals(double pascals) { return pascals * 0.00750061683; }

double ZTMUnit::lbsFromKg(double kg) { return kg * kLbsPerKg; }
double ZTMUnit::kgFromLbs(double lbs) { return lbs / kLbsPerKg; }
double ZTMUnit::inchesFromMM(double mm) { return mm / kMMPerInch; }
double ZTMUnit::mmFromInch(double inches) { return inches * kMMPerInch; }

double KLVUnitHelper::knotsFromMS(double ms) { return ZTMUnit::knotsFromMS(ms); }
double KLVUnitHelper::windDirectionFromUGRD(double u, double v) { return ZTMUnit::windDirectionFromUGRD(u, v); }
double KLVUnitHelper::windSpeedFromUGRD(double u, double v) { return ZTMUnit::windSpeedFromUGRD(u, v); }
double KLVUnitHelper::angleFromUGRD(double u, double v) { return ZTMUnit::angleFromUGRD(u, v); }

std::string KLVWindSpeedTextFormatter::stringForValue(double ms) const {
    double value = ms;
    switch (targetUnit) {
        case KLVWindSpeedUnitMPH: value = ZTMUnit::mphFromMS(ms); break;
        case KLVWindSpeedUnitKMH: value = ZTMUnit::kmhFromMS(ms); break;
        case KLVWindSpeedUnitKnots: value = ZTMUnit::knotsFromMS(ms); break;
        case KLVWindSpeedUnitBeaufort: value = std::floor(ZTMUnit::bftFromMS(ms)); break;
        default: break;
    }
    // Tested on the converted value, so the unit matters: 6 m/s is below 10, but its 11.64 knots
    // may be rounded.
    const bool canRounding = value >= 10 || ceilValues || targetUnit == KLVWindSpeedUnitBeaufort;
    return KLVTextFormatHelper::shortStringFromValueCanRounding(value, canRounding);
}

std::function<std::string(double)> KLVWindSpeedTextFormatter::formatBlock() const {
    // The lock gives null when no shared_ptr holds the formatter. Capturing the shared pointer
    // rather than `this` keeps the returned function valid after the caller lets go.
    if (std::shared_ptr<const KLVWindSpeedTextFormatter> self = weak_from_this().lock()) {
        return [self](double value) { return self->stringForValue(value); };
    }
    // Built from the individual settings, so a new setting has to be passed on here too.
    KLVWindSpeedTextFormatter copy(targetUnit, ceilValues);
    return [copy](double value) { return copy.stringForValue(value); };
}

}  // namespace kelvra
