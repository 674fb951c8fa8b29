// Hue, saturation and brightness both ways: the primaries and greys, round trips, and the hue 1
// wrap-around.

#include <gtest/gtest.h>

#include "platform/geometry/hsb.h"

namespace kelvra {
namespace {

struct HSBCase {
    Color color;
    HSBColor hsb;
};

// Hue is a fraction of a full turn, so yellow is 1/6. Greys and black have no hue of their own,
// and the table fixes it at 0. For (0.5, 0.25, 0.25) brightness is the largest component, 0.5, and
// saturation is (0.5 - 0.25) / 0.5 = 0.5.
TEST(HSB, KnownColoursConvertBothWays) {
    const HSBCase cases[] = {
        {Color(1, 0, 0, 1), {0, 1, 1, 1}},
        {Color(1, 1, 0, 1), {1.0 / 6, 1, 1, 1}},
        {Color(0, 1, 1, 0.5), {0.5, 1, 1, 0.5}},
        {Color(0, 0, 1, 1), {4.0 / 6, 1, 1, 1}},
        {Color(0.5, 0, 0.5, 1), {5.0 / 6, 1, 0.5, 1}},
        {Color(0.5, 0.25, 0.25, 1), {0, 0.5, 0.5, 1}},
        {Color(0.4, 0.4, 0.4, 1), {0, 0, 0.4, 1}},
        {Color(0, 0, 0, 1), {0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        const HSBColor hsb = hsbFromColor(c.color);
        EXPECT_NEAR(hsb.hue, c.hsb.hue, 1e-9) << c.color;
        EXPECT_NEAR(hsb.saturation, c.hsb.saturation, 1e-9) << c.color;
        EXPECT_NEAR(hsb.brightness, c.hsb.brightness, 1e-9) << c.color;
        // Alpha takes no part in the conversion, so it has to come back exactly.
        EXPECT_EQ(hsb.alpha, c.hsb.alpha);
        EXPECT_TRUE(colorWithHSB(c.hsb).nearlyEquals(c.color, 1e-9)) << c.color;
    }
}

TEST(HSB, HueOneIsHueZeroAndArbitraryColoursRoundTrip) {
    EXPECT_EQ(colorWithHSB(1, 1, 1), colorWithHSB(0, 1, 1));
    for (int i = 0; i < 64; ++i) {
        // The odd multipliers share no factor with 256, so no channel repeats a value within the
        // 64 steps.
        const Color color((i * 37 % 256) / 255.0, (i * 91 % 256) / 255.0, (i * 53 % 256) / 255.0, 1);
        EXPECT_TRUE(colorWithHSB(hsbFromColor(color)).nearlyEquals(color, 1e-9)) << color;
    }
}

}  // namespace
}  // namespace kelvra
