/*
 * Fills the panel's style from the themes in force at the moment of the call, so a style made
 * earlier keeps its old colours after a theme change.
 */
#include "app/widgets/snow/klv_snow_widget_view_model.h"

#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"

namespace kelvra {

KlvSnowWidgetStyle::KlvSnowWidgetStyle() : bgCornerRadius(KLVAppTheme::defaultTheme()->contentCornerRadius()) {}

KlvSnowWidgetStyle::Ref KlvSnowWidgetStyle::darkStyle() {
    auto style = std::make_shared<KlvSnowWidgetStyle>();
    const auto theme = KLVAppTheme::defaultTheme();
    const auto colors = KLVAppTheme::colorTheme();
    const double left = theme->screenLeftPadding();
    const double right = theme->screenRightPadding();
    style->bgInsets = EdgeInsets{0, left, 0, right};
    // Top and bottom are two thirds of the left padding: 24 gives 16.
    style->contentInsets = EdgeInsets{left / 1.5, left, left / 1.5, right};
    const ColorRef tint = colors ? colors->mainTintColor : nullptr;
    // The table titles take the main tint for colour theme type 1 and the accent colour for other
    // types; without a colour theme they have no colour.
    const ColorRef tableTitle = colors && colors->type == 1 ? tint : (colors ? colors->mainAccentColor : nullptr);
    style->todayTitleAttributes = textAttributes(ztmMediumFontOfSize(14), tint);
    style->weatherTableTitleAttributes = textAttributes(ztmFontOfSize(11), tableTitle);
    style->regularTextAttributes = textAttributes(ztmMediumFontOfSize(13), tint);
    style->lightTextAttributes = textAttributes(ztmFontOfSize(12), colorWithAlpha(tint, 0.8));
    return style;
}

}  // namespace kelvra
