#pragma once
// An immutable bitmap image with a scale (pixels per point) and an orientation, as the phone's
// image class has it. Copies share their pixels.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/geometry/color.h"
#include "platform/geometry/geometry.h"

namespace kelvra {

// How the stored pixels are turned to be shown upright (the EXIF orientations).
enum class ImageOrientation { Up, Down, Left, Right, UpMirrored, DownMirrored, LeftMirrored, RightMirrored };
// How the middle of a stretchable image fills its rectangle.
enum class ImageResizingMode { Tile, Stretch };

// The largest size in pixels a picture will be drawn at: a map tile's edge, a view's size times
// the screen's scale, the screen.
struct PixelBox {
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelBox&, const PixelBox&) = default;
};
std::ostream& operator<<(std::ostream& os, const PixelBox& box);

// The size a picture of `width` x `height` pixels is decoded at to be drawn within `box`: its
// aspect ratio kept, scaled down (never up) to the smallest size that still covers the box (so it
// can fill it as well as fit it), and then to no more pixels than the box holds (a long panorama).
// Each side is at least 1; never more pixels than the box holds unless the picture is no larger
// already. A box without area leaves the size unchanged.
PixelBox fittedPixelSize(int width, int height, PixelBox box);

class Image {
public:
    // Pictures from outside: one that declares more pixels than this in its header is refused.
    static constexpr std::int64_t kMaxDeclaredPixels = std::int64_t{1} << 28;
    // Pictures that can only be decoded whole before they are scaled (formats other than JPEG and
    // non-interlaced PNG, or no box to fit): refused above this many pixels (128 MiB decoded).
    static constexpr std::int64_t kMaxWholeDecodePixels = std::int64_t{1} << 25;

    // An empty image (no pixels, size zero).
    Image();

    // Decodes PNG, JPEG or SVG bytes. A JPEG's EXIF orientation becomes the image's orientation
    // (the pixels stay as stored). An SVG is drawn at its own size in points at `scale`.
    static Result<Image> decode(std::span<const std::uint8_t> bytes, double scale = 1.0);
    static Result<Image> decode(std::string_view bytes, double scale = 1.0);
    // The same for a picture that is drawn no larger than `drawnAt`: the header is read first, and
    // the pixels are decoded straight at fittedPixelSize (in the upright orientation) without the
    // whole picture in memory where the format allows it (JPEG scales while decoding; a
    // non-interlaced PNG is read row by row and area-averaged). The image's scale is `scale`;
    // its size in points follows the pixels decoded. Every decode reserves its bytes from
    // DecodeBudget::shared() (and so may wait for other decodes); a picture beyond the limits
    // above or beyond that budget is an Error.
    static Result<Image> decode(std::span<const std::uint8_t> bytes, PixelBox drawnAt, double scale = 1.0);
    static Result<Image> fromFile(const std::string& path, double scale = 1.0);
    // Pixels given as rows of RGBA bytes, straight (not premultiplied) alpha.
    static Image fromRGBA(int pixelWidth, int pixelHeight, std::span<const std::uint8_t> rgba, double scale = 1.0);
    // A built-in image: "images/<name>.svg" of the resources, or a glyph of the icon font mapped
    // in "images/glyphs.json"; an extension ".png" and a "@2x" suffix are ignored. Drawn at the
    // screen's scale and kept. Nothing (and one log line per name) when there is no such image.
    static std::optional<Image> named(std::string_view name);
    // The same, with a visible placeholder in place of a missing image.
    static Image namedOrPlaceholder(std::string_view name);
    // A placeholder (a crossed magenta box) of the given size.
    static Image placeholder(Size size = Size(24, 24));
    // An image of the size filled with the colour (scale 0: the screen's scale).
    static Image withColor(const Color& color, Size size = Size(1, 1), double scale = 0);

    bool isNull() const;
    // Size in points, as shown (width and height swapped for the left and right orientations).
    Size size() const;
    double scale() const;
    ImageOrientation orientation() const;
    bool isPlaceholder() const;
    // Pixels as stored (before the orientation is applied).
    int pixelWidth() const;
    int pixelHeight() const;
    // True when both share the same pixels and settings (the same object on the phone).
    bool isSameImage(const Image& other) const { return d_ == other.d_; }

    Image withOrientation(ImageOrientation orientation) const;
    Image withScale(double scale) const;
    // The pixels redrawn upright (orientation Up); an upright image is returned unchanged.
    Image withFixedOrientation() const;
    // The image's shape in one colour: the image drawn, then the colour over it in the "source
    // in" blend mode (alpha kept, colour replaced). An empty image is returned unchanged.
    Image tinted(const Color& color) const;
    // Drawn at the given opacity.
    Image withAlpha(double alpha) const;
    // Drawn into an image of the size at the screen's scale; the aspect ratio is not kept.
    Image scaledToSize(Size size) const;
    // The part inside the rectangle in points (times the scale in pixels); keeps the scale.
    Image cropped(const Rect& rect) const;
    // Rotated about its centre into an image as large as the rotated bounding box.
    Image rotated(double radians) const;
    // A Gaussian blur of the given radius in points; the size stays the same.
    Image blurred(double radius) const;
    // Scaled down (upright) so that the longer side is at most `maxPixels` pixels; unchanged
    // when already that small.
    Image scaledDownToMaxPixels(int maxPixels) const;
    // Resampled (upright, area-averaged when shrinking) to exactly `width` x `height` pixels at
    // scale 1; the aspect ratio is not kept. Far cheaper than drawing a large photo into a context.
    Image scaledToPixels(int width, int height) const;

    // A stretchable image: the caps (in points) are drawn unscaled, the middle is stretched or
    // tiled when the image is drawn into a larger rectangle.
    Image resizable(const EdgeInsets& capInsets, ImageResizingMode mode = ImageResizingMode::Stretch) const;
    bool isResizable() const;
    EdgeInsets capInsets() const;
    ImageResizingMode resizingMode() const;

    // The colour of one pixel of the upright image; nothing outside it.
    std::optional<Color> pixelColor(int x, int y) const;
    // Upright pixels as rows of RGBA bytes, straight alpha.
    std::vector<std::uint8_t> rgbaPixels() const;

    // Encoded upright. Empty for an empty image.
    std::vector<std::uint8_t> pngData() const;
    // quality 0..1
    std::vector<std::uint8_t> jpegData(double quality) const;

    struct Data;
    const Data* data() const { return d_.get(); }
    explicit Image(std::shared_ptr<const Data> d) : d_(std::move(d)) {}

private:
    std::shared_ptr<const Data> d_;
};

// "Image(40 x 20 @2x)"
std::ostream& operator<<(std::ostream& os, const Image& image);

}  // namespace kelvra
