#include "app/table/klv_wind_table_drawn_row.h"

#include "app/charts/spline_calculator.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/table/klv_wind_table_row_color_util.h"
#include "app/table/klv_wind_table_row_values.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/path.h"

namespace kelvra {

void KLVWindTableRow::drawInContext(GraphicsContext&) {}

void KLVWindTableRow::drawLinearGradientInContext(GraphicsContext& context, const Rect& rect, const Color& startColor,
                                                  const Color& endColor) const {
    drawLinearGradientInContext(context, rect, std::vector<Color>{startColor, endColor});
}

void KLVWindTableRow::drawLinearGradientInContext(GraphicsContext& context, const Rect& rect,
                                                  const std::vector<Color>& colors) const {
    if (colors.empty()) return;
    const Rect clip = gradientClipRect(rect);
    context.save();
    context.clipToRect(clip);
    if (colors.size() == 1) {
        context.setFillColor(colors.front());
        context.fillRect(clip);
    } else {
        Gradient gradient{colors, gradientLocations(colors.size())};
        context.drawLinearGradient(gradient, Point(clip.origin.x, clip.origin.y),
                                   Point(clip.origin.x + clip.size.width, clip.origin.y));
    }
    context.restore();
}

void KLVWindTableSeaRow::drawInContext(GraphicsContext& context) {
    const double w = frame.size.width;
    const double y0 = frame.origin.y;
    const double scaleBottom = y0 + 6 + 40;
    context.setLineWidth(1);
    context.setStrokeColor(Color::fromHex(0x89BADC, 0.2));
    for (double level : swellScaleLevels(swellSizeScaleMax)) {
        const double y = scaleBottom - 40.0 / swellSizeScaleMax * level;
        context.strokeLine(Point(0, y), Point(w, y));
    }
    if (!haveSwellData) return;
    const auto bar = swellBarHeight(swellSize, swellSizeScaleMax);
    if (!bar) return;
    context.setFillColor(Color::fromHex(0x1698FB, 0.8));
    context.fillRect(Rect(4, y0 + 46 - *bar, w - 8, *bar));
}

double KLVWindTablePressureGraphRow::pixelValueForPressureLevel(double pascal) const {
    return pressurePixelValue(pascal, frame.size.height);
}

void KLVWindTablePressureGraphRow::drawInContext(GraphicsContext& context) {
    pressure = clampedGraphPressure(pressure);
    prevPressure = clampedGraphPressure(prevPressure);
    nextPressure = clampedGraphPressure(nextPressure);

    const double w = frame.size.width;
    const double bottom = frame.origin.y + frame.size.height;
    const auto Y = [&](double v) { return bottom - pixelValueForPressureLevel(v); };
    const YQSplineCalculatorValue points[] = {{0, (pressure + prevPressure) / 2}, {w / 2, pressure},
                                              {w, (pressure + nextPressure) / 2}};
    const auto samples = YQSplineCalculator::splineForValues(points, 8);

    Path line;
    Path area;
    line.moveTo(Point(0, Y(points[0].y)));
    area.moveTo(Point(0, Y(points[0].y)));
    for (const auto& s : samples) {
        line.lineTo(Point(s.x, Y(s.y)));
        area.lineTo(Point(s.x, Y(s.y)));
    }
    line.lineTo(Point(w, Y(points[2].y)));
    area.lineTo(Point(w, Y(points[2].y)));
    area.lineTo(Point(w, bottom));
    area.lineTo(Point(0, bottom));
    area.close();

    Color stroke = Color::fromHex(0xF5B100);
    if (const auto theme = KLVAppTheme::colorTheme()) {
        if (theme->type != KLVColorThemeType::Light && theme->mainTintColor) stroke = *theme->mainTintColor;
    }
    // The width stays set for the rows drawn below in the same column.
    context.setLineWidth(2);
    context.setStrokeColor(stroke);
    context.strokePath(line);
    context.setFillColor(Color::fromHex(0xFFD679, 0.45));
    context.fillPath(area);
}

}  // namespace kelvra
