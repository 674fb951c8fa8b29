/*
 * Builds the wind bar's look from the current colour theme, the screen width and the device kind.
 * The overload without arguments looks up the last two and passes them on, so the other one can be
 * called with chosen values. The history preset reuses the forecast result and changes one field.
 */
#include "app/styles/wind_bar_cell_style.h"

#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "platform/foundation/device_profile.h"
#include "platform/ui/screen.h"

namespace kelvra {

std::shared_ptr<KLVWindBarCellStyle> KLVWindBarCellStyle::forecastStyle() {
    return forecastStyle(Screen::mainScreen().bounds().size.width, DeviceProfile::current().isPad());
}

std::shared_ptr<KLVWindBarCellStyle> KLVWindBarCellStyle::forecastStyle(double screenWidth, bool tablet) {
    const auto theme = KLVAppTheme::colorTheme();
    const auto weekdayFont = ztmMediumFontOfSize(tablet ? 12 : 9);
    const auto dateFont = ztmMediumFontOfSize(tablet ? 14 : 11);

    ColorRef businessColor;
    ColorRef weekendColor;
    // Types other than Main share the second branch, where business days get a fixed colour
    // instead of a tint.
    if (theme->type == KLVColorThemeType::Main) {
        businessColor = colorWithAlpha(theme->mainTintColor, 0.9);
        weekendColor = theme->mainAccentColor;
    } else {
        businessColor = colorRefWithHex(0x90AFC0);
        weekendColor = theme->mainTintColor;
    }

    auto business = std::make_shared<KLVWindBarCellDayStyle>();
    business->verticalLineColor = colorWithAlpha(theme->mainTintColor, 0.3);
    business->verticalGap = 2;
    // The comparison is strict: a width of 320 gives 2, and 321 gives 4.
    business->horizontalGap = screenWidth > 320 ? 4 : 2;
    business->dateAttributes = textAttributes(dateFont, businessColor);
    business->weekdayAttributes = textAttributes(weekdayFont, businessColor);

    auto weekend = std::make_shared<KLVWindBarCellDayStyle>();
    weekend->verticalLineColor = colorWithAlpha(theme->mainTintColor, 0.3);
    // Gaps are copied from the business style, so labels of both kinds of day stay aligned when
    // the values above change.
    weekend->verticalGap = business->verticalGap;
    weekend->horizontalGap = business->horizontalGap;
    weekend->dateAttributes = textAttributes(dateFont, weekendColor);
    weekend->weekdayAttributes = textAttributes(weekdayFont, weekendColor);

    auto style = std::make_shared<KLVWindBarCellStyle>();
    style->dateDisplayMeasure = 0;
    style->businessDayStyle = business;
    style->weekendDayStyle = weekend;
    style->backgroundColor = theme->mainBgColor;
    return style;
}

std::shared_ptr<KLVWindBarCellStyle> KLVWindBarCellStyle::historyStyle() {
    auto style = forecastStyle();
    // Changing the record in place is fine because forecastStyle has just made it for this call.
    style->dateDisplayMeasure = 2;
    return style;
}

}  // namespace kelvra
