#include "app/styles/slider_cell_style.h"

#include "app/styles/app_theme.h"
#include "app/styles/images.h"
#include "app/styles/preset_colors.h"
#include "app/table/model/klv_wind_table_row_color_util.h"

namespace kelvra {
namespace {

using SliderRef = KLVSliderCellStyle::Ref;

KLVColorFunctor solidFunctor(const Color& color) { return KLVWindTableRowColorUtil::solidColorFunctorForColor(color); }

using namespace preset_colors;

// The layout shared by the two sliders of the weather-report form.
SliderRef reportsBase() {
    const auto app = KLVAppTheme::defaultTheme();
    const double g = app->reportsBaseVerticalGap();
    auto s = std::make_shared<KLVSliderCellStyle>();
    s->contentInsets = {g, app->screenLeftPadding(), g, app->screenRightPadding()};
    s->sliderHeight = 22;
    s->imageToTitleGap = 0;
    s->titleToSliderGap = g;
    s->thumbImage = imageNamed("reports_slider_thumb");
    s->trackMaxColorFunctor = solidFunctor(Color::withWhite(1, 0.1));
    return s;
}

}  // namespace

SliderRef KLVSliderCellStyle::reportsWindSliderStyle() {
    auto s = reportsBase();
    TextAttributes value;
    value.font = ztmBoldFontOfSize(34);
    value.foregroundColor = Color::withWhite(1);
    Shadow shadow;
    shadow.color = Color::blackColor().withAlpha(0.6);
    shadow.blurRadius = 2.5;
    shadow.offset = Size(0.5, 0.5);
    value.shadow = shadow;
    s->valueAttributes = std::make_shared<const TextAttributes>(value);
    s->unitAttributes = textAttributes(ztmMediumFontOfSize(14), white());
    s->trackMinColorFunctor = KLVWindTableRowColorUtil::windSpeedColorOpacityFunctor();
    return s;
}

SliderRef KLVSliderCellStyle::reportsKiteSizeSliderSize() {
    auto s = reportsBase();
    // The kite size sits below the map, on the form's own ground: in the theme's text colour
    // (white on the dark theme; on the light one white would vanish into the white ground).
    const auto theme = KLVAppTheme::colorTheme();
    const Color ink = theme && theme->mainTintColor ? *theme->mainTintColor : Color::whiteColor();
    s->valueAttributes = textAttributes(ztmSemiboldFontOfSize(17), makeColor(ink));
    s->unitAttributes = textAttributes(ztmMediumFontOfSize(12), makeColor(ink));
    s->trackMinColorFunctor = solidFunctor(ink.withAlpha(0.45));
    s->trackMaxColorFunctor = solidFunctor(ink.withAlpha(0.1));
    return s;
}

SliderRef KLVSliderCellStyle::mapSettingsStyle() {
    const auto app = KLVAppTheme::defaultTheme();
    const auto colors = app->currentColorTheme();
    auto s = std::make_shared<KLVSliderCellStyle>();
    s->contentInsets = app->elementDoubleHorizontalInsets();
    s->sliderHeight = 4;
    s->imageToTitleGap = 8;
    s->titleToSliderGap = 12;
    s->unitAttributes = textAttributes(ztmFontOfSize(15), colors->mainTintColor);
    // The value reads as part of its unit ("60 % opacity"): the text defaults' black would vanish
    // on the dark theme's blue.
    s->valueAttributes = s->unitAttributes;
    const Color track = colors->mainTintColor ? colors->mainTintColor->withAlpha(0.25) : Color::clearColor();
    s->trackMinColorFunctor = solidFunctor(track);
    s->trackMaxColorFunctor = solidFunctor(track);
    Image thumb = imageNamed("map_settings_slider_thumb");
    if (colors->mainAccentColor) thumb = imageWithColor(thumb, *colors->mainAccentColor);
    s->thumbImage = thumb;
    return s;
}

}  // namespace kelvra
