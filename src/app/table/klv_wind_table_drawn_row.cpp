/*
 * Draws the cells of table rows into a graphics context shared by the rows of a column, with x
 * starting at 0 in the column and y taken from the row's frame. The base row supplies the common
 * parts: horizontal gradients, the text for missing values and number text coloured to suit its
 * background. The swell row draws scale lines, a bar and a direction arrow, and the pressure row
 * draws one column's piece of a continuous curve. Drawing state is changed along the way, so clips
 * and rotations are wrapped in save and restore.
 */
#include "app/table/klv_wind_table_drawn_row.h"

#include <cmath>
#include <numbers>

#include "app/categories/localized_string.h"
#include "app/charts/spline_calculator.h"
#include "app/core/yq_session.h"
#include "app/forecast/color_utils.h"
#include "app/table/model/klv_wind_table_row_color_util.h"
#include "app/table/klv_wind_table_row_drawing.h"
#include "app/table/model/klv_wind_table_row_values.h"
#include "app/ui_foundation/attributed_strings.h"
#include "app/styles/images.h"
#include "platform/foundation/format.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/path.h"

namespace kelvra {

using namespace table_drawing;

// A row type that does not override this leaves its cell blank.
void KLVWindTableRow::drawInContext(GraphicsContext&) {}

void KLVWindTableRow::drawLinearGradientInContext(GraphicsContext& context, const Rect& rect, const Color& startColor,
                                                  const Color& endColor) const {
    drawLinearGradientInContext(context, rect, std::vector<Color>{startColor, endColor});
}

// The colours run from left to right, spread over the clipped rectangle. An empty list draws
// nothing, and a single colour becomes a plain fill, since a gradient needs two ends.
void KLVWindTableRow::drawLinearGradientInContext(GraphicsContext& context, const Rect& rect,
                                                  const std::vector<Color>& colors) const {
    if (colors.empty()) return;
    const Rect clip = gradientClipRect(rect);
    // Without save and restore the clip would also cut off whatever is drawn next in this context.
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

AttributedString KLVWindTableRow::noDataValueText() const {
    TextAttributes attributes;
    attributes.font = regularFont(12);
    attributes.foregroundColor = mainTintColor().withAlpha(0.6);
    // A symbol that is set wins even when it is an empty string; the dash stands in only when none
    // is set.
    return AttributedString(noDataSymbol ? *noDataSymbol : std::string("-"), attributes);
}

// Centred across the column, with the text's bottom 4 points above the row's bottom: a row at y
// 100, 30 high, with text 14 high puts the origin at 100 + 16 - 4 = 112.
Point KLVWindTableRow::noDataValueOrigin() const {
    const Size size = textSize(noDataValueText());
    return Point((frame.size.width - size.width) / 2,
                 frame.origin.y + (frame.size.height - size.height) - 4);
}

void KLVWindTableRow::drawNoDataValue(GraphicsContext& context) const {
    drawText(context, noDataValueText(), noDataValueOrigin());
}

std::vector<Color> KLVWindTableRow::colorsForValues(const std::vector<double>& values,
                                                    const KLVColorFunctor& functor) const {
    // The qualified name is needed: unqualified, it would find this member first and call itself
    // without end.
    return ::kelvra::colorsForValues(values, functor);
}

// Takes the text colour from the backgrounds it will stand on, so pass the colours the cell is
// really painted with.
TextAttributes KLVWindTableRow::attributesForColoredNumberTextWithFontSize(double fontSize,
                                                                          const std::vector<Color>& bgColors) const {
    TextAttributes attributes;
    attributes.font = regularFont(fontSize);
    attributes.foregroundColor = textColorForBackgroundColors(bgColors).withAlpha(0.8);
    return attributes;
}

AttributedString KLVWindTableRow::coloredNumberText(std::optional<std::string_view> text, double fontSize,
                                                    const std::vector<Color>& bgColors) const {
    const TextAttributes attributes = attributesForColoredNumberTextWithFontSize(fontSize, bgColors);
    return klv_stringWithString(text, &attributes);
}

// Turns the values into colours first and chooses the text colour from those; values and functor
// should therefore match the ones behind the cell's background.
AttributedString KLVWindTableRow::coloredNumberText(std::optional<std::string_view> text, double fontSize,
                                                    const std::vector<double>& values,
                                                    const KLVColorFunctor& functor) const {
    return coloredNumberText(text, fontSize, colorsForValues(values, functor));
}

// --- Swell row.

std::string KLVWindTableSeaRow::classLegendTitle() {
    return titleWithUnit("legend_swell_and_tide", YQSession::session()->heightUnitStringShort());
}

// The bar area ends 46 points below the row's top: 6 of margin and 40 of scale. The arrow is a 10
// point square ending 3 points above that line; in a row at y 100 and 60 wide it covers x 25 to 35
// and y 133 to 143.
Rect KLVWindTableSeaRow::swellArrowRect() const {
    const double barCenter = frame.size.width / 2;
    const double barBottom = frame.origin.y + 46;
    return Rect(barCenter - 5, barBottom - 13, 10, 10);
}

double KLVWindTableSeaRow::swellArrowRotation() const {
    // The arrow picture points up; turned half round it points where a swell from the north goes.
    const double degrees = std::isfinite(swellDirection) ? swellDirection : 0.0;
    // The direction says where the swell comes from, hence the half turn: 90 degrees becomes 270,
    // about 4.71 radians. A direction that is not finite counts as 0.
    return (degrees + 180.0) * std::numbers::pi / 180.0;
}

// Painted from back to front: scale lines, bar, arrow. The lines come before the data check so
// that the scale runs on through columns without swell data.
void KLVWindTableSeaRow::drawInContext(GraphicsContext& context) {
    const double w = frame.size.width;
    const double y0 = frame.origin.y;
    const double scaleBottom = y0 + 6 + 40;
    context.setLineWidth(1);
    context.setStrokeColor(Color::fromHex(0x89BADC, 0.2));
    for (double level : swellScaleLevels(swellSizeScaleMax)) {
        // The scale maximum spans 40 points: with a maximum of 4, level 1 lies 10 points above the
        // bottom.
        const double y = scaleBottom - 40.0 / swellSizeScaleMax * level;
        context.strokeLine(Point(0, y), Point(w, y));
    }
    if (!haveSwellData) return;
    // Having no bar height skips just the bar; the arrow is still drawn.
    if (const auto bar = swellBarHeight(swellSize, swellSizeScaleMax)) {
        context.setFillColor(Color::fromHex(0x1698FB, 0.8));
        context.fillRect(Rect(4, y0 + 46 - *bar, w - 8, *bar));
    }
    // Loaded at the first draw and kept by the row, with the tint of that moment.
    if (!arrowImage_) arrowImage_ = imageNamed("cmn_swell_dir", mainTintColor());
    if (!arrowImage_) return;
    const Rect square = swellArrowRect();
    context.save();
    // Moving the origin to the square's centre makes the arrow turn in place; the image is then
    // drawn centred on that origin.
    context.translate(square.origin.x + square.size.width / 2, square.origin.y + square.size.height / 2);
    context.rotate(swellArrowRotation());
    context.drawImage(*arrowImage_, Rect(-square.size.width / 2, -square.size.height / 2, square.size.width,
                                         square.size.height));
    context.restore();
}

// --- Tide row.

std::string KLVWindTableTideRow::classLegendTitle() {
    const std::string format = YQLocalizedString::stringForKey("title_legend_tide");
    return stringWithFormat(format, {YQSession::session()->heightUnitStringShort()});
}

// --- Pressure graph row.

std::string KLVWindTablePressureGraphRow::classLegendTitle() {
    const std::string format = YQLocalizedString::stringForKey("title_pressure");
    return stringWithFormat(format, {stepHours()});
}

// A height measured up from the row's bottom, which is why the drawing code subtracts it from the
// bottom y.
double KLVWindTablePressureGraphRow::pixelValueForPressureLevel(double pascal) const {
    return pressurePixelValue(pascal, frame.size.height);
}

void KLVWindTablePressureGraphRow::drawInContext(GraphicsContext& context) {
    // Clamps the row's own fields, so they hold the limited values after drawing.
    pressure = clampedGraphPressure(pressure);
    prevPressure = clampedGraphPressure(prevPressure);
    nextPressure = clampedGraphPressure(nextPressure);

    const double w = frame.size.width;
    const double bottom = frame.origin.y + frame.size.height;
    const auto Y = [&](double v) { return bottom - pixelValueForPressureLevel(v); };
    // The curve ends halfway to each neighbour's pressure, so adjacent columns meet: with 101200
    // here and 101600 next, both use 101400 at the shared edge, provided clamping leaves them
    // unchanged.
    const YQSplineCalculatorValue points[] = {{0, (pressure + prevPressure) / 2}, {w / 2, pressure},
                                              {w, (pressure + nextPressure) / 2}};
    const auto samples = YQSplineCalculator::splineForValues(points, 8);

    // Two paths share the curve. The line stays open so that the stroke does not run down the
    // column's sides; the area is closed along the bottom for the fill.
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

    // The width stays set for the rows drawn below in the same column.
    context.setLineWidth(2);
    context.setStrokeColor(isLightTheme() ? Color::fromHex(0xF5B100) : mainTintColor());
    context.strokePath(line);
    // Filled after the stroke, so the translucent colour also tints the lower half of the line.
    context.setFillColor(Color::fromHex(0xFFD679, 0.45));
    context.fillPath(area);
}

}  // namespace kelvra
