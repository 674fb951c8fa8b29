/*
 * Draws the moon disc and the fish icon of the solunar rows. A draw of the moon row takes its
 * places from layout(), prints the time if there is one and hands the disc's rectangle to
 * drawMoon, which turns the phase into two halves. Each half is a solid half-disc with a
 * half-ellipse of the other colour laid over it, so crescents and nearly full moons come from the
 * same two fills.
 */
#include "app/table/klv_wind_table_moon_rows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "app/categories/localized_string.h"
#include "app/table/klv_wind_table_row_drawing.h"
#include "app/table/model/klv_wind_table_row_values.h"
#include "app/ui_foundation/attributed_strings.h"
#include "app/styles/images.h"
#include "app/ui_foundation/view_helpers.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/text_layout.h"

namespace kelvra {

using namespace table_drawing;

namespace {

constexpr double kPi = std::numbers::pi;

}  // namespace

// --- Moon row.

KLVWindTableMoonRow::KLVWindTableMoonRow() {
    dateAttributes.paragraphStyle = ParagraphStyle();
    dateAttributes.font = regularFont(8);
    // The tint is read once, at construction, so a row built before a tint change keeps these
    // colours until they are assigned again.
    dateAttributes.foregroundColor = mainTintColor().withAlpha(0.8);
    moonBlackColor = Color::fromHex(0x253B50);
    moonWhiteColor = mainTintColor().withAlpha(0.4);
}

std::string KLVWindTableMoonRow::classLegendTitle() { return YQLocalizedString::stringForKey("hint_solunar_moon"); }

// For a 38-point row the inset rectangle is 30 points high. Without a time th stays 0 and the
// moon's rectangle runs from 8 points below the row's top to 38. With a time th is at least 15, so
// it runs from 23 or lower to beyond the row's bottom, where the clip in drawInContext cuts it.
KLVWindTableMoonRow::Layout KLVWindTableMoonRow::layout() const {
    const Rect I = insetRect(frame, 4);
    Layout out;
    double th = 0;
    if (dateString) {
        AttributedString text = klv_stringWithString(*dateString, &dateAttributes);
        TextLayoutOptions options;
        options.minimumScaleFactor = 0.5;
        TextMetrics m = measureText(text, Size(I.size.width, I.size.height / 2), options);
        // The shrink goes into a copy, so dateAttributes keeps its size and repeated layouts do
        // not shrink further. The origin needs the size at the smaller font, hence the second
        // measurement.
        if (m.scaleFactor < 1) {
            TextAttributes shrunk = dateAttributes;
            shrunk.font = dateAttributes.effectiveFont().withSize(dateAttributes.effectiveFont().pointSize() *
                                                                  m.scaleFactor);
            text = klv_stringWithString(*dateString, &shrunk);
            m = measureText(text, Size(I.size.width, I.size.height / 2));
        }
        const double tw = std::min(m.size.width, I.size.width);
        th = std::max(m.size.height, I.size.height / 2);
        out.text = text;
        out.textOrigin = Point(I.origin.x + I.size.width / 2 - tw / 2, I.origin.y + th / 2);
    }
    out.moonRect = Rect(I.origin.x, I.origin.y + th + 4, I.size.width, I.size.height);
    return out;
}

KLVWindTableMoonRow::Half KLVWindTableMoonRow::leftHalf(double g) {
    Half h;
    h.dark = g >= 0;
    double fraction = 0;
    if (g > 0.5) {
        fraction = 2 * (std::fabs(g) - 0.5);
    } else if (g > -0.5 && g < 0) {
        fraction = 1 - 2 * std::fabs(g);
    }
    h.fraction = fraction;
    return h;
}

// Mirrors leftHalf except at 0, which counts as lit from the right: the half is light but its dark
// fraction is 1, so the new moon still comes out dark.
KLVWindTableMoonRow::Half KLVWindTableMoonRow::rightHalf(double g) {
    Half h;
    h.dark = g < 0;
    double fraction = 0;
    if (g >= 0 && g < 0.5) {
        fraction = 1 - 2 * std::fabs(g);
    } else if (g < -0.5) {
        fraction = 2 * (std::fabs(g) - 0.5);
    }
    h.fraction = fraction;
    return h;
}

void KLVWindTableMoonRow::drawInContext(GraphicsContext& context) {
    if (!haveData) return;
    context.save();
    context.clipToRect(frame);
    const Layout l = layout();
    if (l.text) drawText(context, *l.text, l.textOrigin);
    drawMoon(context, l.moonRect);
    context.restore();
}

void KLVWindTableMoonRow::drawMoon(GraphicsContext& context, const Rect& rect) const {
    const double D = std::min(rect.size.width, rect.size.height);
    const double R = D / 2;
    const Rect square(rect.origin.x + (rect.size.width - D) / 2, rect.origin.y + (rect.size.height - D) / 2, D, D);
    // A NaN or infinite phase is drawn as 0, the new moon.
    const double g = std::isfinite(moonPhase) ? moonPhase / 100 : 0;
    const Half left = leftHalf(g);
    const Half right = rightHalf(g);
    drawPartOfMoon(context, Rect(square.origin.x, square.origin.y, R, D), true, left.dark, left.fraction);
    drawPartOfMoon(context, Rect(square.origin.x + R, square.origin.y, R, D), false, right.dark, right.fraction);
    drawMoonBorded(context, square);
}

void KLVWindTableMoonRow::drawPartOfMoon(GraphicsContext& context, const Rect& half, bool isLeft, bool isBlack,
                                         double fraction) const {
    const double R = half.size.width;
    const Point c(isLeft ? half.origin.x + R : half.origin.x, half.origin.y + half.size.height / 2);
    Path disc;
    if (isLeft) {
        disc.addArc(c, R, kPi / 2, 3 * kPi / 2, true);  // bottom, left, top
    } else {
        disc.addArc(c, R, -kPi / 2, kPi / 2, true);  // top, right, bottom
    }
    disc.close();
    context.setFillColor(isBlack ? moonBlackColor : moonWhiteColor);
    context.fillPath(disc);
    context.setLineWidth(1);
    context.setStrokeColor(moonWhiteColor);
    context.strokePath(disc);

    // The ellipse is centred on the disc's middle and only this side's half is filled: with R = 15
    // and a fraction of 0.5 it is 15 points wide and reaches 7.5 points into the half.
    const double terminatorWidth = std::floor(2 * R * fraction);
    if (!(terminatorWidth > 0)) return;
    const Rect oval(c.x - terminatorWidth / 2, c.y - R, terminatorWidth, 2 * R);
    const Path terminator = isLeft ? klv_bezierPathWithOvalInRect(oval, kPi / 2, 3 * kPi / 2)
                                   : klv_bezierPathWithOvalInRect(oval, -kPi / 2, kPi / 2);
    context.setFillColor(isBlack ? moonWhiteColor : moonBlackColor);
    context.fillPath(terminator);
}

void KLVWindTableMoonRow::drawMoonBorded(GraphicsContext& context, const Rect& square) const {
    context.setLineWidth(1);
    context.setStrokeColor(moonWhiteColor);
    context.strokePath(Path::oval(square));
}

// --- Fish row.

std::string KLVWindTableSolunarFishRow::classLegendTitle() {
    return YQLocalizedString::stringForKey("hint_solunar_forecast");
}

Rect KLVWindTableSolunarFishRow::iconRect(Size icon) const {
    const Rect inset = insetRect(frame, 4);
    double w = std::min(inset.size.width, icon.width);
    double h = std::min(inset.size.height, icon.height);
    // An icon with a zero side skips the ratio, which would divide by zero.
    if (icon.width > 0 && icon.height > 0) {
        const double k = icon.width / icon.height;
        if (w < h) {
            h = w / k;
        } else {
            w = h * k;
        }
    }
    return Rect(frame.origin.x + (frame.size.width - w) / 2, frame.origin.y + (frame.size.height - h) / 2, w, h);
}

void KLVWindTableSolunarFishRow::drawInContext(GraphicsContext& context) {
    const auto mark = solunarFishMark(fishActivity);
    if (!mark) return;
    // Made on the first draw and shared by every fish row.
    static const std::array<Image, 3> icons = [] {
        const Color tint = Color::fromHex(0x2F76A9);
        return std::array<Image, 3>{imageWithColor(Image::namedOrPlaceholder("forecast_solunar_fish_low"), tint),
                                    imageWithColor(Image::namedOrPlaceholder("forecast_solunar_fish_medium"), tint),
                                    imageWithColor(Image::namedOrPlaceholder("forecast_solunar_fish_high"), tint)};
    }();
    // The mark's icon value is the index, so the array's order low, medium, high has to match
    // those values.
    const Image& icon = icons[static_cast<std::size_t>(mark->icon)];
    context.drawImage(icon, iconRect(icon.size()), BlendMode::Normal, mark->alpha);
}

}  // namespace kelvra
