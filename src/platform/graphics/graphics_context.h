#pragma once
// A drawing context like the phone's: a current state (transform, clip, colours, line style,
// alpha, blend mode, shadow) saved and restored on a stack, and operations that fill and stroke
// paths, draw gradients, images and text, clip to paths, masks and glyphs, and composite
// transparency layers. Coordinates are points, y down; the context maps them to pixels at its
// scale.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/geometry/color.h"
#include "platform/geometry/geometry.h"
#include "platform/graphics/attributed_string.h"
#include "platform/graphics/image.h"
#include "platform/graphics/path.h"
#include "platform/graphics/text_layout.h"

namespace kelvra {

enum class BlendMode {
    Normal, Multiply, Screen, Overlay, Darken, Lighten, ColorDodge, ColorBurn, Difference,
    Clear, Copy, SourceIn, SourceOut, SourceAtop, DestinationOver, DestinationIn, DestinationOut,
    DestinationAtop, Xor, PlusLighter
};
enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };

struct Gradient {
    std::vector<Color> colors;
    // One location (0..1) per colour; empty for evenly spread colours.
    std::vector<double> locations;
};

// Whether a gradient also paints before its start and after its end.
namespace GradientDrawing {
constexpr unsigned DrawsBeforeStart = 1;
constexpr unsigned DrawsAfterEnd = 2;
}  // namespace GradientDrawing

class GraphicsContext {
public:
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    // Draws through a host's painter (a QPainter* that stays valid while this context lives),
    // whose device is `sizeInPoints` × `scale` pixels.
    static std::unique_ptr<GraphicsContext> forNativePainter(void* qpainter, Size sizeInPoints, double scale);

    Size size() const;
    double scale() const;

    void save();
    void restore();

    // The current transform maps user space to points (the scale to pixels is not included).
    void translate(double tx, double ty);
    void scaleBy(double sx, double sy);
    void rotate(double radians);
    void concat(const AffineTransform& t);
    AffineTransform ctm() const;
    // True when the current transform only moves by whole device pixels (no scaling, turning or
    // fraction of a pixel): a picture drawn at the context's scale then lands pixel on pixel.
    bool isPixelAlignedTranslation() const;

    void setFillColor(const Color& color);
    void setStrokeColor(const Color& color);
    void setLineWidth(double width);
    void setLineCap(LineCap cap);
    void setLineJoin(LineJoin join);
    void setMiterLimit(double limit);
    // Dash lengths in user space; empty for a solid line.
    void setLineDash(double phase, std::vector<double> lengths);
    void setAlpha(double alpha);
    void setBlendMode(BlendMode mode);
    // A shadow under everything drawn from now on: offset and blur in points (not changed by the
    // transform). A clear colour switches it off.
    void setShadow(Size offset, double blur, const Color& color = Color(0, 0, 0, 1.0 / 3.0));
    void clearShadow();
    // True with alpha 1, the normal blend mode and no shadow: drawing a picture of several shapes
    // then gives what drawing the shapes one by one gives.
    bool compositesPlainly() const;
    void setShouldAntialias(bool antialias);

    void fillPath(const Path& path);
    void strokePath(const Path& path);
    void fillRect(const Rect& rect);
    void strokeRect(const Rect& rect);
    void fillEllipse(const Rect& rect);
    void strokeLine(Point from, Point to);
    // Makes the rectangle transparent.
    void clearRect(const Rect& rect);

    // Intersects the clip with the path (by its fill rule), a rectangle, the alpha of an image
    // drawn into a rectangle, or the glyphs of a text laid out in a rectangle.
    void clip(const Path& path);
    void clipToRect(const Rect& rect);
    void clipToMask(const Rect& rect, const Image& mask);
    // The same with the alpha of what `drawMask` draws (in the current user space, its clip the
    // rectangle): drawn straight into a mask of the part of the rectangle that is visible.
    void clipToMask(const Rect& rect, const std::function<void(GraphicsContext&)>& drawMask);
    // The same with the alpha of a linear gradient as drawLinearGradient draws it; the gradient is
    // applied when the clip ends, with no mask image.
    void clipToLinearGradient(const Rect& rect, const Gradient& gradient, Point start, Point end, unsigned options = 0);
    void clipToText(const AttributedString& text, const Rect& rect, const TextLayoutOptions& options = {});
    // The clip's bounding box in user space.
    Rect clipBoundingBox() const;

    void drawLinearGradient(const Gradient& gradient, Point start, Point end, unsigned options = 0);
    void drawRadialGradient(const Gradient& gradient, Point startCenter, double startRadius, Point endCenter,
                            double endRadius, unsigned options = 0);

    // Draws the image upright into the rectangle, stretching or tiling a resizable image's
    // middle.
    void drawImage(const Image& image, const Rect& rect);
    void drawImage(const Image& image, Point at);
    void drawImage(const Image& image, const Rect& rect, BlendMode mode, double alpha);
    // Draws the image upright into the rectangle and that through a projective map (before the
    // current transform), row-major [a b c; d e f; g h i]: a point (x, y) lands on
    // ((a·x + b·y + c) / w, (d·x + e·y + f) / w) with w = g·x + h·y + i, which must stay positive
    // over the rectangle. One pass over the pixels covered, sampled bilinearly.
    void drawImage(const Image& image, const Rect& rect, const std::array<double, 9>& projection);

    // Lays the text out in the rectangle from its top (as measureText does) and draws it.
    TextMetrics drawText(const AttributedString& text, const Rect& rect, const TextLayoutOptions& options = {});
    // One line per paragraph, the first baseline placed by the text's ascent below `at`.
    TextMetrics drawText(const AttributedString& text, Point at);

    // Starts a layer drawn into on its own and composited with the alpha, blend mode and shadow in
    // force now (which the layer starts without). Acts as save(); endTransparencyLayer restores.
    void beginTransparencyLayer();
    void endTransparencyLayer();

    struct Impl;

private:
    explicit GraphicsContext(std::unique_ptr<Impl> impl);
    friend class ImageContext;
    std::unique_ptr<Impl> d_;
};

// An off-screen bitmap of a size in points at a scale (0: the screen's scale), cleared to
// transparent (black when opaque, as on the phone). Its pixels are made when something is first
// drawn into it (or its image is asked for): a context nothing draws into costs no bitmap.
//
// The size times the scale is rounded up to whole pixels, saturating; a context of more than
// kMaxImageContextPixels pixels (or a NaN or infinite side) is empty: it draws nothing and gives an
// empty image.
class ImageContext {
public:
    static constexpr std::int64_t kMaxImageContextPixels = std::int64_t{1} << 28;

    ImageContext(Size size, bool opaque = false, double scale = 0);
    ~ImageContext();
    ImageContext(const ImageContext&) = delete;
    ImageContext& operator=(const ImageContext&) = delete;

    GraphicsContext& context() { return *context_; }
    // Whether anything has been drawn (or cleared) into the context so far.
    bool hasDrawn() const;
    // What has been drawn so far, as an image at the context's scale. An empty size gives an empty
    // image.
    Image image() const;

private:
    std::unique_ptr<GraphicsContext> context_;
};

// Draws with `draw` into a new image.
Image renderImage(Size size, double scale, bool opaque, const std::function<void(GraphicsContext&)>& draw);

// The off-screen pixel buffers the drawing code of the calling thread has taken so far (image
// contexts, transparency layers, masks): how many, their bytes, and how many of them were kept
// buffers used again rather than fresh memory.
struct OffscreenBufferCounts {
    std::uint64_t buffers = 0;
    std::uint64_t bytes = 0;
    std::uint64_t reused = 0;
};
OffscreenBufferCounts offscreenBufferCounts();

// The current context of the calling thread, as the phone keeps it for drawing code: views push
// the context they draw into.
GraphicsContext* currentGraphicsContext();
void pushGraphicsContext(GraphicsContext& context);
void popGraphicsContext();

}  // namespace kelvra
