#pragma once
// A deterministic synthetic weather: a few dozen pressure systems drifting over the globe on top of
// the trade winds and westerlies, with a sea breeze that follows the local sun. It is a function of
// place and time only (for a given seed), so any forecast, map frame or station reading derived
// from it agrees with every other one.
//
// Forecast models are variants of the same weather: variant 0 is "what really happens" (station
// readings); every other variant is a slightly perturbed copy (systems a little early or late, a
// little stronger or weaker, shifted, a different sea-breeze strength and temperature bias), so the
// models of a spot disagree the way real ones do, and always in the same way.

#include <cstdint>
#include <vector>

namespace kelvra::devbackend {

struct Weather {
    double windSpeed = 0;      // m/s, 10 m above ground
    double windDirection = 0;  // degrees the wind comes from, 0 = north, clockwise, [0, 360)
    double windGust = 0;       // m/s
    double temperature = 0;    // degrees Celsius, 2 m above ground
    double pressure = 0;       // hPa at sea level
    double cloudCover = 0;     // percent, 0..100
    double precipitation = 0;  // mm per hour
};

class WeatherModel {
public:
    explicit WeatherModel(std::uint64_t seed);

    // The weather at a place (degrees) and time (seconds since 1970). `variant` 0 is the true
    // weather; other values give the perturbed forecast models.
    Weather at(double lat, double lon, double time, int variant = 0) const;

    class Moment;
    // The weather of one time and variant, for many places: what depends on the time alone (where
    // the systems stand, how deep they are) is worked out once. It gives the values at() gives.
    Moment moment(double time, int variant = 0) const;

    // The same, under the name the forecast code reads best with.
    Weather wind(double lat, double lon, double time, int variant = 0) const { return at(lat, lon, time, variant); }

    std::uint64_t seed() const { return seed_; }

    struct PressureSystem {
        double lat0, lon0;          // position at the reference time
        double lonSpeed;            // degrees of longitude per second (east positive)
        double latSwing, latPeriod, latPhase;  // north-south wobble: degrees, seconds, radians
        double amplitude;           // hPa at the centre, negative for a low
        double radiusKm;
        double lifePeriod, lifePhase;  // the system deepens and fills on this cycle
    };
    const std::vector<PressureSystem>& systems() const { return systems_; }

private:
    struct Perturbation {
        double timeShift = 0;      // seconds
        double amplitudeScale = 1;
        double latOffset = 0, lonOffset = 0;
        double breezeScale = 1;
        double temperatureBias = 0;
        double noiseSalt = 0;
        double noiseWeight = 0;
    };
    Perturbation perturbation(int variant) const;
    double noise(double x, double y, double z, std::uint64_t salt, double lonPeriodCells) const;

    std::uint64_t seed_;
    std::vector<PressureSystem> systems_;
};

class WeatherModel::Moment {
public:
    Weather at(double lat, double lon) const;
    // The precipitation of at(), without the rest.
    double precipitationAt(double lat, double lon) const;

private:
    friend class WeatherModel;
    // A pressure system at this moment.
    struct Centre {
        double lat, lon;
        double r2;        // its radius squared, km²
        double strength;  // hPa at the centre, scaled by the variant and the system's life cycle
    };
    struct Pressure {
        double value, gradX, gradY;  // hPa, hPa per km
    };
    // At a place whose latitude is clamped and longitude wrapped, as at() does first.
    Pressure pressureAt(double lat, double lon) const;
    double cloudAt(double lat, double lon, double anomaly) const;
    double precipitationAt(double lat, double lon, double cloud, double anomaly) const;

    const WeatherModel* model_ = nullptr;
    Perturbation p_;
    double t_ = 0;        // the time, shifted by the variant
    double elapsed_ = 0;  // since the reference time
    std::vector<Centre> centres_;
};

}  // namespace kelvra::devbackend
