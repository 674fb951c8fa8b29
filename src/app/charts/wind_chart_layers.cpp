/*
 * Draws the wind layers of a chart: speed curves with a colour scale below them and a row of
 * direction arrows, next to a plain line that only reports its extremes. For the speed line,
 * colorForY is the common source of the strip image, the gradient and the drawing key, so the
 * three agree on the colours. Strips, turned arrows and extremes are cached, and each cache is
 * renewed when what it was made from changes.
 */
#include "app/charts/wind_chart_layers.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "app/categories/text_format_helper.h"
#include "app/charts/chart_legends.h"
#include "app/core/yq_session.h"
#include "app/forecast/color_utils.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/images.h"
#include "platform/graphics/engine.h"
#include "platform/graphics/text_layout.h"

namespace kelvra {

// --- KLVChartWindSpeedMaxLine

Color KLVChartWindSpeedMaxLine::colorForY(double y) const {
    // With speeds from 0 to 20 on a height of 100, y = 25 is 75 above the bottom at 5 points per
    // unit, so it stands for 15. The top edge gives maxY and the bottom edge minY.
    const double h = bounds().size.height;
    const double range = maxY - minY;
    // The inverse of the value-to-point mapping; an empty range stands for minY throughout.
    const double speed = (range > 0 && h > 0) ? minY + (h - y) / (h / range) : minY;
    float ms = static_cast<float>(speed);
    // The colour scale is looked up after the session's unit conversion; without a session the
    // number is used as it is.
    if (const auto session = YQSession::session()) ms = session->windSpeedMSFromWindSpeedHZ(ms);
    return colorForWindSpeed(ms).withAlpha(1);
}

Image KLVChartWindSpeedMaxLine::patternImage() const {
    const double h = bounds().size.height;
    if (!(h > 0)) return Image();
    std::vector<Color> rows;
    rows.reserve(static_cast<std::size_t>(std::ceil(h)));
    // A fractional height gets a row for its last part as well: 100.5 gives 101 rows.
    for (double y = 0; y < h; y += 1) rows.push_back(colorForY(y));
    const double scale = graphics::screenScale() + 1;
    // The strip is drawn again only when a row's colour, the height or the scale changed.
    if (!patternCache_.image.isNull() && patternCache_.rows == rows && patternCache_.height == h &&
        patternCache_.scale == scale) {
        return patternCache_.image;
    }
    ImageContext imageContext(Size(20, h), false, scale);
    GraphicsContext& context = imageContext.context();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double y = static_cast<double>(i);
        context.setStrokeColor(rows[i]);
        context.strokeLine(Point(0, y), Point(20, y));
    }
    // The rows are moved into the cache, so this has to stay behind the loop that draws them.
    patternCache_ = {std::move(rows), h, scale, imageContext.image().resizable(EdgeInsets(), ImageResizingMode::Stretch)};
    return patternCache_.image;
}

// The colours go in themselves because they depend on the value range and the session's unit as
// well as on the height. Alpha is left out, since colorForY fixes it at 1.
void KLVChartWindSpeedMaxLine::appendDrawingKey(std::vector<double>& key) const {
    YQChartLine::appendDrawingKey(key);
    key.push_back(fill ? 1 : 0);
    if (!fill) return;
    const double h = bounds().size.height;
    for (double y = 0; y < h; y += 1) {
        const Color c = colorForY(y);
        key.insert(key.end(), {c.red, c.green, c.blue});
    }
}

void KLVChartWindSpeedMaxLine::drawChart(GraphicsContext& target) {
    GraphicsContext* context = &target;
    strokeCurve(*context);

    if (fill) {
        Path area = cubicPathForLine(valuesForVisibleCurve(*context), true);
        if (!area.isEmpty()) {
            area.close();
            // The strip's rows as a vertical gradient, one stop per row: the same colours as the
            // stretched strip without resampling an image as wide as the canvas at every draw.
            const double h = bounds().size.height;
            Gradient scale;
            for (double y = 0; y < h; y += 1) {
                scale.colors.push_back(colorForY(y));
                // Each stop lies in the middle of its row: at a height of 100 the first is at
                // 0.005. With a fractional height the last middle can pass the end, as 100.5 /
                // 100.3 does, and is held at 1.
                scale.locations.push_back(std::min(1.0, (y + 0.5) / h));
            }
            // The clip must be undone before the figures are drawn, or those outside the area
            // would be cut off.
            context->save();
            context->clip(area);
            context->drawLinearGradient(scale, Point(0, 0), Point(0, h),
                                        GradientDrawing::DrawsBeforeStart | GradientDrawing::DrawsAfterEnd);
            context->restore();
        }
    }

    const auto& vs = values();
    const TextAttributes attributes = chartLabelAttributes();
    const double width = bounds().size.width;
    const Rect visible = visibleBounds(*context);
    // Ten points get figures at indexes 2 and 8; with fewer than four points the first one gets
    // it.
    for (std::size_t i = vs.size() >= 4 ? 2 : 0; i < vs.size(); i += 6) {
        if (!std::isfinite(vs[i]->y())) continue;  // a gap has no figure
        const Point p = pointFromValue(*vs[i]);
        if (p.x < visible.minX() - 100 || p.x > visible.maxX() + 100) continue;  // could not show
        const AttributedString text(KLVTextFormatHelper::floatShortStringFromValue(vs[i]->y()), attributes);
        const Size size = measureText(text, Size(kUnlimitedTextExtent, kUnlimitedTextExtent)).size;
        const double left = p.x - size.width / 2;
        // A figure that would reach the right edge of the layer is left out; the left edge is not
        // checked.
        if (left + size.width < width) context->drawText(text, Rect(left, p.y - 12, size.width, size.height));
    }
}

// --- KLVChartWindDirection

std::string KLVChartWindDirectionValue::description() const {
    char buf[96];
    std::snprintf(buf, sizeof buf, "x: %.2f, dir: %.2f", x_, windDirectionTo);
    return buf;
}

// Only x carries meaning; drawChart sets the arrows' height itself.
Point KLVChartWindDirection::pointFromValue(const YQChartValue& value) const {
    return Point(canvasWidth * chartFraction(value.x(), minX, maxX), 0);
}

// Having no theme counts as the main one.
std::optional<Image> KLVChartWindDirection::arrowImage() const {
    const auto theme = KLVAppTheme::colorTheme();
    const bool main = !theme || theme->type == KLVColorThemeType::Main;
    return Image::named(main ? "cmn_wind_direction" : "cmn_wind_arrow_bordered");
}

void KLVChartWindDirection::drawChart(GraphicsContext& target) {
    GraphicsContext* context = &target;
    const auto arrow = arrowImage();
    if (!arrow) return;
    const double height = bounds().size.height;
    const Rect visible = visibleBounds(*context);
    // Turned copies belong to one arrow picture, so a different picture, as after a change of
    // theme, drops them all.
    if (!arrowCache_.arrow.isSameImage(*arrow)) arrowCache_ = {*arrow, {}};
    // Far enough to the left that a first arrow at x = 0 passes the distance test.
    double lastDrawn = -100;
    for (const auto& v : values()) {
        const auto* direction = dynamic_cast<const KLVChartWindDirectionValue*>(v.get());
        if (!direction) continue;
        const double x = pointFromValuePoint(Point(direction->x(), 0)).x;
        if (std::fabs(x - lastDrawn) < 30) continue;
        // Noted before the visibility test, so which arrows are chosen does not depend on the part
        // being shown. The distance counts from the last chosen arrow: of 0, 20, 35, 50 and 70,
        // the choice is 0, 35 and 70.
        lastDrawn = x;
        // An arrow is at most as wide as the diagonal of the image, halved.
        const Size original = arrow->size();
        const double reach = std::hypot(original.width, original.height) / 2;
        if (x + reach < visible.minX() || x > visible.maxX()) continue;
        // A direction met for the first time gets an empty image here, which the next line fills.
        // Later draws find it by the exact number of degrees.
        auto& turned = arrowCache_.turned[direction->windDirectionTo];
        if (turned.isNull()) turned = rotatedImageByRadian(*arrow, direction->windDirectionTo * std::numbers::pi / 180);
        const Size size = turned.size();
        // x is the arrow's left edge, not its middle, which is why the test above allows for the
        // width on the left side only.
        context->drawImage(turned, Rect(x, height - 30, size.width / 2, size.height / 2));
    }
}

// --- YQLineChart

YQLineChart::YQLineChart() {
    // The tint is read once, at construction; a later change of theme leaves the colour alone.
    const auto theme = KLVAppTheme::colorTheme();
    color = theme && theme->mainTintColor ? *theme->mainTintColor : Color::blackColor();
}

void YQLineChart::setValues(std::vector<YQLineChartValue> values) {
    values_ = std::move(values);
    for (auto& c : cached_) c.reset();
}

// The number packs two choices: below 2 means x, otherwise y, and even means least, odd greatest,
// so 2 is the least y. The cache holds an index, valid until setValues resets it. Strict
// comparison keeps the earliest of equal values.
double YQLineChart::extreme(int which) const {
    if (values_.empty()) return 0;
    const bool ofX = which < 2;
    const bool least = which % 2 == 0;
    auto coordinate = [&](std::size_t i) { return ofX ? values_[i].x : values_[i].y; };
    auto& cache = cached_[which];
    if (!cache) {
        std::size_t found = 0;
        for (std::size_t i = 1; i < values_.size(); ++i) {
            if (least ? coordinate(i) < coordinate(found) : coordinate(i) > coordinate(found)) found = i;
        }
        cache = found;
    }
    return coordinate(*cache);
}

double YQLineChart::minXValue() const { return extreme(0); }
double YQLineChart::maxXValue() const { return extreme(1); }
double YQLineChart::minYValue() const { return extreme(2); }
double YQLineChart::maxYValue() const { return extreme(3); }

}  // namespace kelvra
