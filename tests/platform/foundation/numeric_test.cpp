/*
 * Checks the conversion from double to integer types for values where a plain cast would be
 * undefined. Each row gives one input with its expected result as signed 64-bit, signed 32-bit and
 * unsigned 32-bit, so the same value can be in range for one type and clamped for another. The
 * last checks cover unsigned 64-bit and use at compile time.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/foundation/numeric.h"

namespace kelvra {
namespace {

constexpr double kNumericNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kNumericInf = std::numeric_limits<double>::infinity();

TEST(SaturatingCast, TruncatesInRangeAndClampsOutside) {
    using I64 = std::numeric_limits<std::int64_t>;
    using I32 = std::numeric_limits<std::int32_t>;
    struct Case {
        double value;
        std::int64_t i64;
        std::int32_t i32;
        std::uint32_t u32;
    };
    // NaN becomes 0, and fractions are cut toward zero before the range matters: 2147483647.9
    // still fits 32 bits, while 2147483648.0 clamps. The largest signed 64-bit integer has no
    // exact double and rounds up to 2^63, so a bounds test written as "greater than the maximum"
    // would let 2^63 through to an undefined cast.
    const Case cases[] = {
        {0, 0, 0, 0},
        {12.7, 12, 12, 12},
        {-12.7, -12, -12, 0},
        {-0.9, 0, 0, 0},
        {kNumericNaN, 0, 0, 0},
        {kNumericInf, I64::max(), I32::max(), 4294967295u},
        {-kNumericInf, I64::min(), I32::min(), 0},
        {9223372036854775808.0, I64::max(), I32::max(), 4294967295u},  // 2^63
        {-9223372036854775808.0, I64::min(), I32::min(), 0},           // -2^63 is in range
        {2147483647.9, 2147483647, I32::max(), 2147483647u},
        {2147483648.0, 2147483648, I32::max(), 2147483648u},
        {-2147483649.0, -2147483649, I32::min(), 0},
        {4294967296.0, 4294967296, I32::max(), 4294967295u},
        {1e300, I64::max(), I32::max(), 4294967295u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(saturatingCast<std::int64_t>(c.value), c.i64) << c.value;
        EXPECT_EQ(saturatingCast<std::int32_t>(c.value), c.i32) << c.value;
        EXPECT_EQ(saturatingCast<std::uint32_t>(c.value), c.u32) << c.value;
    }
    // This literal is 2^64, the first double above the unsigned range.
    EXPECT_EQ(saturatingCast<std::uint64_t>(1.8446744073709552e19), std::numeric_limits<std::uint64_t>::max());
    // Fails the build, not the run, if the cast stops being usable in constant expressions.
    static_assert(saturatingCast<int>(3.9) == 3);
}

}  // namespace
}  // namespace kelvra
