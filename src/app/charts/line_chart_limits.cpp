/*
 * Turns a pair of bounds into horizontal grid lines, and a chart's values into the bounds to draw
 * between. Both parts start from the width of the range and keep no state between calls. Forced
 * bounds from the view model win over computed ones.
 */
#include "app/charts/line_chart_limits.h"

#include <cmath>

namespace kelvra {

std::vector<KLVLineChartCellLimit> KLVLineChartCellLimitBuilder::limitsForMinY(double minY, double maxY) const {
    std::vector<KLVLineChartCellLimit> limits;
    const double r = std::fabs(maxY - minY);
    // A zero or undefined step would never leave the loop below.
    if (!(r > 0) || !std::isfinite(r)) return limits;
    double major = 0;
    double minor = 0;
    if (r < 1) {
        major = minor = r / 5;
    } else if (r < 5) {
        major = minor = 1;
    } else {
        // For a range of 37, 37 / 5 rounds to 7 and 7 / 5 rounds up to 2, so major is 10 and minor
        // is 2.
        major = std::ceil(std::round(r / 5) / 5) * 5;
        minor = std::ceil(major / 5);
    }
    bool zeroAdded = false;
    if (minY < 0 && 0 < maxY) {
        limits.emplace_back(0, true);
        zeroAdded = true;
    }
    constexpr double kEpsilon = 2.220446049250313e-16;
    for (double g = major * std::floor(minY / major); g < maxY; g += minor) {
        if (minY <= g && g <= maxY && !(zeroAdded && std::fabs(g) < kEpsilon)) {
            limits.emplace_back(g, std::fmod(g, major) == 0);
        }
    }
    return limits;
}

KLVLineChartRange KLVLineChartDrawnRange(const KLVLineChartViewModel& viewModel) {
    const double minY = viewModel.minY();
    const double maxY = viewModel.maxY();
    const double range = maxY - minY;
    // Values from 3 to 48 give a pad of 6, so bottom is -3 and top is 54, which then becomes 55.
    // Equal values still get a pad of 1.
    const double pad = (range > 0 && range < 1) ? range * 0.125 : std::max(std::ceil(range * 0.125), 1.0);
    double bottom = std::floor(minY - pad);
    if (std::fabs(bottom) > 50) bottom = std::floor(bottom / 5) * 5;
    double top = std::ceil(maxY + pad);
    if (std::fabs(top) > 50) top = std::ceil(top / 5) * 5;
    if (viewModel.forcedMinY) bottom = *viewModel.forcedMinY;
    if (viewModel.forcedMaxY) top = *viewModel.forcedMaxY;
    return {bottom, top};
}

}  // namespace kelvra
