/*
 * Supplies the legend titles and drawing of the day, hour, wind direction and temperature rows.
 * The day and hour titles are held once per class behind a mutex, apart from the row objects; the
 * direction and temperature titles are built at each request. The hour row shades the night before
 * writing the hour, the direction row strokes an arrow, and the temperature row lays its number
 * over a gradient. Geometry and text come from const methods that depend on the frame and the
 * row's values.
 */
#include "app/table/klv_wind_table_wind_rows.h"

#include <cmath>
#include <mutex>
#include <numbers>

#include "app/categories/localized_string.h"
#include "app/core/yq_session.h"
#include "app/forecast/color_utils.h"
#include "app/table/klv_wind_table_row_drawing.h"
#include "app/table/model/klv_wind_table_row_color_util.h"
#include "app/table/model/klv_wind_table_row_values.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/path.h"

namespace kelvra {

using namespace table_drawing;

namespace {

// A class-wide title that the table builder sets.
struct SharedTitle {
    // Guards title, which is read and written only through get and set.
    std::mutex mutex;
    std::optional<std::string> title;

    // Returns a copy made under the lock, so a caller can go on using it while another thread sets
    // a new title.
    std::optional<std::string> get() {
        std::lock_guard lock(mutex);
        return title;
    }
    void set(std::optional<std::string> t) {
        std::lock_guard lock(mutex);
        title = std::move(t);
    }
};

// The holder is a function-local static: it is built on first use, and C++ makes that construction
// thread-safe. The hour row has its own holder, so setting one title leaves the other alone.
SharedTitle& dayRowTitle() {
    static SharedTitle title;
    return title;
}

SharedTitle& hourRowTitle() {
    static SharedTitle title;
    return title;
}

// Bearings run clockwise from the top of the screen, which is why x takes the sine and y subtracts
// the cosine. From (20, 10), distance 5 at bearing 90 gives (25, 10), and at bearing 0 gives (20,
// 5).
Point pointAt(Point p, double distance, double bearingDegrees) {
    const double theta = bearingDegrees * std::numbers::pi / 180.0;
    return Point(p.x + distance * std::sin(theta), p.y - distance * std::cos(theta));
}

}  // namespace

// --- Day row.

std::string KLVWindTableWindDayRow::classLegendTitle() { return dayRowTitle().get().value_or(""); }

// Passing no title clears the stored one, after which the day row's legend is empty.
void KLVWindTableWindDayRow::setLegendTitle(std::optional<std::string> title) { dayRowTitle().set(std::move(title)); }

// --- Hour row.

std::string KLVWindTableWindHourRow::classLegendTitle() {
    if (auto title = hourRowTitle().get()) return *title;
    return YQLocalizedString::stringForKey("hint_time");
}

// Passing no title brings back the localised text. An empty string counts as a title and is shown
// as it is.
void KLVWindTableWindHourRow::setLegendTitle(std::optional<std::string> title) {
    hourRowTitle().set(std::move(title));
}

std::vector<Rect> KLVWindTableWindHourRow::nightRects() const {
    std::vector<Rect> rects;
    const double w = frame.size.width;
    for (const KLVNightSpan& span : nightSpans(startTime, endTime, sunriseTime, sunsetTime, daylight)) {
        // The spans are fractions of the cell's width: in a 40-point cell a span from 0.5 to 1
        // covers the right-hand 20 points at full height.
        rects.emplace_back(frame.origin.x + w * span.from, frame.origin.y, w * (span.to - span.from),
                           frame.size.height);
    }
    return rects;
}

void KLVWindTableWindHourRow::drawInContext(GraphicsContext& context) {
    const bool light = isLightTheme();
    context.setFillColor(light ? additionalSubstrateColor() : Color(0, 0, 0, 0.14));
    // Shading comes first so that the hour and the bottom line are drawn over it.
    for (const Rect& night : nightRects()) context.fillRect(night);

    TextAttributes attributes;
    attributes.font = regularFont(12);
    attributes.foregroundColor = mainTintColor().withAlpha(light ? 0.65 : 0.5);
    const AttributedString hour(YQSession::session()->hoursForDate(date, static_cast<double>(timezoneSecondsOffset)),
                                attributes);
    const Size size = textSize(hour);
    const double w = frame.size.width;
    drawText(context, hour,
             Point(frame.origin.x + (w - size.width) / 2, frame.origin.y + (frame.size.height - size.height) / 2));

    const double bottom = frame.origin.y + frame.size.height;
    context.setStrokeColor(mainTintColor().withAlpha(0.3));
    context.strokeLine(Point(0, bottom), Point(w, bottom));
}

// --- Direction row.

std::string KLVWindTableWindDirectionRow::classLegendTitle() {
    return YQLocalizedString::stringForKey("hint_windDirection");
}

KLVWindTableWindDirectionRow::Arrow KLVWindTableWindDirectionRow::arrow() const {
    const Point c(frame.size.width / 2, frame.origin.y + frame.size.height / 2);
    // The tail lies at beta and the head opposite, so the arrow points along `direction` and is 10
    // points long. Direction 90 gives beta 270: tail 5 points left of the centre, head 5 points
    // right. The barbs leave the head at 225 and 315, folding back 45 degrees either side of the
    // shaft.
    const double beta = direction + 180.0;
    Arrow a;
    a.tail = pointAt(c, 5, beta);
    a.head = pointAt(c, 5, beta + 180.0);
    a.leftBarb = pointAt(a.head, 5, beta - 45.0);
    a.rightBarb = pointAt(a.head, 5, beta + 45.0);
    return a;
}

void KLVWindTableWindDirectionRow::drawInContext(GraphicsContext& context) {
    if (!isDataAvailable) {
        drawNoDataValue(context);
        return;
    }
    const bool light = isLightTheme();
    // The line width, cap, colours and shadow set below must not outlast this cell;
    // drawLeftSeparator, for one, draws with whatever line width is current.
    context.save();
    context.setFillColor(light ? mainBgColor() : Color::fromHex(0x233D4F));
    context.fillRect(frame);
    const Arrow a = arrow();
    Path path;
    // Each segment starts again at the head, so the shaft and both barbs meet there and one
    // strokePath call draws them all.
    path.moveTo(a.head);
    path.lineTo(a.tail);
    path.moveTo(a.head);
    path.lineTo(a.leftBarb);
    path.moveTo(a.head);
    path.lineTo(a.rightBarb);
    context.setLineWidth(1.2);
    context.setLineCap(LineCap::Round);
    context.setStrokeColor(light ? mainTintColor().withAlpha(0.8) : Color(1, 1, 1, 0.7));
    context.setShadow(Size(0, 0), 1, mainTintColor().withAlpha(0.5));
    context.strokePath(path);
    context.restore();
}

// --- Temperature row.

std::string KLVWindTableWindTempRow::classLegendTitle() {
    return titleWithUnit("hint_airTemperature", YQSession::session()->tempUnitString());
}

AttributedString KLVWindTableWindTempRow::valueText() const {
    // The text colour is chosen from the same three temperatures that colour the band. Steps of
    // 280, 284 and 290 kelvin give 282, 284 and 287. The averages stay in kelvin; only the printed
    // string goes through the session's formatting.
    const double left = (tempKelvin + prevTempKelvin) / 2;
    const double right = (tempKelvin + nextTempKelvin) / 2;
    // Only the point size is taken from the row's font here, with 12 when none is set.
    const double size = font ? font->pointSize() : 12.0;
    return coloredNumberText(YQSession::session()->tempStringWithDegreeOnly(static_cast<float>(tempKelvin)), size,
                             std::vector<double>{left, tempKelvin, right},
                             KLVWindTableRowColorUtil::tempColorForTempInKelvinFunction());
}

Point KLVWindTableWindTempRow::valueTextOrigin() const {
    const Size size = textSize(valueText());
    // Centres the number and then moves it 2 points right and 1 down: text 16 wide in a 40-point
    // cell starts 14 points from the left edge.
    return Point(frame.origin.x + (frame.size.width - size.width) / 2 + 2,
                 frame.origin.y + (frame.size.height - size.height) / 2 + 1);
}

void KLVWindTableWindTempRow::drawInContext(GraphicsContext& context) {
    if (!isDataAvailable) {
        drawNoDataValue(context);
        return;
    }
    const double v = tempKelvin;
    const double left = (v + prevTempKelvin) / 2;
    const double right = (v + nextTempKelvin) / 2;
    const double w = frame.size.width;
    const double y = frame.origin.y + paddingTop;
    const double h = frame.size.height - paddingTop;
    // Padding as tall as the row leaves no band to paint, but the number and the separator are
    // still drawn.
    if (h > 0) {
        // Two half-width gradients put the step's exact colour in the centre, where both halves
        // meet, while the outer ends use the means shared with the neighbouring cells.
        drawLinearGradientInContext(context, Rect(frame.origin.x, y, w / 2, h), tempColorForTempInKelvin(left),
                                    tempColorForTempInKelvin(v));
        drawLinearGradientInContext(context, Rect(frame.origin.x + w / 2, y, w / 2, h), tempColorForTempInKelvin(v),
                                    tempColorForTempInKelvin(right));
    }
    drawText(context, valueText(), valueTextOrigin());
    // The separator spans the full frame, including the padding above the band.
    drawLeftSeparator(context, frame);
}

}  // namespace kelvra
