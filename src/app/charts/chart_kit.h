#pragma once
// The layered chart kit: a horizontally scrolling canvas (YQChartView) holding a stack of
// transparent layer views. The canvas owns the common value ranges of its data layers; every layer
// copies them at each draw and maps its own values into its bounds with them.
//
// Ranges: the data layers (those not flagged as legends) give the least and greatest x and y;
// maxY is then raised to at least `minHeight`, minY becomes 0, and maxY gets 10 % headroom. The
// ranges are recalculated at every addChart (values set later are drawn with the old ranges). On a
// canvas of legends only the stored maxY is reused, so it grows by 10 % at every addChart.
//
// Layout: the canvas is zoomX × its width and zoomY × its height; static layers keep the visible
// rectangle, the others cover the whole canvas; the first layout scrolls to the right end.
//
// Main thread only, as every view.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry/color.h"
#include "platform/geometry/geometry.h"
#include "platform/graphics/image.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view.h"

namespace kelvra {

// A value a layer holds. Points have x and y; legend values and direction values have a
// position only and answer 0 for y (they stay out of the common ranges).
class YQChartValue {
public:
    virtual ~YQChartValue() = default;
    virtual double x() const = 0;
    virtual double y() const { return 0; }
    virtual std::string description() const;
};

using YQChartValues = std::vector<std::shared_ptr<const YQChartValue>>;

// One chart point.
class YQChartXYValue : public YQChartValue {
public:
    YQChartXYValue(double x, double y) : x_(x), y_(y) {}
    static std::shared_ptr<const YQChartXYValue> valueWithX(double x, double y) {
        return std::make_shared<YQChartXYValue>(x, y);
    }
    double x() const override { return x_; }
    double y() const override { return y_; }
    // "x: %.2f, y: %.2f"
    std::string description() const override;

private:
    double x_;
    double y_;
};

// What a layer reads of its canvas.
class YQChartDrawableObjectDelegate {
public:
    virtual ~YQChartDrawableObjectDelegate() = default;
    virtual double minX() const = 0;
    virtual double maxX() const = 0;
    virtual double minY() const = 0;
    virtual double maxY() const = 0;
    virtual double canvasWidth() const = 0;
    virtual double canvasHeight() const = 0;
    virtual double zoomX() const = 0;
    virtual double zoomY() const = 0;
};

// A layer of the canvas. Its drawRect copies the canvas's values, then draws the layer's own
// content (drawChart).
//
// Drawing cache: where a picture lands pixel on pixel (the context moves by whole pixels and
// composites plainly), drawRect draws the layer once into a picture of its whole bounds at the
// context's scale and then only draws that picture, until something in the drawing key changes:
// the bounds size, the scale, the canvas's ranges and zooms, the colour, width and dash, the
// values (every setValues), the colour theme, and what each kind of layer adds (drawingKey).
// Anything else the drawing reads (a colour profile, the locale) needs invalidateDrawingCache.
class YQChartDrawableObject : public View {
public:
    YQChartDrawableObject();

    std::shared_ptr<YQChartDrawableObjectDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<YQChartDrawableObjectDelegate> delegate) { delegate_ = std::move(delegate); }

    bool isStatic = false;
    bool isLegend = false;
    Color color = Color::blackColor();
    double lineWidth = 1.0;
    // Dash lengths (on, off, …) with phase 0; none draws solid.
    std::optional<std::vector<double>> linePattern;
    // Whether drawRect keeps and reuses a picture of the layer (on by default).
    bool cachesDrawing = true;

    // Copies of the canvas's values, refreshed at every draw.
    double zoomX = 0, zoomY = 0, minX = 0, maxX = 0, minY = 0, maxY = 0, canvasWidth = 0, canvasHeight = 0;

    void drawRect(const Rect& rect) override;
    // Copies minX, minY, maxX and maxY only.
    void updateMinMax();
    // Forgets the kept picture; the next draw draws the layer again.
    void invalidateDrawingCache();
    // How many times the layer's content was drawn into a new picture (for tests).
    std::size_t drawingCacheFills() const { return cacheFills_; }

protected:
    // The layer's own content in bounds coordinates, with the canvas's values already copied.
    virtual void drawChart(GraphicsContext& context);
    // Appends what else the content depends on to the drawing key; subclasses call their base.
    virtual void appendDrawingKey(std::vector<double>& key) const;
    // The part of the bounds that the context can paint (its clip), for leaving out what would
    // not show.
    Rect visibleBounds(const GraphicsContext& context) const;
    // The dash of linePattern, or solid.
    void applyLinePattern(GraphicsContext& context) const;

private:
    std::vector<double> drawingKey(double scale) const;

    std::weak_ptr<YQChartDrawableObjectDelegate> delegate_;
    struct DrawingCache {
        std::vector<double> key;
        Image picture;
    };
    DrawingCache cache_;
    std::size_t cacheFills_ = 0;
};

// A layer with values.
class YQChart : public YQChartDrawableObject {
public:
    // Colour: the current theme's main tint; width 1; solid; clear background.
    YQChart();

    const YQChartValues& values() const { return values_; }
    // Keeps the values and forgets the cached extreme points and the kept picture.
    void setValues(YQChartValues values);

    // The least and greatest x and y of the values (0 when there are none); the earliest of equal
    // points wins and stays cached until the next setValues.
    double minXValue() const;
    double maxXValue() const;
    double minYValue() const;
    double maxYValue() const;

    // The value's point in the layer's own coordinates with the ranges of the last draw. An axis
    // whose range is not wider than the float epsilon maps everything to 0 (left or bottom edge).
    virtual Point pointFromValue(const YQChartValue& value) const;
    // (x, y) in value units, mapped through pointFromValue.
    Point pointFromValuePoint(Point valuePoint) const;

    void layoutSubviews() override;

protected:
    void appendDrawingKey(std::vector<double>& key) const override;

private:
    enum Extreme { MinX, MaxX, MinY, MaxY };
    double extreme(Extreme which) const;

    YQChartValues values_;
    std::uint64_t valuesGeneration_ = 0;
    mutable std::optional<std::size_t> cached_[4];
};

// The mapping of x into a length over a range, guarded against an empty range.
double chartFraction(double value, double min, double max);

// The canvas.
class YQChartView : public ScrollView, public YQChartDrawableObjectDelegate {
public:
    YQChartView();
    static std::shared_ptr<YQChartView> create() { return std::make_shared<YQChartView>(); }

    // Sets the layer's delegate, appends it, recalculates the ranges and puts it on top. The canvas
    // must be held by a shared pointer. Nothing happens for null.
    void addChart(const std::shared_ptr<YQChartDrawableObject>& chart);
    void calculateMinMax();
    std::vector<std::shared_ptr<YQChartDrawableObject>> chartSubviews() const { return drawableObjects_; }

    double minX() const override { return minX_; }
    double maxX() const override { return maxX_; }
    double minY() const override { return minY_; }
    double maxY() const override { return maxY_; }
    double canvasWidth() const override;
    double canvasHeight() const override;
    double zoomX() const override { return zoomX_; }
    double zoomY() const override { return zoomY_; }

    void setZoomX(double zoom);
    void setZoomY(double zoom);
    void setMinX(double v) { minX_ = v; }
    void setMaxX(double v) { maxX_ = v; }
    void setMinY(double v) { minY_ = v; }
    void setMaxY(double v) { maxY_ = v; }
    double minHeight() const { return minHeight_; }
    void setMinHeight(double v) { minHeight_ = v; }
    bool scrolledRight() const { return scrolledRight_; }

    void layoutSubviews() override;

private:
    std::vector<std::shared_ptr<YQChartDrawableObject>> drawableObjects_;
    double zoomX_ = 4.0;
    double zoomY_ = 1.0;
    double minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;
    double minHeight_ = 10.0;
    bool scrolledRight_ = false;
};

}  // namespace kelvra
