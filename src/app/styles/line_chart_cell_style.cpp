/*
 * Fills the line chart's look from the current colour theme, with fixed sizes and a nested style
 * for the left legend.
 */
#include "app/styles/line_chart_cell_style.h"

#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"

namespace kelvra {

KLVLineChartCellStyle::Ref KLVLineChartCellStyle::modelsCompareStyle() {
    const auto theme = KLVAppTheme::colorTheme();
    auto s = std::make_shared<KLVLineChartCellStyle>();
    s->gridColor = colorWithAlpha(theme->mainTintColor, 0.1);
    s->majorGridColor = colorWithAlpha(theme->mainTintColor, 0.2);
    // The Main theme gets a fixed chart background; other types use their own main background
    // colour.
    s->bgColor = theme->type != KLVColorThemeType::Main ? theme->mainBgColor : colorRefWithHex(0x224055);
    s->leftLegendWidth = 16;
    s->modelsGap = 6;
    s->modelsImageToTitleGap = 3;
    s->modelsContentInsets = {3, 3, 3, 3};
    s->chartBgInsets = {10, 0, 0, 0};
    s->leftLegendStyle = KLVWindTableLegendRowCellStyle::compareModelsLegendStyle();
    return s;
}

// Same values as modelsCompareStyle, in a separate record, so later changes to one chart style
// leave the other as it was.
KLVLineChartCellStyle::Ref KLVLineChartCellStyle::heightOfZeroStyle() { return modelsCompareStyle(); }

}  // namespace kelvra
