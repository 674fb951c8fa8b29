/*
 * Smooths a list of points into a curve by joining neighbours with cubic Bezier segments and
 * sampling each at even parameter steps. Segment building comes first and needs at least three
 * points; with fewer, the sampled result is empty. The handles are shortened or dropped where the
 * curve would otherwise swing past its points.
 */
#include "app/charts/spline_calculator.h"

#include <cmath>
#include <cstdio>

namespace kelvra {

namespace {

constexpr double kEps = 0.00001;

// A zero vector comes back unchanged, so duplicate points cause no division by zero.
Point normalised(Point v) {
    const double length = std::hypot(v.x, v.y);
    return length > 0 ? Point(v.x / length, v.y / length) : v;
}

}  // namespace

std::string YQSplineCalculatorValue::description() const {
    char buf[96];
    std::snprintf(buf, sizeof buf, "x: %.2f, y: %.2f", x, y);
    return buf;
}

bool YQSplineCalculatorBezierSegments(std::span<const Point> p, std::vector<YQSplineBezierSegment>& segments) {
    segments.clear();
    const std::size_t n = p.size();
    if (n < 3) return false;

    // Chord directions, then the tangents at the inner points (none at the ends).
    std::vector<Point> tangent(n, Point(0, 0));
    Point previous = normalised(p[1] - p[0]);
    for (std::size_t j = 1; j + 1 < n; ++j) {
        const Point next = normalised(p[j + 1] - p[j]);
        // The tangent halves the angle between the two chords. If they point in opposite
        // directions, it is zero and the handles there vanish.
        tangent[j] = normalised(previous + next);
        previous = next;
    }

    segments.resize(n - 1);
    // Handles start on their own end points. The last segment's control2 is not set again and
    // stays on the final point.
    for (std::size_t k = 0; k + 1 < n; ++k) segments[k] = {p[k], p[k], p[k + 1], p[k + 1]};

    for (std::size_t k = 0; k + 2 < n; ++k) {
        const Point t1 = tangent[k], t2 = tangent[k + 1];
        const double dx = p[k + 1].x - p[k].x;
        double a1 = 0, a2 = 0;
        if (std::fabs(p[k + 1].y - p[k].y) >= kEps) {
            // This scale makes a handle span half the horizontal distance. Between (0,0) and (2,2)
            // with a diagonal t2, a2 is about 1.41 and control2 becomes (1,1). A level pair keeps
            // both scales at 0 and is drawn straight.
            a1 = std::fabs(t1.x) > kEps ? dx / (2 * t1.x) : 1;
            a2 = std::fabs(t2.x) > kEps ? dx / (2 * t2.x) : 1;
        }
        if (std::fabs(t1.x) > kEps && std::fabs(t2.x) > kEps) {
            const double s1 = t1.y / t1.x, s2 = t2.y / t2.x;
            if (std::fabs(s1 - s2) > kEps) {
                // Where the two tangent lines cross: between the points the curve would overshoot.
                const double crossX = (p[k + 1].y - s2 * p[k + 1].x - p[k].y + s1 * p[k].x) / (s1 - s2);
                if (p[k].x < crossX && crossX < p[k + 1].x) {
                    // From (0,0) to (2,1) with slopes 2 and 0 the tangents cross at x = 0.5. a1 is
                    // about 2.24 and a2 is 1, so the rising curve drops its first handle.
                    const bool keepSmaller = t1.y > 0;
                    const bool keepFirst = keepSmaller ? a1 <= a2 : a1 >= a2;
                    if (keepFirst) {
                        a2 = 0;
                    } else {
                        a1 = 0;
                    }
                }
            }
        }
        segments[k].control1 = p[k] + t1 * a1;
        segments[k].control2 = p[k + 1] - t2 * a2;
    }

    // The last segment: its first handle is scaled by the tangent of the inner point before.
    const std::size_t last = n - 2;
    const Point before = tangent[n - 3];
    // With three points, before is the first point's zero tangent, so a is 1.
    const double a = std::fabs(before.x) > kEps ? (p[n - 1].x - p[n - 2].x) / (2 * before.x) : 1;
    segments[last].control1 = p[n - 2] + tangent[n - 2] * a;
    return true;
}

namespace YQSplineCalculator {

std::vector<YQSplineCalculatorValue> splineForValues(std::span<const YQSplineCalculatorValue> values,
                                                     double resolution) {
    std::vector<Point> points;
    points.reserve(values.size());
    for (const auto& v : values) points.push_back(v.point());
    std::vector<YQSplineBezierSegment> segments;
    std::vector<YQSplineCalculatorValue> result;
    if (!YQSplineCalculatorBezierSegments(points, segments) || !(resolution > 0)) return result;
    result.reserve(segments.size() * static_cast<std::size_t>(std::ceil(resolution)));
    for (const auto& s : segments) {
        // t stops short of 1, so a segment's end appears as the next one's start and the final
        // point is not emitted. Four points at resolution 32 give 96 values.
        for (double i = 0; i < resolution; i += 1) {
            const double t = i / resolution;
            const double u = 1 - t;
            const double b0 = u * u * u, b1 = 3 * t * u * u, b2 = 3 * t * t * u, b3 = t * t * t;
            result.push_back({s.start.x * b0 + s.control1.x * b1 + s.control2.x * b2 + s.end.x * b3,
                              s.start.y * b0 + s.control1.y * b1 + s.control2.y * b2 + s.end.y * b3});
        }
    }
    return result;
}

std::vector<YQSplineCalculatorValue> splineForValues(std::span<const YQSplineCalculatorValue> values) {
    return splineForValues(values, 32);
}

}  // namespace YQSplineCalculator

}  // namespace kelvra
