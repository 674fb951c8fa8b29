/*
 * Makes the separator-line styles, each starting from makeLine with its insets, thickness and
 * colour. A preset that needs more, such as other insets or a shadow, changes the new record
 * before returning it.
 */
#include "app/styles/line_cell_style.h"

#include "app/styles/preset_colors.h"

#include "app/styles/app_theme.h"

namespace kelvra {
namespace {

using LineRef = KLVLineCellStyle::Ref;

using namespace preset_colors;
// Presets using this apply the left padding on both sides, even if the theme's right padding
// differs.
double leftPadding() { return KLVAppTheme::defaultTheme()->screenLeftPadding(); }

// The row background is clear for every preset built here, and the shadow stays off unless the
// caller turns it on.
LineRef makeLine(EdgeInsets insets, double lineHeight, ColorRef lineColor) {
    auto s = std::make_shared<KLVLineCellStyle>();
    s->contentInsets = insets;
    s->lineHeight = lineHeight;
    s->lineColor = std::move(lineColor);
    s->backgroundColor = clear();
    return s;
}

}  // namespace

// The row is 0 + 1 + 12 = 13 high, with the gap below the line.
LineRef KLVLineCellStyle::defaultStyle() { return makeLine({0, 0, 12, 0}, 1, tint(0.15)); }
LineRef KLVLineCellStyle::defaultEmptyStyle() { return makeLine({}, 0, clear()); }
LineRef KLVLineCellStyle::reportsEmptyStyle() { return makeLine({}, 0, clear()); }
LineRef KLVLineCellStyle::mainEmptyStyle() { return makeLine({0, 0, 20, 0}, 1, clear()); }
LineRef KLVLineCellStyle::reportsViewOnePixelLine() { return makeLine({5, 20, 5, 20}, 1, white(0.3)); }

LineRef KLVLineCellStyle::themeSideInsetsStyle() {
    const double L = leftPadding();
    return makeLine({0, L, 0, L}, 1, tint(0.15));
}

LineRef KLVLineCellStyle::themeOneAndHalfSideInsetsStyle() {
    auto s = themeSideInsetsStyle();
    const double side = 1.5 * leftPadding();
    // Replaces the insets but keeps the thickness and tint: a padding of 16 gives 24 per side.
    s->contentInsets = {0, side, 0, side};
    return s;
}

LineRef KLVLineCellStyle::defaultBgContentEmptyStyle() {
    auto app = KLVAppTheme::defaultTheme();
    auto colors = app->currentColorTheme();
    auto s = makeLine({0, app->screenLeftPadding(), 0, app->screenRightPadding()},
                  colors->type == KLVColorThemeType::Light ? 1.5 : 1, colors->contentSeparatorColor);
    s->dropBgShadow = colors->dropSubstrateShadow;
    return s;
}

LineRef KLVLineCellStyle::appSettingsStyle() {
    const double side = 2.5 * leftPadding();
    // The negative insets cancel the line's thickness, -0.5 + 1 - 0.5 = 0, so the line adds
    // nothing to the list's height.
    return makeLine({-0.5, side, -0.5, side}, 1, white(0.15));
}

LineRef KLVLineCellStyle::appSettingsEmptyStyle() {
    const double side = 2.5 * leftPadding();
    // Without the negative insets this row does take up 1 point.
    return makeLine({0, side, 0, side}, 1, white(0));
}

}  // namespace kelvra
