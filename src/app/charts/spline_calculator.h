#pragma once
// Turns a list of points into a dense list of points along a smooth curve of cubic Bézier
// segments: each segment contributes `resolution` points from its start (never its end), so n
// points give (n − 1) × resolution points and the last input point is not among them. Fewer than
// three points, or a resolution of 0 or below, give none. Pure and thread-safe.

#include <span>
#include <string>
#include <vector>

#include "platform/geometry/geometry.h"

namespace kelvra {

struct YQSplineCalculatorValue {
    double x = 0;
    double y = 0;

    static YQSplineCalculatorValue valueWithX(double x, double y) { return {x, y}; }
    Point point() const { return Point(x, y); }
    // "x: %.2f, y: %.2f"
    std::string description() const;
    friend bool operator==(const YQSplineCalculatorValue&, const YQSplineCalculatorValue&) = default;
};

// A Bézier segment: start, first control point, second control point, end.
struct YQSplineBezierSegment {
    Point start, control1, control2, end;
};

// The segments through the points (segment k from point k to point k + 1); false, and no
// segments, for fewer than three points.
bool YQSplineCalculatorBezierSegments(std::span<const Point> points, std::vector<YQSplineBezierSegment>& segments);

namespace YQSplineCalculator {
std::vector<YQSplineCalculatorValue> splineForValues(std::span<const YQSplineCalculatorValue> values,
                                                     double resolution);
// Resolution 32.
std::vector<YQSplineCalculatorValue> splineForValues(std::span<const YQSplineCalculatorValue> values);
}  // namespace YQSplineCalculator

}  // namespace kelvra
