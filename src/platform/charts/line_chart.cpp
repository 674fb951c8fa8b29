/*
 * Maps line chart data to view points and draws it. setData() fits the x axis to the entries,
 * while the value range is worked out anew at each mapping from the fixed axis bounds or the data.
 * Drawing goes limit lines first, then each data set: its entries are split into runs at
 * non-finite values, each run becomes one path, and those paths serve both the gradient fill and
 * the stroke above it. Entries whose x changes later need another setData() for the axis to
 * follow.
 */
#include "platform/charts/line_chart.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvra::charts {

// The strict comparison keeps the earliest set on a tie: counts 3, 5, 5 give the second set.
// Without data sets the result is null.
LineChartDataSetPtr LineChartData::maxEntryCountSet() const {
    LineChartDataSetPtr best;
    for (const auto& set : dataSets_) {
        if (!best || set->entryCount() > best->entryCount()) best = set;
    }
    return best;
}

void CombinedChartView::setData(CombinedChartDataPtr data) {
    data_ = std::move(data);
    // The bounds start inverted so that the first entry replaces both. With no entries lo stays
    // above hi, and the axis becomes 0 to 0. A NaN x changes neither bound, since min and max keep
    // their first argument when the comparison fails.
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    if (data_ && data_->lineData) {
        for (const auto& set : data_->lineData->dataSets())
            for (const auto& e : set->entries()) {
                lo = std::min(lo, e.x);
                hi = std::max(hi, e.x);
            }
    }
    xAxis_.axisMinimum = lo <= hi ? lo : 0;
    xAxis_.axisMaximum = lo <= hi ? hi : 0;
    setNeedsDisplay();
}

double CombinedChartView::yMin() const {
    if (leftAxis_.axisMinimum) return *leftAxis_.axisMinimum;
    // Starting from 0 keeps the zero line in range: values 3 to 8 give 0, while a value of -2
    // gives -2.
    double lo = 0;
    if (data_ && data_->lineData)
        for (const auto& set : data_->lineData->dataSets())
            for (const auto& e : set->entries())
                if (std::isfinite(e.y)) lo = std::min(lo, e.y);
    return lo;
}

double CombinedChartView::yMax() const {
    if (leftAxis_.axisMaximum) return *leftAxis_.axisMaximum;
    // Starting from 1 leaves a non-zero span for empty or all-zero data; values that stay below 1
    // do not stretch the chart.
    double hi = 1;
    if (data_ && data_->lineData)
        for (const auto& set : data_->lineData->dataSets())
            for (const auto& e : set->entries())
                if (std::isfinite(e.y)) hi = std::max(hi, e.y);
    return hi;
}

// The y axis is flipped, as view coordinates grow downwards. With content starting at 10, 100
// high, and a range of 0 to 4, the value 1 lands at 10 + 3 / 4 * 100 = 85. A zero span puts x on
// the left edge and y on the bottom edge instead of dividing by zero. Values outside the range are
// not clamped.
Point CombinedChartView::pixelForValues(double x, double y) const {
    const Rect content = bounds().insetBy(minOffset, minOffset);
    const double xSpan = xAxis_.axisMaximum - xAxis_.axisMinimum;
    const double ySpan = yMax() - yMin();
    const double px = content.origin.x + (xSpan != 0 ? (x - xAxis_.axisMinimum) / xSpan * content.width() : 0);
    const double py = content.origin.y + (ySpan != 0 ? (yMax() - y) / ySpan * content.height() : content.height());
    return {px, py};
}

// Runs are half-open index pairs: y values 1, NaN, 2, 3 give (0, 1) and (2, 4). Only y is tested
// for gaps.
std::vector<CombinedChartView::Run> CombinedChartView::finiteRuns(const LineChartDataSet& set) const {
    ++gapRunScans_;
    std::vector<Run> runs;
    const auto& e = set.entries();
    std::size_t i = 0;
    while (i < e.size()) {
        while (i < e.size() && !std::isfinite(e[i].y)) ++i;
        const std::size_t first = i;
        while (i < e.size() && std::isfinite(e[i].y)) ++i;
        // After a trailing gap both indices equal the size, so no empty run is added.
        if (i > first) runs.emplace_back(first, i);
    }
    return runs;
}

Path CombinedChartView::linePath(const LineChartDataSet& set, std::size_t first, std::size_t end) const {
    Path path;
    const auto& e = set.entries();
    if (first >= end) return path;
    auto at = [&](std::size_t i) { return pixelForValues(e[i].x, e[i].y); };
    path.moveTo(at(first));
    for (std::size_t j = first + 1; j < end; ++j) {
        const Point b = at(j - 1);
        const Point c = at(j);
        if (set.mode == LineChartMode::CubicBezier) {
            // Neighbours are limited to the run: at either end the segment's own point stands in,
            // so a curve never bends towards a value across a gap.
            const Point a = at(j >= first + 2 ? j - 2 : j - 1);
            const Point d = at(j + 1 < end ? j + 1 : j);
            const double k = set.cubicIntensity;
            // Each control point lies along the line between the neighbours of its end point,
            // which makes adjoining segments meet smoothly. For pixels (0,0), (10,10), (20,0) and
            // k = 0.2, the second segment gets controls (14,10) and (18,2).
            path.curveTo(c, Point(b.x + k * (c.x - a.x), b.y + k * (c.y - a.y)),
                         Point(c.x - k * (d.x - b.x), c.y - k * (d.y - b.y)));
        } else {
            path.lineTo(c);
        }
    }
    return path;
}

void CombinedChartView::drawDataSet(GraphicsContext& context, const LineChartDataSet& set) const {
    const bool fills = set.drawFilledEnabled && set.fill;
    const bool strokes = set.lineWidth > 0 && !set.colors.empty();
    if (set.entries().empty() || (!fills && !strokes)) return;
    // The runs between the gaps and their lines, worked out once for the fill and the stroke.
    const std::vector<Run> runs = finiteRuns(set);
    std::vector<Path> runLines;
    runLines.reserve(runs.size());
    for (const auto& [first, end] : runs) runLines.push_back(linePath(set, first, end));
    if (fills) {
        // Each run of values closed down to the bottom of the value axis.
        Path area;
        const double bottom = pixelForValues(0, yMin()).y;
        for (std::size_t k = 0; k < runs.size(); ++k) {
            const auto& [first, end] = runs[k];
            Path run = runLines[k];
            // Only the x of these mappings is used, so the value 0 is arbitrary. Closing each run
            // by itself keeps the fill out of the gaps.
            run.lineTo(Point(pixelForValues(set.entries()[end - 1].x, 0).x, bottom));
            run.lineTo(Point(pixelForValues(set.entries()[first].x, 0).x, bottom));
            run.close();
            area.append(run);
        }
        // The saved state confines the clip and the alpha to the fill; the stroke that follows
        // needs neither.
        context.save();
        context.clip(area);
        context.setAlpha(set.fillAlpha);
        // Without a value range the gradient spans the whole view from bottom to top; with one,
        // its ends sit at the pixels of those two values.
        Point start(0, bounds().height());
        Point end(0, 0);
        if (set.fill->valueRange) {
            start = Point(0, pixelForValues(0, set.fill->valueRange->first).y);
            end = Point(0, pixelForValues(0, set.fill->valueRange->second).y);
        }
        // Turns the gradient's axis about its midpoint and keeps its length. For a height of 100,
        // 90 degrees leaves it from (0,100) to (0,0), and 0 degrees gives (-50,50) to (50,50).
        const double radians = set.fill->angle * M_PI / 180.0;
        const Point mid((start.x + end.x) / 2, (start.y + end.y) / 2);
        const double half = std::hypot(end.x - start.x, end.y - start.y) / 2;
        // 90 degrees points up the screen.
        start = Point(mid.x - std::cos(radians) * half, mid.y + std::sin(radians) * half);
        end = Point(mid.x + std::cos(radians) * half, mid.y - std::sin(radians) * half);
        context.drawLinearGradient(set.fill->gradient, start, end,
                                   GradientDrawing::DrawsBeforeStart | GradientDrawing::DrawsAfterEnd);
        context.restore();
    }
    if (!strokes) return;
    Path line;
    for (const Path& run : runLines) line.append(run);
    context.save();
    context.setStrokeColor(set.colors.front());
    context.setLineWidth(set.lineWidth);
    context.setLineCap(set.lineCap);
    if (!set.lineDashLengths.empty()) context.setLineDash(0, set.lineDashLengths);
    context.strokePath(line);
    context.restore();
}

void CombinedChartView::drawRect(const Rect&) {
    GraphicsContext* context = currentGraphicsContext();
    if (!context) return;
    // Disabling the axis hides its limit lines, but its fixed bounds still shape the value range.
    // The lines cross the full view width, beyond the content inset.
    if (leftAxis_.enabled) {
        for (const auto& limit : leftAxis_.limitLines()) {
            const double y = pixelForValues(0, limit->limit).y;
            Path path;
            path.moveTo(Point(0, y));
            path.lineTo(Point(bounds().width(), y));
            context->save();
            context->setStrokeColor(limit->lineColor);
            context->setLineWidth(limit->lineWidth);
            context->strokePath(path);
            context->restore();
        }
    }
    if (!data_ || !data_->lineData) return;
    for (const auto& set : data_->lineData->dataSets()) drawDataSet(*context, *set);
}

}  // namespace kelvra::charts
