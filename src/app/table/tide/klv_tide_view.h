#pragma once
// The tide strip across the tide row of the forecast table: the tide curve over the forecast
// period, the area between curve and mean sea level filled in one colour while the tide rises and
// another while it falls, a dashed mean-sea-level line, and a time-and-height label at every high
// and low water. The table can be many thousands of points wide, so the strip is cut into tiles
// of at most 4000 points that draw themselves; the strip keeps the rectangles of the labels drawn
// so far, in the host view's coordinates, so that labels of neighbouring tiles do not cover each
// other.
//
// The table's legend lies over the left of the visible content. A label that would reach under it
// moves right to stay clear of it while its high or low water is still in view, and is left out
// once that point has gone under the legend. The labels are views of their own over the tile, so
// that a move of the legend moves them and never draws the tile (its fills, line and blurred
// shadow) again.
//
// Main thread only.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/forecast/sun_moon.h"
#include "platform/ui/view.h"

namespace kelvra {

class GraphicsContext;
class KLVTideLabelView;
class KLVTideView;

using KLVTideValues = std::shared_ptr<const std::vector<KLVTideValue>>;

// The high or low water around `turning`, a sample at least as high (or low) as its neighbours:
// the vertex of the parabola through the three samples, kept between `before` and `after`. The
// turning sample itself where the three give no vertex (a straight line, equal times).
KLVTideValue klvTideTurn(const KLVTideValue& before, const KLVTideValue& turning, const KLVTideValue& after);

class KLVTideTileView : public View {
public:
    static constexpr double kMaxTileWidth = 4000;

    explicit KLVTideTileView(const Rect& frame = {});

    // Whether the next low-water label also writes the mean-sea-level caption.
    bool shouldShowMSLDescription = true;
    // The whole curve, shared with the strip.
    const KLVTideValues& tideValues() const { return tideValues_; }
    void setTideValues(KLVTideValues values);
    std::int64_t startTimestamp = 0;
    std::int64_t endTimestamp = 0;
    double minTideValue = 0;
    double maxTideValue = 0;
    std::int64_t timezoneOffset = 0;
    // The whole strip's width and left edge in the host view.
    double originalWidth = 0;
    double originalOriginX = 0;
    std::weak_ptr<KLVTideView> tideView;
    // Margin above the highest and below the lowest possible curve point.
    double tideVerticalPadding = 14;

    // A label as shown, in the tile's coordinates.
    struct DrawnLabel {
        std::string text;
        Rect rect;
        double fontSize = 0;
    };
    // The labels of the last drawing pass that show, where the legend leaves them.
    const std::vector<DrawnLabel>& drawnLabels() const { return drawnLabels_; }
    // How many times the tile drew its curve.
    int drawCount() const { return drawCount_; }

    // The vertical position of a height in metres; mean sea level lies on the middle. With no
    // height above or below 0 in the forecast, every height lies on the middle.
    double pixelYFromY(double metres) const;
    bool isXOutOfBounds(double x) const;

    void drawRect(const Rect& rect) override;
    // The fills, the tide line and the mean-sea-level line into the context; the labels placed on
    // the way go to the tile's label views.
    void drawInContext(GraphicsContext& context);
    void drawMaxAtX(GraphicsContext& context, double x, double y, const KLVTideValue& value);
    void drawMinAtX(GraphicsContext& context, double x, double y, const KLVTideValue& value);
    // One label centred on x with its top at y, kept clear of the legend; whether it shows.
    bool drawInfoBoxAtX(GraphicsContext& context, double x, double y, const std::string& string, const Color& color,
                        double fontSize);
    // The strip's legend edge moved: the label views follow it; the tile does not draw again.
    void legendEdgeDidMove();
    std::string debugName() const override { return "KLVTideTileView"; }

private:
    // A label that passed the placement rules, before the legend moves it.
    struct PlacedLabel {
        std::string text;
        Color color;
        double fontSize = 0;
        double x = 0;     // its high or low water, in the tile
        double left = 0;  // centred on x
        double top = 0;
        Size size;
        bool operator==(const PlacedLabel&) const = default;
    };
    // Where a label's left edge goes with the legend's edge at `edge` (host coordinates); none when
    // its point lies under the legend.
    std::optional<double> leftClearOfLegend(const PlacedLabel& label, double edge) const;
    // Gives each placed label a view (kept while the labels stay the same) and puts the views
    // where the legend leaves them.
    void showLabels();
    // Horizontal position of a time in the tile; none when the tile spans no time.
    double positionOfTime(double x) const;
    std::string labelText(const KLVTideValue& value) const;
    void drawFillsAndLabels(GraphicsContext& context);
    void drawTideLine(GraphicsContext& context) const;
    void drawMeanSeaLevelLine(GraphicsContext& context) const;

    KLVTideValues tideValues_;
    std::vector<DrawnLabel> drawnLabels_;
    std::vector<PlacedLabel> placedLabels_;
    // The labels the views show, one view each, in the same order.
    std::vector<PlacedLabel> shownLabels_;
    std::vector<std::shared_ptr<KLVTideLabelView>> labelViews_;
    int drawCount_ = 0;
};

class KLVTideView : public View {
public:
    explicit KLVTideView(const Rect& frame = {});

    const KLVTideValues& tideValues() const { return tideValues_; }
    void setTideValues(std::vector<KLVTideValue> values);
    std::int64_t startTimestamp = 0;
    std::int64_t endTimestamp = 0;
    double minTideValue = 0;
    double maxTideValue = 0;
    std::int64_t timezoneOffset = 0;
    // Rounded rectangles, in the host view's coordinates, taken by labels; only grows.
    std::vector<Rect> usedTextRects;
    std::vector<std::shared_ptr<KLVTideTileView>> tileViews;

    // Cuts the rectangle into tiles of at most 4000 points and adds them to the host view; the
    // tiles of an earlier call are taken out of their host first.
    void showTideViewInView(View& host, const Rect& frame);
    // Takes every tile out of its host view; the list stays until the next showTideViewInView.
    void removeAllTileViews();

    // Yes for a rectangle equal to a used one (the same label drawn again), no for one that
    // intersects a used one, else yes. Rectangles are rounded to whole points first.
    bool isRectGoodForDrawText(const Rect& rect) const;
    void markRectAsUsed(const Rect& rect);

    // The first x of the host view not covered by the table's legend; labels keep right of it.
    double legendEdge() const { return legendEdge_; }
    void setLegendEdge(double x);
    std::string debugName() const override { return "KLVTideView"; }

private:
    double legendEdge_ = -std::numeric_limits<double>::infinity();
    KLVTideValues tideValues_ = std::make_shared<const std::vector<KLVTideValue>>();
};

}  // namespace kelvra
