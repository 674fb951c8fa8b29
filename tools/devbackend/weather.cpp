/*
 * Computes synthetic weather as a function of seed, place, time and variant, with nothing stored
 * between calls. The constructor draws a fixed set of moving pressure systems from the seed. For
 * one time and variant, moment() works out where each system stands and how strong it is, and the
 * resulting Moment answers for any number of places. There pressure comes first, since wind and
 * cloud derive from it, then cloud feeds rain, sea breeze, gusts and temperature. A Moment points
 * back to its model for the noise, so the model must outlive it.
 */
#include "devbackend/weather.h"

#include <numbers>
#include <algorithm>
#include <cmath>

#include "devbackend/random.h"

namespace kelvra::devbackend {

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr double kReferenceTime = 1577836800.0;  // 2020-01-01 00:00 UTC
constexpr double kHour = 3600.0;
constexpr double kSecondsPerDay = 86400.0;
constexpr double kYear = 365.2422 * kSecondsPerDay;
constexpr double kEarthRotation = 7.2921e-5;  // rad/s
constexpr double kAirDensity = 1.2;           // kg/m^3

// The result starts at -180 and stops short of 180: 190 becomes -170, and 180 itself becomes -180.
double wrap180(double degrees) {
    double d = std::fmod(degrees + 180.0, 360.0);
    if (d < 0) d += 360.0;
    return d - 180.0;
}

// A tiny negative value can round up to the period itself when it is added, so a caller that needs
// a result strictly below the period must check.
double wrapPositive(double value, double period) {
    double v = std::fmod(value, period);
    return v < 0 ? v + period : v;
}

// The slope is zero at both edges, so noise cells and the equatorial fade join without a kink.
double smoothstep(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

}  // namespace

// All systems draw from one random sequence, so adding, removing or reordering a draw changes
// every system after it. Negative amplitudes are lows, positive ones highs.
WeatherModel::WeatherModel(std::uint64_t seed) : seed_(seed) {
    Random r(mixHash(seed, 0x57EA7E5));
    auto add = [&](double lat, double speedMs, double amplitude, double radius) {
        PressureSystem s{};
        s.lat0 = lat;
        s.lon0 = r.uniform(-180, 180);
        // Metres per second become degrees of longitude per second, positive eastwards. At
        // latitude 60 a degree is about 55.7 km, so 10 m/s gives some 15.5 degrees a day.
        s.lonSpeed = speedMs / (111320.0 * std::cos(lat * kDegToRad));
        s.latSwing = r.uniform(2, 8);
        s.latPeriod = r.uniform(3, 12) * kSecondsPerDay;
        s.latPhase = r.uniform(0, 2 * std::numbers::pi);
        s.amplitude = amplitude;
        s.radiusKm = radius;
        s.lifePeriod = r.uniform(4, 10) * kSecondsPerDay;
        s.lifePhase = r.uniform(0, 2 * std::numbers::pi);
        systems_.push_back(s);
    };
    for (int hemisphere : {1, -1}) {
        // Mid-latitude lows and highs travelling east with the westerlies.
        for (int i = 0; i < 12; ++i) {
            const double lat = hemisphere * r.uniform(35, 62);
            if (r.chance(0.7))
                add(lat, r.uniform(6, 14), -r.uniform(12, 32), r.uniform(600, 1200));
            else
                add(lat, r.uniform(2, 6), r.uniform(8, 20), r.uniform(1000, 1800));
        }
        // Subtropical highs, nearly still.
        for (int i = 0; i < 4; ++i)
            add(hemisphere * r.uniform(25, 35), r.uniform(-2, 2), r.uniform(6, 14), r.uniform(1500, 2500));
        // Tropical lows drifting west with the trades.
        for (int i = 0; i < 2; ++i)
            add(hemisphere * r.uniform(8, 20), -r.uniform(3, 6), -r.uniform(5, 15), r.uniform(400, 700));
    }
}

// Variant 0 returns the defaults without drawing. Another variant seeds its own generator from the
// model's seed and its number, so its errors are the same at every time and place.
WeatherModel::Perturbation WeatherModel::perturbation(int variant) const {
    Perturbation p;
    if (variant == 0) return p;
    Random r(mixHash(seed_, 0x40DE1, static_cast<std::uint64_t>(static_cast<std::int64_t>(variant))));
    p.timeShift = r.uniform(-3, 3) * kHour;
    p.amplitudeScale = r.uniform(0.85, 1.15);
    p.latOffset = r.uniform(-0.8, 0.8);
    p.lonOffset = r.uniform(-1.2, 1.2);
    p.breezeScale = r.uniform(0.7, 1.3);
    p.temperatureBias = r.uniform(-1.5, 1.5);
    p.noiseSalt = static_cast<double>(r.between(1, 1000000));
    p.noiseWeight = 0.12;
    return p;
}

// Smooth value noise in [0, 1) on an integer lattice, periodic in x with the given number of cells.
double WeatherModel::noise(double x, double y, double z, std::uint64_t salt, double lonPeriodCells) const {
    const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    const double tx = smoothstep(0, 1, x - fx), ty = smoothstep(0, 1, y - fy), tz = smoothstep(0, 1, z - fz);
    const auto period = static_cast<std::int64_t>(lonPeriodCells);
    auto lattice = [&](double ix, double iy, double iz) {
        std::int64_t cx = static_cast<std::int64_t>(ix);
        // Makes the noise meet at the date line: cells 6 degrees wide need a period of 60, so cell
        // 60 is cell 0 again. Callers must pass 360 divided by their cell width; the double modulo
        // also handles negative cells.
        if (period > 0) cx = ((cx % period) + period) % period;
        const auto h = mixHash(seed_ ^ salt, static_cast<std::uint64_t>(cx),
                               static_cast<std::uint64_t>(static_cast<std::int64_t>(iy)),
                               static_cast<std::uint64_t>(static_cast<std::int64_t>(iz)));
        // The top 53 bits fit a double exactly, so the result stays below 1.
        return static_cast<double>(h >> 11) * 0x1.0p-53;
    };
    auto lerp = [](double a, double b, double t) { return a + (b - a) * t; };
    double v[2][2];
    for (int j = 0; j < 2; ++j)
        for (int k = 0; k < 2; ++k)
            v[j][k] = lerp(lattice(fx, fy + j, fz + k), lattice(fx + 1, fy + j, fz + k), tx);
    return lerp(lerp(v[0][0], v[1][0], ty), lerp(v[0][1], v[1][1], ty), tz);
}

// Recomputes every system's centre on each call; for many places at one time, take moment() once
// and ask it.
Weather WeatherModel::at(double lat, double lon, double time, int variant) const {
    return moment(time, variant).at(lat, lon);
}

WeatherModel::Moment WeatherModel::moment(double time, int variant) const {
    Moment m;
    m.model_ = this;
    m.p_ = perturbation(variant);
    // The shift is applied before anything else, so a variant's systems, noise, season and solar
    // hour all move together.
    m.t_ = time + m.p_.timeShift;
    m.elapsed_ = m.t_ - kReferenceTime;
    const double elapsed = m.elapsed_;
    m.centres_.reserve(systems_.size());
    for (const auto& s : systems_) {
        const double cLat = s.lat0 + s.latSwing * std::sin(2 * std::numbers::pi * elapsed / s.latPeriod + s.latPhase) + m.p_.latOffset;
        // Left unwrapped and growing with time; pressureAt wraps the difference in longitude.
        const double cLon = s.lon0 + s.lonSpeed * elapsed + m.p_.lonOffset;
        // Runs from 0.3 to 1, so a system weakens but never vanishes or turns from low to high.
        const double life = 0.65 + 0.35 * std::sin(2 * std::numbers::pi * elapsed / s.lifePeriod + s.lifePhase);
        m.centres_.push_back({cLat, cLon, s.radiusKm * s.radiusKm, s.amplitude * m.p_.amplitudeScale * life});
    }
    return m;
}

// Adds one Gaussian bump or dip per system to 1013.25 hPa and sums the exact slopes alongside, so
// wind needs no second sampling.
WeatherModel::Moment::Pressure WeatherModel::Moment::pressureAt(double lat, double lon) const {
    Pressure pressure{1013.25, 0, 0};
    for (const Centre& c : centres_) {
        // Beyond four radii a system adds nothing; north or south of them is told without the
        // longitude's distance.
        const double dy = (lat - c.lat) * 110.57;
        if (dy * dy > 16 * c.r2) continue;
        // Takes the short way round the globe, with the length of a degree at the mean latitude of
        // point and centre.
        const double dx = wrap180(lon - c.lon) * 111.32 * std::cos((lat + c.lat) * 0.5 * kDegToRad);
        if (dx * dx + dy * dy > 16 * c.r2) continue;
        const double a = c.strength * std::exp(-(dx * dx + dy * dy) / c.r2);
        pressure.value += a;
        pressure.gradX += a * (-2 * dx / c.r2);
        pressure.gradY += a * (-2 * dy / c.r2);
    }
    return pressure;
}

// Clouds and rain: more near lows, drifting patches elsewhere.
double WeatherModel::Moment::cloudAt(double lat, double lon, double anomaly) const {
    const double patch = model_->noise((lon + 180) / 6, lat / 6, elapsed_ / (6 * kHour),
                                       0xC10 + static_cast<std::uint64_t>(p_.noiseSalt), 60);
    // With a patch of 0.5, an anomaly of -10 hPa gives 45 + 22 = 67 percent; the patch alone moves
    // this by up to 35 either way.
    return std::clamp(45 - 2.2 * anomaly + 70 * (patch - 0.5), 0.0, 100.0);
}

double WeatherModel::Moment::precipitationAt(double lat, double lon, double cloud, double anomaly) const {
    if (!(cloud > 70)) return 0;
    // Cloud 85, anomaly -20 and noise 0.5 give 0.5 * 4 * 0.5 = 1. Highs do not reduce the factor
    // below 1.
    const double precipitation = (cloud - 70) / 30 * (1.0 + 3.0 * std::max(0.0, -anomaly) / 20) *
                                 model_->noise((lon + 180) / 2, lat / 2, elapsed_ / (2 * kHour), 0x8A1, 180);
    return precipitation < 0.05 ? 0 : precipitation;
}

// Gives the same rain as at() without the wind and temperature work, so its clamping, wrapping and
// anomaly must stay in step with that method.
double WeatherModel::Moment::precipitationAt(double lat, double lon) const {
    lat = std::clamp(lat, -89.9, 89.9);
    lon = wrap180(lon);
    const double anomaly = pressureAt(lat, lon).value - 1013.25;
    return precipitationAt(lat, lon, cloudAt(lat, lon, anomaly), anomaly);
}

Weather WeatherModel::Moment::at(double lat, double lon) const {
    const Perturbation& p = p_;
    lat = std::clamp(lat, -89.9, 89.9);
    lon = wrap180(lon);
    const double t = t_;
    const double elapsed = elapsed_;
    const double phi = lat * kDegToRad;
    const auto noise = [this](double x, double y, double z, std::uint64_t salt, double cells) {
        return model_->noise(x, y, z, salt, cells);
    };

    // Pressure and its gradient (hPa, hPa per km) from the systems.
    const Pressure field = pressureAt(lat, lon);
    const double pressure = field.value, gradX = field.gradX, gradY = field.gradY;

    // Surface wind from the geostrophic balance, slowed and turned towards low pressure by
    // friction; faded out near the equator where the balance does not hold.
    const double sign = lat >= 0 ? 1.0 : -1.0;
    // The sine is held at its value for 12 degrees, which keeps the divisor below away from zero
    // at the equator.
    const double f = 2 * kEarthRotation * sign * std::max(std::abs(std::sin(phi)), std::sin(12 * kDegToRad));
    const double dpdx = gradX * 0.1, dpdy = gradY * 0.1;  // Pa per metre
    // At 45 degrees a gradient of 0.02 hPa per km gives about 16 m/s, which the weight below cuts
    // to about 10.5.
    double ug = -dpdy / (kAirDensity * f), vg = dpdx / (kAirDensity * f);
    // Zero at the equator, which also hides the jump where the hemisphere's sign flips.
    const double weight = 0.65 * smoothstep(0, 12, std::abs(lat));
    const double turn = sign * 20 * kDegToRad;
    double u = weight * (ug * std::cos(turn) - vg * std::sin(turn));
    double v = weight * (ug * std::sin(turn) + vg * std::cos(turn));

    // Trade winds, westerlies and polar easterlies, with a slowly varying strength.
    const double background = 0.7 + 0.6 * noise((lon + 180) / 10, lat / 10, elapsed / (12 * kHour), 0xB6, 36);
    // Before scaling, -6 m/s (from the east) at the equator, 0 at 30 degrees and +6 at 60; the
    // next line blows towards the equator at 15 degrees in both hemispheres.
    u += background * -6 * std::cos(3 * phi);
    v += background * -2 * std::sin(6 * phi);

    const double anomaly = pressure - 1013.25;
    const double cloud = cloudAt(lat, lon, anomaly);
    const double precipitation = precipitationAt(lat, lon, cloud, anomaly);

    // Sea breeze: onshore in the afternoon, a weaker land breeze at night, by local solar time.
    // The coast's orientation is a smooth field over the globe, so neighbouring spots agree.
    const double solarHour = wrapPositive(t / kHour + lon / 15, 24);
    // Zero at 9 and 19 hours, strongest at 14.
    const double day = (solarHour >= 9 && solarHour <= 19) ? std::sin(std::numbers::pi * (solarHour - 9) / 10) : 0;
    // Hours since 22:00, so the night breeze spans midnight: 2:00 gives 4, its peak, and it ends
    // at 6:00.
    const double nightHour = wrapPositive(solarHour - 22, 24);
    const double night = nightHour <= 8 ? std::sin(std::numbers::pi * nightHour / 8) : 0;
    // The bearing the day breeze blows towards. Time is fixed at 0 and no variant salt is used, so
    // a coast faces the same way at all times and in all variants.
    const double onshore = 4 * std::numbers::pi * noise((lon + 180) / 4, lat / 4, 0, 0xC0A57, 90);
    const double breeze = p.breezeScale * (1.5 + 3.5 * std::cos(phi) * std::cos(phi)) * (1 - 0.6 * cloud / 100);
    const double breezeNow = breeze * day - 0.35 * breeze * night;
    u += breezeNow * std::sin(onshore);
    v += breezeNow * std::cos(onshore);

    double speed = std::hypot(u, v);
    // With a weight of 0.12 the factor lies between 0.88 and 1.12.
    if (p.noiseWeight > 0)
        speed *= 1 + p.noiseWeight * 2 * (noise((lon + 180) / 3, lat / 3, elapsed / (3 * kHour), 0x5EED + static_cast<std::uint64_t>(p.noiseSalt), 120) - 0.5);
    // Caps the mean wind only; the gust is derived from it afterwards and may exceed 40.
    speed = std::min(speed, 40.0);

    Weather w;
    w.windSpeed = speed;
    // Negating both parts gives where the wind comes from: u = 5, v = 0 blows east and yields 270.
    w.windDirection = wrapPositive(std::atan2(-u, -v) / kDegToRad, 360);
    // Catches an angle just below zero that rounded up to 360.
    if (w.windDirection >= 360) w.windDirection = 0;
    const double gustiness = noise((lon + 180) / 2, lat / 2, elapsed / kHour, 0x6057, 180);
    w.windGust = speed * (1.25 + 0.3 * gustiness) + 1.5 * day * (1 - cloud / 100);
    w.pressure = pressure;
    w.cloudCover = cloud;
    w.precipitation = precipitation;

    // Temperature: latitude, season (warmest late July in the north), the day's cycle, weather.
    const double season = std::cos(2 * std::numbers::pi * (wrapPositive(t, kYear) - 200 * kSecondsPerDay) / kYear);
    const double mean = 27 - 25 * std::sin(phi) * std::sin(phi);
    // The sine of latitude reverses the seasons in the south and removes them at the equator.
    const double seasonal = 9 * std::sin(phi) * season;
    // Peaks at 15 hours solar time; full cloud halves the swing.
    const double diurnal = 3.5 * (1 - 0.5 * cloud / 100) * std::cos(2 * std::numbers::pi * (solarHour - 15) / 24);
    const double drift = 3 * (noise((lon + 180) / 8, lat / 8, elapsed / (24 * kHour), 0x7E3, 45) - 0.5);
    // Degrees Celsius; the station rows add 273.15 to it.
    w.temperature = mean + seasonal + diurnal + drift - 0.5 * precipitation + p.temperatureBias;
    return w;
}

}  // namespace kelvra::devbackend
