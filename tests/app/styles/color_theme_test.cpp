/*
 * Checks the two shared colour themes and the helpers that derive one colour from another. The
 * theme tests read the shared instances and compare either object identity or channel values. The
 * status bar test builds its own theme objects instead, because that style depends on the device
 * profile installed at the time. The installed profile outlives a single theme object, so that
 * test has to withdraw it at the end.
 */
#include "app/styles/color_theme.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/foundation/device_profile.h"
#include "style_test_support.h"

namespace kelvra::testing {
namespace {

// An ASSERT in a helper leaves only the helper, so after an unset colour the calling test still
// goes on to its next field. The check has to come first because the next line dereferences the
// colour.
void expectColor(const ColorRef& actual, const Color& expected, const char* what) {
    ASSERT_TRUE(actual) << what;
    EXPECT_TRUE(actual->nearlyEquals(expected, 1e-9)) << what << ": " << *actual << " vs " << expected;
}

TEST(ColorTheme, TwoSharedInstances) {
    const auto main = KLVColorTheme::mainColorTheme();
    const auto light = KLVColorTheme::lightColorTheme();
    EXPECT_EQ(KLVColorTheme::mainColorTheme(), main);
    EXPECT_EQ(KLVColorTheme::lightColorTheme(), light);
    EXPECT_NE(main, light);
    EXPECT_EQ(main->type, 0u);
    EXPECT_EQ(light->type, 1u);
}

TEST(ColorTheme, BackgroundIsTheMainBlueObject) {
    for (const auto& theme : {KLVColorTheme::mainColorTheme(), KLVColorTheme::lightColorTheme()}) {
        ASSERT_TRUE(theme->bgColor);
        // Compares addresses: a second colour object with the same channels would fail here.
        EXPECT_EQ(theme->bgColor.get(), theme->mainBlueColor.get()) << theme->type;
        EXPECT_EQ(*theme->bgColor, Color::fromHex(0x2A4559));
    }
}

TEST(ColorTheme, DerivedFieldsOfTheMainTheme) {
    const auto t = KLVColorTheme::mainColorTheme();
    expectColor(t->mainTintColor, Color::whiteColor(), "mainTintColor");
    expectColor(t->substrateColor, Color::whiteColor().withAlpha(0.07), "substrateColor");
    expectColor(t->legendSeparatorColor, Color::whiteColor().withAlpha(0.1), "legendSeparatorColor");
    expectColor(t->closeButtonBgColor, Color(0, 0, 0, 0.19), "closeButtonBgColor");
    // What the main theme does not set stays unset; substrates cast no shadow.
    EXPECT_FALSE(t->additionalSubstrateColor);
    EXPECT_FALSE(t->additionalSubstrateColor2);
    EXPECT_FALSE(t->substrateShadowColor);
    EXPECT_FALSE(t->dropSubstrateShadow);
    EXPECT_EQ(t->substrateShadowRadius, 0);
    EXPECT_EQ(t->statusBarStyle, KLVStatusBarStyle::LightContent);
    EXPECT_EQ(t->keyboardAppearance, KLVKeyboardAppearance::Dark);
    EXPECT_EQ(t->blurEffectStyle, KLVBlurEffectStyle::Dark);
}

TEST(ColorTheme, DerivedFieldsOfTheLightTheme) {
    const auto t = KLVColorTheme::lightColorTheme();
    // #27465A darker by 1, about #244357
    const double d = 0.01;
    // The step is 0.01 of the full channel range, not one percent of the channel's own value. For
    // red, 0x27 is 39, and 39 - 2.55 = 36.45, which rounds to 36 or 0x24.
    expectColor(t->mainTintColor, Color(0x27 / 255.0 - d, 0x46 / 255.0 - d, 0x5A / 255.0 - d), "mainTintColor");
    EXPECT_EQ(t->mainTintColor->rgba8(), 0x244357FFu);
    expectColor(t->legendSeparatorColor, t->mainTintColor->withAlpha(0.1), "legendSeparatorColor");
    expectColor(t->checkboxColor, Color::withWhite(0.91), "checkboxColor");
    expectColor(t->substrateShadowColor, Color::fromHex(0xC6C6C6), "substrateShadowColor");
    expectColor(t->forecastSnowColor, Color(0, 0, 0, 0.15), "forecastSnowColor");
    EXPECT_TRUE(t->dropSubstrateShadow);
    EXPECT_EQ(t->substrateShadowOpacity, 1.0);
    EXPECT_EQ(t->substrateShadowRadius, 4.0);
    EXPECT_EQ(t->keyboardAppearance, KLVKeyboardAppearance::Light);
    EXPECT_EQ(t->blurEffectStyle, KLVBlurEffectStyle::ExtraLight);
}

TEST(ColorTheme, LightStatusBarFollowsTheSystemVersion) {
    struct Case {
        const char* version;
        int style;
    };
    for (const Case c : {Case{"12.4", KLVStatusBarStyle::Default}, Case{"13.0", KLVStatusBarStyle::DarkContent},
                         Case{"17.2", KLVStatusBarStyle::DarkContent}}) {
        DeviceProfile device = DeviceProfile::defaultProfile();
        device.systemVersion = c.version;
        DeviceProfile::install(device);
        // A new theme is built after each install, so its style is chosen under the version just
        // set.
        EXPECT_EQ(KLVLightColorTheme().statusBarStyle, c.style) << c.version;
    }
    // Withdraws the last case's profile, so that version 17.2 does not carry over into tests run
    // later in the same process.
    DeviceProfile::install(std::nullopt);
}

TEST(StyleValues, DarkerBy) {
    struct Case {
        Color color;
        double percent;
        Color expected;
    };
    // The percentage is a share of the full range taken from each colour channel: 0.5 by 10 gives
    // 0.4, and so does -10. The cap comes after the subtraction: 1.5 - 0.1 = 1.4 becomes 1, where
    // capping first would give 0.9.
    const std::vector<Case> cases = {
        {Color(0.5, 0.6, 0.7, 0.4), 10, Color(0.4, 0.5, 0.6, 0.4)},  // alpha kept
        {Color(0.5, 0.6, 0.7, 1), -10, Color(0.4, 0.5, 0.6, 1)},     // the sign does not matter
        {Color(1.5, 1, 1, 1), 10, Color(1, 0.9, 0.9, 1)},            // capped at 1
        {Color(0.005, 0, 0, 1), 1, Color(-0.005, -0.01, -0.01, 1)},  // not floored
    };
    for (const auto& c : cases) {
        const auto darker = darkerBy(makeColor(c.color), c.percent);
        ASSERT_TRUE(darker);
        EXPECT_TRUE(darker->nearlyEquals(c.expected, 1e-12)) << c.color << " by " << c.percent << ": " << *darker;
    }
    // An unset colour gives an unset result, so a colour derived from a missing theme field stays
    // missing too.
    EXPECT_FALSE(darkerBy(nullptr, 5));
    EXPECT_FALSE(colorWithAlpha(nullptr, 0.5));
}

}  // namespace
}  // namespace kelvra::testing
