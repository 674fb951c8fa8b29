/*
 * Gives the table's rows their theme colours, fonts and text placement. The named colour getters
 * go through themeColor, which looks the field up in the current theme on each call and uses the
 * given fallback when nothing is there, so a caller that keeps a returned colour also keeps the
 * theme it came from. Text is measured without a practical width limit and drawn from the top left
 * corner, so rows call textSize first and work out the corner themselves.
 */
#include "app/table/klv_wind_table_row_drawing.h"

#include "app/categories/localized_string.h"
#include "app/core/yq_session.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/fonts.h"
#include "platform/foundation/format.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/text_layout.h"

namespace kelvra::table_drawing {

ColorRef themeColorRef(ColorRef KLVColorTheme::*field) {
    const auto theme = KLVAppTheme::colorTheme();
    return theme ? (*theme).*field : nullptr;
}

Color themeColor(ColorRef KLVColorTheme::*field, const Color& fallback) {
    return colorOf(themeColorRef(field)).value_or(fallback);
}

bool isLightTheme() {
    const auto theme = KLVAppTheme::colorTheme();
    return theme && theme->type == KLVColorThemeType::Light;
}

Color mainTintColor() { return themeColor(&KLVColorTheme::mainTintColor, Color::whiteColor()); }
Color mainBgColor() { return themeColor(&KLVColorTheme::mainBgColor, Color::fromHex(0x233D4F)); }
Color additionalSubstrateColor() {
    return themeColor(&KLVColorTheme::additionalSubstrateColor, Color::clearColor());
}
Color forecastWaterColor() { return themeColor(&KLVColorTheme::forecastWaterColor, Color::fromHex(0x1698FB, 0.3)); }
Color forecastSnowColor() { return themeColor(&KLVColorTheme::forecastSnowColor, Color::withWhite(1, 0.6)); }

Font regularFont(double size) { return ztmFontOfSize(size).value_or(Font::systemFont(size)); }
Font mediumFont(double size) { return ztmMediumFontOfSize(size).value_or(Font::systemFont(size, FontWeight::Medium)); }
Font numberFont(double size) { return ztmNumberFontOfSize(size).value_or(Font::systemFont(size)); }

Size textSize(const AttributedString& text) {
    return measureText(text, Size(kUnlimitedTextExtent, kUnlimitedTextExtent)).size;
}

void drawText(GraphicsContext& context, const AttributedString& text, Point topLeft) {
    context.drawText(text, topLeft);
}

Rect insetRect(const Rect& r, double d) {
    // The origin moves in by d and each dimension loses 2 * d: a 40 by 32 rectangle with d = 3
    // becomes 34 by 26. Nothing clamps the result, so a side shorter than 2 * d comes out
    // negative.
    return Rect(r.origin.x + d, r.origin.y + d, r.size.width - 2 * d, r.size.height - 2 * d);
}

void drawLeftSeparator(GraphicsContext& context, const Rect& frame) {
    context.setStrokeColor(Color(0, 0, 0, 0.1));
    context.strokeLine(Point(0, frame.origin.y), Point(0, frame.origin.y + frame.size.height));
}

std::string titleWithUnit(std::string_view key, const std::string& unit) {
    std::string format = YQLocalizedString::stringForKey(key);
    // Both placeholders are two characters long, so the search can resume at `at + 2`, just past
    // the replacement. stringWithFormat then gets one argument, the unit.
    for (std::size_t at = format.find("%s"); at != std::string::npos; at = format.find("%s", at + 2)) {
        format.replace(at, 2, "%@");
    }
    const FormatArg args[] = {unit};
    return stringWithFormat(format, args);
}

int stepHours() { return YQSession::session()->isEveryHourForecastEnabled() ? 1 : 3; }

}  // namespace kelvra::table_drawing
