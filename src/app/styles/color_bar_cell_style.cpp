/*
 * Builds the style records of a colour bar row: base() picks the colours from the current theme
 * and sets the bar's fixed sizes, then each preset adds insets and card corners, using the
 * application theme's paddings.
 */
#include "app/styles/color_bar_cell_style.h"

#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"

namespace kelvra {
namespace {

KLVColorBarCellStyle::Ref base() {
    const auto theme = KLVAppTheme::colorTheme();
    const bool light = theme->type != KLVColorThemeType::Main;
    auto s = std::make_shared<KLVColorBarCellStyle>();
    s->bgColor = theme->substrateColor;
    s->dropBgShadow = theme->dropSubstrateShadow;
    s->barHeight = 12;
    // Half of barHeight, which makes the bar's ends half circles; change the two together.
    s->barCornerRadius = 6;
    s->borderWidth = 0.75;
    // In the main theme this reads s->bgColor, so the card colour has to be set first.
    s->barBackgroundColor = colorWithAlpha(light ? theme->mainTintColor : s->bgColor, 0.21);
    s->borderColor = light ? theme->substrateColor : colorWithAlpha(theme->mainBgColor, 0.8);
    s->leftImageTintColor = light ? theme->tintPaleColor : theme->mainTintColor;
    s->leftImageSize = {15, 15};
    s->leftImageGap = 5;
    return s;
}

}  // namespace

KLVColorBarCellStyle::Ref KLVColorBarCellStyle::weatherOnMainStyle() {
    const auto app = KLVAppTheme::defaultTheme();
    const double L = app->screenLeftPadding();
    const double R = app->screenRightPadding();
    const double T = app->contentTopPadding();
    auto s = base();
    // The bar ends (2 * L - T) - (L - T) = L above the card's bottom edge.
    s->contentInsets = {5, 2 * L, 2 * L - T, 2 * L};
    s->bgInsets = {0, L, L - T, R};
    // 4 + 8: the two bottom corners.
    s->bgCornerType = 12;
    return s;
}

KLVColorBarCellStyle::Ref KLVColorBarCellStyle::favoritesOnMainStyle() {
    const auto app = KLVAppTheme::defaultTheme();
    const double L = app->screenLeftPadding();
    const double R = app->screenRightPadding();
    auto s = base();
    s->contentInsets = {8, 2 * L, 0, 2 * L};
    // With 0 above and below and no rounded corner, the card can join its neighbours without a
    // seam.
    s->bgInsets = {0, L, 0, R};
    s->bgCornerType = 0;
    return s;
}

}  // namespace kelvra
