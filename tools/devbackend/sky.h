#pragma once
// The sun and the moon over a place, from libnova's ephemerides (VSOP87 for the sun, ELP 2000-82B
// for the moon): when they rise, set and cross the meridian, and the moon's phase. Rise and set are
// the moments the upper limb touches the horizon under the standard refraction of 34': for the sun
// its centre 0.8333° below the horizon, for the moon its geocentric centre 0.7275 parallax − 0.5667°
// above it, as almanacs publish them. A body that stays up or down the whole time has no rise or
// set in it. Safe to call from several threads.

#include <vector>

namespace kelvra::devbackend {

enum class SkyBody { sun, moon };

// Moments in Unix seconds, each list ascending.
struct SkyCrossings {
    std::vector<double> rises;
    std::vector<double> sets;
    std::vector<double> transits;       // upper meridian passages (highest in the sky)
    std::vector<double> lowerTransits;  // lower ones (lowest)
};

// Every crossing from `from` (included) to `to` (excluded) at a place, in degrees (north and east
// positive).
SkyCrossings skyCrossings(SkyBody body, double latitude, double longitude, double from, double to);

struct MoonPhase {
    // The lit part of the disc in percent, positive while the moon waxes and negative while it wanes:
    // 0 at new moon, +50 at first quarter, ±100 at full moon, −50 at last quarter.
    double percent = 0;
    // The phase in eighths of the lunation, rounded: 0 new, 1 waxing crescent, 2 first quarter,
    // 3 waxing gibbous, 4 full, 5 waning gibbous, 6 last quarter, 7 waning crescent.
    int index = 0;
};

MoonPhase moonPhaseAt(double unixSeconds);

}  // namespace kelvra::devbackend
