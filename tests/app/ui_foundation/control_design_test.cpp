// The flat segmented control: no plate, no dividers, titles only, the selected one semibold in the
// accent colour; the colours are those of the theme at the moment of styling.
#include "app/styles/app_theme.h"
#include "app/ui_foundation/control_design.h"
#include "app/styles/fonts.h"
#include "platform/ui/button.h"
#include "platform/ui/segmented_control.h"
#include "platform/ui/window.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

class SegmentDesignTest : public ::testing::Test {
protected:
    void TearDown() override { KLVAppTheme::setLightColorThemeEnabled(false); }
    static std::shared_ptr<SegmentedControl> makeControl() {
        auto control = View::create<SegmentedControl>(std::vector<std::string>{"SPOTS", "STATIONS", "USERS"});
        control->setFrame(Rect(0, 0, 240, 32));
        control->setSelectedSegmentIndex(0);
        return control;
    }
    // The alpha of the pixel at a point (scale 1).
    static double alphaAt(SegmentedControl& control, int x, int y) {
        return renderViewToImage(control, 1).pixelColor(x, y)->alpha;
    }
};

TEST_F(SegmentDesignTest, NoPlateNoDividersOnlyTitles) {
    auto plain = makeControl();
    auto flat = makeControl();
    klvConfigureDefaultDesign(*flat);
    // Corner of the plate, and the divider between the two unselected segments.
    for (auto [x, y] : {std::pair{3, 16}, std::pair{160, 16}}) {
        EXPECT_GT(alphaAt(*plain, x, y), 0.05) << x;
        EXPECT_EQ(alphaAt(*flat, x, y), 0) << x;
    }
    // The selected segment has no card of its own: only its title differs.
    EXPECT_EQ(alphaAt(*flat, 5, 3), 0);

    auto theme = KLVAppTheme::colorTheme();
    const TextAttributes normal = flat->titleTextAttributes(ControlState::Normal);
    const TextAttributes selected = flat->titleTextAttributes(ControlState::Selected);
    EXPECT_EQ(normal.foregroundColor, theme->mainTintColor->withAlpha(0.8));
    EXPECT_EQ(normal.font, ztmFontOfSize(11));
    EXPECT_EQ(selected.foregroundColor, *theme->mainAccentColor);
    EXPECT_EQ(selected.font, ztmSemiboldFontOfSize(11));
}

TEST_F(SegmentDesignTest, StyledEarlierKeepsTheEarlierTheme) {
    auto earlier = makeControl();
    klvConfigureDefaultDesign(*earlier);
    const Color mainAccent = *KLVAppTheme::colorTheme()->mainAccentColor;
    KLVAppTheme::setLightColorThemeEnabled(true);
    auto later = makeControl();
    klvConfigureDefaultDesign(*later);
    const Color lightAccent = *KLVAppTheme::colorTheme()->mainAccentColor;
    ASSERT_NE(mainAccent, lightAccent);
    EXPECT_EQ(earlier->titleTextAttributes(ControlState::Selected).foregroundColor, mainAccent);
    EXPECT_EQ(later->titleTextAttributes(ControlState::Selected).foregroundColor, lightAccent);
}

}  // namespace
}  // namespace kelvra
