/*
 * Walks the shared x grid in steps of nine points, cuts an overlapping window for each step and
 * collects the points of every line that fall inside it. Each window becomes one batch of cubic
 * line data sets, preceded by separate zero-width data sets that carry the gradient fills. The
 * upper bound of the fills is computed once for the whole chart and passed down through every
 * batch, so a given value has the same colour and height on both sides of a batch border.
 */
#include "app/charts/line_chart_combined_data_builder.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/font.h"

namespace kelvra {

Gradient KLVLineChartGradientBuilder::buildGradientColorsForMin(double min, double max,
                                                                const KLVLineChartColorFunctor& functor) const {
    Gradient gradient;
    // Written as a negated comparison so that a NaN bound is refused too. Calling an empty functor
    // would throw.
    if (!functor || !(min <= max)) return gradient;
    // From 0 to 101 the step is 10.1 and gives 11 colours; from 0 to 12 it is 1 and gives 13.
    const double step = (max - min) > 50 ? (max - min) / 10 : 1;
    // Values are taken as min + i × step so that rounding does not drop the colour at max
    // (10 × 10.1 must still be 101).
    const double tolerance = step * 1e-9;
    for (int i = 0;; ++i) {
        const double value = min + i * step;
        if (value > max + tolerance) break;
        gradient.colors.push_back(functor(value));
    }
    const std::size_t n = gradient.colors.size();
    // Spreads the colours from 0 to 1; a single colour gets 0, which avoids dividing by zero.
    for (std::size_t i = 0; i < n; ++i) gradient.locations.push_back(n > 1 ? double(i) / double(n - 1) : 0.0);
    return gradient;
}

std::vector<charts::CombinedChartDataPtr> KLVLineChartCombinedDataBuilder::combinedChartDataForViewModel(
    const KLVLineChartViewModel& viewModel) const {
    std::vector<charts::CombinedChartDataPtr> result;
    const std::vector<double> xs = viewModel.xValues();
    const long n = static_cast<long>(viewModel.maxXCount());
    const long gap = overlayGap;
    // Adds headroom and rounds up to a whole number: 12.3 becomes 14. As the gradient starts at 0,
    // steps of 1 then land exactly on the top value.
    const double maxY = std::ceil(static_cast<float>(viewModel.maxY() + 1));
    for (long o = 0; o < n; o += 9) {
        const long first = std::max(o - gap, 0L);
        // With a gap of 1, offset 0 takes points 0 to 10 and offset 9 takes points 8 to 19. The
        // first window is shorter because it has no left neighbour.
        const long length = (o - gap > 0) ? 2 * gap + 10 : gap + 10;
        const long available = static_cast<long>(xs.size()) - first;
        if (available <= 0) break;
        // Cuts the last window to the grid: with 20 points, offset 18 starts at 17 and ends at 19
        // instead of 28.
        const long last = first + std::min(length, available) - 1;
        if (auto data = combinedChartDataSets(viewModel, xs[first], xs[last], maxY)) result.push_back(data);
    }
    return result;
}

charts::CombinedChartDataPtr KLVLineChartCombinedDataBuilder::combinedChartDataSets(
    const KLVLineChartViewModel& viewModel, double fromX, double toX, double maxY) const {
    std::vector<charts::LineChartDataSetPtr> lines;
    std::vector<charts::LineChartDataSetPtr> fills;
    for (auto it = viewModel.dataSets.rbegin(); it != viewModel.dataSets.rend(); ++it) {
        const auto& set = **it;
        // Relies on ascending x, where the last point is the largest. The empty test must precede
        // `back()`.
        if (set.values.empty() || set.values.back()->x() < fromX) continue;
        std::vector<KLVLineChartDataValue::Ref> window;
        for (const auto& v : set.values)
            if (v->x() >= fromX && v->x() <= toX) window.push_back(v);
        if (window.empty()) continue;
        lines.push_back(lineChartDataSet(window, set.lineColor, set.lineWidth, nullptr, maxY, set.lineDashLengths));
        if (set.colorFunctor) {
            // The fill repeats the window as its own data set of width 0, because one set holding
            // both line and fill would paint its fill over lines drawn before it.
            auto fill = lineChartDataSet(window, set.lineColor, 0, set.colorFunctor, maxY, {});
            fill->fillAlpha = set.fillAlpha;
            fills.push_back(fill);
        }
    }
    if (lines.empty()) return nullptr;
    // Fills under every line; the first line of the chart last, on top.
    std::vector<charts::LineChartDataSetPtr> all = fills;
    all.insert(all.end(), lines.begin(), lines.end());
    auto lineData = std::make_shared<charts::LineChartData>(std::move(all));
    lineData->valueFont = Font::named("HelveticaNeue-Light", 9);
    lineData->drawValues = false;
    auto data = std::make_shared<charts::CombinedChartData>();
    data->lineData = lineData;
    return data;
}

charts::LineChartDataSetPtr KLVLineChartCombinedDataBuilder::lineChartDataSet(
    const std::vector<KLVLineChartDataValue::Ref>& values, const ColorRef& lineColor, double lineWidth,
    const KLVLineChartColorFunctor& functor, double maxValue, const std::vector<double>& lineDashLengths) const {
    std::vector<charts::ChartDataEntry> entries;
    entries.reserve(values.size());
    for (const auto& v : values) entries.push_back({v->x(), v->y()});
    auto set = std::make_shared<charts::LineChartDataSet>(std::move(entries), "");
    set->mode = charts::LineChartMode::CubicBezier;
    set->cubicIntensity = 0.1;
    set->drawCirclesEnabled = false;
    set->lineWidth = lineWidth;
    set->highlightEnabled = true;
    set->highlightColor = Color(244 / 255.0, 117 / 255.0, 117 / 255.0, 1);
    set->drawHorizontalHighlightIndicatorEnabled = false;
    set->colors = {lineColor ? *lineColor : Color::whiteColor()};
    set->lineDashLengths = lineDashLengths;
    set->lineCap = LineCap::Round;
    set->drawFilledEnabled = static_cast<bool>(functor);
    if (functor) {
        charts::LinearGradientFill fill;
        fill.gradient = chartGradientBuilder.buildGradientColorsForMin(0, maxValue, functor);
        fill.angle = 90;
        // Must match the bounds used to build the gradient, or colours would no longer sit at the
        // height of their values.
        fill.valueRange = std::make_pair(0.0, maxValue);
        set->fill = fill;
    }
    return set;
}

}  // namespace kelvra
