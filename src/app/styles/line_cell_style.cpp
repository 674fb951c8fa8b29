#include "app/styles/line_cell_style.h"

#include "app/styles/app_theme.h"

namespace kelvra {
namespace {

using Ref = KLVLineCellStyle::Ref;

ColorRef clear() { return makeColor(Color::clearColor()); }
ColorRef white(double alpha) { return makeColor(Color::withWhite(1, alpha)); }
ColorRef tint(double alpha) { return colorWithAlpha(KLVAppTheme::colorTheme()->mainTintColor, alpha); }
double leftPadding() { return KLVAppTheme::defaultTheme()->screenLeftPadding(); }

Ref make(EdgeInsets insets, double lineHeight, ColorRef lineColor) {
    auto s = std::make_shared<KLVLineCellStyle>();
    s->contentInsets = insets;
    s->lineHeight = lineHeight;
    s->lineColor = std::move(lineColor);
    s->backgroundColor = clear();
    return s;
}

}  // namespace

Ref KLVLineCellStyle::defaultStyle() { return make({0, 0, 12, 0}, 1, tint(0.15)); }
Ref KLVLineCellStyle::defaultEmptyStyle() { return make({}, 0, clear()); }
Ref KLVLineCellStyle::reportsEmptyStyle() { return make({}, 0, clear()); }
Ref KLVLineCellStyle::mainEmptyStyle() { return make({0, 0, 20, 0}, 1, clear()); }
Ref KLVLineCellStyle::reportsViewOnePixelLine() { return make({5, 20, 5, 20}, 1, white(0.3)); }

Ref KLVLineCellStyle::themeSideInsetsStyle() {
    const double L = leftPadding();
    return make({0, L, 0, L}, 1, tint(0.15));
}

Ref KLVLineCellStyle::themeOneAndHalfSideInsetsStyle() {
    auto s = themeSideInsetsStyle();
    const double side = 1.5 * leftPadding();
    s->contentInsets = {0, side, 0, side};
    return s;
}

Ref KLVLineCellStyle::defaultBgContentEmptyStyle() {
    auto app = KLVAppTheme::defaultTheme();
    auto colors = app->currentColorTheme();
    auto s = make({0, app->screenLeftPadding(), 0, app->screenRightPadding()},
                  colors->type == KLVColorThemeType::Light ? 1.5 : 1, colors->contentSeparatorColor);
    s->dropBgShadow = colors->dropSubstrateShadow;
    return s;
}

Ref KLVLineCellStyle::appSettingsStyle() {
    const double side = 2.5 * leftPadding();
    return make({-0.5, side, -0.5, side}, 1, white(0.15));
}

Ref KLVLineCellStyle::appSettingsEmptyStyle() {
    const double side = 2.5 * leftPadding();
    return make({0, side, 0, side}, 1, white(0));
}

}  // namespace kelvra
