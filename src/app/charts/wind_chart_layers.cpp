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
#include "app/ui_foundation/images.h"
#include "platform/graphics/engine.h"
#include "platform/graphics/text_layout.h"

namespace kelvra {

// --- KLVChartWindSpeedMaxLine

Color KLVChartWindSpeedMaxLine::colorForY(double y) const {
    const double h = bounds().size.height;
    const double range = maxY - minY;
    // The inverse of the value-to-point mapping; an empty range stands for minY throughout.
    const double speed = (range > 0 && h > 0) ? minY + (h - y) / (h / range) : minY;
    float ms = static_cast<float>(speed);
    if (const auto session = YQSession::session()) ms = session->windSpeedMSFromWindSpeedHZ(ms);
    return colorForWindSpeed(ms).withAlpha(1);
}

Image KLVChartWindSpeedMaxLine::patternImage() const {
    const double h = bounds().size.height;
    if (!(h > 0)) return Image();
    ImageContext imageContext(Size(20, h), false, graphics::screenScale() + 1);
    GraphicsContext& context = imageContext.context();
    for (double y = 0; y < h; y += 1) {
        context.setStrokeColor(colorForY(y));
        context.strokeLine(Point(0, y), Point(20, y));
    }
    return imageContext.image().resizable(EdgeInsets(), ImageResizingMode::Stretch);
}

void KLVChartWindSpeedMaxLine::drawRect(const Rect& rect) {
    YQChart::drawRect(rect);
    GraphicsContext* context = currentGraphicsContext();
    if (!context) return;
    strokeCurve(*context);

    if (fill) {
        Path area = cubicPathForLine(values(), true);
        if (!area.isEmpty()) {
            area.close();
            const Image pattern = patternImage();
            // The strip starts at the layer's origin, so each row under the curve shows the colour
            // of the speed at that row.
            context->save();
            context->clip(area);
            context->drawImage(pattern, Rect(Point(0, 0), bounds().size));
            context->restore();
        }
    }

    const auto& vs = values();
    const TextAttributes attributes = chartLabelAttributes();
    const double width = bounds().size.width;
    for (std::size_t i = vs.size() >= 4 ? 2 : 0; i < vs.size(); i += 6) {
        const Point p = pointFromValue(*vs[i]);
        const AttributedString text(KLVTextFormatHelper::floatShortStringFromValue(vs[i]->y()), attributes);
        const Size size = measureText(text, Size(kUnlimitedTextExtent, kUnlimitedTextExtent)).size;
        const double left = p.x - size.width / 2;
        if (left + size.width < width) context->drawText(text, Rect(left, p.y - 12, size.width, size.height));
    }
}

// --- KLVChartWindDirection

std::string KLVChartWindDirectionValue::description() const {
    char buf[96];
    std::snprintf(buf, sizeof buf, "x: %.2f, dir: %.2f", x_, windDirectionTo);
    return buf;
}

Point KLVChartWindDirection::pointFromValue(const YQChartValue& value) const {
    return Point(canvasWidth * chartFraction(value.x(), minX, maxX), 0);
}

std::optional<Image> KLVChartWindDirection::arrowImage() const {
    const auto theme = KLVAppTheme::colorTheme();
    const bool main = !theme || theme->type == KLVColorThemeType::Main;
    return Image::named(main ? "cmn_wind_direction" : "cmn_wind_arrow_bordered");
}

void KLVChartWindDirection::drawRect(const Rect& rect) {
    YQChart::drawRect(rect);
    GraphicsContext* context = currentGraphicsContext();
    if (!context) return;
    const auto arrow = arrowImage();
    if (!arrow) return;
    const double height = bounds().size.height;
    double lastDrawn = -100;
    for (const auto& v : values()) {
        const auto* direction = dynamic_cast<const KLVChartWindDirectionValue*>(v.get());
        if (!direction) continue;
        const double x = pointFromValuePoint(Point(direction->x(), 0)).x;
        if (std::fabs(x - lastDrawn) < 30) continue;
        const Image turned = rotatedImageByRadian(*arrow, direction->windDirectionTo * std::numbers::pi / 180);
        const Size size = turned.size();
        context->drawImage(turned, Rect(x, height - 30, size.width / 2, size.height / 2));
        lastDrawn = x;
    }
}

// --- YQLineChart

YQLineChart::YQLineChart() {
    const auto theme = KLVAppTheme::colorTheme();
    color = theme && theme->mainTintColor ? *theme->mainTintColor : Color::blackColor();
}

void YQLineChart::setValues(std::vector<YQLineChartValue> values) {
    values_ = std::move(values);
    for (auto& c : cached_) c.reset();
}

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
