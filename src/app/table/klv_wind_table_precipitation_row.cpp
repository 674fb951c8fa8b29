/*
 * Draws the sky of one step from its own values and those of its two neighbours. The water area
 * goes down first, then the amount and the icon, and the three cloud bands last, so the water
 * never covers the rest. Path and strokes are computed by const methods from the row's fields,
 * which must be filled, together with frame and offsetX, before the draw.
 */
#include "app/table/klv_wind_table_precipitation_row.h"

#include <cmath>
#include <numbers>

#include "app/categories/localized_string.h"
#include "app/charts/spline_calculator.h"
#include "app/core/yq_session.h"
#include "app/forecast/forecast_condition.h"
#include "app/table/klv_wind_table_row_drawing.h"
#include "app/table/model/klv_wind_table_row_values.h"
#include "platform/foundation/format.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/path.h"

namespace kelvra {

using namespace table_drawing;

std::string KLVWindTablePrecipitationRow::classLegendTitle() {
    const std::string format = YQLocalizedString::stringForKey("hint_precipitation");
    return stringWithFormat(format, {stepHours()});
}

std::optional<Image> KLVWindTablePrecipitationRow::precipitationImage() const {
    const auto name = KLVGFSDataPrecipitationHelper::precipitationImageNameForCondition(condition);
    if (!name) return std::nullopt;
    return Image::named(*name);
}

double KLVWindTablePrecipitationRow::pixelValueForPrecipitationLevel(double amountMM) const {
    return precipitationPixelValue(amountMM, frame.size.height);
}

// The neighbours count too, so a dry step beside a wet one still gets the slope down to it. With
// amounts 1, 3 and 2 the edges are 2 and 2.5, and the next column starts at (2 + 3) / 2 = 2.5 as
// well, so the areas meet.
std::optional<Path> KLVWindTablePrecipitationRow::precipitationLevelPath() const {
    const double p = prevPrecipitationMM;
    const double c = precipitationMM;
    const double n = nextPrecipitationMM;
    // NaN counts as no precipitation.
    if (!(c >= 0.2) && !(n >= 0.2) && !(p >= 0.2)) return std::nullopt;
    const double w = frame.size.width;
    const double bottom = frame.origin.y + frame.size.height;
    const YQSplineCalculatorValue points[] = {{0, (c + p) / 2}, {w / 2, c}, {w, (c + n) / 2}};
    const auto samples = YQSplineCalculator::splineForValues(points, 16);
    Path path;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (i == 0) {
            path.moveTo(Point(samples[i].x, bottom));
        } else {
            path.lineTo(Point(samples[i].x, bottom - pixelValueForPrecipitationLevel(samples[i].y)));
        }
    }
    // Gives the closing lines a starting point when there are no samples; the outline then
    // encloses no area.
    if (samples.empty()) path.moveTo(Point(0, bottom));
    path.lineTo(Point(w, bottom));
    path.lineTo(Point(0, bottom));
    path.close();
    return path;
}

void KLVWindTablePrecipitationRow::fillPrecipitationLevel(GraphicsContext& context) const {
    const auto path = precipitationLevelPath();
    if (!path) return;
    context.setFillColor(forecastWaterColor());
    context.fillPath(*path);
}

std::string KLVWindTablePrecipitationRow::amountText() const {
    // The condition decides, not the amount: without an icon the text is "-" even if
    // precipitationMM is above 0.
    if (!precipitationImage()) return "-";
    return YQSession::session()->prateString(static_cast<float>(precipitationMM));
}

std::vector<KLVWindTablePrecipitationRow::CloudStroke> KLVWindTablePrecipitationRow::cloudStrokes(
    CloudBand band) const {
    double P = 0, C = 0, N = 0, K = 0, base = frame.origin.y;
    switch (band) {
        case CloudBand::High:
            P = prevCloudHigh, C = cloudHigh, N = nextCloudHigh, K = 35, base += 4.5;
            break;
        case CloudBand::Mid:
            P = prevCloudMid, C = cloudMid, N = nextCloudMid, K = 45, base += 11.5;
            break;
        case CloudBand::Low:
            P = prevCloudLow, C = cloudLow, N = nextCloudLow, K = 0, base += 18.5;
            break;
    }
    std::vector<CloudStroke> strokes;
    const double w = frame.size.width;
    // A zero, negative or NaN width gives no strokes and keeps x / w from dividing by zero.
    if (!(w > 0)) return strokes;
    const double L = (C + P) / 2;
    const double R = (C + N) / 2;
    strokes.reserve(static_cast<std::size_t>(std::ceil(w * 2)));
    for (int i = 0;; ++i) {
        const double x = i * 0.5;
        // The right edge is left to the next column: a width of 40 gives 80 strokes, from 0 to
        // 39.5.
        if (!(x < w)) break;
        const double f = x / w;
        // Cover runs linearly from the left mean to the own value in the middle, then to the right
        // mean. For 20, 60 and 100 percent it is 0.4 at the left edge, 0.5 a quarter in and 0.6 in
        // the middle.
        double v = f < 0.5 ? (L + 2 * (C - L) * f) / 100 : (C + 2 * (R - C) * (f - 0.5)) / 100;
        if (std::isnan(v)) v = 0;
        // Adding offsetX lets the waves run on across column borders; K shifts the bands against
        // each other.
        const double a = (x + offsetX + K) / 10 * std::numbers::pi;
        const double up = std::fabs(std::sin(a)) * std::fabs(std::sin(1.3 * a)) * 1.5 * v + 0.3;
        const double down = 1.5 * v * (std::fabs(std::sin(a / 2.35)) + 0.1 * std::fabs(std::sin(2.3 * a))) + 0.3;
        // Full cover gives alpha 0.5 and half cover 0.125; at no cover the stroke keeps a height
        // of 0.6 but is fully transparent.
        strokes.push_back(CloudStroke{x, base - up, base + down, v * v / 2});
    }
    return strokes;
}

void KLVWindTablePrecipitationRow::drawClouds(GraphicsContext& context, CloudBand band) const {
    const Color white = isLightTheme() ? Color::withWhite(0.55) : Color::whiteColor();
    for (const CloudStroke& s : cloudStrokes(band)) {
        context.setStrokeColor(white.withAlpha(s.alpha));
        // No line width is set here, so the one already in the context decides how far strokes
        // half a point apart overlap.
        context.strokeLine(Point(s.x, s.top), Point(s.x, s.bottom));
    }
}

void KLVWindTablePrecipitationRow::drawInContext(GraphicsContext& context) {
    fillPrecipitationLevel(context);

    const double w = frame.size.width;
    TextAttributes attributes;
    attributes.font = regularFont(12);
    attributes.foregroundColor = mainTintColor().withAlpha(0.6);
    attributes.shadow = Shadow{Size(0, 0), 0, Color::blackColor()};
    const AttributedString amount(amountText(), attributes);
    const Size size = textSize(amount);
    // Centring on the width alone relies on the frame's x being 0.
    drawText(context, amount, Point((w - size.width) / 2, frame.origin.y + (frame.size.height - size.height) - 4));

    if (const auto image = precipitationImage()) {
        const Size s(image->size().width * 0.8, image->size().height * 0.8);
        context.drawImage(*image, Rect((w - s.width) / 2, frame.origin.y + 23, s.width, s.height));
    }

    drawCloudsHigh(context);
    drawCloudsMid(context);
    drawCloudsLow(context);
}

}  // namespace kelvra
