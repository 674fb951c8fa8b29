/*
 * Derives the range, column count, step and x grid of a chart by scanning the points of its lines,
 * and formats short descriptions of a point and a line. The pointers in `dataSets` and `values`
 * are followed unchecked, so neither list may hold a null.
 */
#include "app/charts/line_chart_data.h"

#include <algorithm>
#include <set>


namespace kelvra {
namespace {
constexpr double kNoMinimum = 2147483647.0;
}

std::string KLVLineChartDataValue::description() const {
    std::string meta = "(null)";
    if (meta_) {
        meta = "{";
        if (meta_->direction) meta += "direction = " + std::to_string(*meta_->direction) + ";";
        if (meta_->topImage) meta += " top_image;";
        if (meta_->bottomImage) meta += " bottom_image;";
        meta += "}";
    }
    return "KLVLineChartDataValue, x: " + std::to_string(x_) + ", y: " + std::to_string(y_) + ", meta: " + meta;
}

std::string KLVLineChartDataSet::description() const {
    return "KLVLineChartDataSet, identifier: " + identifier + ", title: " + title +
           ", values count: " + std::to_string(values.size());
}

std::size_t KLVLineChartViewModel::maxXCount() const {
    std::size_t count = 0;
    for (const auto& set : dataSets) count = std::max(count, set->values.size());
    return count;
}

double KLVLineChartViewModel::minY() const {
    double result = kNoMinimum;
    for (const auto& set : dataSets) {
        double lineMin = kNoMinimum;
        // The argument order matters: `std::min` returns its first argument when the second is
        // NaN, so gaps in a line do not spoil the result. `maxY()` relies on the same behaviour of
        // `std::max`.
        for (const auto& v : set->values) lineMin = std::min(lineMin, v->y());
        result = std::min(result, lineMin);
    }
    return result;
}

double KLVLineChartViewModel::maxY() const {
    double result = 0;
    for (const auto& set : dataSets) {
        // Starting from 0 means a line of -5 and -2 yields 0, not -2.
        double lineMax = 0;
        for (const auto& v : set->values) lineMax = std::max(lineMax, v->y());
        result = std::max(result, lineMax);
    }
    return result;
}

double KLVLineChartViewModel::xStep() const {
    for (const auto& set : dataSets) {
        if (set->values.size() > 1) return set->values[1]->x() - set->values[0]->x();
    }
    return 0;
}

// The set sorts the values and merges only exactly equal ones, so lines sharing a column must
// carry the identical double for it.
std::vector<double> KLVLineChartViewModel::xValues() const {
    std::set<double> xs;
    for (const auto& set : dataSets)
        for (const auto& v : set->values) xs.insert(v->x());
    return {xs.begin(), xs.end()};
}

}  // namespace kelvra
