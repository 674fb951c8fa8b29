/*
 * Checks the slider presets, above all the functions that give the colour of the track on each
 * side of the thumb. Those functions are called with sample values and their results compared,
 * since the functions themselves cannot be. The wind slider also depends on a colour source set
 * for the whole program, so its test installs one of its own and clears it afterwards.
 */
#include "app/styles/slider_cell_style.h"

#include <gtest/gtest.h>

#include "app/forecast/color_utils.h"
#include "app/styles/app_theme.h"
#include "style_test_support.h"

namespace kelvra::testing {
namespace {

using SliderStyle = KLVSliderCellStyle;

class SliderStylePresets : public StyleTest {};

TEST_F(SliderStylePresets, NewRecordIsEmpty) {
    const SliderStyle s;
    EXPECT_EQ(s.contentInsets, EdgeInsets());
    EXPECT_EQ(s.sliderHeight, 0);
    EXPECT_FALSE(s.valueAttributes);
    EXPECT_FALSE(s.thumbImage);
    EXPECT_FALSE(s.trackMinColorFunctor);
    EXPECT_FALSE(s.trackMaxColorFunctor);
}

TEST_F(SliderStylePresets, ReportSlidersTrackSides) {
    startOnScreen(kPhone375x812);
    // A wind scale whose colours fade in with the speed: the slider draws them at full opacity.
    setWindSpeedColorSource([](double ms) { return KLVColorStruct{static_cast<float>(ms / 40), 0, 0, 0.5f}; });
    // The source is already in place when the track colours are asked for below.
    const auto wind = SliderStyle::reportsWindSliderStyle();
    const auto kite = SliderStyle::reportsKiteSizeSliderSize();
    for (const auto& s : {wind, kite}) {
        ASSERT_TRUE(s->trackMinColorFunctor && s->trackMaxColorFunctor);
        EXPECT_EQ(s->sliderHeight, 22);
        EXPECT_TRUE(s->thumbImage);
        // Equal results at 0 and 30 show that the maximum side does not depend on the value.
        EXPECT_EQ(s->trackMaxColorFunctor(0), s->trackMaxColorFunctor(30));
    }
    // The kite slider is flat on both sides, the wind slider's minimum side runs through the wind
    // colours.
    EXPECT_EQ(kite->trackMinColorFunctor(0), kite->trackMinColorFunctor(30));
    EXPECT_EQ(kite->trackMinColorFunctor(0), Color::withWhite(1, 0.45));
    // The test source gives a red of 2 / 40 = 0.05 at the first speed and 20 / 40 = 0.5 at the
    // second, so the colours have to differ.
    EXPECT_NE(wind->trackMinColorFunctor(2), wind->trackMinColorFunctor(20));
    // The source returned an alpha of 0.5, which the slider replaces with 1.
    EXPECT_EQ(wind->trackMinColorFunctor(20)->alpha, 1);
    // Cleared as soon as the last wind colour has been read, so that later tests do not get this
    // scale.
    setWindSpeedColorSource(nullptr);
    ASSERT_TRUE(wind->valueAttributes && wind->valueAttributes->shadow);
    EXPECT_EQ(wind->valueAttributes->shadow->blurRadius, 2.5);
    const double g = KLVAppTheme::defaultTheme()->reportsBaseVerticalGap();
    EXPECT_EQ(kite->contentInsets.top, g);
    EXPECT_EQ(kite->titleToSliderGap, g);
}

TEST_F(SliderStylePresets, MapSettingsFollowsThemeAtBuildTime) {
    startOnScreen(kPhone375x812);
    const auto dark = SliderStyle::mapSettingsStyle();
    ASSERT_TRUE(dark->unitAttributes && dark->unitAttributes->font);
    // The value is written like its unit, in the theme's tint, never in the text defaults' black.
    ASSERT_TRUE(dark->valueAttributes);
    EXPECT_EQ(dark->valueAttributes->foregroundColor, dark->unitAttributes->foregroundColor);
    EXPECT_EQ(dark->unitAttributes->font->pointSize(), 15);
    // Copied before the switch, because afterwards the theme call returns the light theme's tint.
    const Color darkTint = *KLVAppTheme::colorTheme()->mainTintColor;

    KLVAppTheme::setLightColorThemeEnabled(true);
    const auto light = SliderStyle::mapSettingsStyle();
    const Color lightTint = *KLVAppTheme::colorTheme()->mainTintColor;
    EXPECT_EQ(light->unitAttributes->foregroundColor, lightTint);
    EXPECT_EQ(light->valueAttributes->foregroundColor, lightTint);
    EXPECT_EQ(light->trackMinColorFunctor(0), lightTint.withAlpha(0.25));
    EXPECT_EQ(dark->unitAttributes->foregroundColor, darkTint);
    // Called only after the switch, yet it gives the dark tint: the function keeps the colour from
    // when the record was built.
    EXPECT_EQ(dark->trackMaxColorFunctor(0), darkTint.withAlpha(0.25));
    KLVAppTheme::setLightColorThemeEnabled(false);
}

}  // namespace
}  // namespace kelvra::testing
