#pragma once
// Wind layers of the chart kit. KLVChartWindSpeedMaxLine is a chart line of wind speeds (in the
// user's unit) that can paint the area under its curve with the wind-speed colour scale (each
// height in the colour of the speed it stands for) and writes the value at every sixth point.
// KLVChartWindDirection draws a row of arrows along the bottom, each turned to where the wind
// blows, at least 30 points apart; it holds direction values only and is always a legend.
// YQLineChart is a line as plain data.

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/charts/chart_line.h"
#include "app/charts/spline_calculator.h"
#include "platform/graphics/image.h"

namespace kelvra {

class KLVChartWindSpeedMaxLine : public YQChartLine {
public:
    bool fill = false;

    // A strip 20 points wide and as tall as the layer, each row in colorForY of that row.
    Image patternImage() const;
    // The colour of the speed that a height in the layer stands for.
    Color colorForY(double y) const;

protected:
    void drawChart(GraphicsContext& context) override;
    // With fill, the colour of every row of the scale.
    void appendDrawingKey(std::vector<double>& key) const override;

private:
    struct PatternCache {
        std::vector<Color> rows;
        double height = 0;
        double scale = 0;
        Image image;
    };
    mutable PatternCache patternCache_;
};

class KLVChartWindDirectionValue : public YQChartValue {
public:
    KLVChartWindDirectionValue(double x, double directionTo) : x_(x), windDirectionTo(directionTo) {}
    static std::shared_ptr<const KLVChartWindDirectionValue> valueWithX(double x, double windDirection) {
        return std::make_shared<KLVChartWindDirectionValue>(x, windDirection);
    }
    double x() const override { return x_; }
    // "x: %.2f, dir: %.2f"
    std::string description() const override;

private:
    double x_;

public:
    // Degrees, where the wind blows to.
    const double windDirectionTo;
};

class KLVChartWindDirection : public YQChart {
public:
    // (canvasWidth × the value's fraction of the x range, 0).
    Point pointFromValue(const YQChartValue& value) const override;

protected:
    void drawChart(GraphicsContext& context) override;

public:
    // "cmn_wind_direction" in the main (dark) theme, else "cmn_wind_arrow_bordered".
    std::optional<Image> arrowImage() const;

private:
    // The arrow turned to each direction drawn so far, while the arrow image stays the same.
    struct ArrowCache {
        Image arrow;
        std::map<double, Image> turned;
    };
    ArrowCache arrowCache_;
};

struct YQLineChartValue : YQSplineCalculatorValue {
    static YQLineChartValue valueWithX(double x, double y) { return {{x, y}}; }
};

// A line as plain data; it draws nothing.
class YQLineChart {
public:
    YQLineChart();

    const std::vector<YQLineChartValue>& values() const { return values_; }
    void setValues(std::vector<YQLineChartValue> values);
    Color color;
    double lineWidth = 1.0;
    std::optional<std::vector<double>> linePattern;

    // As YQChart: the earliest of equal extremes, cached until setValues; 0 when empty.
    double minXValue() const;
    double maxXValue() const;
    double minYValue() const;
    double maxYValue() const;

private:
    double extreme(int which) const;
    std::vector<YQLineChartValue> values_;
    mutable std::optional<std::size_t> cached_[4];
};

}  // namespace kelvra
