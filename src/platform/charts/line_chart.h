#pragma once
// A small chart package: line data sets of (x, y) entries, drawn straight or as cubic Bézier
// segments, optionally filled with a linear gradient; horizontal limit lines on the left value
// axis; and a combined chart view that draws them. Interaction switches are kept as settings; the
// view itself reacts to no touches. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/geometry/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/graphics_context.h"
#include "platform/ui/view.h"

namespace kelvra::charts {

// A y that is not finite (NaN) marks a gap in the line.
struct ChartDataEntry {
    double x = 0;
    double y = 0;
};

enum class LineChartMode { Linear, CubicBezier };

// A linear gradient laid over the filled area. At 90 degrees the first colour is at the bottom.
// With a value range the gradient runs from the height of `valueFrom` to that of `valueTo`;
// without one it spans the chart's content from bottom to top.
struct LinearGradientFill {
    Gradient gradient;
    double angle = 90;
    std::optional<std::pair<double, double>> valueRange;
};

class LineChartDataSet {
public:
    LineChartDataSet(std::vector<ChartDataEntry> entries, std::string label)
        : entries_(std::move(entries)), label_(std::move(label)) {}

    const std::vector<ChartDataEntry>& entries() const { return entries_; }
    std::size_t entryCount() const { return entries_.size(); }
    const std::string& label() const { return label_; }

    LineChartMode mode = LineChartMode::Linear;
    // Control points B + i(C − A) and C − i(D − B) for the segment B→C between neighbours A and D.
    double cubicIntensity = 0.2;
    bool drawCirclesEnabled = true;
    double lineWidth = 1;
    bool highlightEnabled = true;
    Color highlightColor = Color(1, 187 / 255.0, 115 / 255.0, 1);
    bool drawHorizontalHighlightIndicatorEnabled = true;
    // The first colour strokes the line.
    std::vector<Color> colors{Color(140 / 255.0, 234 / 255.0, 1, 1)};
    bool drawFilledEnabled = false;
    std::optional<LinearGradientFill> fill;
    double fillAlpha = 0.33;
    // On, off, ... lengths; empty: solid.
    std::vector<double> lineDashLengths;
    LineCap lineCap = LineCap::Butt;

private:
    std::vector<ChartDataEntry> entries_;
    std::string label_;
};

using LineChartDataSetPtr = std::shared_ptr<LineChartDataSet>;

class LineChartData {
public:
    explicit LineChartData(std::vector<LineChartDataSetPtr> dataSets) : dataSets_(std::move(dataSets)) {}
    const std::vector<LineChartDataSetPtr>& dataSets() const { return dataSets_; }
    // The data set with the most entries (the first of equals); null without data sets.
    LineChartDataSetPtr maxEntryCountSet() const;

    std::optional<Font> valueFont;
    bool drawValues = true;

private:
    std::vector<LineChartDataSetPtr> dataSets_;
};

class CombinedChartData {
public:
    std::shared_ptr<LineChartData> lineData;
};

using CombinedChartDataPtr = std::shared_ptr<CombinedChartData>;

enum class LimitLabelPosition { LeftTop, LeftBottom, RightTop, RightBottom };

struct ChartLimitLine {
    double limit = 0;
    std::string label;
    double lineWidth = 2;
    Color lineColor = Color(237 / 255.0, 91 / 255.0, 91 / 255.0, 1);
    LimitLabelPosition labelPosition = LimitLabelPosition::RightTop;
};

using ChartLimitLinePtr = std::shared_ptr<ChartLimitLine>;

class YAxis {
public:
    bool enabled = true;
    // Unset: from the data.
    std::optional<double> axisMinimum;
    std::optional<double> axisMaximum;
    bool drawAxisLineEnabled = true;
    bool drawLabelsEnabled = true;
    bool drawGridLinesEnabled = true;

    const std::vector<ChartLimitLinePtr>& limitLines() const { return limitLines_; }
    void addLimitLine(ChartLimitLinePtr line) { limitLines_.push_back(std::move(line)); }
    void removeAllLimitLines() { limitLines_.clear(); }

private:
    std::vector<ChartLimitLinePtr> limitLines_;
};

class XAxis {
public:
    bool enabled = true;
    // Start out as the data's smallest and largest x when data is set.
    double axisMinimum = 0;
    double axisMaximum = 0;
};

class CombinedChartView : public View {
public:
    static std::shared_ptr<CombinedChartView> create() { return std::make_shared<CombinedChartView>(); }

    bool descriptionEnabled = true;
    bool dragEnabled = true;
    bool scaleEnabled = true;
    bool pinchZoomEnabled = false;
    bool highlightPerDragEnabled = true;
    bool highlightPerTapEnabled = true;
    bool drawGridBackgroundEnabled = false;
    bool legendEnabled = true;
    double minOffset = 10;
    int maxVisibleCount = 100;

    YAxis& leftAxis() { return leftAxis_; }
    YAxis& rightAxis() { return rightAxis_; }
    XAxis& xAxis() { return xAxis_; }

    const CombinedChartDataPtr& data() const { return data_; }
    // Sets the x axis to the data's x extent and redraws.
    void setData(CombinedChartDataPtr data);
    // Redraw after axis or limit-line changes.
    void notifyDataSetChanged() { setNeedsDisplay(); }

    // The view position of a value pair, from the current axes and bounds.
    Point pixelForValues(double x, double y) const;

    void drawRect(const Rect& rect) override;
    std::string debugName() const override { return "CombinedChartView"; }

    // How many times the runs between the gaps of a data set were worked out (for the drawing
    // economy: once per drawn set and drawing).
    int gapRunScans() const { return gapRunScans_; }

private:
    using Run = std::pair<std::size_t, std::size_t>;

    void drawDataSet(GraphicsContext& context, const LineChartDataSet& set) const;
    // The line through the entries [first, end).
    Path linePath(const LineChartDataSet& set, std::size_t first, std::size_t end) const;
    // The [first, end) index ranges of consecutive entries with a finite y: entries whose y is not
    // finite (NaN) are gaps, where the line stops and starts again after.
    std::vector<Run> finiteRuns(const LineChartDataSet& set) const;
    double yMin() const;
    double yMax() const;

    YAxis leftAxis_;
    YAxis rightAxis_;
    XAxis xAxis_;
    CombinedChartDataPtr data_;
    mutable int gapRunScans_ = 0;
};

}  // namespace kelvra::charts
