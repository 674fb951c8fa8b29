#pragma once
// Values that animations interpolate: up to six numbers, converted from and to the geometry and
// colour types. Main thread only, like everything in platform/ui.

#include <array>
#include <cstddef>
#include <iosfwd>

#include "platform/geometry/color.h"
#include "platform/geometry/geometry.h"

namespace kelvra {

struct AnimValue {
    std::array<double, 6> v{};
    std::size_t count = 0;

    AnimValue() = default;
    AnimValue(double x) : v{x}, count(1) {}  // NOLINT(google-explicit-constructor)
    AnimValue(Point p) : v{p.x, p.y}, count(2) {}  // NOLINT
    AnimValue(Size s) : v{s.width, s.height}, count(2) {}  // NOLINT
    AnimValue(const Rect& r) : v{r.origin.x, r.origin.y, r.size.width, r.size.height}, count(4) {}  // NOLINT
    AnimValue(const Color& c) : v{c.red, c.green, c.blue, c.alpha}, count(4) {}  // NOLINT
    AnimValue(const AffineTransform& t) : v{t.a, t.b, t.c, t.d, t.tx, t.ty}, count(6) {}  // NOLINT

    double toDouble() const { return v[0]; }
    Point toPoint() const { return {v[0], v[1]}; }
    Size toSize() const { return {v[0], v[1]}; }
    Rect toRect() const { return {v[0], v[1], v[2], v[3]}; }
    Color toColor() const { return {v[0], v[1], v[2], v[3]}; }
    AffineTransform toTransform() const { return {v[0], v[1], v[2], v[3], v[4], v[5]}; }

    // from + (to - from) × t, component by component (t may leave 0..1 for springs).
    static AnimValue interpolate(const AnimValue& from, const AnimValue& to, double t);

    friend bool operator==(const AnimValue&, const AnimValue&) = default;
};

std::ostream& operator<<(std::ostream& os, const AnimValue& value);

}  // namespace kelvra
