#include "app/forecast/kite_sail_size.h"

#include <cmath>

#include "app/forecast/units.h"
#include "platform/foundation/numeric.h"

namespace kelvra {

std::int64_t GFSDataKiteSizeHelper::kiteSizeForWindSpeedMS(float windSpeedMS, float riderWeight) {
    const double knots = ZTMUnit::knotsFromMS(windSpeedMS);
    if (!(knots > 0)) {
        return kTooWeak;
    }
    const double size = static_cast<double>(riderWeight) * 2.5447499999999996 / knots;
    // Decided on the double: the whole size is size truncated, so "below 5" is size < 5 and
    // "above 19" is size >= 20.
    if (size < 5) {
        return kTooStrong;
    }
    if (!(size < 20)) {
        return kTooWeak;  // also a NaN weight
    }
    return saturatingCast<std::int64_t>(size);
}

float GFSDataSailSizeHelper::sailSizeForWindSpeedMS(float windSpeedMS, float riderWeight) {
    const double knots = ZTMUnit::knotsFromMS(windSpeedMS);
    if (!(knots > 0)) {
        return kTooWeak;
    }
    const float area = static_cast<float>(static_cast<double>(riderWeight) * 1.34 / knots);
    if (area <= 3) {
        return kTooStrong;
    }
    if (!(area <= 12)) {
        return kTooWeak;  // also a NaN weight
    }
    float best = kSizes.front();
    float bestDifference = std::fabs(best - area);
    for (float size : kSizes) {
        const float difference = std::fabs(size - area);
        if (difference < bestDifference) {  // strict: the earlier size wins a tie
            best = size;
            bestDifference = difference;
        }
    }
    return best;
}

}  // namespace kelvra
