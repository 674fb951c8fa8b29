/*
 * Builds paths and gradients on demand and paints them. A drawer asks its sources for new objects
 * at every call and keeps none, and the wrapping types alter what the wrapped one gives. A null
 * source or origin ends in an empty path or in nothing drawn.
 */
#include "app/charts/drawer_kit.h"

#include <algorithm>

namespace kelvra {

Path KlvCgPathLine::createPath() const {
    Path path;
    if (points.empty()) return path;
    path.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    path.close();
    return path;
}

Path KlvCgPathCubicFullLine::createPath() const {
    Path path;
    if (points.empty()) return path;
    constexpr double kFactor = 0.1;
    const std::size_t n = points.size();
    path.moveTo(Point(points.front().x, 0));
    path.lineTo(points.front());
    for (std::size_t i = 1; i < n; ++i) {
        // At the ends the end point replaces the missing neighbour: for (0, 2), (10, 4), (20, 6)
        // the first segment has the handles (1, 2.2) and (8, 3.6).
        const Point a = points[i >= 2 ? i - 2 : 0];
        const Point b = points[i - 1];
        const Point c = points[i];
        const Point d = points[std::min(i + 1, n - 1)];
        const Point control1(b.x + kFactor * (c.x - a.x), b.y + kFactor * (c.y - a.y));
        const Point control2(c.x - kFactor * (d.x - b.x), c.y - kFactor * (d.y - b.y));
        path.curveTo(c, control1, control2);
    }
    path.lineTo(Point(points.back().x, 0));
    path.close();
    return path;
}

Path KlvCgPathTransform::createPath() const {
    Path path = origin ? origin->createPath() : Path();
    path.applyTransform(transform);
    return path;
}

Gradient KlvCgGradientLineral::createGradient() const {
    Gradient gradient;
    gradient.colors = colors;
    const std::size_t n = colors.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Three colours stand at 0, 0.5 and 1; a single one takes 0, which avoids dividing by
        // zero.
        gradient.locations.push_back(n == 1 ? 0.0 : static_cast<double>(i) / static_cast<double>(n - 1));
    }
    return gradient;
}

void KlvDrawerPath::drawInContext(GraphicsContext& context) const {
    if (!pathSource || (!fillColor && !strokeColor)) return;
    Path path = pathSource->createPath();
    path.usesEvenOddFillRule = false;
    if (fillColor) {
        context.setFillColor(*fillColor);
        context.fillPath(path);
    }
    // The stroke comes after the fill, which would otherwise cover the inner half of its width.
    if (strokeColor) {
        context.setStrokeColor(*strokeColor);
        context.strokePath(path);
    }
}

void KlvDrawerPathGradient::drawInContext(GraphicsContext& context) const {
    if (!pathSource || !gradientSource) return;
    const Path path = pathSource->createPath();
    const Gradient gradient = gradientSource->createGradient();
    // This test must come before the clip: clipping to an empty path would hide whatever is drawn
    // later in the same state.
    if (path.isEmpty() || gradient.colors.empty()) return;
    context.clip(path);
    context.drawLinearGradient(gradient, startPoint, endPoint, 0);
}

void KlvDrawerTransform::drawInContext(GraphicsContext& context) const {
    context.save();
    context.concat(transform);
    if (origin) origin->drawInContext(context);
    context.restore();
}

}  // namespace kelvra
