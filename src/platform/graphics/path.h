#pragma once
// A vector path of lines and curves, as the phone's Bézier path has it. A plain value: arcs are
// stored as cubic curves.

#include <iosfwd>
#include <vector>

#include "platform/geometry/geometry.h"

namespace kelvra {

// Corners of a rounded rectangle, combined with |.
namespace RectCorner {
constexpr unsigned TopLeft = 1;
constexpr unsigned TopRight = 2;
constexpr unsigned BottomLeft = 4;
constexpr unsigned BottomRight = 8;
constexpr unsigned All = 15;
}  // namespace RectCorner

class Path {
public:
    struct Element {
        enum class Type { MoveTo, LineTo, QuadTo, CurveTo, Close };
        Type type;
        // MoveTo/LineTo: end; QuadTo: control, end; CurveTo: control 1, control 2, end.
        Point points[3];
        friend bool operator==(const Element&, const Element&) = default;
    };

    Path() = default;
    static Path rect(const Rect& rect);
    static Path oval(const Rect& rect);
    // A rounded rectangle; the radius is limited to half the shorter side.
    static Path roundedRect(const Rect& rect, double cornerRadius);
    // Only the chosen corners rounded, with radii limited to half the width and half the height.
    static Path roundedRect(const Rect& rect, unsigned corners, Size cornerRadii);
    static Path arc(Point center, double radius, double startAngle, double endAngle, bool clockwise);

    void moveTo(Point p);
    void lineTo(Point p);
    void quadCurveTo(Point end, Point control);
    void curveTo(Point end, Point control1, Point control2);
    // Angles in radians from the x axis; clockwise as seen on screen (y down). Starts with a line
    // from the current point when there is one. A sweep of 2π or more draws the full circle.
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    void addRect(const Rect& rect);
    void addEllipse(const Rect& rect);
    void append(const Path& other);
    void close();
    void removeAllPoints();
    void applyTransform(const AffineTransform& t);

    bool isEmpty() const { return elements_.empty(); }
    Point currentPoint() const { return current_; }
    // The box of all points, control points included.
    Rect bounds() const;
    // Inside by the path's fill rule.
    bool contains(Point p) const;
    const std::vector<Element>& elements() const { return elements_; }

    bool usesEvenOddFillRule = false;

    friend bool operator==(const Path&, const Path&) = default;

private:
    std::vector<Element> elements_;
    Point current_;
    Point subpathStart_;
    bool hasCurrent_ = false;
};

std::ostream& operator<<(std::ostream& os, const Path& path);

}  // namespace kelvra
