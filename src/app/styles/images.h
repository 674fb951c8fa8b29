#pragma once
// The image operations that all screens share, the tinted-icon loader with its in-memory cache,
// and the source-in tint of the newer screens. Everything draws through the platform's image
// contexts; apart from built-in images nothing here reads files, and nothing uses the network.
// Pictures of views are in app/ui_foundation/view_images.h.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/geometry/color.h"
#include "platform/geometry/geometry.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/image.h"
#include "platform/store/memory_cache.h"

namespace kelvra {

// Built-in icons, tinted on request, kept in an in-memory cache by name and colour.
// Thread-safe: the cache locks, and built-in images are loaded under the graphics engine's lock.
class KLVImageLoader {
public:
    using Cache = store::MemoryCache<Image>;

    // A new empty cache without count or cost limit (emptied under memory pressure).
    KLVImageLoader();
    explicit KLVImageLoader(std::shared_ptr<Cache> cache);

    const std::shared_ptr<Cache>& imageCache() const { return imageCache_; }

    // The built-in image of the name, filled with the colour through its shape when a colour is
    // given (imageWithColor below). Cached under the name, plus p_keyForColor when tinted; a later
    // request for the same name and colour returns the same image object. A name without a
    // built-in image gives nothing and nothing is cached for it.
    std::optional<Image> imageNamed(std::string_view name, const std::optional<Color>& color);

    // "-R-B-G-A": red, blue, green and alpha (in this order) times 255, truncated toward zero.
    // Colours that differ only below 1/255 share a key.
    static std::string p_keyForColor(const Color& color);

private:
    std::shared_ptr<Cache> imageCache_;
};

// --- Class operations.

// The process-wide loader, made on first use; setImageLoader replaces it.
std::shared_ptr<KLVImageLoader> imageLoader();
void setImageLoader(std::shared_ptr<KLVImageLoader> loader);
// imageNamed of the shared loader.
std::optional<Image> imageNamed(std::string_view name, const std::optional<Color>& color);

// A 1 × 1 point image of the colour.
Image imageWithColor(const Color& color);
// An image of the size, not opaque, at the screen's scale, filled with the colour.
Image imageWithColor(const Color& color, Size size);
// Draws the image upright into the context at the size, makes an image of it and releases the
// context.
Image drawImageWithFixedOrientation(const Image& image, std::unique_ptr<ImageContext> context, Size size);

// --- Operations on an image.

// The image's shape filled with the colour: same size and scale, the image used as a clipping
// mask and the colour filling the whole rectangle (the tint of icons).
Image imageWithColor(const Image& image, const Color& color);
// The part inside the rectangle in points (times the scale in pixels when the scale is above
// 1); the result keeps the scale.
Image crop(const Image& image, const Rect& rect);
// Drawn into a new image of the size (not opaque, screen scale); the aspect ratio is not kept.
Image resize(const Image& image, Size size);
// Rotated about its centre (clockwise on screen for a positive angle) into an image as large as
// the rotated bounding box.
Image rotatedImageByRadian(const Image& image, double radians);
// Draws the image in a rectangle of the frame's size rotated about (frame width / 2, frame height
// / 2) of the context; the frame's origin is not used; the context's state is kept.
void rotateByRadian(const Image& image, double radians, const Rect& frame, GraphicsContext& context);
// The pixels redrawn upright; an upright image is returned unchanged.
Image imageWithFixedOrientation(const Image& image);
// Drawn at the given opacity.
Image imageByApplyingAlpha(const Image& image, double alpha);
// The colour of the pixel under the point (in points), as a 1 × 1 premultiplied RGBA context
// reads it: red, green and blue come premultiplied by alpha. Nothing outside the image.
std::optional<Color> colorAtPixel(const Image& image, Point point);
// A thumbnail of the image's PNG encoding whose longer side is at most `side` pixels (never
// enlarged), scale 1.
Image thumbnailWithSide(const Image& image, int side);
// Scaled down, upright, at scale 1, so that the longer side is at most `maximum` (ratio r = the
// larger of width / maximum and height / maximum; r below 1 returns the image unchanged;
// otherwise (width / r) × (height / r) truncated to whole pixels). A maximum of 0 or less returns
// the image unchanged.
Image cropWithMaxDimension(const Image& image, double maximum);

// The newer screens' tint: the image drawn, then the colour over the whole rectangle in the
// "source in" blend mode (alpha kept, colour replaced); same size and scale. An empty image is
// returned unchanged.
Image klv_tinted(const Image& image, const Color& color);

}  // namespace kelvra
