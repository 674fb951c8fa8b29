/*
 * Builds vector paths as a flat list of move, line, curve and close elements, and turns that list
 * into a Qt painter path when Qt has to work on it. The shape factories start from an empty path
 * and go through the same appending methods that callers use. Those methods keep the current point
 * and the start of the open subpath in step with the list. Drawing without a current point first
 * adds a move, so a list that is not empty begins with MoveTo.
 */
#include "platform/graphics/path.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>

namespace kelvra {
namespace graphics_detail {

QPainterPath qpath(const Path& path) {
    QPainterPath q;
    // The rule is set in both cases, since a new QPainterPath starts with odd-even fill.
    q.setFillRule(path.usesEvenOddFillRule ? Qt::OddEvenFill : Qt::WindingFill);
    for (const Path::Element& e : path.elements()) {
        const auto& p = e.points;
        switch (e.type) {
        case Path::Element::Type::MoveTo: q.moveTo(p[0].x, p[0].y); break;
        case Path::Element::Type::LineTo: q.lineTo(p[0].x, p[0].y); break;
        case Path::Element::Type::QuadTo: q.quadTo(p[0].x, p[0].y, p[1].x, p[1].y); break;
        case Path::Element::Type::CurveTo: q.cubicTo(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y); break;
        case Path::Element::Type::Close: q.closeSubpath(); break;
        }
    }
    return q;
}

}  // namespace graphics_detail

namespace {
constexpr double kTwoPi = 2 * std::numbers::pi;
}

Path Path::rect(const Rect& r) {
    Path p;
    p.addRect(r);
    return p;
}

Path Path::oval(const Rect& r) {
    Path p;
    p.addEllipse(r);
    return p;
}

Path Path::roundedRect(const Rect& r, double radius) {
    // Standardizing first keeps the limit from being negative, which std::clamp needs. A 40 x 20
    // rectangle with radius 30 has the limit 10, so both radii become 10.
    const Rect s = r.standardized();
    const double limit = std::min(s.size.width, s.size.height) / 2;
    const double rr = std::clamp(radius, 0.0, limit);
    return roundedRect(s, RectCorner::All, Size(rr, rr));
}

Path Path::roundedRect(const Rect& r, unsigned corners, Size radii) {
    const Rect s = r.standardized();
    const double rx = std::clamp(radii.width, 0.0, s.size.width / 2);
    const double ry = std::clamp(radii.height, 0.0, s.size.height / 2);
    // The circle-to-cubic constant.
    constexpr double k = 0.5522847498307936;
    const double x0 = s.minX(), y0 = s.minY(), x1 = s.maxX(), y1 = s.maxY();
    // A corner with a zero radius in either direction counts as square, which avoids degenerate
    // curves.
    auto has = [&](unsigned c) { return (corners & c) != 0 && rx > 0 && ry > 0; };
    Path p;
    // Starts just past the top-left corner, so that the corner's curve, drawn last, ends where the
    // outline began.
    p.moveTo(Point(has(RectCorner::TopLeft) ? x0 + rx : x0, y0));
    if (has(RectCorner::TopRight)) {
        p.lineTo(Point(x1 - rx, y0));
        // Each control point lies k of the radius from its end of the curve towards the corner:
        // with x1 = 100 and rx = 10 the first one is at x = 95.52.
        p.curveTo(Point(x1, y0 + ry), Point(x1 - rx + rx * k, y0), Point(x1, y0 + ry - ry * k));
    } else {
        p.lineTo(Point(x1, y0));
    }
    if (has(RectCorner::BottomRight)) {
        p.lineTo(Point(x1, y1 - ry));
        p.curveTo(Point(x1 - rx, y1), Point(x1, y1 - ry + ry * k), Point(x1 - rx + rx * k, y1));
    } else {
        p.lineTo(Point(x1, y1));
    }
    if (has(RectCorner::BottomLeft)) {
        p.lineTo(Point(x0 + rx, y1));
        p.curveTo(Point(x0, y1 - ry), Point(x0 + rx - rx * k, y1), Point(x0, y1 - ry + ry * k));
    } else {
        p.lineTo(Point(x0, y1));
    }
    if (has(RectCorner::TopLeft)) {
        p.lineTo(Point(x0, y0 + ry));
        p.curveTo(Point(x0 + rx, y0), Point(x0, y0 + ry - ry * k), Point(x0 + rx - rx * k, y0));
    }
    // With a square top-left corner the outline began at the corner itself, so closing draws the
    // left edge.
    p.close();
    return p;
}

Path Path::arc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
    Path p;
    p.addArc(center, radius, startAngle, endAngle, clockwise);
    return p;
}

void Path::moveTo(Point pt) {
    elements_.push_back({Element::Type::MoveTo, {pt}});
    current_ = subpathStart_ = pt;
    hasCurrent_ = true;
}

void Path::lineTo(Point pt) {
    if (!hasCurrent_) return moveTo(pt);
    elements_.push_back({Element::Type::LineTo, {pt}});
    current_ = pt;
}

void Path::quadCurveTo(Point end, Point control) {
    if (!hasCurrent_) moveTo(control);
    // Stored with the control point first and the end last, the reverse of the parameters.
    elements_.push_back({Element::Type::QuadTo, {control, end}});
    current_ = end;
}

void Path::curveTo(Point end, Point c1, Point c2) {
    if (!hasCurrent_) moveTo(c1);
    elements_.push_back({Element::Type::CurveTo, {c1, c2, end}});
    current_ = end;
}

// Brings the sweep into one turn in the requested direction, then appends one cubic for each
// quarter turn or less. Counterclockwise from 0 to π/2 gives -π/2, wrapped to 3π/2 and negated:
// three segments.
void Path::addArc(Point c, double radius, double start, double end, bool clockwise) {
    double sweep;
    if (clockwise) {
        sweep = end - start;
        if (sweep >= kTwoPi) {
            sweep = kTwoPi;
        } else {
            while (sweep < 0) sweep += kTwoPi;
        }
    } else {
        sweep = start - end;
        if (sweep >= kTwoPi) {
            sweep = kTwoPi;
        } else {
            while (sweep < 0) sweep += kTwoPi;
        }
        sweep = -sweep;
    }
    auto at = [&](double a) { return Point(c.x + radius * std::cos(a), c.y + radius * std::sin(a)); };
    const Point first = at(start);
    if (hasCurrent_) {
        lineTo(first);
    } else {
        moveTo(first);
    }
    // The small subtraction keeps rounding noise in a quarter turn from adding a second segment; a
    // zero sweep still gets one.
    const int segments = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    const double step = sweep / segments;
    // Handle length as a fraction of the radius, about 0.5523 for a quarter turn. It takes the
    // sign of the step, so counterclockwise handles point the other way along the tangent.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    double a = start;
    for (int i = 0; i < segments; ++i) {
        const double b = a + step;
        const Point p0 = at(a), p3 = at(b);
        const Point c1(p0.x - k * radius * std::sin(a), p0.y + k * radius * std::cos(a));
        const Point c2(p3.x + k * radius * std::sin(b), p3.y - k * radius * std::cos(b));
        curveTo(p3, c1, c2);
        a = b;
    }
}

void Path::addRect(const Rect& r) {
    const Rect s = r.standardized();
    moveTo(Point(s.minX(), s.minY()));
    lineTo(Point(s.maxX(), s.minY()));
    lineTo(Point(s.maxX(), s.maxY()));
    lineTo(Point(s.minX(), s.maxY()));
    close();
}

// Runs from the rightmost point through the bottom (y down), the same direction as addRect. Under
// the winding rule one inside the other therefore leaves no hole; that takes the even-odd rule.
void Path::addEllipse(const Rect& r) {
    const Rect s = r.standardized();
    constexpr double k = 0.5522847498307936;
    const double cx = s.midX(), cy = s.midY(), rx = s.width() / 2, ry = s.height() / 2;
    moveTo(Point(cx + rx, cy));
    curveTo(Point(cx, cy + ry), Point(cx + rx, cy + ry * k), Point(cx + rx * k, cy + ry));
    curveTo(Point(cx - rx, cy), Point(cx - rx * k, cy + ry), Point(cx - rx, cy + ry * k));
    curveTo(Point(cx, cy - ry), Point(cx - rx, cy - ry * k), Point(cx - rx * k, cy - ry));
    curveTo(Point(cx + rx, cy), Point(cx + rx * k, cy - ry), Point(cx + rx, cy - ry * k));
    close();
}

// The other path's fill rule is not taken over. Its list begins with a move, so no line joins the
// two.
void Path::append(const Path& other) {
    elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
    if (other.hasCurrent_) {
        current_ = other.current_;
        subpathStart_ = other.subpathStart_;
        hasCurrent_ = true;
    }
}

void Path::close() {
    if (!hasCurrent_) return;
    elements_.push_back({Element::Type::Close, {}});
    // The current point stays valid after closing, so a following lineTo adds no move.
    current_ = subpathStart_;
}

void Path::removeAllPoints() {
    elements_.clear();
    hasCurrent_ = false;
    // Equality compares these points too, so they are reset to match a new path. The fill rule is
    // kept.
    current_ = subpathStart_ = Point();
}

void Path::applyTransform(const AffineTransform& t) {
    for (Element& e : elements_) {
        for (Point& p : e.points) p = p.applying(t);
    }
    // currentPoint() and a later close() read these, so they must move with the elements.
    current_ = current_.applying(t);
    subpathStart_ = subpathStart_.applying(t);
}

Rect Path::bounds() const {
    // Starting from null rather than zero keeps the origin out of the box.
    Rect box = Rect::null();
    auto add = [&](Point p) { box = box.unionWith(Rect(p.x, p.y, 0, 0)); };
    for (const Element& e : elements_) {
        switch (e.type) {
        case Element::Type::MoveTo:
        case Element::Type::LineTo: add(e.points[0]); break;
        case Element::Type::QuadTo: add(e.points[0]); add(e.points[1]); break;
        case Element::Type::CurveTo: add(e.points[0]); add(e.points[1]); add(e.points[2]); break;
        case Element::Type::Close: break;
        }
    }
    return box.isNull() ? Rect::zero() : box;
}

bool Path::contains(Point p) const {
    // Converts the whole path on each call, so many tests against one path repeat that work.
    return graphics_detail::qpath(*this).contains(QPointF(p.x, p.y));
}

std::ostream& operator<<(std::ostream& os, const Path& path) {
    os << "Path(" << path.elements().size() << " elements, bounds " << path.bounds();
    if (path.usesEvenOddFillRule) os << ", even-odd";
    return os << ")";
}

}  // namespace kelvra
