/*
 * Does the arithmetic of points, sizes, rectangles and affine transforms. Most rectangle
 * operations read their edges through minX to maxY, so a negative width or height behaves like its
 * standardized form. The null rectangle is marked by an infinite origin, and operations test for
 * it first because infinity minus infinity would give NaN sizes. Transforms treat a point as a row
 * vector, which fixes the order of the products in concatenating.
 */
#include "platform/geometry/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

namespace kelvra {

Point Point::applying(const AffineTransform& t) const {
    return {t.a * x + t.c * y + t.tx, t.b * x + t.d * y + t.ty};
}

double Point::distanceTo(Point o) const {
    return std::hypot(o.x - x, o.y - y);
}

Size Size::applying(const AffineTransform& t) const {
    // A side may come out negative: a quarter turn takes 100 x 50 to about -50 x 100.
    return {t.a * width + t.c * height, t.b * width + t.d * height};
}

Rect Rect::null() {
    const double inf = std::numeric_limits<double>::infinity();
    // The size is zero, so a null rectangle also counts as empty, and two null ones compare equal.
    return {inf, inf, 0, 0};
}

Rect Rect::fromPoints(Point p, Point q) {
    return {std::min(p.x, q.x), std::min(p.y, q.y), std::abs(q.x - p.x), std::abs(q.y - p.y)};
}

// With origin x 10 and width -4, minX is 6 and maxX is 10. The middle needs no such care: 10 - 2 =
// 8 holds for either sign.
double Rect::minX() const { return std::min(origin.x, origin.x + size.width); }
double Rect::maxX() const { return std::max(origin.x, origin.x + size.width); }
double Rect::midX() const { return origin.x + size.width / 2; }
double Rect::minY() const { return std::min(origin.y, origin.y + size.height); }
double Rect::maxY() const { return std::max(origin.y, origin.y + size.height); }
double Rect::midY() const { return origin.y + size.height / 2; }
double Rect::width() const { return std::abs(size.width); }
double Rect::height() const { return std::abs(size.height); }

bool Rect::isNull() const {
    return std::isinf(origin.x) || std::isinf(origin.y);
}

bool Rect::isEmpty() const {
    return isNull() || size.width == 0 || size.height == 0;
}

Rect Rect::standardized() const {
    if (isNull()) return *this;
    return {minX(), minY(), width(), height()};
}

Rect Rect::integral() const {
    if (isNull()) return *this;
    // Grows outwards to whole numbers: edges 1.5 and 3.5 become 1 and 4, so a width of 2 becomes
    // 3.
    const double x0 = std::floor(minX()), y0 = std::floor(minY());
    return {x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0};
}

Rect Rect::insetBy(double dx, double dy) const {
    if (isNull()) return *this;
    const Rect s = standardized();
    const double w = s.size.width - 2 * dx, h = s.size.height - 2 * dy;
    // Insetting a width of 10 by 5 leaves an empty rectangle that keeps its place; by 6 it would
    // be -2, hence null. Negative insets enlarge.
    if (w < 0 || h < 0) return null();
    return {s.origin.x + dx, s.origin.y + dy, w, h};
}

Rect Rect::inset(const EdgeInsets& e) const {
    // Unlike insetBy, this takes the fields as they stand: insets wider than the rectangle give a
    // negative width, not null.
    return {origin.x + e.left, origin.y + e.top, size.width - e.left - e.right, size.height - e.top - e.bottom};
}

Rect Rect::offsetBy(double dx, double dy) const {
    if (isNull()) return *this;
    return {origin.x + dx, origin.y + dy, size.width, size.height};
}

Rect Rect::unionWith(const Rect& o) const {
    // Null adds nothing to a union. An empty rectangle that is not null still does: its position
    // stretches the result.
    if (isNull()) return o.standardized();
    if (o.isNull()) return standardized();
    const double x0 = std::min(minX(), o.minX()), y0 = std::min(minY(), o.minY());
    const double x1 = std::max(maxX(), o.maxX()), y1 = std::max(maxY(), o.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::intersection(const Rect& o) const {
    if (isNull() || o.isNull()) return null();
    const double x0 = std::max(minX(), o.minX()), y0 = std::max(minY(), o.minY());
    const double x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
    // The test is strict, so rectangles that only touch give an empty result, not null: 0..10 and
    // 10..20 meet at x 10 with width 0. intersects asks for a positive area and answers false for
    // them.
    if (x1 < x0 || y1 < y0) return null();
    return {x0, y0, x1 - x0, y1 - y0};
}

bool Rect::intersects(const Rect& o) const {
    const Rect r = intersection(o);
    return !r.isNull() && r.size.width > 0 && r.size.height > 0;
}

bool Rect::contains(Point p) const {
    if (isNull()) return false;
    // Leaving out the upper edges gives a point on the border of two adjoining rectangles to just
    // one of them. An empty rectangle contains no point.
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::contains(const Rect& o) const {
    if (isNull() || o.isNull()) return false;
    // All edges count as inside here, so a rectangle contains itself.
    return o.minX() >= minX() && o.maxX() <= maxX() && o.minY() >= minY() && o.maxY() <= maxY();
}

Rect Rect::applying(const AffineTransform& t) const {
    if (isNull()) return *this;
    // A rotation can bring any corner to the outside, so all four are mapped. Turning and then
    // turning back generally yields a larger rectangle than the first.
    const Point corners[4] = {Point(minX(), minY()).applying(t), Point(maxX(), minY()).applying(t),
                              Point(minX(), maxY()).applying(t), Point(maxX(), maxY()).applying(t)};
    double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Point& p : corners) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

AffineTransform AffineTransform::rotation(double radians) {
    const double c = std::cos(radians), s = std::sin(radians);
    // A positive angle takes (1, 0) towards positive y, which is clockwise on screen with y
    // pointing down.
    return {c, s, -s, c, 0, 0};
}

AffineTransform AffineTransform::concatenating(const AffineTransform& t2) const {
    const AffineTransform& t1 = *this;
    // The last row sends the first translation through t2 before adding t2's own: moving by 10 and
    // then scaling by 2 gives tx 20, while the opposite order gives 10.
    return {t1.a * t2.a + t1.b * t2.c,           t1.a * t2.b + t1.b * t2.d,
            t1.c * t2.a + t1.d * t2.c,           t1.c * t2.b + t1.d * t2.d,
            t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

AffineTransform AffineTransform::translatedBy(double x, double y) const {
    // The new step goes in front, so its distances are measured in this transform's own
    // coordinates.
    return translation(x, y).concatenating(*this);
}

AffineTransform AffineTransform::scaledBy(double sx, double sy) const {
    return scale(sx, sy).concatenating(*this);
}

AffineTransform AffineTransform::rotatedBy(double radians) const {
    return rotation(radians).concatenating(*this);
}

bool AffineTransform::isInvertible() const {
    const double det = a * d - b * c;
    return det != 0 && std::isfinite(det);
}

AffineTransform AffineTransform::inverted() const {
    const double det = a * d - b * c;
    // The same test as isInvertible. The unchanged result does not show the failure, so a caller
    // who needs to know must ask isInvertible.
    if (det == 0 || !std::isfinite(det)) return *this;
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The translation is undone through the inverse linear part: scale 2 with tx 10 gives scale
    // 0.5 with tx -5, and 3 goes to 16 and back to 3.
    return {ia, ib, ic, id, -(tx * ia + ty * ic), -(tx * ib + ty * id)};
}

std::ostream& operator<<(std::ostream& os, const Point& p) {
    return os << "(" << p.x << ", " << p.y << ")";
}

std::ostream& operator<<(std::ostream& os, const Size& s) {
    return os << "(" << s.width << " x " << s.height << ")";
}

std::ostream& operator<<(std::ostream& os, const Rect& r) {
    if (r.isNull()) return os << "(null rect)";
    return os << "(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", " << r.size.height << ")";
}

std::ostream& operator<<(std::ostream& os, const EdgeInsets& e) {
    return os << "{top " << e.top << ", left " << e.left << ", bottom " << e.bottom << ", right " << e.right << "}";
}

std::ostream& operator<<(std::ostream& os, const AffineTransform& t) {
    return os << "[" << t.a << ", " << t.b << ", " << t.c << ", " << t.d << ", " << t.tx << ", " << t.ty << "]";
}

}  // namespace kelvra
