// The sunrise-to-sunset arc's geometry: its circle for a phone's width, the marker kept off the
// ends, the gap around it, and the label columns per screen.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app/widgets/lite/klv_lite_widget_sunrise_set_arc.h"
#include "platform/foundation/device_profile.h"

namespace kelvra {
namespace {

TEST(LiteWidgetSunriseSetArcTest, ACardWideArcTopsSixPointsBelowTheView) {
    const auto arc = KlvLiteWidgetSunriseSetArc::arcForWidth(375, 0.5);
    EXPECT_EQ(arc.chord, 300);
    EXPECT_NEAR(arc.radius, 338.93, 0.01);
    EXPECT_NEAR(arc.centre.y - arc.radius, 6, 1e-9);
    // progress 0.5: the marker at the top, the gap free on both sides
    EXPECT_NEAR(arc.marker.x, 187.5, 1e-9);
    EXPECT_NEAR(arc.marker.y, 6, 1e-9);
    EXPECT_NEAR(arc.markerAngle - arc.solidEndAngle, arc.gap, 1e-12);
    EXPECT_NEAR(arc.dashedStartAngle - arc.markerAngle, arc.gap, 1e-12);
}

TEST(LiteWidgetSunriseSetArcTest, MarkerStaysOffTheEnds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::optional<double> progress;
        double clamped;
    };
    for (const auto& c : std::vector<Case>{{-0.3, 0.02}, {1.4, 0.98}, {std::nullopt, 0.02}, {nan, 0.02}, {0.3, 0.3}}) {
        const auto arc = KlvLiteWidgetSunriseSetArc::arcForWidth(375, c.progress);
        EXPECT_EQ(arc.progress, c.clamped);
        EXPECT_GE(arc.solidEndAngle, arc.startAngle);
        EXPECT_LE(arc.dashedStartAngle, arc.endAngle);
    }
}

TEST(LiteWidgetSunriseSetArcTest, LabelColumnsPerScreen) {
    struct Case {
        DeviceProfile profile;
        double width;
    };
    const std::vector<Case> cases{
        {DeviceProfile::forWindowSize(375, 667, 2), 80},   // 1334 px
        {DeviceProfile::forWindowSize(414, 736, 3), 95},   // 2208 px
        {DeviceProfile::forWindowSize(375, 812, 3), 80},   // 2436 px
        {DeviceProfile::forWindowSize(414, 896, 2), 95},   // 1792 px
    };
    for (const auto& c : cases) {
        DeviceProfile::install(c.profile);
        EXPECT_EQ(KlvLiteWidgetSunriseSetArc::maximumLabelWidth(), c.width) << c.profile.screenHeight;
    }
    DeviceProfile::install(std::nullopt);
}

}  // namespace
}  // namespace kelvra
