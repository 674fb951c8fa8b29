#pragma once
// Kite and sail sizes for a wind speed and a rider's weight.
//
// The rider's weight is the session's `riderWeight` (kilograms, 70 when the user has set none);
// callers pass it in, so these stay pure functions.

#include <array>
#include <cstdint>

namespace kelvra {

// The rider weight the session reports when the user has set none.
inline constexpr float kKLVDefaultRiderWeight = 70;

class GFSDataKiteSizeHelper {
public:
    GFSDataKiteSizeHelper() = delete;

    // Sentinels: the wind is too strong for the smallest kite, or too weak for the largest.
    static constexpr std::int64_t kTooStrong = 100;
    static constexpr std::int64_t kTooWeak = 0;

    // A kite size in square metres (5 to 19), kTooStrong or kTooWeak. No wind (0, negative or
    // NaN) is kTooWeak.
    static std::int64_t kiteSizeForWindSpeedMS(float windSpeedMS, float riderWeight);
};

class GFSDataSailSizeHelper {
public:
    GFSDataSailSizeHelper() = delete;

    static constexpr float kTooStrong = 100;
    static constexpr float kTooWeak = 0;

    // Sail sizes in square metres, smallest first.
    static constexpr std::array<float, 20> kSizes{3.2f, 3.6f, 3.8f, 4.0f, 4.2f, 4.3f, 4.4f, 4.5f, 4.7f, 5.0f,
                                                  5.4f, 5.8f, 6.0f, 6.2f, 6.4f, 6.7f, 7.7f, 8.2f, 9.3f, 10.0f};

    // A size from kSizes, kTooStrong or kTooWeak. No wind (0, negative or NaN) is kTooWeak.
    static float sailSizeForWindSpeedMS(float windSpeedMS, float riderWeight);
};

}  // namespace kelvra
