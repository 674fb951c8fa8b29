#include "devbackend/sky.h"

#include <libnova/dynamical_time.h>
#include <libnova/lunar.h>
#include <libnova/precession.h>
#include <libnova/sidereal_time.h>
#include <libnova/solar.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <mutex>
#include <numbers>

namespace kelvra::devbackend {
namespace {

constexpr double kSkyDegree = std::numbers::pi / 180;
constexpr double kSkyHour = 3600;
constexpr double kSkyDay = 86400;
constexpr double kUnixEpochJulianDay = 2440587.5;
// Terms of the lunar theory below a microradian are left out: a thirtieth of the full series' cost,
// and a position within 2" of it, which moves a moonrise by well under a second.
constexpr double kLunarSeriesPrecision = 1e-6;

// libnova keeps its last results (nutation, the earth's and the moon's position) in globals.
std::mutex& libnovaMutex() {
    static std::mutex mutex;
    return mutex;
}

double julianDayOf(double unixSeconds) { return unixSeconds / kSkyDay + kUnixEpochJulianDay; }

// An angle in degrees within (-180, 180].
double signedDegrees(double degrees) {
    const double d = std::fmod(degrees, 360.0);
    if (d > 180) return d - 360;
    if (d <= -180) return d + 360;
    return d;
}

// Where a body stands seen from a place at a moment: its altitude above the horizon the crossings
// are reckoned from, and its hour angle (0 on the meridian, growing westwards).
struct SkyPlace {
    double altitude;   // degrees above the rise-and-set altitude
    double hourAngle;  // degrees, (-180, 180]
};

class SkyTracker {
public:
    // Good for moments from `from` to `to`.
    SkyTracker(SkyBody body, double latitude, double longitude, double from, double to)
        : body_(body), latitude_(latitude), longitude_(longitude), from_(from) {
        if (body == SkyBody::sun) {
            horizons_.push_back(LN_SOLAR_STANDART_HORIZON);
            return;
        }
        // The moon's parallax goes from 0.90° to 1.0° and back in a month: its horizon is kept every
        // six hours and taken in between by a straight line.
        for (double t = from; ; t += kHorizonStep) {
            const double parallax = std::asin(6378.14 / ln_get_lunar_earth_dist(julianDayOf(t))) / kSkyDegree;
            horizons_.push_back(0.7275 * parallax - 0.5667);
            if (t >= to) break;
        }
    }

    SkyPlace at(double unixSeconds) const {
        const double jd = julianDayOf(unixSeconds);
        // The ephemerides run on dynamical time, the earth's rotation on universal time.
        const double jde = jd + ln_get_dynamical_time_diff(jd) / kSkyDay;
        ln_equ_posn j2000{};
        if (body_ == SkyBody::sun) {
            ln_get_solar_equ_coords(jde, &j2000);
        } else {
            ln_get_lunar_equ_coords_prec(jde, &j2000, kLunarSeriesPrecision);
        }
        // Both theories answer in the mean equator and equinox of J2000, while the sidereal time
        // below counts from the equinox of date: unprecessed, a rise or set comes out some 80 s
        // early or late in the 2020s (libnova's own rise-and-set functions have that error).
        ln_equ_posn position{};
        ln_get_equ_prec(&j2000, jde, &position);
        const double hourAngle = signedDegrees(ln_get_apparent_sidereal_time(jd) * 15 + longitude_ - position.ra);
        const double phi = latitude_ * kSkyDegree, delta = position.dec * kSkyDegree;
        const double sinAltitude =
            std::sin(phi) * std::sin(delta) + std::cos(phi) * std::cos(delta) * std::cos(hourAngle * kSkyDegree);
        return {std::asin(std::clamp(sinAltitude, -1.0, 1.0)) / kSkyDegree - horizonAt(unixSeconds), hourAngle};
    }

private:
    static constexpr double kHorizonStep = 6 * kSkyHour;

    // The altitude of the body's centre when its upper limb touches the horizon.
    double horizonAt(double unixSeconds) const {
        if (horizons_.size() == 1) return horizons_.front();
        const double x = std::clamp((unixSeconds - from_) / kHorizonStep, 0.0, static_cast<double>(horizons_.size() - 1));
        const std::size_t i = std::min(static_cast<std::size_t>(x), horizons_.size() - 2);
        return horizons_[i] + (x - static_cast<double>(i)) * (horizons_[i + 1] - horizons_[i]);
    }

    SkyBody body_;
    double latitude_, longitude_;
    double from_;
    std::vector<double> horizons_;
};

// The root of a function near `guess` by the secant method, within `reach` seconds of the guess;
// the guess itself when the method wanders off.
template <class F>
double refinedRoot(F f, double guess, double reach) {
    double t0 = guess - 60, t1 = guess + 60;
    double f0 = f(t0), f1 = f(t1);
    for (int i = 0; i < 8 && f1 != f0; ++i) {
        const double t2 = t1 - f1 * (t1 - t0) / (f1 - f0);
        if (!std::isfinite(t2) || std::abs(t2 - guess) > reach) return guess;
        t0 = t1, f0 = f1;
        t1 = t2, f1 = f(t1);
        if (std::abs(t1 - t0) < 0.5) break;
    }
    return t1;
}

void addOnce(std::vector<double>& moments, double t) {
    for (const double m : moments) {
        if (std::abs(m - t) < 60) return;  // found twice where two scanned stretches meet
    }
    moments.push_back(t);
}

}  // namespace

SkyCrossings skyCrossings(SkyBody body, double latitude, double longitude, double from, double to) {
    SkyCrossings out;
    if (!(to > from)) return out;
    std::lock_guard lock(libnovaMutex());
    // Hourly positions, two hours past either end, so that a crossing just inside an end is found.
    const double start = from - 2 * kSkyHour;
    const int steps = static_cast<int>(std::ceil((to - start) / kSkyHour)) + 2;
    const SkyTracker tracker(body, latitude, longitude, start, start + steps * kSkyHour);
    std::vector<SkyPlace> places;
    places.reserve(steps + 1);
    for (int i = 0; i <= steps; ++i) places.push_back(tracker.at(start + i * kSkyHour));
    const auto timeOf = [&](double step) { return start + step * kSkyHour; };
    const auto altitude = [&](double t) { return tracker.at(t).altitude; };

    // Rise and set: a parabola through three hourly altitudes (the middle one at x = 0) finds the
    // horizon crossings between them, also two within an hour where the body grazes the horizon.
    for (int i = 1; i + 1 <= steps; i += 2) {
        const double ym = places[i - 1].altitude, y0 = places[i].altitude, yp = places[i + 1].altitude;
        const double a = (yp + ym) / 2 - y0, b = (yp - ym) / 2, c = y0;
        std::vector<double> roots;
        if (std::abs(a) < 1e-12) {
            if (b != 0) roots.push_back(-c / b);
        } else {
            const double discriminant = b * b - 4 * a * c;
            if (discriminant >= 0) {
                const double half = std::sqrt(discriminant) / (2 * std::abs(a));
                const double vertex = -b / (2 * a);
                roots.push_back(vertex - half);
                if (half > 0) roots.push_back(vertex + half);
            }
        }
        for (const double x : roots) {
            if (x < -1 || x > 1) continue;
            const bool rising = 2 * a * x + b > 0;
            const double t = refinedRoot(altitude, timeOf(i + x), 0.5 * kSkyHour);
            if (t >= from && t < to) addOnce(rising ? out.rises : out.sets, t);
        }
    }

    // Meridian passages: where the hour angle goes through 0 (upper) or ±180 (lower) between two
    // hourly positions.
    for (int i = 0; i < steps; ++i) {
        const double h0 = places[i].hourAngle, h1 = places[i + 1].hourAngle;
        for (const double target : {0.0, 180.0}) {
            const double d0 = signedDegrees(h0 - target), d1 = signedDegrees(h1 - target);
            if (!(d0 < 0 && d1 >= 0 && d1 - d0 < 90)) continue;
            const double guess = timeOf(i - d0 / (d1 - d0));
            const double t = refinedRoot([&](double u) { return signedDegrees(tracker.at(u).hourAngle - target); },
                                         guess, 0.5 * kSkyHour);
            if (t >= from && t < to) addOnce(target == 0 ? out.transits : out.lowerTransits, t);
        }
    }
    for (auto* list : {&out.rises, &out.sets, &out.transits, &out.lowerTransits}) std::sort(list->begin(), list->end());
    return out;
}

MoonPhase moonPhaseAt(double unixSeconds) {
    std::lock_guard lock(libnovaMutex());
    const double jd = julianDayOf(unixSeconds);
    const double jde = jd + ln_get_dynamical_time_diff(jd) / kSkyDay;
    ln_lnlat_posn moon{}, sun{};
    ln_get_lunar_ecl_coords(jde, &moon, kLunarSeriesPrecision);
    ln_get_solar_ecl_coords(jde, &sun);
    // How far the moon has come round from the sun: under 180° it waxes.
    const double elongation = std::fmod(std::fmod(moon.lng - sun.lng, 360.0) + 360.0, 360.0);
    const double lit = 100 * ln_get_lunar_disk(jde);
    MoonPhase phase;
    phase.percent = elongation < 180 ? lit : -lit;
    phase.index = static_cast<int>(std::floor(elongation / 45 + 0.5)) % 8;
    return phase;
}

}  // namespace kelvra::devbackend
