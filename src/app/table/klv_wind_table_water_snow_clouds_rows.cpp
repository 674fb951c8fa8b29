/*
 * Draws precipitation as a filled curve and cloud cover as three bands of fine strokes. Both rows
 * hold the previous, current and next step and derive their edge values from the means, so
 * neighbouring cells meet at the same height or cover. The geometry methods turn those values into
 * points, rectangles or strokes, and drawInContext paints the result after calling the base row's
 * drawing. Values that are not numbers become 0 before any arithmetic, which keeps them out of the
 * coordinates.
 */
#include "app/table/klv_wind_table_water_snow_clouds_rows.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "app/charts/drawer_kit.h"
#include "app/table/klv_wind_table_row_drawing.h"
#include "platform/graphics/graphics_context.h"

namespace kelvra {

using namespace table_drawing;

// --- Rain and snow.

std::shared_ptr<const KlvWindTablePrecipitationWaterSnowRow::Style> KlvWindTablePrecipitationWaterSnowRow::Style::shared() {
    // Sharing one record across rows is possible because Style stores nothing: its colours and
    // attributes are looked up at each call.
    static const auto style = std::make_shared<const Style>();
    return style;
}

Color KlvWindTablePrecipitationWaterSnowRow::Style::waterColor() const { return forecastWaterColor(); }
Color KlvWindTablePrecipitationWaterSnowRow::Style::snowColor() const { return forecastSnowColor(); }

TextAttributes KlvWindTablePrecipitationWaterSnowRow::Style::titleAttributes() const {
    TextAttributes attributes;
    attributes.font = regularFont(12);
    attributes.foregroundColor = mainTintColor();
    return attributes;
}

// A null style is replaced by the shared one, so the drawing methods can use style_ without
// checking it. The items may be null and are checked where they are read.
KlvWindTablePrecipitationWaterSnowRow::KlvWindTablePrecipitationWaterSnowRow(
    KlvWindTablePrecipitationWaterSnowRowItemPtr prevItem, KlvWindTablePrecipitationWaterSnowRowItemPtr currItem,
    KlvWindTablePrecipitationWaterSnowRowItemPtr nextItem, std::string title, std::optional<Image> icon,
    std::shared_ptr<const Style> style)
    : prevItem_(std::move(prevItem)),
      currItem_(std::move(currItem)),
      nextItem_(std::move(nextItem)),
      title_(std::move(title)),
      icon_(std::move(icon)),
      style_(style ? std::move(style) : Style::shared()) {}

namespace {

double amount(const KlvWindTablePrecipitationWaterSnowRowItemPtr& item) {
    if (!item) return 0;
    const double mm = item->mm();
    return std::isnan(mm) ? 0 : mm;
}

}  // namespace

std::vector<Point> KlvWindTablePrecipitationWaterSnowRow::curvePoints() const {
    const double p = amount(prevItem_), c = amount(currItem_), n = amount(nextItem_);
    const double cap = style_->maxChartMm();
    // The cap is applied after averaging, so a heavy step still raises its edges in full. Amounts
    // 2, 6 and 1 with a cap of 4 give 4 at the left edge, 4 in the centre and 3.5 at the right
    // edge.
    return {Point(0, std::min((p + c) / 2, cap)), Point(0.5, std::min(c, cap)), Point(1, std::min((c + n) / 2, cap))};
}

std::vector<Color> KlvWindTablePrecipitationWaterSnowRow::gradientColors() const {
    const Color water = style_->waterColor(), snow = style_->snowColor();
    const auto colorOf = [&](const KlvWindTablePrecipitationWaterSnowRowItemPtr& item) {
        return item && item->isSnow() ? snow : water;
    };
    return {colorOf(prevItem_), colorOf(currItem_), colorOf(nextItem_)};
}

Point KlvWindTablePrecipitationWaterSnowRow::titleOrigin(const AttributedString& title) const {
    const Size size = textSize(title);
    return Point(frame.origin.x + (frame.size.width - size.width) / 2,
                 frame.origin.y + frame.size.height - 4 - size.height);
}

std::optional<Rect> KlvWindTablePrecipitationWaterSnowRow::iconRect(const AttributedString& title) const {
    if (!icon_) return std::nullopt;
    const double textHeight = textSize(title).height;
    const Size own = icon_->size();
    const double w = std::min(own.width, frame.size.width);
    // Leaves 4 points below the title, 4 between title and icon, and never goes negative. With a
    // 50-point row and a 14-point title the icon gets at most 28 points and then starts exactly at
    // the row's top. Width and height are limited separately, so the proportions can change.
    const double h = std::max(0.0, std::min(own.height, frame.size.height - textHeight - 8));
    const double textTop = titleOrigin(title).y;
    return Rect(frame.origin.x + (frame.size.width - w) / 2, textTop - 4 - h, w, h);
}

void KlvWindTablePrecipitationWaterSnowRow::drawInContext(GraphicsContext& context) {
    KLVWindTableRow::drawInContext(context);
    const double w = frame.size.width, h = frame.size.height;
    const double x0 = frame.origin.x, bottom = frame.origin.y + h;

    // The area grows upwards from the bottom edge; the full-height amount reaches the top.
    auto curve = std::make_shared<KlvCgPathCubicFullLine>(curvePoints(), 0.1);
    // Maps unit x to the cell's width and millimetres to points, with a negative y scale because y
    // grows downwards. In a 50-point row an amount of 4 becomes -50 and lands on the top edge
    // after the shift; 0 lands on the bottom. The scale must come before the translation, or the
    // offset would be scaled too.
    const AffineTransform place =
        AffineTransform::scale(w, -h / style_->maxChartMm()).concatenating(AffineTransform::translation(x0, bottom));
    auto path = std::make_shared<KlvCgPathTransform>(std::move(curve), place);
    // The colours run from the previous cell's centre to the next one's. For a cell at x 0 with
    // width 40 that is -20 to 60, whose midpoint 20 is this cell's own centre.
    auto gradient = std::make_shared<KlvCgGradientLineral>(gradientColors());
    // Each edge of the cell shows the mix of its two steps.
    auto fill = std::make_shared<KlvDrawerPathGradient>(std::move(path), std::move(gradient),
                                                        Point(x0 - w / 2, 0), Point(x0 + 1.5 * w, 0));
    KlvDrawerTransform(std::move(fill), AffineTransform::identity()).drawInContext(context);

    const AttributedString title(title_, style_->titleAttributes());
    drawText(context, title, titleOrigin(title));
    if (const auto rect = iconRect(title)) context.drawImage(*icon_, *rect);
}

// --- Clouds.

double KlvWindTableCloudsRow::bandOffset(Band band) {
    switch (band) {
        case Band::High: return 4.5;
        case Band::Medium: return 11.5;
        case Band::Low: return 18.5;
    }
    return 0;
}

std::vector<KlvWindTableCloudsRow::Stroke> KlvWindTableCloudsRow::strokes(Band band) const {
    const auto cover = [band](const KlvWindTableCloudsRowCloudItem& item) {
        const double v = band == Band::High ? item.high : band == Band::Medium ? item.medium : item.low;
        return std::isnan(v) ? 0.0 : v;
    };
    const double p = cover(prevItem_), c = cover(item_), n = cover(nextItem_);
    const double left = (p + c) / 2, right = (c + n) / 2;
    const double w = frame.size.width;
    const double base = frame.origin.y + bandOffset(band);
    std::vector<Stroke> out;
    // Also rejects a width that is not a number, and guards the division by w below.
    if (!(w > 0)) return out;
    out.reserve(static_cast<std::size_t>(std::ceil(w * 2)));
    // Computing x from the index avoids accumulating steps. The right edge itself is excluded,
    // since it is the next cell's first stroke: a 40-point cell has 80 strokes, the last at 39.5.
    for (int i = 0;; ++i) {
        const double x = i * 0.5;
        if (!(x < w)) break;
        const double t = x / w;
        // Runs linearly from the left edge to the centre and on to the right edge. Covers 20, 60
        // and 100 give edges 40 and 80, so the value is 50 at a quarter of the width and 70 at
        // three quarters.
        const double at = t < 0.5 ? left + (c - left) * 2 * t : c + (right - c) * 2 * (t - 0.5);
        const double v = at / 100;
        const double a = (offsetX + 35 + x) / 10 * std::numbers::pi;
        // The sine factors vary the stroke's length, scaled by cover, and 0.3 is the least extent
        // each way. At full cover a stroke reaches at most 1.8 up and 1.95 down, so bands 7 points
        // apart don't touch.
        const double up = 1.5 * v * std::fabs(std::sin(a)) * std::fabs(std::sin(1.3 * a)) + 0.3;
        const double down = 1.5 * v * (std::fabs(std::sin(a / 2.35)) + 0.1 * std::fabs(std::sin(2.3 * a))) + 0.3;
        // Squaring makes thin cloud fade quickly: full cover gives alpha 0.5, half cover 0.125,
        // and no cover 0, which hides the minimum stroke.
        out.push_back(Stroke{x, base - up, base + down, 0.5 * v * v});
    }
    return out;
}

void KlvWindTableCloudsRow::drawInContext(GraphicsContext& context) {
    KLVWindTableRow::drawInContext(context);
    const Color stroke = isLightTheme() ? Color::withWhite(0.55) : Color::whiteColor();
    for (const Band band : {Band::High, Band::Medium, Band::Low}) {
        for (const Stroke& s : strokes(band)) {
            context.setStrokeColor(stroke.withAlpha(s.alpha));
            // s.x counts from the cell's left edge and needs the frame's origin added; top and
            // bottom already include it.
            context.strokeLine(Point(frame.origin.x + s.x, s.top), Point(frame.origin.x + s.x, s.bottom));
        }
    }
}

}  // namespace kelvra
