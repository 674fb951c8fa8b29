#pragma once
// What a line chart row is given: lines of points over the forecast table's time columns, and the
// values derived from them (value range, column count, time step, the common x grid).
//
// All lines share one grid of equal x steps (the forecast steps, one per 32-point table column);
// each line's points are consecutive grid points in ascending x. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/form/klv_base_view_model.h"
#include "app/styles/line_chart_cell_style.h"

namespace kelvra {

// Extra data of a point.
struct KLVLineChartValueMeta {
    // Degrees: the selection legend shows a wind-direction arrow turned by this angle.
    std::optional<double> direction;
    // Drawn above / below the first line's point at this column.
    std::optional<Image> topImage;
    std::optional<Image> bottomImage;
};

// One point; immutable. The meta is held by value, so later changes to what it was made from do
// not reach the point.
class KLVLineChartDataValue {
public:
    using Ref = std::shared_ptr<const KLVLineChartDataValue>;

    KLVLineChartDataValue(double x, double y, std::optional<KLVLineChartValueMeta> meta = std::nullopt)
        : x_(x), y_(y), meta_(std::move(meta)) {}
    // A point without meta.
    static Ref valueWithXY(double x, double y) { return std::make_shared<KLVLineChartDataValue>(x, y); }

    double x() const { return x_; }
    double y() const { return y_; }
    const std::optional<KLVLineChartValueMeta>& meta() const { return meta_; }
    // "x: %lf, y: %lf, meta: ..."
    std::string description() const;

private:
    double x_;
    double y_;
    std::optional<KLVLineChartValueMeta> meta_;
};

// The fill colour of a value, for the gradient under a line.
using KLVLineChartColorFunctor = std::function<Color(double value)>;

// One line.
class KLVLineChartDataSet {
public:
    using Ref = std::shared_ptr<KLVLineChartDataSet>;

    std::string identifier;
    // Upper-cased in the models legend; the model label in the selection legend.
    std::string title;
    // Line, end dot and legend swatch; none draws white.
    ColorRef lineColor;
    // The selection legend's chip colour.
    ColorRef legendColor;
    double lineWidth = 3.0;
    // On, off, ... lengths in points; empty draws solid.
    std::vector<double> lineDashLengths;
    std::vector<KLVLineChartDataValue::Ref> values;
    // When set, the area under the line is filled with a vertical gradient of these colours.
    KLVLineChartColorFunctor colorFunctor;
    double fillAlpha = 0;

    // "identifier: %@, title: %@, values count: %u"
    std::string description() const;
};

class KLVLineChartViewModel : public KLVBaseViewModel {
public:
    std::vector<KLVLineChartDataSet::Ref> dataSets;
    // Written after every value label of the axis legend.
    std::optional<std::string> unitsTitle;
    // Wins over the style given to the cell.
    KLVLineChartCellStyle::Ref style;
    std::optional<double> forcedMinY;
    std::optional<double> forcedMaxY;
    // The selection legend writes up to two decimals instead of one.
    bool useDoubleAccuracyTitle = false;
    // The selection legend writes whole numbers.
    bool useNotCutTitle = false;

    // Derived afresh from `dataSets` at every call.
    // The largest value count of any line.
    std::size_t maxXCount() const;
    // The smallest y of all points; 2147483647 without points.
    double minY() const;
    // The largest y of all points, never below 0.
    double maxY() const;
    // x of the second point minus x of the first, of the first line with two points; else 0.
    double xStep() const;
    // The distinct x of all points, ascending.
    std::vector<double> xValues() const;
};

using KLVLineChartViewModelPtr = std::shared_ptr<KLVLineChartViewModel>;

}  // namespace kelvra
