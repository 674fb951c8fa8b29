/*
 * Turns values into a smooth path and paints it as a stroke and, when a fill colour is set, as an
 * area below. Both passes first narrow the values to those the context's clip needs and then build
 * their path from them. Handles are computed in value units and mapped to the layer last, so the
 * ranges copied before the draw decide where everything lands.
 */
#include "app/charts/chart_line.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvra {

YQChartLine::YQChartLine() { isStatic = false; }

Path YQChartLine::cubicPathForLine(const YQChartValues& values, bool forFill) const {
    Path path;
    const std::size_t n = values.size();
    if (n < 2) return path;
    const double h = bounds().size.height;
    auto valueAt = [&](std::size_t i) { return Point(values[i]->x(), values[i]->y()); };
    auto place = [&](Point value) { return pointFromValuePoint(value); };
    auto missing = [&](std::size_t i) { return !std::isfinite(values[i]->y()); };

    // A value that is not a number is no reading: the curve stops before it and starts again
    // after it. Each run of values is a piece of its own; a lone value draws nothing.
    for (std::size_t first = 0; first < n;) {
        if (missing(first)) {
            ++first;
            continue;
        }
        // For y values 3, 5, NaN, 4, NaN, 2, 6 the runs are 0 to 1, 3 alone and 5 to 6; the lone
        // one is skipped.
        std::size_t last = first;
        while (last + 1 < n && !missing(last + 1)) ++last;
        if (last > first) {
            // The fill reaches the canvas's edges where the values do not stop before them.
            const double left = first == 0 ? 0.0 : place(valueAt(first)).x;
            // maxX belongs to the whole canvas, so the last run is filled on to the end of the
            // common range even when its own values end earlier.
            const double right = last == n - 1 ? pointFromValuePoint(Point(maxX, 0)).x : place(valueAt(last)).x;
            if (forFill) {
                if (!path.isEmpty()) path.close();
                path.moveTo(Point(left, h));
                path.lineTo(place(valueAt(first)));
            } else {
                path.moveTo(place(valueAt(first)));
            }
            for (std::size_t m = first + 1; m <= last; ++m) {
                // Neighbours are clamped to the run, so an end point stands in for the one beyond
                // it and no handle is computed from a missing value.
                const Point a = valueAt(m >= first + 2 ? m - 2 : first);
                const Point b = valueAt(m - 1);
                const Point c = valueAt(m);
                const Point d = valueAt(std::min(m + 1, last));
                const double s = (a.y == 0 || b.y == 0 || c.y == 0) ? 0.0 : 0.1;
                // For the points (0, 2), (1, 4), (2, 5), (3, 3) the middle segment gets the
                // handles (1.2, 4.3) and (1.8, 5.1).
                const double dx1 = s * (c.x - a.x);
                double dy1 = s * (c.y - a.y);
                const double dx2 = s * (d.x - b.x);
                double dy2 = s * (d.y - b.y);
                if (std::fabs(c.y - b.y) < 0.01) dy1 = dy2 = 0;
                if (c.y < 0.1 && dy1 < 0) dy1 = dy2 = 0;
                // A Bézier segment stays within the hull of its four points, so with values of 0
                // or more this clamp keeps the curve from dipping below 0.
                const Point control1(b.x + dx1, std::max(b.y + dy1, 0.0));
                const Point control2(c.x - dx2, std::max(c.y - dy2, 0.0));
                path.curveTo(place(c), place(control1), place(control2));
            }
            if (forFill) path.lineTo(Point(right, h));
        }
        first = last + 1;
    }
    return path;
}

YQChartValues YQChartLine::valuesForVisibleCurve(const GraphicsContext& context) const {
    const auto& all = values();
    const Rect visible = visibleBounds(context);
    if (visible.size.isEmpty()) return {};
    if (all.size() < 8 || (linePattern && !linePattern->empty())) return all;
    std::size_t first = all.size(), last = 0;
    double previousX = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i]->x() < previousX) return all;
        previousX = all[i]->x();
        const double x = pointFromValuePoint(Point(all[i]->x(), 0)).x;
        if (x >= visible.minX() && first == all.size()) first = i;
        if (x <= visible.maxX()) last = i;
    }
    // When all values lie left of the visible part, the last four are kept, because the fill can
    // still run on to maxX there.
    if (first == all.size()) first = all.size() - 1;
    const std::size_t lo = first >= 3 ? first - 3 : 0;
    // If 40 to 50 of 100 values are visible, 37 to 52 are kept: the segment from 39 to 40 needs
    // 38, and the one from 50 to 51 needs 52.
    const std::size_t hi = std::min(last + 2, all.size() - 1);
    if (lo == 0 && hi == all.size() - 1) return all;
    return YQChartValues(all.begin() + static_cast<std::ptrdiff_t>(lo), all.begin() + static_cast<std::ptrdiff_t>(hi) + 1);
}

void YQChartLine::strokeCurve(GraphicsContext& context) const {
    context.setStrokeColor(color);
    context.setLineWidth(lineWidth);
    context.setLineCap(LineCap::Round);
    context.setLineJoin(LineJoin::Bevel);
    applyLinePattern(context);
    const Path path = cubicPathForLine(valuesForVisibleCurve(context));
    if (!path.isEmpty()) context.strokePath(path);
}

void YQChartLine::appendDrawingKey(std::vector<double>& key) const {
    YQChart::appendDrawingKey(key);
    // The fill colour is a plain field, so only its place in the key makes a change to it redraw
    // the kept picture.
    if (fillPatternColor) {
        key.insert(key.end(), {fillPatternColor->red, fillPatternColor->green, fillPatternColor->blue, fillPatternColor->alpha});
    } else {
        key.push_back(-1);
    }
}

void YQChartLine::drawChart(GraphicsContext& target) {
    GraphicsContext* context = &target;
    strokeCurve(*context);
    if (fillPatternColor) {
        context->setLineWidth(1);
        context->setFillColor(*fillPatternColor);
        Path fill = cubicPathForLine(valuesForVisibleCurve(*context), true);
        if (!fill.isEmpty()) {
            // Earlier pieces were closed while the path was built; only the last one is still
            // open.
            fill.close();
            context->fillPath(fill);
        }
    }
}

}  // namespace kelvra
