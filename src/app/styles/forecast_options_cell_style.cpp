/*
 * Builds a fresh options-row style from the application theme's paddings and corner radius and
 * from the current colour theme, whose type picks between two fixed colours and the theme's own
 * substrate colour.
 */
#include "app/styles/forecast_options_cell_style.h"

#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"

namespace kelvra {

std::shared_ptr<KLVForecastOptionsCellStyle> KLVForecastOptionsCellStyle::klv_spotStandaloneStyle() {
    const auto app = KLVAppTheme::defaultTheme();
    const auto theme = KLVAppTheme::colorTheme();
    auto style = std::make_shared<KLVForecastOptionsCellStyle>();
    style->bgContentInsets = EdgeInsets{6, app->screenLeftPadding(), 6, app->screenRightPadding()};
    style->contentInsets = EdgeInsets{6, 6, 6, 6};
    style->itemsGap = 8;
    style->cornerRadius = app->contentCornerRadius();
    // The test is for Main, so a theme of another type takes the substrate look below.
    if (theme->type == KLVColorThemeType::Main) {
        style->bgColor = makeColor(Color::fromHex(0x193A47, 0.9));
        style->segmentBgColor = colorRefWithHex(0x295566);
    } else {
        style->bgColor = theme->substrateColor;
        style->segmentBgColor = nullptr;
    }
    style->dropBgShadow = theme->dropSubstrateShadow;
    return style;
}

}  // namespace kelvra
