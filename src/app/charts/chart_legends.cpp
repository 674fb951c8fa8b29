/*
 * Draws guide lines and labels at given positions of the x or y range. Each drawChart relies on
 * the ranges copied just before it, walks values() and turns the legend values into coordinates;
 * values of another type are passed over. The X legend strokes a line and draws its label in the
 * same turn, the Y legend gathers its lines into one path, and the static one draws labels alone.
 */
#include "app/charts/chart_legends.h"

#include <algorithm>
#include <cmath>

#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/ui_foundation/attributed_strings.h"
#include "app/styles/fonts.h"
#include "platform/graphics/text_layout.h"

namespace kelvra {

namespace {
// Null comes back for an empty pointer as well as for a value of another type, so one test in each
// loop covers both.
const YQChartLegendValue* legendValue(const std::shared_ptr<const YQChartValue>& v) {
    return dynamic_cast<const YQChartLegendValue*>(v.get());
}
}  // namespace

TextAttributes chartLabelAttributes() {
    TextAttributes attributes;
    attributes.font = ztmFontOfSize(10);
    const auto theme = KLVAppTheme::colorTheme();
    if (theme && theme->mainTintColor) attributes.foregroundColor = *theme->mainTintColor;
    return attributes;
}

YQChartLegendX::YQChartLegendX() { isLegend = true; }

Point YQChartLegendX::pointFromValue(const YQChartValue& value) const {
    // With a canvas 1200 wide and a range of 0 to 24, the value 6 lands at x 300.
    return Point(canvasWidth * chartFraction(value.x(), minX, maxX), 0);
}

void YQChartLegendX::drawChart(GraphicsContext& target) {
    GraphicsContext* context = &target;
    applyLinePattern(*context);
    const TextAttributes attributes = chartLabelAttributes();
    const Rect visible = visibleBounds(*context);
    for (const auto& v : values()) {
        const auto* legend = legendValue(v);
        if (!legend) continue;
        const Point p = pointFromValue(*legend);
        if (p.x < visible.minX() - 100 || p.x > visible.maxX() + 100) continue;  // could not show
        context->setStrokeColor(color);
        context->setLineWidth(1);
        context->setLineCap(LineCap::Round);
        context->setLineJoin(LineJoin::Bevel);
        Path line;
        line.moveTo(Point(p.x, 0));
        line.lineTo(Point(p.x, canvasHeight));
        context->strokePath(line);

        const AttributedString label = klv_stringWithString(legend->valueDescription, &attributes);
        const Size size = measureText(label, Size(kUnlimitedTextExtent, kUnlimitedTextExtent)).size;
        const double left = p.x - size.width / 2;
        if (left > 0 && left + size.width < canvasWidth) {
            context->save();
            // The dash was set once before the loop; restoring the state brings it back for the
            // next line.
            context->setLineDash(0, {});
            context->drawText(label, Rect(left, 0, size.width, size.height));
            context->restore();
        }
    }
}

YQChartLegendY::YQChartLegendY() { isLegend = true; }

void YQChartLegendY::drawChart(GraphicsContext& target) {
    GraphicsContext* context = &target;
    if (maxX == 0) return;
    applyLinePattern(*context);
    context->setStrokeColor(color);
    context->setLineWidth(1);
    context->setLineCap(LineCap::Round);
    context->setLineJoin(LineJoin::Bevel);
    // Only the visible stretch of each line, started on a whole dash period so that the dashes
    // stand where the full line puts them.
    const Rect visible = visibleBounds(*context);
    double from = 0, to = canvasWidth;
    if (!visible.size.isEmpty()) {
        double period = 0;
        if (linePattern) {
            for (double d : *linePattern) period += d;
        }
        from = std::max(0.0, visible.minX() - 2);
        // With dashes of 4 and 2 the period is 6: a visible edge at 101 gives 99, which moves back
        // to 96.
        if (period > 0) from = std::floor(from / period) * period;
        to = std::min(canvasWidth, visible.maxX() + 2);
    }
    Path lines;
    for (const auto& v : values()) {
        const auto* legend = legendValue(v);
        if (!legend) continue;
        // The position is handed over as y here, since y() of a legend value answers 0.
        const double y = pointFromValuePoint(Point(0, legend->value)).y;
        if (to <= from) break;
        lines.moveTo(Point(from, y));
        lines.lineTo(Point(to, y));
    }
    if (!lines.isEmpty()) context->strokePath(lines);
}

YQChartLegendYStatic::YQChartLegendYStatic() { isLegend = true; }

void YQChartLegendYStatic::drawChart(GraphicsContext& target) {
    GraphicsContext* context = &target;
    const TextAttributes attributes = chartLabelAttributes();
    const double height = bounds().size.height;
    for (const auto& v : values()) {
        const auto* legend = legendValue(v);
        if (!legend) continue;
        const double y = pointFromValuePoint(Point(0, legend->value)).y;
        const AttributedString label = klv_stringWithString(legend->valueDescription, &attributes);
        const Size size = measureText(label, Size(kUnlimitedTextExtent, kUnlimitedTextExtent)).size;
        const double top = y - 12;
        // In a height of 200 with labels 12 high, a line at 100 has its label at 88, while lines
        // at 20 (top 8) and 200 (bottom 200) get none.
        if (top > 10 && top + size.height < height) context->drawText(label, Rect(5, top, size.width, size.height));
    }
}

}  // namespace kelvra
