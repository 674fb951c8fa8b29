/*
 * Draws charts as layers of a scrolling view that share one value range and one canvas.
 * YQChartView merges the extremes of its charts, sizes the canvas by the zoom and places the
 * layers; each layer copies these figures from its delegate when drawn and maps values to points
 * through chartFraction. A layer may keep its drawing as a picture, reused while drawingKey yields
 * the same numbers. Whatever affects a drawing must therefore enter that key or clear the cache.
 */
#include "app/charts/chart_kit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "platform/graphics/graphics_context.h"

namespace kelvra {

namespace {
constexpr double kEmptyRange = 1.1920928955078125e-7;
}

std::string YQChartValue::description() const {
    char buf[64];
    // snprintf cuts the text to the buffer, which matters because "%.2f" writes out every digit of
    // a very large value.
    std::snprintf(buf, sizeof buf, "x: %.2f", x());
    return buf;
}

std::string YQChartXYValue::description() const {
    char buf[96];
    std::snprintf(buf, sizeof buf, "x: %.2f, y: %.2f", x_, y_);
    return buf;
}

double chartFraction(double value, double min, double max) {
    const double range = max - min;
    // The negated comparison also catches a NaN range, which `range <= kEmptyRange` would let
    // through to the division. Otherwise 15 between 10 and 20 gives 0.5; values outside the range
    // are not clamped and give results below 0 or above 1.
    if (!(range > kEmptyRange)) return 0;
    return (value - min) / range;
}

// --- YQChartDrawableObject

YQChartDrawableObject::YQChartDrawableObject() = default;

void YQChartDrawableObject::drawRect(const Rect&) {
    const auto d = delegate();
    // Copied before the key is built, since the key contains these figures. Without a delegate the
    // layer keeps the ones it has.
    if (d) {
        minX = d->minX();
        minY = d->minY();
        maxX = d->maxX();
        maxY = d->maxY();
        canvasWidth = d->canvasWidth();
        canvasHeight = d->canvasHeight();
        zoomX = d->zoomX();
        zoomY = d->zoomY();
    }
    GraphicsContext* context = currentGraphicsContext();
    if (!context) return;
    const Rect b = bounds();
    // The picture is used only where it can replace direct drawing exactly; in the other cases the
    // chart is drawn straight into the context.
    if (!cachesDrawing || b.size.isEmpty() || !context->isPixelAlignedTranslation() || !context->compositesPlainly()) {
        drawChart(*context);
        return;
    }
    // A picture lands pixel on pixel only where the bounds' origin does too.
    const double scale = context->scale();
    // At scale 2 an origin of 10.5 falls on device pixel 21 and allows the picture; 10.25 falls on
    // 20.5, and the chart is drawn directly.
    const Point device(b.origin.x * scale, b.origin.y * scale);
    if (std::fabs(device.x - std::round(device.x)) > 1e-6 || std::fabs(device.y - std::round(device.y)) > 1e-6) {
        drawChart(*context);
        return;
    }
    std::vector<double> key = drawingKey(scale);
    if (cache_.picture.isNull() || cache_.key != key) {
        ImageContext image(b.size, false, scale);
        GraphicsContext& pictureContext = image.context();
        // Moves the bounds' origin to the picture's corner, so drawChart can use the same
        // coordinates here as when drawing directly.
        pictureContext.translate(-b.origin.x, -b.origin.y);
        // Makes the picture the current context too, for drawing code that asks for
        // currentGraphicsContext() instead of using its argument. The push and the pop must stay
        // paired around drawChart.
        pushGraphicsContext(pictureContext);
        drawChart(pictureContext);
        popGraphicsContext();
        cache_ = {std::move(key), image.image()};
        ++cacheFills_;
    }
    context->drawImage(cache_.picture, b);
}

void YQChartDrawableObject::drawChart(GraphicsContext&) {}

// Lists as plain numbers what the drawing depends on; an equal list means the stored picture still
// fits. A subclass with further inputs adds them in appendDrawingKey. A NaN among them never
// equals itself, so such a chart is redrawn each time.
std::vector<double> YQChartDrawableObject::drawingKey(double scale) const {
    const Size size = bounds().size;
    std::vector<double> key{size.width, size.height, scale, minX, maxX, minY, maxY, canvasWidth, canvasHeight,
                            zoomX, zoomY, color.red, color.green, color.blue, color.alpha, lineWidth};
    if (linePattern) {
        // The length goes ahead of the entries so that patterns of different lengths cannot be
        // confused with the numbers that follow: {4, 2} adds 2, 4, 2. The -1 below sets a missing
        // pattern apart from an empty one, which adds 0.
        key.push_back(static_cast<double>(linePattern->size()));
        key.insert(key.end(), linePattern->begin(), linePattern->end());
    } else {
        key.push_back(-1);
    }
    // The theme's colours and images: its kind and tint (the object itself may be made again).
    const auto theme = KLVAppTheme::colorTheme();
    key.push_back(theme ? static_cast<double>(theme->type) : -1);
    if (theme && theme->mainTintColor) {
        const Color& tint = *theme->mainTintColor;
        key.insert(key.end(), {tint.red, tint.green, tint.blue, tint.alpha});
    }
    appendDrawingKey(key);
    return key;
}

void YQChartDrawableObject::appendDrawingKey(std::vector<double>&) const {}

void YQChartDrawableObject::invalidateDrawingCache() { cache_ = {}; }

void YQChartDrawableObject::updateMinMax() {
    const auto d = delegate();
    if (!d) return;
    minX = d->minX();
    minY = d->minY();
    maxX = d->maxX();
    maxY = d->maxY();
}

// Intersects the clip with the bounds, so that drawing can skip what lies outside: a clip from 100
// to 300 over bounds from 0 to 250 leaves 100 to 250. Areas that do not overlap give an empty
// rectangle.
Rect YQChartDrawableObject::visibleBounds(const GraphicsContext& context) const {
    const Rect clip = context.clipBoundingBox();
    const Rect b = bounds();
    const double left = std::max(clip.minX(), b.minX()), right = std::min(clip.maxX(), b.maxX());
    const double top = std::max(clip.minY(), b.minY()), bottom = std::min(clip.maxY(), b.maxY());
    if (!(right > left) || !(bottom > top)) return Rect();
    return Rect(left, top, right - left, bottom - top);
}

void YQChartDrawableObject::applyLinePattern(GraphicsContext& context) const {
    // Without a pattern an empty one is set, so a dash left by earlier drawing does not carry
    // over.
    context.setLineDash(0, linePattern ? *linePattern : std::vector<double>{});
}

// --- YQChart

YQChart::YQChart() {
    const auto theme = KLVAppTheme::colorTheme();
    if (theme && theme->mainTintColor) color = *theme->mainTintColor;
    lineWidth = 1.0;
    setBackgroundColor(std::nullopt);
    setOpaque(false);
}

// Drops the stored extremes and the picture, both of which belong to the old values. A view's
// shared range is not updated from here; for a chart already added, calculateMinMax must run again
// before new extremes count.
void YQChart::setValues(YQChartValues values) {
    values_ = std::move(values);
    ++valuesGeneration_;
    for (auto& c : cached_) c.reset();
    invalidateDrawingCache();
}

void YQChart::appendDrawingKey(std::vector<double>& key) const {
    YQChartDrawableObject::appendDrawingKey(key);
    // One number stands for the whole list, because setValues raises it on each call. Values
    // altered in place leave it unchanged.
    key.push_back(static_cast<double>(valuesGeneration_));
}

// Finds the least or greatest coordinate on first request and remembers its index until setValues
// clears it. Ties keep the earliest value.
double YQChart::extreme(Extreme which) const {
    if (values_.empty()) return 0;
    auto& cache = cached_[which];
    const bool ofX = which == MinX || which == MaxX;
    const bool least = which == MinX || which == MinY;
    auto coordinate = [&](std::size_t i) { return ofX ? values_[i]->x() : values_[i]->y(); };
    if (!cache) {
        // A coordinate that is not a number (a gap in a line) has no place in the range.
        std::size_t found = 0;
        double best = coordinate(0);
        for (std::size_t i = 1; i < values_.size(); ++i) {
            const double v = coordinate(i);
            // A NaN start is replaced by the next value, and a later NaN fails both comparisons.
            // For the minimum of NaN, 3, 1, NaN, `best` goes from NaN to 3 to 1 and stays there.
            if (std::isnan(best) || (least ? v < best : v > best)) {
                best = v;
                found = i;
            }
        }
        cache = found;
    }
    const double extreme = coordinate(*cache);
    // Still NaN only when no coordinate is a number; the result is then 0, as for an empty list.
    return std::isnan(extreme) ? 0 : extreme;
}

double YQChart::minXValue() const { return extreme(MinX); }
double YQChart::maxXValue() const { return extreme(MaxX); }
double YQChart::minYValue() const { return extreme(MinY); }
double YQChart::maxYValue() const { return extreme(MaxY); }

Point YQChart::pointFromValue(const YQChartValue& value) const {
    const double w = bounds().size.width;
    const double h = bounds().size.height;
    // Screen y grows downwards, so the fraction is taken off the height: with height 200 and a
    // range of 0 to 50, the value 10 lands at 160. The range members must be current, through
    // drawRect or updateMinMax.
    return Point(w * chartFraction(value.x(), minX, maxX), h - h * chartFraction(value.y(), minY, maxY));
}

Point YQChart::pointFromValuePoint(Point valuePoint) const {
    return pointFromValue(YQChartXYValue(valuePoint.x, valuePoint.y));
}

void YQChart::layoutSubviews() {
    View::layoutSubviews();
    setNeedsDisplay();
}

// --- YQChartView

YQChartView::YQChartView() { setShowsHorizontalScrollIndicator(false); }

double YQChartView::canvasWidth() const { return bounds().size.width * zoomX_; }
double YQChartView::canvasHeight() const { return bounds().size.height * zoomY_; }

void YQChartView::setZoomX(double zoom) {
    zoomX_ = zoom;
    // The new zoom reaches the content size and the layers' frames only in layoutSubviews, hence
    // the request.
    setNeedsLayout();
}

void YQChartView::setZoomY(double zoom) {
    zoomY_ = zoom;
    setNeedsLayout();
}

void YQChartView::addChart(const std::shared_ptr<YQChartDrawableObject>& chart) {
    if (!chart) return;
    // The delegate is handed over as a shared pointer, so the view must already be owned by one
    // when charts are added.
    auto self = std::dynamic_pointer_cast<YQChartView>(sharedFromThis());
    chart->setDelegate(std::static_pointer_cast<YQChartDrawableObjectDelegate>(self));
    // Listed before calculateMinMax runs, so that the new chart's values count in the range.
    drawableObjects_.push_back(chart);
    calculateMinMax();
    addSubview(chart);
    setNeedsLayout();
}

void YQChartView::calculateMinMax() {
    bool first = true;
    for (const auto& object : drawableObjects_) {
        if (object->isLegend) continue;
        auto* chart = dynamic_cast<YQChart*>(object.get());
        if (!chart) continue;
        const double lx = chart->minXValue(), hx = chart->maxXValue();
        const double ly = chart->minYValue(), hy = chart->maxYValue();
        // The first chart sets the range outright; starting from 0 would pull 0 into an x range
        // of, say, 100 to 200.
        if (first) {
            minX_ = lx;
            maxX_ = hx;
            minY_ = ly;
            maxY_ = hy;
            first = false;
            continue;
        }
        if (lx < minX_) minX_ = lx;
        if (ly < minY_) minY_ = ly;
        if (hx > maxX_) maxX_ = hx;
        if (hy > maxY_) maxY_ = hy;
    }
    if (maxY_ < minHeight_) maxY_ = minHeight_;
    // The vertical axis starts at zero whatever the smallest value is. The next line adds a tenth
    // as headroom: a greatest value of 50 gives an upper end of 55.
    minY_ = 0;
    maxY_ = maxY_ + (maxY_ - minY_) * 0.1;
}

void YQChartView::layoutSubviews() {
    ScrollView::layoutSubviews();
    const Size size = bounds().size;
    const Size canvas(size.width * zoomX_, size.height * zoomY_);
    setContentSize(canvas);
    if (!scrolledRight_) {
        // The newest values lie at the right end: open there once, then keep the user's offset.
        scrolledRight_ = true;
        // With width 300 and zoom 2 the canvas is 600 wide and the offset becomes 300. This
        // precedes the loop below, which reads contentOffset() to place the static layers.
        setContentOffset(Point(canvas.width - size.width, 0));
    }
    for (const auto& object : drawableObjects_) {
        // A static layer covers just the visible window, its frame starting at the scroll offset;
        // the others span the whole canvas and move with the content.
        if (object->isStatic) {
            object->setFrame(Rect(contentOffset(), size));
        } else {
            object->setFrame(Rect(0, 0, canvas.width, canvas.height));
        }
    }
}

}  // namespace kelvra
