#pragma once
// The chart line: a layer that strokes its values as a smooth curve of cubic Bézier segments and
// can fill the area under it. Handles are a tenth of the neighbouring chords, flat between nearly
// equal values, straight next to a value of exactly 0, flat when falling towards a value below
// 0.1, and never below the value 0.

#include <optional>

#include "app/charts/chart_kit.h"
#include "platform/graphics/path.h"

namespace kelvra {

class YQChartLine : public YQChart {
public:
    YQChartLine();

    // When set, the area under the curve is filled with it after the stroke.
    std::optional<Color> fillPatternColor;


    // The stroke path of the values in the layer's coordinates (placed by pointFromValuePoint).
    Path cubicPathForLine(const YQChartValues& values) const { return cubicPathForLine(values, false); }
    // With fill: the outline of the area under the curve from the bottom-left corner to the
    // bottom-right one, left open. Fewer than two values give an empty path. A value whose y is
    // not a number breaks the curve (and the area under it) into pieces.
    Path cubicPathForLine(const YQChartValues& values, bool forFill) const;

protected:
    void drawChart(GraphicsContext& context) override;
    void appendDrawingKey(std::vector<double>& key) const override;
    // Strokes the curve in colour, width and dash.
    void strokeCurve(GraphicsContext& context) const;
    // The values that the visible part of the curve needs: when x never decreases, those from
    // three before the first visible value to two after the last (every visible segment keeps its
    // neighbours, so it is drawn exactly as the whole curve draws it); else, and for a dashed
    // line (whose dashes are counted from the first value), all of them.
    YQChartValues valuesForVisibleCurve(const GraphicsContext& context) const;
};

}  // namespace kelvra
