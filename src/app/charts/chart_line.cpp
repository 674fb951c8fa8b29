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

    if (forFill) {
        path.moveTo(Point(0, h));
        path.lineTo(place(valueAt(0)));
    } else {
        path.moveTo(place(valueAt(0)));
    }
    for (std::size_t m = 1; m < n; ++m) {
        const Point a = valueAt(m >= 2 ? m - 2 : 0);
        const Point b = valueAt(m - 1);
        const Point c = valueAt(m);
        const Point d = valueAt(std::min(m + 1, n - 1));
        const double s = (a.y == 0 || b.y == 0 || c.y == 0) ? 0.0 : 0.1;
        const double dx1 = s * (c.x - a.x);
        double dy1 = s * (c.y - a.y);
        const double dx2 = s * (d.x - b.x);
        double dy2 = s * (d.y - b.y);
        if (std::fabs(c.y - b.y) < 0.01) dy1 = dy2 = 0;
        if (c.y < 0.1 && dy1 < 0) dy1 = dy2 = 0;
        const Point control1(b.x + dx1, std::max(b.y + dy1, 0.0));
        const Point control2(c.x - dx2, std::max(c.y - dy2, 0.0));
        path.curveTo(place(c), place(control1), place(control2));
    }
    if (forFill) path.lineTo(Point(pointFromValuePoint(Point(maxX, 0)).x, h));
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
    if (first == all.size()) first = all.size() - 1;
    const std::size_t lo = first >= 3 ? first - 3 : 0;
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
            fill.close();
            context->fillPath(fill);
        }
    }
}

}  // namespace kelvra
