#include "app/table/klv_wind_table_drawn_row.h"

#include "app/table/klv_wind_table_row_color_util.h"
#include "app/table/klv_wind_table_row_values.h"
#include "platform/graphics/graphics_context.h"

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

}  // namespace kelvra
