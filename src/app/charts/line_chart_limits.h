#pragma once
// The value range a line chart row draws and the horizontal grid lines for that range.

#include <vector>

#include "app/charts/line_chart_data.h"

namespace kelvra {

// One horizontal grid line; immutable.
class KLVLineChartCellLimit {
public:
    KLVLineChartCellLimit(double y, bool isMajor) : y_(y), isMajor_(isMajor) {}
    double y() const { return y_; }
    bool isMajor() const { return isMajor_; }
    friend bool operator==(const KLVLineChartCellLimit&, const KLVLineChartCellLimit&) = default;

private:
    double y_;
    bool isMajor_;
};

class KLVLineChartCellLimitBuilder {
public:
    // Kept for the row's style; the grid follows the value range alone.
    double minorStep = 0;
    double majorStep = 0;

    // A major line at 0 first when the range straddles zero, then lines from the major step's
    // multiple at or below minY upward by the minor step, below maxY; those on a multiple of the
    // major step are major. An empty range (minY == maxY) or a range that is not a number has no
    // grid.
    std::vector<KLVLineChartCellLimit> limitsForMinY(double minY, double maxY) const;
};

struct KLVLineChartRange {
    double minY = 0;
    double maxY = 0;
};

// The drawn range of a chart: the values' range padded by an eighth (at least one unit when the
// range is 1 or more), floored and ceiled to whole numbers (to multiples of 5 beyond ±50); a
// forced bound replaces the computed one.
KLVLineChartRange KLVLineChartDrawnRange(const KLVLineChartViewModel& viewModel);

}  // namespace kelvra
