#pragma once
// Plain value types of 2-D geometry in points, y axis pointing down, as the phone's toolkit has
// them: Point, Size, Rect, EdgeInsets and AffineTransform.

#include <iosfwd>
#include <limits>
#include <numbers>

namespace kelvra {

struct AffineTransform;

struct Point {
    double x = 0;
    double y = 0;

    constexpr Point() = default;
    constexpr Point(double x_, double y_) : x(x_), y(y_) {}
    static constexpr Point zero() { return {}; }

    Point applying(const AffineTransform& t) const;
    double distanceTo(Point other) const;

    friend constexpr bool operator==(const Point&, const Point&) = default;
    friend constexpr Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Point operator*(Point a, double s) { return {a.x * s, a.y * s}; }
};

// A width or height with no bound, as sizeThatFits takes it.
inline constexpr double kUnbounded = std::numeric_limits<double>::max();

struct Size {
    double width = 0;
    double height = 0;

    constexpr Size() = default;
    constexpr Size(double w, double h) : width(w), height(h) {}
    static constexpr Size zero() { return {}; }

    // The size mapped by the transform's linear part (no translation).
    Size applying(const AffineTransform& t) const;
    constexpr bool isEmpty() const { return !(width > 0) || !(height > 0); }

    friend constexpr bool operator==(const Size&, const Size&) = default;
    friend constexpr Size operator*(Size a, double s) { return {a.width * s, a.height * s}; }
};

struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;

    constexpr EdgeInsets() = default;
    constexpr EdgeInsets(double t, double l, double b, double r) : top(t), left(l), bottom(b), right(r) {}
    static constexpr EdgeInsets zero() { return {}; }
    static constexpr EdgeInsets uniform(double v) { return {v, v, v, v}; }

    constexpr double horizontal() const { return left + right; }
    constexpr double vertical() const { return top + bottom; }

    friend constexpr bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(double x, double y, double w, double h) : origin(x, y), size(w, h) {}
    static constexpr Rect zero() { return {}; }
    // The result of intersecting rectangles that do not meet.
    static Rect null();
    // The smallest rectangle holding both points.
    static Rect fromPoints(Point a, Point b);

    // Edges of the standardised rectangle (a negative width or height counts from the other side).
    double minX() const;
    double midX() const;
    double maxX() const;
    double minY() const;
    double midY() const;
    double maxY() const;
    double width() const;
    double height() const;
    Point center() const { return {midX(), midY()}; }

    bool isNull() const;
    // Null, or zero width or height.
    bool isEmpty() const;
    Rect standardized() const;
    Rect integral() const;
    Rect insetBy(double dx, double dy) const;
    Rect inset(const EdgeInsets& insets) const;
    Rect offsetBy(double dx, double dy) const;
    Rect unionWith(const Rect& other) const;
    Rect intersection(const Rect& other) const;
    bool intersects(const Rect& other) const;
    // The lower edges are inside, the upper ones outside.
    bool contains(Point p) const;
    bool contains(const Rect& other) const;
    // The bounding box of the transformed corners.
    Rect applying(const AffineTransform& t) const;

    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// r moved so that a rectangle of size s is centred in r (it may stick out of r).
constexpr Rect rectCenteredInRect(const Rect& r, Size s) {
    return {r.origin.x + (r.size.width - s.width) / 2, r.origin.y + (r.size.height - s.height) / 2, s.width, s.height};
}

// An angle in degrees (compass bearings, rotations) in radians.
constexpr double radiansFromDegrees(double degrees) { return degrees / 180 * std::numbers::pi; }

// x' = a x + c y + tx, y' = b x + d y + ty.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    constexpr AffineTransform() = default;
    constexpr AffineTransform(double a_, double b_, double c_, double d_, double tx_, double ty_)
        : a(a_), b(b_), c(c_), d(d_), tx(tx_), ty(ty_) {}
    static constexpr AffineTransform identity() { return {}; }
    static constexpr AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static constexpr AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform rotation(double radians);

    bool isIdentity() const { return *this == AffineTransform(); }
    // This transform first, then `then`.
    AffineTransform concatenating(const AffineTransform& then) const;
    // A translation, scale or rotation applied before this transform.
    AffineTransform translatedBy(double x, double y) const;
    AffineTransform scaledBy(double sx, double sy) const;
    AffineTransform rotatedBy(double radians) const;
    // The inverse; this transform unchanged when it cannot be inverted.
    AffineTransform inverted() const;
    bool isInvertible() const;

    friend constexpr bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

std::ostream& operator<<(std::ostream& os, const Point& p);
std::ostream& operator<<(std::ostream& os, const Size& s);
std::ostream& operator<<(std::ostream& os, const Rect& r);
std::ostream& operator<<(std::ostream& os, const EdgeInsets& e);
std::ostream& operator<<(std::ostream& os, const AffineTransform& t);

}  // namespace kelvra
