#pragma once
// Unit conversions of the forecast model. Forecast values are held in SI units (m/s, kelvin,
// pascal, metres, millimetres, degrees from north) and converted only for display.

#include <functional>
#include <memory>
#include <string>

namespace kelvra {

// Wind speed unit codes, as the session stores them.
enum KLVWindSpeedUnit : int {
    KLVWindSpeedUnitMS = 0,
    KLVWindSpeedUnitMPH = 1,
    KLVWindSpeedUnitKMH = 2,
    KLVWindSpeedUnitKnots = 3,
    KLVWindSpeedUnitBeaufort = 4,
};

// Conversions between the stored units and the units a user may choose. Pure functions: safe on
// any thread. The inverse pairs share one constant, so a value converted there and back returns
// unchanged up to rounding.
class ZTMUnit {
public:
    ZTMUnit() = delete;

    static double milesFromMeters(double meters);
    static double nauticalMilesFromMeters(double meters);
    static double kilometersFromMeters(double meters);

    static double mphFromMS(double ms);
    static double kmhFromMS(double ms);
    static double knotsFromMS(double ms);
    static double msFromKnots(double knots);
    static double msFromKmh(double kmh);
    static double msFromMph(double mph);

    // 0.836 × B^(3/2).
    static double msFromBft(double bft);
    // The Beaufort number of a speed, as a whole number; above 40 m/s 12, NaN 0.
    static double bftFromMS(double ms);

    static double metersFromFeet(double feet);
    static double feetFromMeters(double meters);

    static double celsiumFromKlevin(double kelvin);
    static double fahrenheitFromKlevin(double kelvin);
    static double kelvinFromKlevin(double kelvin);
    static double kelvinFromCelsium(double celsius);

    // √(u² + v²), the squares summed in single precision.
    static double windSpeedFromUGRD(double u, double v);
    // The direction the wind comes from, in degrees; (0, 0) gives 360.
    static double angleFromUGRD(double u, double v);
    static double windDirectionFromUGRD(double u, double v);
    // The opposite direction, in [0, 360). A non-finite direction gives NaN.
    static double directionToFromDirectionFrom(double directionFrom);

    static double hectoPascalsFromPascals(double pascals);
    static double inchesOfMercuryFromPascals(double pascals);
    static double milimetersOfMercuryFromPascals(double pascals);

    static double lbsFromKg(double kg);
    static double kgFromLbs(double lbs);
    static double inchesFromMM(double mm);
    static double mmFromInch(double inches);
};

// The four conversions the map's barb views use; each is its ZTMUnit namesake.
class KLVUnitHelper {
public:
    KLVUnitHelper() = delete;

    static double knotsFromMS(double ms);
    static double windDirectionFromUGRD(double u, double v);
    static double windSpeedFromUGRD(double u, double v);
    static double angleFromUGRD(double u, double v);
};

// Turns a speed in m/s into the short text of a wind speed unit (no unit name).
class KLVWindSpeedTextFormatter : public std::enable_shared_from_this<KLVWindSpeedTextFormatter> {
public:
    KLVWindSpeedTextFormatter(int unit, bool roundUp)
        : ceilValues(roundUp), targetUnit(unit) {}

    static std::shared_ptr<KLVWindSpeedTextFormatter> initWithTargetUnit(int targetUnit, bool ceilValues) {
        return std::make_shared<KLVWindSpeedTextFormatter>(targetUnit, ceilValues);
    }

    std::string stringForValue(double ms) const;

    // A function that formats with this formatter (as it is configured when called). It keeps
    // the formatter alive when the formatter is held by a shared_ptr; otherwise it works on a
    // copy taken now.
    std::function<std::string(double)> formatBlock() const;

    bool ceilValues = false;
    int targetUnit = KLVWindSpeedUnitMS;
};

}  // namespace kelvra
