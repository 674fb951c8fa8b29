#pragma once
// Legend layers of the chart kit: vertical lines with centred labels at the top (X legend),
// horizontal lines across the canvas (Y legend) and a column of labels that stays at the left of
// the visible rectangle (static Y legend, flagged static by its caller). All are legends: they
// never widen the common ranges. Lines are 1 point wide; labels use the regular face at 10 points
// in the theme's main tint colour. Labels that would be cut by an edge are left out.

#include <memory>
#include <string>

#include "app/charts/chart_kit.h"
#include "platform/graphics/attributed_string.h"

namespace kelvra {

// A legend position (x for the X legend, y for the Y legends) and its label.
class YQChartLegendValue : public YQChartValue {
public:
    YQChartLegendValue(double position, std::string description)
        : value(position), valueDescription(std::move(description)) {}
    static std::shared_ptr<const YQChartLegendValue> legendValueWithValue(double value, std::string description) {
        return std::make_shared<YQChartLegendValue>(value, std::move(description));
    }
    double x() const override { return value; }

    const double value;
    const std::string valueDescription;
};

// The label attributes of the legends and wind labels.
TextAttributes chartLabelAttributes();

class YQChartLegendX : public YQChart {
public:
    YQChartLegendX();
    // (canvasWidth × the value's fraction of the x range, 0).
    Point pointFromValue(const YQChartValue& value) const override;

protected:
    void drawChart(GraphicsContext& context) override;
};

class YQChartLegendY : public YQChart {
public:
    YQChartLegendY();

protected:
    void drawChart(GraphicsContext& context) override;
};

class YQChartLegendYStatic : public YQChart {
public:
    YQChartLegendYStatic();

protected:
    void drawChart(GraphicsContext& context) override;
};

}  // namespace kelvra
