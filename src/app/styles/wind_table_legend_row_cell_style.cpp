/*
 * Builds the looks of the forecast legend's lines. Three presets share a base made by plainLegend,
 * then add the model chip's colours and, where needed, replace base values. The selection preset
 * is filled on its own with fixed colours, and its chip takes the colour passed by the caller.
 */
#include "app/styles/wind_table_legend_row_cell_style.h"

#include "app/styles/preset_colors.h"

#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"

namespace kelvra {
namespace {

using LegendRef = KLVWindTableLegendRowCellStyle::Ref;

using namespace preset_colors;
bool isLightTheme() { return KLVAppTheme::colorTheme()->type != KLVColorThemeType::Main; }

// The fields the three plain legend presets share.
LegendRef plainLegend(EdgeInsets insets, double titleSize, double unitsSize) {
    // The model chip's text attributes and background are left none here, so each caller has to
    // set them.
    auto s = std::make_shared<KLVWindTableLegendRowCellStyle>();
    s->contentInsets = insets;
    s->horizontalGap = 2;
    s->iconTintColor = tint(0.85);
    s->titleAttributes = textAttributes(ztmNumberFontOfSize(titleSize), tint(0.85));
    s->unitsAttributes = textAttributes(ztmNumberFontOfSize(unitsSize), tint(0.85));
    s->modelBgCornerRadius = 3;
    s->modelPadding = {3, 3, 3, 3};
    s->separatorColor = KLVAppTheme::colorTheme()->legendSeparatorColor;
    s->separatorHeight = 1;
    return s;
}

}  // namespace

LegendRef KLVWindTableLegendRowCellStyle::detailedLegend() {
    auto s = plainLegend({3, 10, 3, 10}, 13, 14);
    const auto& theme = KLVAppTheme::colorTheme();
    const bool light = isLightTheme();
    // The chip inverts with the theme: background-coloured text on a solid tint when light,
    // tint-coloured text on a faint tint under Main. smallLegend uses the solid form under every
    // theme.
    s->modelAttributes = textAttributes(ztmNumberBoldFontOfSize(9), light ? theme->mainBgColor : theme->mainTintColor);
    s->modelBgColor = light ? theme->mainTintColor : tint(0.1);
    return s;
}

LegendRef KLVWindTableLegendRowCellStyle::smallLegend() {
    auto s = plainLegend({3, 2, 3, 2}, 12, 12);
    const auto& theme = KLVAppTheme::colorTheme();
    s->modelAttributes = textAttributes(ztmNumberBoldFontOfSize(9), theme->mainBgColor);
    s->modelBgColor = theme->mainTintColor;
    return s;
}

LegendRef KLVWindTableLegendRowCellStyle::compareModelsLegendStyle() {
    auto s = plainLegend({0, 0, 2, 0}, 12, 11);
    s->modelAttributes = textAttributes(ztmNumberBoldFontOfSize(9), KLVAppTheme::colorTheme()->mainTintColor);
    s->modelBgColor = tint(0.1);
    // Replaces the separator colour and height that plainLegend has already set, so it has to come
    // after that call.
    s->separatorColor = tint(0.2);
    s->separatorHeight = 2;
    return s;
}

LegendRef KLVWindTableLegendRowCellStyle::compareModelsSelectionLegendStyleForModelColor(const ColorRef& modelColor) {
    auto s = std::make_shared<KLVWindTableLegendRowCellStyle>();
    s->contentInsets = {0, 3, 0, 0};
    s->horizontalGap = 2;
    // Components run from 0 to 1. The .0 matters: 34 / 255 in integers would be 0 instead of about
    // 0.133.
    s->bgColor = makeColor(Color(34 / 255.0, 64 / 255.0, 85 / 255.0, 1));
    s->bgCornerRadius = 3;
    s->iconMaxSize = {12, 12};
    s->iconTintColor = makeColor(Color::withWhite(1, 0.85));
    s->titleAttributes = textAttributes(ztmNumberBoldFontOfSize(13), makeColor(Color::whiteColor()));
    s->unitsAttributes = textAttributes(ztmNumberFontOfSize(11), makeColor(Color::withWhite(1, 0.85)));
    // White text would vanish on a white chip, so that case switches to black. The match is exact,
    // and a none colour is tested before it is dereferenced and keeps white text.
    const bool white = modelColor && *modelColor == Color::whiteColor();
    s->modelAttributes =
        textAttributes(ztmNumberBoldFontOfSize(11), makeColor(white ? Color::blackColor() : Color::whiteColor()));
    s->modelBgColor = modelColor;
    s->modelPadding = {2, 3, 2, 3};
    s->separatorColor = makeColor(Color::withWhite(1, 0.3));
    return s;
}

}  // namespace kelvra
