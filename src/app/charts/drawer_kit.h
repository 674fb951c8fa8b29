#pragma once
// Small composable drawing blocks: a path source makes a path, a gradient source makes a gradient
// and a drawer draws into a context. Concrete types wrap one another (a transformed path, a path
// filled with a gradient, a drawer under a transform). All are immutable after creation.

#include <memory>
#include <optional>
#include <vector>

#include "platform/geometry/color.h"
#include "platform/geometry/geometry.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/path.h"

namespace kelvra {

class KlvCgPathSource {
public:
    virtual ~KlvCgPathSource() = default;
    virtual Path createPath() const = 0;
};

class KlvCgGradientSource {
public:
    virtual ~KlvCgGradientSource() = default;
    virtual Gradient createGradient() const = 0;
};

class KlvDrawer {
public:
    virtual ~KlvDrawer() = default;
    virtual void drawInContext(GraphicsContext& context) const = 0;
};

// A stored path, returned as it is.
class KlvCgPathDefault : public KlvCgPathSource {
public:
    explicit KlvCgPathDefault(Path storedPath) : path(std::move(storedPath)) {}
    Path createPath() const override { return path; }
    const Path path;
};

// A closed polygon through the points.
class KlvCgPathLine : public KlvCgPathSource {
public:
    explicit KlvCgPathLine(std::vector<Point> polygon) : points(std::move(polygon)) {}
    Path createPath() const override;
    const std::vector<Point> points;
};

// The closed outline of the area between a smooth curve through the points and the line y = 0.
// The handles are always a tenth of the neighbouring chords; `intensity` is kept for callers but
// does not change the curve. No points give an empty path.
class KlvCgPathCubicFullLine : public KlvCgPathSource {
public:
    KlvCgPathCubicFullLine(std::vector<Point> curvePoints, double curveIntensity)
        : points(std::move(curvePoints)), intensity(curveIntensity) {}
    Path createPath() const override;
    const std::vector<Point> points;
    const double intensity;
};

// The origin's path with the transform applied to every point.
class KlvCgPathTransform : public KlvCgPathSource {
public:
    KlvCgPathTransform(std::shared_ptr<const KlvCgPathSource> source, AffineTransform pathTransform)
        : origin(std::move(source)), transform(pathTransform) {}
    Path createPath() const override;
    const std::shared_ptr<const KlvCgPathSource> origin;
    const AffineTransform transform;
};

// A gradient through the colours at evenly spaced locations.
class KlvCgGradientLineral : public KlvCgGradientSource {
public:
    explicit KlvCgGradientLineral(std::vector<Color> gradientColors) : colors(std::move(gradientColors)) {}
    Gradient createGradient() const override;
    const std::vector<Color> colors;
};

// Fills the path (non-zero winding) when a fill colour is set, then strokes it when a stroke
// colour is set, with the context's current line width.
class KlvDrawerPath : public KlvDrawer {
public:
    KlvDrawerPath(std::shared_ptr<const KlvCgPathSource> source, std::optional<Color> stroke, std::optional<Color> fill)
        : pathSource(std::move(source)), strokeColor(stroke), fillColor(fill) {}
    void drawInContext(GraphicsContext& context) const override;
    const std::shared_ptr<const KlvCgPathSource> pathSource;
    const std::optional<Color> strokeColor;
    const std::optional<Color> fillColor;
};

// Clips the context to the path and draws the linear gradient from start to end, not extended
// beyond either. The clip stays: run it inside a KlvDrawerTransform, whose saved state removes it.
// An empty path or a gradient without colours draws nothing (and leaves the clip alone).
class KlvDrawerPathGradient : public KlvDrawer {
public:
    KlvDrawerPathGradient(std::shared_ptr<const KlvCgPathSource> path, std::shared_ptr<const KlvCgGradientSource> gradient,
                          Point start, Point end)
        : pathSource(std::move(path)), gradientSource(std::move(gradient)), startPoint(start), endPoint(end) {}
    void drawInContext(GraphicsContext& context) const override;
    const std::shared_ptr<const KlvCgPathSource> pathSource;
    const std::shared_ptr<const KlvCgGradientSource> gradientSource;
    const Point startPoint;
    const Point endPoint;
};

// Lets the origin draw under the transform, inside a saved and restored state.
class KlvDrawerTransform : public KlvDrawer {
public:
    KlvDrawerTransform(std::shared_ptr<const KlvDrawer> drawer, AffineTransform drawerTransform)
        : origin(std::move(drawer)), transform(drawerTransform) {}
    void drawInContext(GraphicsContext& context) const override;
    const std::shared_ptr<const KlvDrawer> origin;
    const AffineTransform transform;
};

}  // namespace kelvra
