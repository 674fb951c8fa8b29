/*
 * Fills the presets of the loading row. All but one start from an empty record; the white variant
 * starts from the default preset and replaces just the indicator's colour, so edits to the default
 * reach it too. The presets with a substrate background take their insets from the application
 * theme, and their colours and shadow from the colour theme current at the call.
 */
#include "app/styles/throbber_cell_style.h"

#include "app/styles/preset_colors.h"

#include "app/styles/app_theme.h"

namespace kelvra {
namespace {

using ThrobberRef = KLVThrobberCellStyle::Ref;

using namespace preset_colors;

ThrobberRef makeThrobber() { return std::make_shared<KLVThrobberCellStyle>(); }

}  // namespace

ThrobberRef KLVThrobberCellStyle::defaultStyle() {
    auto s = makeThrobber();
    s->contentInsets = {32, 16, 32, 16};
    s->verticalGap = 16;
    s->bgColor = clear();
    s->titleAttributes = textAttributes(ztmFontOfSize(16), black());
    s->throbberInCenter = true;
    s->canFitToScreen = true;
    return s;
}

ThrobberRef KLVThrobberCellStyle::defaultWhiteStyle() {
    auto s = defaultStyle();
    // The title keeps the fixed black set by defaultStyle; only the indicator follows the theme.
    s->throbberColor = KLVAppTheme::colorTheme()->mainTintColor;
    return s;
}

ThrobberRef KLVThrobberCellStyle::defaultWhiteWithWhiteBgStyle() {
    auto app = KLVAppTheme::defaultTheme();
    auto colors = app->currentColorTheme();
    auto s = makeThrobber();
    s->contentInsets = {80, 30, 80, 30};
    s->verticalGap = 10;
    s->bgContentInset = {app->contentTopPadding(), app->screenLeftPadding(), app->topPadding(), app->screenRightPadding()};
    s->bgColor = colors->substrateColor;
    // 1 + 2 + 4 + 8: all four corners are rounded.
    s->bgCornerType = 15;
    s->dropBgShadow = colors->dropSubstrateShadow;
    s->throbberColor = colors->mainTintColor;
    s->titleAttributes = textAttributes(ztmFontOfSize(13), colors->mainTintColor);
    s->forcedHeight = 180;
    s->throbberInCenter = true;
    s->canFitToScreen = true;
    return s;
}

ThrobberRef KLVThrobberCellStyle::spotInfoStyle() {
    auto colors = KLVAppTheme::colorTheme();
    auto s = makeThrobber();
    s->contentInsets = {80, 30, 32, 30};
    s->verticalGap = 10;
    s->bgColor = clear();
    s->throbberColor = colors->mainTintColor;
    s->titleAttributes = textAttributes(ztmFontOfSize(13), colors->mainTintColor);
    s->throbberInCenter = true;
    s->canFitToScreen = true;
    return s;
}

ThrobberRef KLVThrobberCellStyle::weatherOnMainStyle() {
    auto app = KLVAppTheme::defaultTheme();
    auto colors = app->currentColorTheme();
    const double L = app->screenLeftPadding();
    const double R = app->screenRightPadding();
    auto s = makeThrobber();
    s->contentInsets = {32, L, 32, R};
    s->verticalGap = 16;
    // The bottom inset is a difference of two paddings: 20 and 8 would give 12, and it turns
    // negative when contentTopPadding is the larger.
    s->bgContentInset = {0, L, app->topPadding() - app->contentTopPadding(), R};
    s->bgColor = colors->substrateColor;
    // 4 + 8: the bottom corners are rounded and the top ones stay square.
    s->bgCornerType = 12;
    s->dropBgShadow = colors->dropSubstrateShadow;
    s->throbberColor = colors->mainTintColor;
    s->titleAttributes = textAttributes(ztmFontOfSize(16), colors->mainTintColor);
    s->forcedHeight = 210;
    s->throbberInCenter = true;
    // Unlike in the other presets, the row does not stretch over an otherwise empty list.
    s->canFitToScreen = false;
    return s;
}

}  // namespace kelvra
