/*
 * Draws a tide curve cut into tiles and shows its high- and low-water labels as separate views
 * over it. The strip creates the tiles, gives each its slice of time and the shared samples, and
 * keeps what they have in common: the rectangles taken by labels and the legend's edge. A tile's
 * drawing pass fills the areas, collects labels on the way, strokes the lines, then matches the
 * label views to what it collected. A legend move skips that pass and only repositions existing
 * views. The strip's timestamps, value limits and samples must be set before it is cut, because
 * the tiles take them over then.
 */
#include "app/table/tide/klv_tide_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/core/yq_session.h"
#include "app/styles/fonts.h"
#include "app/table/klv_wind_table_row_drawing.h"
#include "platform/foundation/format.h"
#include "platform/foundation/localized_strings.h"
#include "platform/graphics/attributed_string.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/path.h"
#include "platform/graphics/text_layout.h"

namespace kelvra {

namespace {

// Beyond this distance outside the tile a point takes no part in the drawing.
constexpr double kOutsideMargin = 250;
// Room kept between the table's legend and a label moved clear of it.
constexpr double kLegendClearance = 4;

struct TideColors {
    Color risingFill;
    Color fallingFill;
    Color tideLine;
    Color label;
    Color caption;
};

// Made once, from the colour theme of the first use.
const TideColors& tideColors() {
    static const TideColors colors = [] {
        // Only the label and caption colours follow the theme's tint; both fills and the tide line
        // are fixed.
        const Color t = table_drawing::mainTintColor();
        return TideColors{Color::fromHex(0x309D24, 0.9), Color::fromHex(0x2F6E96, 0.9), Color::fromHex(0x118DE9),
                          t.withAlpha(0.6), t.withAlpha(0.3)};
    }();
    return colors;
}

// Rounds origin and size separately, so the right edge can differ from the rounded right edge: x
// 10.4 with width 20.4 gives 10 and 20, ending at 30, not 31. Whole numbers let used rectangles be
// compared for exact equality.
Rect rounded(const Rect& r) {
    return Rect(std::round(r.origin.x), std::round(r.origin.y), std::round(r.size.width), std::round(r.size.height));
}

// Serves both the measuring and the label views, so the measured size fits the text that is drawn.
AttributedString labelString(const std::string& string, const Color& color, double fontSize) {
    TextAttributes attributes;
    attributes.font = ztmLightFontOfSize(fontSize);
    attributes.foregroundColor = color;
    return AttributedString(string, attributes);
}

// Room around a label's measured text for what its glyphs' edges reach beyond it.
constexpr double kLabelPadding = 2;

}  // namespace

// One label over a tile. Its frame lies on whole points and its text keeps the fraction of a point
// its place has inside it, so that its pixels are those the tile would draw and a move by whole
// points only moves them.
class KLVTideLabelView : public View {
public:
    explicit KLVTideLabelView(AttributedString text) : text_(std::move(text)) {
        setUserInteractionEnabled(false);
    }

    // Shows the text with its measured rectangle at `rect` (the tile's coordinates), cut to `tile`.
    void place(const Rect& rect, const Rect& tile) {
        // Padding comes before the rounding outwards: a text at x 10.3 is padded to 8.3, and its
        // frame starts at 8.
        const Rect padded = rect.insetBy(-kLabelPadding, -kLabelPadding);
        const double left = std::floor(padded.minX());
        const double top = std::floor(padded.minY());
        const Rect frame =
            Rect(left, top, std::ceil(padded.maxX()) - left, std::ceil(padded.maxY()) - top).intersection(tile);
        // Nothing of the label lies in this tile. The early return leaves `origin_` and
        // `drawnOnce_` alone, so a later call still compares with the last drawn place.
        if (frame.isNull() || frame.isEmpty()) {
            setHidden(true);
            return;
        }
        // Measured from the cut frame, so a label reaching over the tile's left edge gets a
        // negative origin and shows only its inner part.
        const Point origin(rect.minX() - frame.minX(), rect.minY() - frame.minY());
        // A text moved from x 10.3 to 11.3 keeps its origin of 2.3 and is not redrawn. The
        // tolerance absorbs rounding errors in the subtraction, and the flag forces the first
        // drawing even when the origin equals the default.
        if (!drawnOnce_ || std::fabs(origin.x - origin_.x) > 1e-9 || std::fabs(origin.y - origin_.y) > 1e-9) {
            origin_ = origin;
            drawnOnce_ = true;
            setNeedsDisplay();
        }
        setFrame(frame);
        setHidden(false);
    }

    void drawRect(const Rect&) override {
        if (GraphicsContext* context = currentGraphicsContext()) context->drawText(text_, origin_);
    }
    std::string debugName() const override { return "KLVTideLabelView"; }

private:
    AttributedString text_;
    Point origin_;
    bool drawnOnce_ = false;
};

// --- Tile ------------------------------------------------------------------------------------

KLVTideTileView::KLVTideTileView(const Rect& frame) {
    setFrame(frame);
    setBackgroundColor(Color::clearColor());
}

void KLVTideTileView::setTideValues(KLVTideValues values) {
    tideValues_ = std::move(values);
    setNeedsLayout();
}

// Scales by the larger absolute limit, so equal heights above and below 0 lie equally far from the
// middle. With H = 100, padding 14 and limits -1 and 2, M is 2: 2 m lies at 14, 0 m at 50 and -1 m
// at 68.
double KLVTideTileView::pixelYFromY(double metres) const {
    const double H = bounds().height();
    const double M = std::max(std::fabs(minTideValue), std::fabs(maxTideValue));
    if (!(M > 0)) return H / 2;
    return H / 2 - (metres / M) * (H - 2 * tideVerticalPadding) / 2;
}

// Judges a single edge of a label; the caller drops the label only when both edges are out. The
// 200 points allowed on the left keep labels that begin before the tile and reach into it.
bool KLVTideTileView::isXOutOfBounds(double x) const { return x < -200 || x > bounds().width(); }

// Divides by the tile's time span, so callers must first rule out equal start and end timestamps.
double KLVTideTileView::positionOfTime(double x) const {
    const double span = static_cast<double>(endTimestamp - startTimestamp);
    return (x - static_cast<double>(startTimestamp)) * (bounds().width() / span);
}

// Fits y = a*u² + b*u through the samples, with the turning sample as origin, and takes the vertex
// at -b / 2a. For neighbours at u = -2 and 2 lying 1 and 3 below the turn, the slopes are 0.5 and
// -1.5, so a = -0.5, b = -0.5 and the vertex is at u = -0.5, 0.125 higher.
KLVTideValue klvTideTurn(const KLVTideValue& before, const KLVTideValue& turning, const KLVTideValue& after) {
    // Times relative to the turning sample, so that seconds since 1970 lose no precision.
    const double u0 = before.x - turning.x;
    const double u2 = after.x - turning.x;
    // Written as negations so that NaN times return here too. Past this point u0 < 0 < u2, which
    // rules out division by zero and gives the clamp ordered bounds.
    if (!(u0 < 0) || !(u2 > 0)) return turning;
    const double a = ((after.y - turning.y) / u2 - (before.y - turning.y) / u0) / (u2 - u0);
    const double b = (before.y - turning.y) / u0 - a * u0;
    if (a == 0 || !std::isfinite(a) || !std::isfinite(b)) return turning;
    const double u = std::clamp(-b / (2 * a), u0, u2);
    return {turning.x + u, turning.y + b * u + a * u * u};
}

// A time standing alone carries its AM/PM mark under the 12-hour clock.
std::string KLVTideTileView::labelText(const KLVTideValue& value) const {
    auto session = YQSession::session();
    return stringWithFormat("%@ %@", {session->timeStringWithAmPmForDate(Date(value.x), static_cast<double>(timezoneOffset)),
                                      session->heightWithUnitString(value.y)});
}

void KLVTideTileView::drawRect(const Rect&) {
    // The base would mark the tile as drawing nothing.
    if (GraphicsContext* context = currentGraphicsContext()) drawInContext(*context);
}

void KLVTideTileView::drawInContext(GraphicsContext& context) {
    // Placing labels appends to these lists, so each pass has to start with them empty.
    ++drawCount_;
    drawnLabels_.clear();
    placedLabels_.clear();
    // A tile that spans no time has no horizontal scale.
    if (tideValues_ && endTimestamp != startTimestamp) {
        // The fills come first so that the tide line and the dashed line lie on top of them.
        drawFillsAndLabels(context);
        drawTideLine(context);
        drawMeanSeaLevelLine(context);
    }
    // Runs even when no curve was drawn: the empty label list then removes the views of the
    // previous pass.
    showLabels();
}

void KLVTideTileView::drawFillsAndLabels(GraphicsContext& context) {
    const auto& values = *tideValues_;
    const double width = bounds().width();
    const double z = pixelYFromY(0);
    const auto& colors = tideColors();
    enum class Turn { None, High, Low };

    Path path;
    bool pathOpen = false;
    Point anchor;
    bool aboveZero = false;
    Turn lastTurn = Turn::None;
    double lastDrawnX = 0;
    bool seen = false;
    // Leaves the path empty, so each caller in the loop moves `anchor` to the current sample
    // afterwards. The next area starts there and joins the one just filled.
    const auto fillAndReset = [&](const Color& color) {
        path.close();
        context.setFillColor(color);
        context.fillPath(path);
        path = Path();
        pathOpen = false;
    };

    for (std::size_t i = 0; i < values.size(); ++i) {
        const KLVTideValue& value = values[i];
        const double px = positionOfTime(value.x);
        if (px < -kOutsideMargin || px > width + kOutsideMargin) continue;
        const Point point(px, pixelYFromY(value.y));
        lastDrawnX = px;
        // The first sample in range is its own predecessor, so neither turn test below can succeed
        // on it.
        const KLVTideValue& predecessor = seen && i > 0 ? values[i - 1] : value;
        if (!seen) {
            anchor = point;
            aboveZero = value.y > 0;
            seen = true;
        }
        if (!pathOpen) {
            path.moveTo(anchor);
            pathOpen = true;
        }
        path.lineTo(point);
        // A crossing counts only at a sample strictly past 0: heights 0.3, 0, -0.2 end the area at
        // -0.2, since 0 itself leaves `aboveZero` unchanged.
        if (aboveZero && value.y < 0) {
            aboveZero = false;
            path.lineTo(Point(anchor.x, z));
            path.lineTo(anchor);
            fillAndReset(colors.fallingFill);
            anchor = point;
        }
        if (!aboveZero && value.y > 0) {
            aboveZero = true;
            path.lineTo(Point(anchor.x, z));
            path.lineTo(anchor);
            fillAndReset(colors.risingFill);
            anchor = point;
        }
        // The label names the turn itself, which lies around the predecessor (the highest or lowest
        // sample of its run), not the first sample past it.
        const auto turnBefore = [&] {
            // With no sample before the predecessor, both arguments are the same sample;
            // klvTideTurn then sees a zero time difference and returns it unchanged.
            const KLVTideValue& before = i >= 2 ? values[i - 2] : predecessor;
            return klvTideTurn(before, predecessor, value);
        };
        // The turn shows one sample late. For heights 1.0, 1.4, 1.3, 0.9 the high is labelled on
        // reaching 1.3, around the predecessor 1.4; at 0.9 `lastTurn` is already High, so no
        // second label follows. Equal neighbours trigger neither branch, so a flat top is labelled
        // once it starts to fall.
        if (predecessor.y > value.y && lastTurn != Turn::High) {
            path.lineTo(Point(point.x, z));
            path.lineTo(Point(anchor.x, z));
            fillAndReset(colors.risingFill);
            const KLVTideValue turn = turnBefore();
            drawMaxAtX(context, positionOfTime(turn.x), pixelYFromY(turn.y), turn);
            anchor = point;
            lastTurn = Turn::High;
        } else if (predecessor.y < value.y && lastTurn != Turn::Low) {
            path.lineTo(Point(point.x, z));
            path.lineTo(Point(anchor.x, z));
            path.lineTo(anchor);
            fillAndReset(colors.fallingFill);
            const KLVTideValue turn = turnBefore();
            drawMinAtX(context, positionOfTime(turn.x), pixelYFromY(turn.y), turn);
            anchor = point;
            lastTurn = Turn::Low;
        }
    }
    // Closes the area left over since the last turn or crossing; if that fell on the last sample,
    // no path is open.
    if (pathOpen) {
        path.lineTo(Point(lastDrawnX, z));
        path.lineTo(Point(anchor.x, z));
        fillAndReset(aboveZero ? colors.fallingFill : colors.risingFill);
    }
}

void KLVTideTileView::drawTideLine(GraphicsContext& context) const {
    const double width = bounds().width();
    const double span = static_cast<double>(endTimestamp - startTimestamp);
    Path line;
    bool first = true;
    for (const auto& value : *tideValues_) {
        const double px = (value.x - static_cast<double>(startTimestamp)) / span * width;
        // Samples a little outside the tile stay in, so the line runs on past the edges instead of
        // ending at the last sample inside.
        if (px < -kOutsideMargin || px > width + kOutsideMargin) continue;
        const Point p(px, pixelYFromY(value.y));
        if (first) line.moveTo(p);
        else line.lineTo(p);
        first = false;
    }
    if (first) return;
    // The saved state keeps the shadow from reaching the mean-sea-level line, which is stroked
    // next.
    context.save();
    context.setShadow(Size(1, 1), 1);
    context.setLineWidth(2);
    context.setStrokeColor(tideColors().tideLine);
    context.strokePath(line);
    context.restore();
}

void KLVTideTileView::drawMeanSeaLevelLine(GraphicsContext& context) const {
    const double z = pixelYFromY(0);
    context.setLineDash(0, {5, 5});
    context.setLineWidth(1);
    context.setStrokeColor(Color::whiteColor().withAlpha(0.6));
    context.strokeLine(Point(0, z), Point(bounds().width(), z));
    // No state is saved here, so the dash pattern is reset by hand; otherwise later strokes in
    // this context would be dashed.
    context.setLineDash(0, {});
}

// Keeps the label in the upper half even when the high water lies below mean sea level. With the
// middle at 50, y = 20 puts the top at 6, while y = 60 would give 46 and is moved to 36.
void KLVTideTileView::drawMaxAtX(GraphicsContext& context, double x, double y, const KLVTideValue& value) {
    const double middle = bounds().height() / 2;
    double top = y - 14;
    if (top + 11 > middle) top = middle - 14;
    drawInfoBoxAtX(context, x, top, labelText(value), tideColors().label, 10);
}

// Mirrors the high-water rule in the lower half: with the middle at 50, y = 80 puts the top at 83,
// and y = 40 would give 43 and is moved to 53.
void KLVTideTileView::drawMinAtX(GraphicsContext& context, double x, double y, const KLVTideValue& value) {
    const double middle = bounds().height() / 2;
    double top = y + 3;
    if (top < middle) top = middle + 3;
    drawInfoBoxAtX(context, x, top, labelText(value), tideColors().label, 10);
    if (shouldShowMSLDescription)
        drawInfoBoxAtX(context, x, pixelYFromY(0) - 10, localizedString("mean_sea_level"), tideColors().caption, 8);
    // Flips whether or not the labels found room, so the caption is tried at every other low
    // water.
    shouldShowMSLDescription = !shouldShowMSLDescription;
}

bool KLVTideTileView::drawInfoBoxAtX(GraphicsContext& /*context*/, double x, double y, const std::string& string,
                                     const Color& color, double fontSize) {
    const Size size = measureText(labelString(string, color, fontSize), Size(kUnlimitedTextExtent, kUnlimitedTextExtent)).size;
    const double left = x - size.width / 2;
    const double right = left + size.width;
    const Rect f = frame();
    // Only the strip's first tile keeps this 10-point margin on the left; the matching right
    // margin below is measured against the whole strip.
    if (std::fabs(f.origin.x - originalOriginX) < 1 && left < 10) return false;
    if (isXOutOfBounds(left) && isXOutOfBounds(right)) return false;
    if (f.origin.x + left + size.width >= originalOriginX + originalWidth - 10) return false;
    const auto strip = tideView.lock();
    // Host coordinates make rectangles from different tiles comparable.
    const Rect hostRect(f.origin.x + left, f.origin.y + y, size.width, size.height);
    if (!strip || !strip->isRectGoodForDrawText(hostRect)) return false;
    strip->markRectAsUsed(hostRect);
    // The bookkeeping above keeps the label's own place, wherever the legend moves it.
    placedLabels_.push_back({string, color, fontSize, x, left, y, size});
    // A label under the legend stays in `placedLabels_` and keeps its reserved rectangle, so it
    // can appear again when the legend moves away.
    const auto shownLeft = leftClearOfLegend(placedLabels_.back(), strip->legendEdge());
    if (!shownLeft) return false;
    drawnLabels_.push_back({string, Rect(*shownLeft, y, size.width, size.height), fontSize});
    return true;
}

// For a tile at x 4000 and an edge at 4100, labels must start at 104 or later. One starting at 90
// moves to 104 if its point is at 120, and is left out if its point is at 95.
std::optional<double> KLVTideTileView::leftClearOfLegend(const PlacedLabel& label, double edge) const {
    const double edgeInTile = edge - frame().origin.x;
    const double clear = edgeInTile + kLegendClearance;
    if (label.left >= clear) return label.left;
    if (label.x < edgeInTile) return std::nullopt;
    return clear;
}

void KLVTideTileView::showLabels() {
    // A label view's text is fixed at construction, so changed labels need new views. An unchanged
    // list keeps its views and what they have drawn.
    if (placedLabels_ != shownLabels_) {
        for (const auto& view : labelViews_) view->removeFromSuperview();
        labelViews_.clear();
        shownLabels_ = placedLabels_;
        for (const auto& label : shownLabels_) {
            labelViews_.push_back(std::make_shared<KLVTideLabelView>(labelString(label.text, label.color, label.fontSize)));
            addSubview(labelViews_.back());
        }
    }
    legendEdgeDidMove();
}

// Works from `shownLabels_`, whose indices match `labelViews_`, and starts from each label's own
// place every time, so repeated moves do not add up.
void KLVTideTileView::legendEdgeDidMove() {
    const auto strip = tideView.lock();
    // Without a strip, an edge at minus infinity leaves every label at its own place.
    const double edge = strip ? strip->legendEdge() : -std::numeric_limits<double>::infinity();
    drawnLabels_.clear();
    for (std::size_t i = 0; i < shownLabels_.size(); ++i) {
        const PlacedLabel& label = shownLabels_[i];
        const auto left = leftClearOfLegend(label, edge);
        if (!left) {
            labelViews_[i]->setHidden(true);
            continue;
        }
        const Rect rect(*left, label.top, label.size.width, label.size.height);
        labelViews_[i]->place(rect, Rect(Point(), bounds().size));
        drawnLabels_.push_back({label.text, rect, label.fontSize});
    }
}

// --- Strip -----------------------------------------------------------------------------------

KLVTideView::KLVTideView(const Rect& frame) { setFrame(frame); }

// Puts a new vector in place rather than changing the old one: existing tiles keep the previous
// curve until showTideViewInView runs again.
void KLVTideView::setTideValues(std::vector<KLVTideValue> values) {
    tideValues_ = std::make_shared<const std::vector<KLVTideValue>>(std::move(values));
}

void KLVTideView::showTideViewInView(View& host, const Rect& frame) {
    removeAllTileViews();
    tileViews.clear();
    const double x0 = frame.origin.x;
    const double W = frame.size.width;
    const double span = static_cast<double>(endTimestamp - startTimestamp);
    // Cuts to whole seconds. One tile's end and the next one's start come from the same edge, so
    // they get the same timestamp and no time is lost between them.
    const auto timeAt = [&](double edge) {
        return startTimestamp + static_cast<std::int64_t>(std::trunc((edge - x0) / W * span));
    };
    // The strip must itself be held by a shared_ptr. Tiles keep only a weak reference to it, which
    // avoids an ownership cycle with `tileViews`.
    const auto self = std::static_pointer_cast<KLVTideView>(shared_from_this());
    double left = x0;
    // A width of 10000 gives tiles of 4000, 4000 and 2000. A width of 0 or less gives none, so
    // `timeAt` never divides by zero.
    for (double remaining = W; remaining > 0;) {
        const double width = std::min(remaining, KLVTideTileView::kMaxTileWidth);
        auto tile = std::make_shared<KLVTideTileView>(Rect(left, frame.origin.y, width, frame.size.height));
        tile->startTimestamp = timeAt(left);
        tile->endTimestamp = timeAt(left + width);
        tile->minTideValue = minTideValue;
        tile->maxTideValue = maxTideValue;
        tile->timezoneOffset = timezoneOffset;
        tile->setTideValues(tideValues_);
        tile->originalWidth = W;
        tile->originalOriginX = x0;
        tile->tideView = self;
        host.addSubview(tile);
        tileViews.push_back(std::move(tile));
        left += width;
        remaining -= width;
    }
}

void KLVTideView::removeAllTileViews() {
    for (const auto& tile : tileViews) tile->removeFromSuperview();
}

bool KLVTideView::isRectGoodForDrawText(const Rect& rect) const {
    const Rect r = rounded(rect);
    // Tested before the overlap, because an equal rectangle would count as overlapping itself.
    // This lets a tile redraw its own label, and lets two tiles each show their part of a label
    // across their border when both places round alike.
    if (std::find(usedTextRects.begin(), usedTextRects.end(), r) != usedTextRects.end()) return true;
    return std::none_of(usedTextRects.begin(), usedTextRects.end(), [&](const Rect& used) { return used.intersects(r); });
}

void KLVTideView::markRectAsUsed(const Rect& rect) { usedTextRects.push_back(rounded(rect)); }

void KLVTideView::setLegendEdge(double x) {
    if (x == legendEdge_) return;
    // Must be stored before the loop, since each tile reads the edge back from the strip.
    legendEdge_ = x;
    for (const auto& tile : tileViews) tile->legendEdgeDidMove();
}

}  // namespace kelvra
