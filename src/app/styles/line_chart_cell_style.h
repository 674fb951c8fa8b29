#pragma once
// The look of a line chart row: backgrounds, grid colours, the models legend's spacing and the
// value-axis legend's row style.
//
// A plain record (default-made: all zero, none, off); presets build a new record on every call
// from the current colour theme.

#include <memory>
#include <optional>

#include "app/styles/style_values.h"
#include "app/styles/wind_table_legend_row_cell_style.h"

namespace kelvra {

class KLVLineChartCellStyle {
public:
    using Ref = std::shared_ptr<KLVLineChartCellStyle>;

    ColorRef bgColor;
    ColorRef gridColor;
    ColorRef majorGridColor;
    // Half a column: the offset from the chart's left edge to the centre of the first column.
    double leftLegendWidth = 0;
    // Tiled behind the chart, inset by `chartBgInsets`.
    std::optional<Image> chartBgImage;
    EdgeInsets chartBgInsets;
    double modelsGap = 0;
    double modelsImageToTitleGap = 0;
    EdgeInsets modelsContentInsets;
    // Hides the models legend; the row then no longer follows the table's scrolling.
    bool hideBottomLegend = false;
    KLVWindTableLegendRowCellStyle::Ref leftLegendStyle;
    // Handed to the grid-limit builder; the grid itself follows the value range alone.
    double axisStep = 0;
    double boldAxisStep = 0;

    static Ref modelsCompareStyle();
    // The same record as `modelsCompareStyle`; the freezing-level chart adds its background image.
    static Ref heightOfZeroStyle();
};

}  // namespace kelvra
