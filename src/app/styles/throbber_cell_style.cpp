#include "app/styles/throbber_cell_style.h"

#include "app/styles/app_theme.h"

namespace kelvra {
namespace {

using Ref = KLVThrobberCellStyle::Ref;

ColorRef black() { return makeColor(Color::blackColor()); }
ColorRef clear() { return makeColor(Color::clearColor()); }

Ref make() { return std::make_shared<KLVThrobberCellStyle>(); }

}  // namespace

Ref KLVThrobberCellStyle::defaultStyle() {
    auto s = make();
    s->contentInsets = {32, 16, 32, 16};
    s->verticalGap = 16;
    s->bgColor = clear();
    s->titleAttributes = textAttributes(ztmFontOfSize(16), black());
    s->throbberInCenter = true;
    s->canFitToScreen = true;
    return s;
}

Ref KLVThrobberCellStyle::defaultWhiteStyle() {
    auto s = defaultStyle();
    s->throbberColor = KLVAppTheme::colorTheme()->mainTintColor;
    return s;
}

Ref KLVThrobberCellStyle::defaultWhiteWithWhiteBgStyle() {
    auto app = KLVAppTheme::defaultTheme();
    auto colors = app->currentColorTheme();
    auto s = make();
    s->contentInsets = {80, 30, 80, 30};
    s->verticalGap = 10;
    s->bgContentInset = {app->contentTopPadding(), app->screenLeftPadding(), app->topPadding(), app->screenRightPadding()};
    s->bgColor = colors->substrateColor;
    s->bgCornerType = 15;
    s->dropBgShadow = colors->dropSubstrateShadow;
    s->throbberColor = colors->mainTintColor;
    s->titleAttributes = textAttributes(ztmFontOfSize(13), colors->mainTintColor);
    s->forcedHeight = 180;
    s->throbberInCenter = true;
    s->canFitToScreen = true;
    return s;
}

Ref KLVThrobberCellStyle::spotInfoStyle() {
    auto colors = KLVAppTheme::colorTheme();
    auto s = make();
    s->contentInsets = {80, 30, 32, 30};
    s->verticalGap = 10;
    s->bgColor = clear();
    s->throbberColor = colors->mainTintColor;
    s->titleAttributes = textAttributes(ztmFontOfSize(13), colors->mainTintColor);
    s->throbberInCenter = true;
    s->canFitToScreen = true;
    return s;
}

Ref KLVThrobberCellStyle::weatherOnMainStyle() {
    auto app = KLVAppTheme::defaultTheme();
    auto colors = app->currentColorTheme();
    const double L = app->screenLeftPadding();
    const double R = app->screenRightPadding();
    auto s = make();
    s->contentInsets = {32, L, 32, R};
    s->verticalGap = 16;
    s->bgContentInset = {0, L, app->topPadding() - app->contentTopPadding(), R};
    s->bgColor = colors->substrateColor;
    s->bgCornerType = 12;
    s->dropBgShadow = colors->dropSubstrateShadow;
    s->throbberColor = colors->mainTintColor;
    s->titleAttributes = textAttributes(ztmFontOfSize(16), colors->mainTintColor);
    s->forcedHeight = 210;
    s->throbberInCenter = true;
    s->canFitToScreen = false;
    return s;
}

}  // namespace kelvra
