#include <gtest/gtest.h>

#include <limits>

#include "app/forecast/kite_sail_size.h"

namespace kelvra {
namespace {

constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
constexpr float kInff = std::numeric_limits<float>::infinity();

TEST(KiteAndSailSize, For75KgRider) {
    struct Case {
        float ms;
        std::int64_t kite;
        float sail;
    };
    const Case cases[] = {
        {10, 9, 5.0f},      // sail area 5.1804: 5.0 is nearer than 5.4
        {5, 19, 10.0f},     // 19.68 truncates to 19; area 10.3608
        {4.5, 0, 10.0f},    // 21.86: too weak for a kite; area 11.512
        {15, 6, 3.6f},      // area 3.4536
        {30, 100, 100.0f},  // too strong for both
        {4, 0, 0.0f},       // area 12.95: too weak for a sail too
        {0, 0, 0.0f},       // no wind
        {-5, 0, 0.0f},      // a negative speed is no wind, not a storm
        {kNaNf, 0, 0.0f},
        {kInff, 100, 100.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GFSDataKiteSizeHelper::kiteSizeForWindSpeedMS(c.ms, 75), c.kite) << c.ms << " m/s";
        EXPECT_EQ(GFSDataSailSizeHelper::sailSizeForWindSpeedMS(c.ms, 75), c.sail) << c.ms << " m/s";
    }
}

TEST(KiteAndSailSize, KiteBoundsAreDecidedBeforeTruncating) {
    // weight × 2.54475 / knots: pick weights that put the quotient just around 5 and 20.
    const float ms = 1 / 1.94f;  // about one knot
    EXPECT_EQ(GFSDataKiteSizeHelper::kiteSizeForWindSpeedMS(ms, 4.99f / 2.54475f), 100);  // 4.99: too strong
    EXPECT_EQ(GFSDataKiteSizeHelper::kiteSizeForWindSpeedMS(ms, 19.9f / 2.54475f), 19);   // 19.9 stays 19
    EXPECT_EQ(GFSDataKiteSizeHelper::kiteSizeForWindSpeedMS(ms, 20.1f / 2.54475f), 0);    // 20.1: too weak
    EXPECT_EQ(GFSDataKiteSizeHelper::kiteSizeForWindSpeedMS(10, kNaNf), 0);
}

}  // namespace
}  // namespace kelvra
