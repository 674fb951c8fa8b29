// The info banner presets: the weather preset's card, the community error's bottom inset, and the
// light variant taken only by presets made after the switch.

#include <gtest/gtest.h>

#include "app/styles/info_banner_cell_style.h"
#include "style_test_support.h"

namespace kelvra {
namespace {

using namespace kelvra::testing;

class InfoBannerPresets : public StyleTest {};

// Reads the top left pixel as a sample of the whole fill, which works only while the picture is
// one flat colour up to its corner. A missing picture is reported by EXPECT and yields -1, because
// gtest's ASSERT macros cannot be used in a function that returns a value.
double alphaOf(const std::optional<Image>& image) {
    EXPECT_TRUE(image);
    const auto pixel = image ? image->pixelColor(0, 0) : std::nullopt;
    return pixel ? pixel->alpha : -1;
}

TEST_F(InfoBannerPresets, WeatherPresetIsTheMainCardFlushTopAndBottomWithBottomCornersAnd210High) {
    startOnScreen(kPhone375x812, "0");
    const auto app = KLVAppTheme::defaultTheme();
    const auto main = KLVInfoBannerCellStyle::mainStyle();
    const auto weather = KLVInfoBannerCellStyle::mainWeatherStyle();
    EXPECT_EQ(main->bgContentInsets, (EdgeInsets{app->contentTopPadding(), app->screenLeftPadding(),
                                                 app->topPadding(), app->screenRightPadding()}));
    // The sides keep the main card's insets; only the top and bottom drop to zero.
    EXPECT_EQ(weather->bgContentInsets, (EdgeInsets{0, app->screenLeftPadding(), 0, app->screenRightPadding()}));
    // The corners are a bit mask: 15 is 1 + 2 + 4 + 8, all four, and 12 is 4 + 8, the two at the
    // bottom.
    EXPECT_EQ(main->bgCornerType, 15u);
    EXPECT_EQ(weather->bgCornerType, 12u);
    EXPECT_EQ(main->forcedHeight, 0);
    EXPECT_EQ(weather->forcedHeight, 210);
    EXPECT_EQ(weather->contentInsets, main->contentInsets);
    EXPECT_TRUE(weather->canFitToScreen);
    EXPECT_EQ(weather->dropBgShadow, KLVAppTheme::colorTheme()->dropSubstrateShadow);
}

TEST_F(InfoBannerPresets, CommunityErrorHasOnePaddingAtTheBottomAndThreeElsewhere) {
    startOnScreen(kPhone375x667, "0");
    const auto app = KLVAppTheme::defaultTheme();
    // The unit for the insets below. At a padding of 12 the content gets 36 at the top and 12 at
    // the bottom, and the button gets 12 / 1.5 = 8 at its top.
    const double P = app->topPadding();
    const auto s = KLVInfoBannerCellStyle::kbk_errorStyle();
    EXPECT_EQ(s->contentInsets, (EdgeInsets{3 * P, 3 * app->screenLeftPadding(), P, 3 * app->screenRightPadding()}));
    EXPECT_DOUBLE_EQ(s->buttonContentInsets.top, P / 1.5);
    EXPECT_EQ(s->titleToDetailGap, 16);
    EXPECT_EQ(s->detailsToButtonGap, 20);
}

TEST_F(InfoBannerPresets, EveryPresetCentresItsTextsAndRoundsItsButtonWithTheTheme) {
    startOnScreen(kPhone375x667, "0");
    const double radius = KLVAppTheme::defaultTheme()->contentCornerRadius();
    // The presets are listed by hand, so a new one is covered only once it is added here. They are
    // plain pointers to static functions and must share one signature to fit in a single list.
    for (const auto& make : {&KLVInfoBannerCellStyle::mainStyle, &KLVInfoBannerCellStyle::mainClearStyle,
                             &KLVInfoBannerCellStyle::mainOverlayStyle, &KLVInfoBannerCellStyle::mainOverlayWithBgStyle,
                             &KLVInfoBannerCellStyle::mainWeatherStyle, &KLVInfoBannerCellStyle::reportsClearStyle,
                             &KLVInfoBannerCellStyle::defaultStyle, &KLVInfoBannerCellStyle::errorStyle,
                             &KLVInfoBannerCellStyle::kbk_errorStyle, &KLVInfoBannerCellStyle::smallStyle}) {
        const auto s = make();
        // A second call has to return another record, so a caller may change its own without
        // touching the next one.
        EXPECT_NE(s, make());
        EXPECT_EQ(s->buttonCornerRadius, radius);
        EXPECT_FALSE(s->buttonOnAllWidth);
        // Guards the dereference on the next line. A failure ends the whole test, so the presets
        // later in the list are then not checked.
        ASSERT_TRUE(s->titleAttributes && s->titleAttributes->paragraphStyle);
        EXPECT_EQ(s->titleAttributes->paragraphStyle->alignment, TextAlignment::Center);
        ASSERT_TRUE(s->detailsAttributes && s->detailsAttributes->paragraphStyle);
        EXPECT_EQ(s->detailsAttributes->paragraphStyle->alignment, TextAlignment::Center);
        EXPECT_TRUE(s->normalButtonBgImage && s->pressedButtonBgImage);
    }
}

TEST_F(InfoBannerPresets, OnlyPresetsMadeAfterTheSwitchTakeTheLightVariant) {
    startOnScreen(kPhone375x667, "0");
    // Taken by name rather than as the current theme, so the expected colours stay the main
    // theme's after the switch.
    const auto dark = KLVColorTheme::mainColorTheme();
    const auto before = KLVInfoBannerCellStyle::mainStyle();
    const auto clearBefore = KLVInfoBannerCellStyle::mainClearStyle();
    const auto reportsBefore = KLVInfoBannerCellStyle::reportsClearStyle();
    // Three records are made before this line and the same three after it. The theme is switched
    // back before the first check, so the checks also run while the later records no longer match
    // the current theme.
    KLVAppTheme::setLightColorThemeEnabled(true);
    const auto light = KLVColorTheme::lightColorTheme();
    const auto after = KLVInfoBannerCellStyle::mainStyle();
    const auto clearAfter = KLVInfoBannerCellStyle::mainClearStyle();
    const auto reportsAfter = KLVInfoBannerCellStyle::reportsClearStyle();
    KLVAppTheme::setLightColorThemeEnabled(false);

    // Made before: the dark caption and the 0.5 / 0.2 backgrounds.
    EXPECT_EQ(before->buttonAttributes->foregroundColor, *dark->mainBgColor);
    EXPECT_EQ(before->buttonAttributes->font, ztmMediumFontOfSize(11));
    // The tolerance leaves room for pixels that hold alpha in steps of 1/255, where 0.5 would
    // become 128/255, about 0.502. It is still far narrower than the gap between the two variants.
    EXPECT_NEAR(alphaOf(before->normalButtonBgImage), 0.5, 0.01);
    EXPECT_NEAR(alphaOf(before->pressedButtonBgImage), 0.2, 0.01);
    EXPECT_EQ(before->titleAttributes->foregroundColor, *dark->mainTintColor);

    // Made after: medium 11 in the light tint, backgrounds at 0.1 and 0.27.
    EXPECT_EQ(after->buttonAttributes->foregroundColor, *light->mainTintColor);
    EXPECT_EQ(after->buttonAttributes->font, ztmMediumFontOfSize(11));
    EXPECT_NEAR(alphaOf(after->normalButtonBgImage), 0.1, 0.01);
    EXPECT_NEAR(alphaOf(after->pressedButtonBgImage), 0.27, 0.01);
    // Pointer comparison: the record holds the light theme's own colour object.
    EXPECT_EQ(after->bgContentColor, light->substrateColor);

    // The clear preset's title shrinks to 13 in the light theme; the reports preset has no variant.
    EXPECT_EQ(clearBefore->titleAttributes->font, ztmMediumFontOfSize(15));
    EXPECT_EQ(clearAfter->titleAttributes->font, ztmMediumFontOfSize(13));
    EXPECT_EQ(clearAfter->buttonAttributes->foregroundColor, *light->mainTintColor);
    // This record was made while the light theme was on, so matching the earlier one, and keeping
    // the 0.5 background, shows that the preset ignores the switch for its button.
    EXPECT_EQ(reportsAfter->buttonAttributes->foregroundColor, reportsBefore->buttonAttributes->foregroundColor);
    EXPECT_NEAR(alphaOf(reportsAfter->normalButtonBgImage), 0.5, 0.01);
}

}  // namespace
}  // namespace kelvra
