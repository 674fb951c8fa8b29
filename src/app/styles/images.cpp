/*
 * Loads named pictures through a caching loader and offers the picture operations used by the
 * application: filling, tinting, cropping, turning, scaling and reading a pixel. The free
 * imageNamed goes to a process-wide loader, created on first use and replaceable, which keeps each
 * result under its name plus the tint. The remaining functions keep no state; they draw into a
 * context or hand the work to the platform's image type.
 */
#include "app/styles/images.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/foundation/numeric.h"

namespace kelvra {

KLVImageLoader::KLVImageLoader() : imageCache_(std::make_shared<Cache>()) {}

KLVImageLoader::KLVImageLoader(std::shared_ptr<Cache> cache)
    : imageCache_(cache ? std::move(cache) : std::make_shared<Cache>()) {}

// Blue is written before green, so opaque pure green gives "-0-0-255-255". Colours whose
// components come out as the same whole numbers share one cache entry.
std::string KLVImageLoader::p_keyForColor(const Color& color) {
    auto component = [](double v) { return std::to_string(saturatingCast<int>(v * 255.0)); };
    return "-" + component(color.red) + "-" + component(color.blue) + "-" + component(color.green) + "-" +
           component(color.alpha);
}

std::optional<Image> KLVImageLoader::imageNamed(std::string_view name, const std::optional<Color>& color) {
    std::string key(name);
    if (color) key += p_keyForColor(*color);
    if (auto cached = imageCache_->object(key)) return cached;
    std::optional<Image> image = Image::named(name);
    // A missing picture is not cached, so the next call asks the platform again.
    if (!image) return std::nullopt;
    if (color) image = imageWithColor(*image, *color);
    imageCache_->setObject(key, *image);
    return image;
}

namespace {

std::mutex& loaderMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<KLVImageLoader>& loaderSlot() {
    static std::shared_ptr<KLVImageLoader> loader;
    return loader;
}

}  // namespace

std::shared_ptr<KLVImageLoader> imageLoader() {
    std::lock_guard lock(loaderMutex());
    auto& slot = loaderSlot();
    if (!slot) slot = std::make_shared<KLVImageLoader>();
    // The caller gets its own reference, so a loader in use survives being replaced from another
    // thread.
    return slot;
}

void setImageLoader(std::shared_ptr<KLVImageLoader> loader) {
    std::lock_guard lock(loaderMutex());
    // Setting null is allowed: the next imageLoader() call then creates a fresh loader with an
    // empty cache.
    loaderSlot() = std::move(loader);
}

std::optional<Image> imageNamed(std::string_view name, const std::optional<Color>& color) {
    return imageLoader()->imageNamed(name, color);
}

Image imageWithColor(const Color& color) { return imageWithColor(color, Size(1, 1)); }

Image imageWithColor(const Color& color, Size size) {
    return renderImage(size, 0, false, [&](GraphicsContext& c) {
        c.setFillColor(color);
        c.fillRect(Rect(Point(), size));
    });
}

Image drawImageWithFixedOrientation(const Image& image, std::unique_ptr<ImageContext> context, Size size) {
    if (!context) return Image();
    // The context draws images upright whatever their orientation.
    context->context().drawImage(image, Rect(Point(), size));
    Image result = context->image();
    context.reset();
    return result;
}

Image imageWithColor(const Image& image, const Color& color) {
    if (image.isNull()) return image;
    const Rect rect(Point(), image.size());
    return renderImage(image.size(), image.scale(), false, [&](GraphicsContext& c) {
        // The image serves only as a mask: its shape stays and its own colours give way to the one
        // given. Passing on its scale keeps the pixel size.
        c.clipToMask(rect, image);
        c.setFillColor(color);
        c.fillRect(rect);
    });
}

Image crop(const Image& image, const Rect& rect) {
    if (image.isNull()) return image;
    // The platform's crop always multiplies by the scale; a scale up to 1 takes the rectangle as
    // pixels.
    const double s = image.scale();
    if (s > 1) return image.cropped(rect);
    // At scale 0.5 a width of 10 is passed as 20, and the platform's multiplication brings it back
    // to 10 pixels.
    return image.cropped(Rect(rect.minX() / s, rect.minY() / s, rect.width() / s, rect.height() / s));
}

Image resize(const Image& image, Size size) { return image.scaledToSize(size); }

Image rotatedImageByRadian(const Image& image, double radians) { return image.rotated(radians); }

void rotateByRadian(const Image& image, double radians, const Rect& frame, GraphicsContext& context) {
    const double w = frame.width(), h = frame.height();
    context.save();
    // Moving the origin to the centre first makes the image turn about its middle instead of its
    // corner. Only the frame's size counts, so the caller places the context beforehand.
    context.translate(w / 2, h / 2);
    context.rotate(radians);
    context.drawImage(image, Rect(-w / 2, -h / 2, w, h));
    context.restore();
}

Image imageWithFixedOrientation(const Image& image) { return image.withFixedOrientation(); }

Image imageByApplyingAlpha(const Image& image, double alpha) { return image.withAlpha(alpha); }

std::optional<Color> colorAtPixel(const Image& image, Point point) {
    const Size size = image.size();
    // Written as a negated range test so that a NaN coordinate is rejected too.
    if (image.isNull() || !(point.x >= 0 && point.y >= 0 && point.x < size.width && point.y < size.height)) {
        return std::nullopt;
    }
    const double x = std::trunc(point.x), y = std::trunc(point.y);
    ImageContext pixel(Size(1, 1), false, 1);
    // Shifts the image so that the wanted point lands on a context of one pixel: (3.7, 2.2) is
    // truncated to (3, 2) and drawn at (-3, -2).
    pixel.context().drawImage(image, Rect(-x, -y, size.width, size.height), BlendMode::Copy, 1);
    const std::optional<Color> c = pixel.image().pixelColor(0, 0);
    if (!c) return std::nullopt;
    // The bytes of a premultiplied context, each divided by 255.
    auto byte = [](double v) { return std::round(std::clamp(v, 0.0, 1.0) * 255.0) / 255.0; };
    // The components come back multiplied by alpha: full red at alpha 128/255 is returned with red
    // 128/255.
    return Color(byte(c->red * c->alpha), byte(c->green * c->alpha), byte(c->blue * c->alpha), byte(c->alpha));
}

Image thumbnailWithSide(const Image& image, int side) {
    // Decoding the PNG bytes again at scale 1 makes a point equal a pixel, whatever the source's
    // scale. An image that cannot be decoded gives an empty one.
    auto decoded = Image::decode(image.pngData(), 1.0);
    if (!decoded) return Image();
    return decoded->scaledDownToMaxPixels(side);
}

Image cropWithMaxDimension(const Image& image, double maximum) {
    if (image.isNull() || !(maximum > 0)) return image;
    const Size size = image.size();
    // The larger ratio decides, so both sides fit: 200 x 100 with a maximum of 50 gives ratios 4
    // and 2, hence 50 x 25. Fractions are cut off, and a ratio below 1 means the image already
    // fits and is not enlarged.
    const double ratio = std::max(size.width / maximum, size.height / maximum);
    if (ratio < 1) return image;
    const int width = static_cast<int>(size.width / ratio), height = static_cast<int>(size.height / ratio);
    return image.scaledToPixels(width, height);
}

Image klv_tinted(const Image& image, const Color& color) { return image.tinted(color); }

}  // namespace kelvra
