#pragma once
// Conversions from floating point to integers that never leave the integer's range.
//
// A plain static_cast from a double outside the target's range is undefined behaviour in C++;
// timestamps, slot indices and counts computed from remote data go through saturatingCast instead.

#include <concepts>
#include <cstdint>
#include <limits>

namespace kelvra {

// Truncates `value` towards zero like static_cast, but NaN gives 0, and values beyond the range
// of T (infinities included) give T's minimum or maximum.
template <std::integral T>
constexpr T saturatingCast(double value) noexcept {
    if (value != value) {  // NaN
        return 0;
    }
    // 2^digits is the first value above T's maximum; it is exactly representable as a double.
    constexpr double kUpper = [] {
        double p = 1;
        for (int i = 0; i < std::numeric_limits<T>::digits; ++i) p *= 2;
        return p;
    }();
    if (value >= kUpper) {
        return std::numeric_limits<T>::max();
    }
    if constexpr (std::is_signed_v<T>) {
        // -2^digits is T's minimum itself; anything at or below it saturates.
        if (value <= -kUpper) {
            return std::numeric_limits<T>::min();
        }
    } else {
        if (value <= -1) {
            return 0;
        }
    }
    return static_cast<T>(value);
}

constexpr std::int64_t saturatingInt64(double value) noexcept { return saturatingCast<std::int64_t>(value); }
constexpr std::int32_t saturatingInt32(double value) noexcept { return saturatingCast<std::int32_t>(value); }

}  // namespace kelvra
