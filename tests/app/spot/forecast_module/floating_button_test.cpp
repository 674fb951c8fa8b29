/*
 * Checks when the floating button of the forecast screen is shown, where it is placed and which
 * image it uses.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/spot/forecast/klv_spot_forecast_floating_button.h"

namespace kelvra {
namespace {

TEST(SpotForecastFloatingButton, ShownOnlyWithTheExperimentOn) {
    struct Case {
        bool on, forced;
        std::int64_t appearances;
        bool shown;
    };
    // Forcing has no effect while the experiment is off. With it on and unforced, the button shows
    // at appearance 2 but not at 1 or 3; forced, it shows at 7 as well.
    for (const Case& c : std::vector<Case>{{false, true, 2, false},
                                           {false, true, 5, false},
                                           {true, false, 2, true},
                                           {true, false, 1, false},
                                           {true, false, 3, false},
                                           {true, true, 7, true}}) {
        EXPECT_EQ(KLVSpotForecastFloatingButton::isEnabled({c.on, c.forced}, c.appearances), c.shown)
            << c.on << c.forced << " " << c.appearances;
    }
}

TEST(SpotForecastFloatingButton, SitsTwentyThreePointsInsideTheBottomRightCorner) {
    const Point centre = KLVSpotForecastFloatingButton::centerIn(Rect(10, 20, 375, 667), Size(56, 40));
    // The right edge is 10 + 375 = 385; half the button's width of 56 and the margin of 23 leave
    // 334. The y below works alike, from 20 + 667 = 687 down to 644.
    EXPECT_DOUBLE_EQ(centre.x, 385 - 28 - 23);
    EXPECT_DOUBLE_EQ(centre.y, 687 - 20 - 23);
    EXPECT_EQ(std::string(KLVSpotForecastFloatingButton::imageName(1)), "floating_button_light_theme");
    EXPECT_EQ(std::string(KLVSpotForecastFloatingButton::imageName(0)), "floating_button");
}

}  // namespace
}  // namespace kelvra
