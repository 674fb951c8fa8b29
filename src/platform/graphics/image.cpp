/*
 * Turns encoded bytes, raw pixels and built-in names into pictures held as premultiplied ARGB32,
 * and derives new pictures from them. Decoding checks the declared size and reserves a share of
 * the process's decode budget before the bitmap is allocated, then keeps that share with the
 * pixels. Pixels stay as stored beside an orientation; code that draws or reads them goes through
 * uprightPixels, which turns them once and remembers the result. Derived images get a Data of
 * their own, so one that is already shared is not changed apart from that remembered turn.
 * Built-in names are resolved to an SVG file or an icon-font glyph under one lock, and hits and
 * misses are both cached.
 */
#include "platform/graphics/image.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRawFont>
#include <QSvgRenderer>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <numbers>
#include <ostream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>
#include <spng.h>

#include "platform/foundation/numeric.h"
#include "platform/graphics/decode_budget.h"
#include "platform/graphics/engine.h"
#include "platform/graphics/image_words.h"

namespace kelvra {

// Images share this by pointer. The code here fills in a Data before wrapping it in an Image and
// afterwards writes only the upright pair, so a change of setting starts from copySettings().
struct Image::Data {
    QImage pixels;  // as stored, premultiplied ARGB32
    // Stored pixels per point: size() divides by it, so it has to stay above zero.
    double scale = 1;
    // How the stored pixels must be turned to be seen upright. It describes `pixels`, so code that
    // stores already turned pixels must set it back to Up.
    ImageOrientation orientation = ImageOrientation::Up;
    bool resizable = false;
    EdgeInsets caps;
    ImageResizingMode mode = ImageResizingMode::Stretch;
    bool placeholder = false;
    // The decoded pixels' place on the process's total of decoded pictures, given back when the
    // last image sharing them goes.
    std::shared_ptr<const void> budgetHold;

    // Lets several threads ask for the upright pixels at once while only one turns them. A
    // once_flag cannot be copied, which is why this struct is copied field by field.
    mutable std::once_flag uprightOnce;
    // Filled on first use, and only for orientations other than Up. uprightPixels hands out a
    // reference to it, valid as long as this Data lives.
    mutable QImage upright;

    // A new field must be added here by hand or derived images lose it. The upright cache is left
    // out on purpose: callers go on to change the pixels or the orientation, and a copied cache
    // would answer with the old picture.
    std::shared_ptr<Data> copySettings() const {
        auto d = std::make_shared<Data>();
        // QImage shares its buffer between copies, so this costs no pixel copy.
        d->pixels = pixels;
        d->scale = scale;
        d->orientation = orientation;
        d->resizable = resizable;
        d->caps = caps;
        d->mode = mode;
        d->placeholder = placeholder;
        d->budgetHold = budgetHold;
        return d;
    }
};

namespace graphics_detail {

// Works in place on the image, with sigma in pixels: blurred() multiplies its radius by the scale
// first.
void blurImage(QImage& image, double sigma, bool clampEdges);

namespace {

bool isMirrored(ImageOrientation o) {
    return o == ImageOrientation::UpMirrored || o == ImageOrientation::DownMirrored ||
           o == ImageOrientation::LeftMirrored || o == ImageOrientation::RightMirrored;
}

// The orientations that swap width and height when turned. size() and the fitting box in
// decodeImage both depend on this.
bool isSideways(ImageOrientation o) {
    return o == ImageOrientation::Left || o == ImageOrientation::Right || o == ImageOrientation::LeftMirrored ||
           o == ImageOrientation::RightMirrored;
}

// The stored pixels turned upright: mirrored first (for the mirrored orientations), then rotated.
QImage uprightOf(const QImage& raw, ImageOrientation o) {
    // The mirroring is left to right and comes before the turn; the other order would give a
    // different picture for the sideways cases.
    QImage img = isMirrored(o) ? raw.mirrored(true, false) : raw;
    switch (o) {
    case ImageOrientation::Up:
    case ImageOrientation::UpMirrored: return img;
    case ImageOrientation::Down:
    case ImageOrientation::DownMirrored: return img.transformed(QTransform().rotate(180));
    // Positive angles turn clockwise with y pointing down, so 270 is a quarter turn anticlockwise.
    case ImageOrientation::Left:
    case ImageOrientation::LeftMirrored: return img.transformed(QTransform().rotate(270));
    case ImageOrientation::Right:
    case ImageOrientation::RightMirrored: return img.transformed(QTransform().rotate(90));
    }
    return img;
}

// Qt's reading of the EXIF orientation: mirror and flip first, then a quarter turn clockwise.
ImageOrientation orientationFromQt(QImageIOHandler::Transformations t) {
    const bool mirror = t.testFlag(QImageIOHandler::TransformationMirror);
    const bool flip = t.testFlag(QImageIOHandler::TransformationFlip);
    const bool rotate = t.testFlag(QImageIOHandler::TransformationRotate90);
    if (!rotate) {
        // Mirror and flip together are a half turn, so they become Down. A flip alone equals a
        // mirror followed by a half turn, which is what uprightOf does for DownMirrored.
        if (mirror && flip) return ImageOrientation::Down;
        if (mirror) return ImageOrientation::UpMirrored;
        if (flip) return ImageOrientation::DownMirrored;
        return ImageOrientation::Up;
    }
    // The same identities with the quarter turn added: 180 + 90 = 270 degrees gives Left, and a
    // flip gives a mirror plus 270 degrees, LeftMirrored.
    if (mirror && flip) return ImageOrientation::Left;
    if (mirror) return ImageOrientation::RightMirrored;
    if (flip) return ImageOrientation::LeftMirrored;
    return ImageOrientation::Right;
}

// Takes the image by value so that a caller can move in the sole owner of a buffer and have it
// converted without a second one. A null image comes back null.
QImage premultiplied(QImage img) {
    // In place where the toolkit can (the decoder's own buffer is not copied).
    if (img.format() != QImage::Format_ARGB32_Premultiplied)
        img = std::move(img).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return img;
}

// Negative sides count as zero, and a zero side gives a null image, so callers whose size may
// round to nothing have to expect one.
QImage newBitmap(int w, int h) {
    QImage img(std::max(w, 0), std::max(h, 0), QImage::Format_ARGB32_Premultiplied);
    // QImage leaves new memory uninitialised; without this, drawing would blend with whatever was
    // there.
    img.fill(Qt::transparent);
    // 2835 dots per metre is 72 to the inch, so a length in typographic points comes out as the
    // same number of pixels.
    img.setDotsPerMeterX(2835);
    img.setDotsPerMeterY(2835);
    return img;
}

// Hints belong to the painter, not the bitmap, so each new painter that needs smooth edges and
// scaling has to be given them again.
void setSmooth(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing);
}

// Returns no bytes both for a null image and when the writer fails. A negative quality leaves the
// format's default in place.
std::vector<std::uint8_t> encode(const QImage& img, const char* format, int quality) {
    if (img.isNull()) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0) writer.setQuality(quality);
    if (!writer.write(img)) return {};
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// All failures here share one domain and code, so callers can tell them apart only by the text.
Error imageError(std::string description) {
    return Error::make("KelvraGraphicsErrorDomain", 1, std::move(description));
}

// Leading white space is skipped. After an XML declaration the search for the root tag reaches
// 4096 bytes, because a doctype or comments may stand before it.
bool looksLikeSvg(const QByteArray& bytes) {
    const QByteArray head = bytes.left(512).trimmed();
    return head.startsWith("<svg") || (head.startsWith("<?xml") && bytes.left(4096).contains("<svg"));
}

// Takes the drawing's own default size times the scale and reserves no decode budget. It serves
// the built-in drawings; decodeImage does its own size check and reservation instead.
QImage renderSvg(QSvgRenderer& renderer, double scale) {
    const QSizeF size = renderer.defaultSize();
    QImage img = newBitmap(static_cast<int>(std::lround(size.width() * scale)),
                           static_cast<int>(std::lround(size.height() * scale)));
    QPainter p(&img);
    setSmooth(p);
    renderer.render(&p, QRectF(0, 0, img.width(), img.height()));
    return img;
}

}  // namespace

// The reference points into the image's shared data (or to a static empty picture), so the image
// must be kept alive while it is used.
const QImage& uprightPixels(const Image& image) {
    static const QImage kEmpty;
    const Image::Data* d = image.data();
    if (!d) return kEmpty;
    if (d->orientation == ImageOrientation::Up) return d->pixels;
    // Concurrent first callers wait here for one turn of the pixels. premultiplied() keeps the
    // storage format right whatever format the turn returns.
    std::call_once(d->uprightOnce, [d] { d->upright = premultiplied(uprightOf(d->pixels, d->orientation)); });
    return d->upright;
}

// The common way from a toolkit picture to an Image. A null picture gives the empty image, and a
// scale that is zero, negative or NaN becomes 1. No budget hold is attached.
Image imageFromQImage(QImage pixels, double scale) {
    if (pixels.isNull()) return Image();
    auto d = std::make_shared<Image::Data>();
    d->pixels = premultiplied(std::move(pixels));
    d->scale = scale > 0 ? scale : 1;
    return Image(std::move(d));
}

}  // namespace graphics_detail

using graphics_detail::imageFromQImage;
using graphics_detail::newBitmap;
using graphics_detail::setSmooth;
using graphics_detail::uprightPixels;

// The empty image has no Data at all, which is why the members test d_ or isNull() before reading
// it.
Image::Image() = default;

namespace graphics_detail {
namespace {

// Four bytes a pixel, multiplied as size_t rather than int. decodeImage also passes a ready pixel
// count as the width, with a height of 1.
std::size_t pixelBytes(std::int64_t width, std::int64_t height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

bool isPngData(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The length test has to come first, as std::equal reads eight bytes without checking.
    return bytes.size() >= 8 && std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin());
}

std::string sizeText(std::int64_t width, std::int64_t height) {
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

// Also used when the declared size is allowed but decoding it whole would cost too much; the text
// names the source's size in both cases.
Error tooLarge(std::int64_t width, std::int64_t height) {
    return imageError("image declares " + sizeText(width, height) + ", more than can be decoded");
}

// Frees the decoder on each early return of decodeImage. The context is null if it could not be
// created, so it is tested before use.
struct SpngContext {
    spng_ctx* ctx = spng_ctx_new(0);
    ~SpngContext() {
        if (ctx) spng_ctx_free(ctx);
    }
};

// A non-interlaced PNG decoded one row at a time, each row area-averaged (in premultiplied
// alpha) into the rows of the target: only one source row and one row of sums are held besides
// the target's pixels, however large the picture declares itself.
Result<QImage> decodePngRows(spng_ctx* ctx, int width, int height, PixelBox target) {
    // The target must not be larger than the source on either side, which fittedPixelSize
    // guarantees. Otherwise some target columns would get no source pixels and the averaging would
    // divide by zero.
    const int tw = target.width, th = target.height;
    QImage out(tw, th, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return imageError("could not allocate the decoded image");
    // In progressive mode this call only prepares the decoder, hence the null buffer; the rows are
    // fetched one by one below.
    int status = spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_PROGRESSIVE | SPNG_DECODE_TRNS);
    if (status != 0) return imageError(std::string("could not decode PNG image: ") + spng_strerror(status));
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
    // Maps a source column to its target column, with columnCount saying how many fall into each.
    // For 5 columns into 2, x * 2 / 5 gives 0 0 0 1 1, so the counts are 3 and 2.
    std::vector<int> columnOf(static_cast<std::size_t>(width));
    std::vector<std::uint32_t> columnCount(static_cast<std::size_t>(tw), 0);
    for (int x = 0; x < width; ++x) {
        columnOf[static_cast<std::size_t>(x)] = static_cast<int>(static_cast<std::int64_t>(x) * tw / width);
        ++columnCount[static_cast<std::size_t>(columnOf[static_cast<std::size_t>(x)])];
    }
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(tw) * 4, 0);
    int targetRow = 0;
    std::uint64_t rowsSummed = 0;
    // Writes the finished target row and clears the sums for the next. Adding n / 2 rounds to
    // nearest: 3 columns by 2 rows make n = 6, and a sum of 1000 gives 1003 / 6 = 167.
    const auto emitRow = [&] {
        auto* line = reinterpret_cast<std::uint32_t*>(out.scanLine(targetRow));
        for (int tx = 0; tx < tw; ++tx) {
            const std::uint64_t n = columnCount[static_cast<std::size_t>(tx)] * rowsSummed;
            std::uint64_t* s = &sums[static_cast<std::size_t>(tx) * 4];
            const auto avg = [&](int c) { return static_cast<std::uint32_t>((s[c] + n / 2) / n); };
            // The sums are in the decoder's order, red, green, blue, alpha, while an ARGB32 word
            // has alpha on top. No colour can exceed its alpha here, since each term added was
            // already at most its pixel's alpha.
            line[tx] = (avg(3) << 24) | (avg(0) << 16) | (avg(1) << 8) | avg(2);
            s[0] = s[1] = s[2] = s[3] = 0;
        }
        rowsSummed = 0;
    };
    for (int y = 0; y < height; ++y) {
        status = spng_decode_row(ctx, row.data(), row.size());
        // The decoder reports end of image together with the last row, so that status still comes
        // with pixels to be summed.
        const bool last = status == SPNG_EOI;
        if (status != 0 && !last) return imageError(std::string("could not decode PNG image: ") + spng_strerror(status));
        // The end must come exactly at the last row: sooner means missing rows, and a last row
        // without it means the decoder expects more.
        if (last != (y == height - 1)) return imageError("could not decode PNG image: rows missing");
        // The same mapping as for columns. As the target is no taller than the source, ty grows by
        // at most one a row, so no target row is skipped: 5 rows into 2 go to 0 0 0 1 1.
        const int ty = static_cast<int>(static_cast<std::int64_t>(y) * th / height);
        if (ty != targetRow) {
            emitRow();
            targetRow = ty;
        }
        const std::uint8_t* p = row.data();
        for (int x = 0; x < width; ++x, p += 4) {
            const std::uint32_t a = p[3];
            std::uint64_t* s = &sums[static_cast<std::size_t>(columnOf[static_cast<std::size_t>(x)]) * 4];
            // A shortcut for the usual opaque pixel; the formula below gives the same values at
            // alpha 255.
            if (a == 255) {
                s[0] += p[0];
                s[1] += p[1];
                s[2] += p[2];
            } else {
                // Colours are weighted by alpha before they are averaged, so the hidden colour of
                // transparent pixels does not bleed into the edges. A value of 200 at alpha 128
                // adds (25600 + 127) / 255 = 100.
                s[0] += (p[0] * a + 127) / 255;
                s[1] += (p[1] * a + 127) / 255;
                s[2] += (p[2] * a + 127) / 255;
            }
            s[3] += a;
        }
        ++rowsSummed;
    }
    // The loop emits a row only when the next one begins, so the last is still waiting here.
    emitRow();
    return out;
}

// What libjpeg's scaling leaves to decode for a target: the largest of 1/1, 1/2, 1/4 and 1/8 that
// still covers it.
std::int64_t jpegDecodedPixels(int width, int height, PixelBox target) {
    // For 4000 x 3000 into 900 x 700, 1/8 gives 500 x 375, too small, and 1/4 gives 1000 x 750,
    // which covers it. The cost is then 750,000 pixels instead of 12 million.
    int denominator = 8;
    while (denominator > 1 && (width / denominator < target.width || height / denominator < target.height)) denominator /= 2;
    // Partial blocks at the right and bottom still give a pixel, so the sides round up.
    const std::int64_t w = (width + denominator - 1) / denominator, h = (height + denominator - 1) / denominator;
    return w * h;
}

// The last step of each successful decode. The pixels are converted before their size is taken, so
// that what the lease keeps is the memory of the final picture and not the working buffers that
// the reservation also covered.
Image finishImage(QImage pixels, double scale, ImageOrientation orientation, DecodeBudget::Lease& lease) {
    auto d = std::make_shared<Image::Data>();
    d->pixels = premultiplied(std::move(pixels));
    d->budgetHold = lease.keep(static_cast<std::size_t>(d->pixels.sizeInBytes()));
    d->scale = scale;
    d->orientation = orientation;
    return Image(std::move(d));
}

// Tries SVG, then PNG by rows, then the toolkit's reader. The result is at most as large as the
// box calls for, and keeps the source's size when there is no box.
Result<Image> decodeImage(std::span<const std::uint8_t> bytes, std::optional<PixelBox> box, double scale) {
    graphics::ensureInitialized();
    if (bytes.empty()) return imageError("no image data");
    // The negated test also catches NaN. An unusable scale falls back to 1 rather than failing the
    // decode.
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
    // A box with an empty side would leave nothing to fit, so it counts as no box.
    if (box && (box->width <= 0 || box->height <= 0)) box.reset();
    // Wraps the caller's bytes without copying, so nothing that outlives this call may hold on to
    // `data`.
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    DecodeBudget& budget = DecodeBudget::shared();

    if (looksLikeSvg(data)) {
        QSvgRenderer renderer(data);
        if (!renderer.isValid() || renderer.defaultSize().isEmpty()) return imageError("invalid SVG image");
        // The same pixel budget as the bitmap decoders' allocation limit.
        const double pixels = renderer.defaultSize().width() * scale * renderer.defaultSize().height() * scale;
        // Written as a negation so that a NaN product is refused as well.
        if (!(pixels <= static_cast<double>(Image::kMaxWholeDecodePixels))) return imageError("SVG image too large");
        // Small drawings keep at least one pixel a side, and the saturating conversion avoids an
        // out-of-range cast for a long, thin one.
        const int w = std::max(1, saturatingInt32(std::round(renderer.defaultSize().width() * scale)));
        const int h = std::max(1, saturatingInt32(std::round(renderer.defaultSize().height() * scale)));
        // A vector drawing is rendered straight at the fitted size, so only the target's pixels
        // have to be reserved.
        const PixelBox target = box ? fittedPixelSize(w, h, *box) : PixelBox{w, h};
        auto lease = budget.reserve(pixelBytes(target.width, target.height));
        if (!lease) return lease.error();
        QImage img = newBitmap(target.width, target.height);
        QPainter p(&img);
        setSmooth(p);
        renderer.render(&p, QRectF(0, 0, img.width(), img.height()));
        // The painter must let go of the bitmap before it is moved away below.
        p.end();
        return finishImage(std::move(img), scale, ImageOrientation::Up, *lease);
    }

    if (isPngData(bytes)) {
        // The size as the header states it, before any decoder is asked (a decoder may refuse
        // such a header with nothing clearer than "invalid").
        if (bytes.size() >= 24 && std::memcmp(bytes.data() + 12, "IHDR", 4) == 0) {
            // PNG stores numbers with the high byte first. After the 8-byte signature come the
            // chunk's length and type, so the width is at byte 16 and the height at 20.
            const auto word = [&](std::size_t at) {
                return std::int64_t{bytes[at]} << 24 | std::int64_t{bytes[at + 1]} << 16 | std::int64_t{bytes[at + 2]} << 8 |
                       std::int64_t{bytes[at + 3]};
            };
            if (word(16) * word(20) > Image::kMaxDeclaredPixels) return tooLarge(word(16), word(20));
        }
        SpngContext png;
        spng_ihdr ihdr{};
        // A failure anywhere in this chain is not an error: control falls through to the toolkit's
        // reader. The chunk limits allow no chunk larger than the file itself and 16 MiB for the
        // chunks kept.
        if (png.ctx && spng_set_png_buffer(png.ctx, bytes.data(), bytes.size()) == 0 &&
            spng_set_chunk_limits(png.ctx, bytes.size(), std::size_t{16} << 20) == 0 && spng_get_ihdr(png.ctx, &ihdr) == 0) {
            const std::int64_t w = ihdr.width, h = ihdr.height;
            // The side tests come first and stop the expression, so the product is of two values
            // below 2^31 and fits in 64 bits.
            if (w > std::numeric_limits<int>::max() || h > std::numeric_limits<int>::max() || w * h > Image::kMaxDeclaredPixels) {
                return tooLarge(w, h);
            }
            const PixelBox declared{static_cast<int>(w), static_cast<int>(h)};
            const PixelBox target = box ? fittedPixelSize(declared.width, declared.height, *box) : declared;
            // Averaging by rows needs them in order from the top, which interlaced files do not
            // give, and it brings nothing when the size stays the same.
            if (ihdr.interlace_method == SPNG_INTERLACE_NONE && target != declared) {
                // Covers the target's pixels, one source row and the working space for each target
                // column, of which the four 64-bit sums take 32 bytes. The full source size is not
                // in it, which is what makes huge pictures affordable.
                auto lease = budget.reserve(pixelBytes(target.width, target.height) + pixelBytes(w, 1) +
                                            static_cast<std::size_t>(target.width) * 48);
                if (!lease) return lease.error();
                auto pixels = decodePngRows(png.ctx, declared.width, declared.height, target);
                if (!pixels) return pixels.error();
                return finishImage(std::move(*pixels), scale, ImageOrientation::Up, *lease);
            }
        }
        // Interlaced, fitting already, or a header spng refuses: the toolkit decodes it whole,
        // within the limits below.
    }

    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The reader must leave the pixels as stored, because the orientation is recorded and applied
    // by uprightPixels; otherwise the picture would be turned twice.
    reader.setAutoTransform(false);
    // Read from the header, before any pixels are decoded, so the limits below can still refuse
    // the picture cheaply.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        return imageError("could not decode image: " + reader.errorString().toStdString());
    }
    const std::int64_t w = size.width(), h = size.height();
    if (w * h > Image::kMaxDeclaredPixels) return tooLarge(w, h);
    const ImageOrientation orientation = orientationFromQt(reader.transformation());
    PixelBox target{size.width(), size.height()};
    if (box) {
        // The box is upright; the pixels are scaled as stored.
        const PixelBox stored = isSideways(orientation) ? PixelBox{box->height, box->width} : *box;
        // A photo stored 4000 x 3000 and turned Right, for an upright box of 300 x 400, is fitted
        // into 400 x 300 and comes out upright at 300 x 400.
        target = fittedPixelSize(size.width(), size.height(), stored);
    }
    const bool scaled = target != PixelBox{size.width(), size.height()};
    const bool jpeg = reader.format() == "jpeg";
    // Only a JPEG can be decoded at a reduced size, and only when it is being scaled. Other
    // formats are charged for the full picture even if the result is small.
    const std::int64_t whole = jpeg && scaled ? jpegDecodedPixels(size.width(), size.height(), target) : w * h;
    if (whole > Image::kMaxWholeDecodePixels) return tooLarge(w, h);
    // When scaling, the decoded picture and the scaled one can exist at the same time, so both are
    // reserved.
    auto lease = budget.reserve(pixelBytes(whole, 1) + (scaled ? pixelBytes(target.width, target.height) : 0));
    if (!lease) return lease.error();
    // Has to be set before read(), which does the decoding and the scaling together.
    if (scaled) reader.setScaledSize(QSize(target.width, target.height));
    QImage pixels;
    if (!reader.read(&pixels) || pixels.isNull()) {
        return imageError("could not decode image: " + reader.errorString().toStdString());
    }
    return finishImage(std::move(pixels), scale, orientation, *lease);
}

}  // namespace
}  // namespace graphics_detail

std::ostream& operator<<(std::ostream& os, const PixelBox& box) {
    return os << box.width << " x " << box.height << " px";
}

// Shrinks a picture to cover the box in its own proportions, but with no more pixels than the box
// has. 4000 x 3000 into 400 x 400 would need a factor of 0.133 to cover; the area limit lowers it
// to 0.1155, giving 462 x 346.
PixelBox fittedPixelSize(int width, int height, PixelBox box) {
    if (width <= 0 || height <= 0 || box.width <= 0 || box.height <= 0) return {width, height};
    const double w = width, h = height;
    double factor = std::max(box.width / w, box.height / h);
    factor = std::min(factor, std::sqrt(static_cast<double>(box.width) * box.height / (w * h)));
    // A picture is never enlarged: one that is already small enough keeps its exact size, which
    // decodeImage takes to mean that no scaling is needed.
    if (!(factor < 1)) return {width, height};
    // Each side stays between one pixel and the source's own side, as decodePngRows requires.
    const auto side = [&](double v, int limit) { return std::clamp(saturatingInt32(std::round(v * factor)), 1, limit); };
    PixelBox fitted{side(w, width), side(h, height)};
    // Rounding (a sliver's short side kept at one pixel) may pass the box's area: the longer side gives.
    const std::int64_t area = std::int64_t{box.width} * box.height;
    // 10000 x 1 into 10 x 10 gets the factor 0.1 and so 1000 x 1, ten times the box's area; the
    // width is then cut to 100 / 1 = 100. Proportions give way to the pixel limit here.
    if (std::int64_t{fitted.width} * fitted.height > area) {
        if (fitted.width >= fitted.height) {
            fitted.width = static_cast<int>(std::max<std::int64_t>(1, area / fitted.height));
        } else {
            fitted.height = static_cast<int>(std::max<std::int64_t>(1, area / fitted.width));
        }
    }
    return fitted;
}

Result<Image> Image::decode(std::span<const std::uint8_t> bytes, double scale) {
    return graphics_detail::decodeImage(bytes, std::nullopt, scale);
}

Result<Image> Image::decode(std::span<const std::uint8_t> bytes, PixelBox drawnAt, double scale) {
    return graphics_detail::decodeImage(bytes, drawnAt, scale);
}

Result<Image> Image::decode(std::string_view bytes, double scale) {
    return decode(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), scale);
}

// Reads the whole file into memory first. A file that cannot be opened is reported here, while an
// empty one fails in decodeImage as having no data.
Result<Image> Image::fromFile(const std::string& path, double scale) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return graphics_detail::imageError("cannot read " + path);
    std::ostringstream content;
    content << in.rdbuf();
    return decode(std::string_view(content.str()), scale);
}

// Takes straight (not premultiplied) alpha, four bytes a pixel with no padding between rows. Too
// few bytes give the empty image, and surplus bytes are ignored. The pixels are copied, so the
// span may go afterwards.
Image Image::fromRGBA(int w, int h, std::span<const std::uint8_t> rgba, double scale) {
    if (w <= 0 || h <= 0 || rgba.size() < static_cast<std::size_t>(w) * h * 4) return Image();
    QImage img(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y) std::memcpy(img.scanLine(y), rgba.data() + static_cast<std::size_t>(y) * w * 4, static_cast<std::size_t>(w) * 4);
    return imageFromQImage(std::move(img), scale);
}

// Takes over the words without copying them; since they are already premultiplied, the conversion
// in imageFromQImage leaves them alone.
Image imageFromPremultipliedWords(int w, int h, std::vector<std::uint32_t> argb, double scale, ImageWordsRelease release) {
    if (w <= 0 || h <= 0 || argb.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {
        // Refused words are handed back too, so a caller that recycles its buffers gets this one
        // back at once.
        if (release) release(std::move(argb));
        return Image();
    }
    // The words live as long as the QImage's data, which hands them back when it goes.
    struct Held {
        std::vector<std::uint32_t> argb;
        ImageWordsRelease release;
    };
    // Owned by the QImage from here on, through the clean-up function, so there is deliberately no
    // smart pointer on this side.
    auto* held = new Held{std::move(argb), std::move(release)};
    // Called when the last QImage sharing the words goes, on whichever thread that happens, so the
    // release function must cope with that. It captures nothing, as it has to convert to a plain
    // function pointer.
    const auto handBack = [](void* info) {
        std::unique_ptr<Held> owned(static_cast<Held*>(info));
        if (owned->release) owned->release(std::move(owned->argb));
    };
    QImage img(reinterpret_cast<uchar*>(held->argb.data()), w, h, static_cast<qsizetype>(w) * 4,
               QImage::Format_ARGB32_Premultiplied, handBack, held);
    return imageFromQImage(std::move(img), scale);
}

namespace {

// All of this is guarded by the mutex, which Image::named takes; loadNamed, glyphImage and
// iconFont expect it to be held already.
struct NamedImages {
    std::mutex mutex;
    // An entry without an image records a name that was looked for and not found.
    std::map<std::string, std::optional<Image>, std::less<>> cache;
    std::set<std::string, std::less<>> reported;
    bool glyphsLoaded = false;
    nlohmann::json glyphs;
    // The icon font of each family, opened once from its file (invalid when it has none), and
    // the font at each pixel size drawn.
    std::map<std::string, QRawFont, std::less<>> iconFonts;
    std::map<std::pair<std::string, int>, QRawFont> sizedIconFonts;
};

NamedImages& namedImages() {
    // Kept to the end of the process: the icon fonts it holds cannot be closed once the toolkit's
    // font machinery has gone at exit.
    static auto* n = new NamedImages;
    return *n;
}

std::string normalisedName(std::string_view name) {
    std::string n(name);
    for (const char* suffix : {".png", ".jpg", ".svg"}) {
        const std::string s(suffix);
        if (n.size() > s.size() && n.compare(n.size() - s.size(), s.size(), s) == 0) {
            n.resize(n.size() - s.size());
            break;
        }
    }
    for (const char* suffix : {"@2x", "@3x"}) {
        const std::string s(suffix);
        if (n.size() > s.size() && n.compare(n.size() - s.size(), s.size(), s) == 0) n.resize(n.size() - s.size());
    }
    return n;
}

// The icon font at a pixel size, straight from the font file of its family: matching the family
// by name may pick another file of it (the system holds compressed web copies of icon fonts,
// whose opening costs far more than drawing). Not valid when the family has no file.
QRawFont iconFont(NamedImages& n, const std::string& family, int px) {
    const auto key = std::make_pair(family, px);
    // Sizes that failed are remembered too, as invalid fonts.
    if (const auto it = n.sizedIconFonts.find(key); it != n.sizedIconFonts.end()) return it->second;
    auto opened = n.iconFonts.find(family);
    if (opened == n.iconFonts.end()) {
        QRawFont font;
        if (const std::string path = graphics::fontFileOfFamily(family); !path.empty()) {
            font.loadFromFile(QString::fromStdString(path), px, QFont::PreferNoHinting);
        }
        // Stored even when no file was found or it would not load, so that the search for the
        // family is made only once.
        opened = n.iconFonts.emplace(family, font).first;
    }
    // Another size shares the opened font's face and settings.
    QRawFont font = opened->second;
    // Works on a copy, so the font kept for the family stays at the size it was opened with.
    if (font.isValid() && font.pixelSize() != px) font.setPixelSize(px);
    n.sizedIconFonts.emplace(key, font);
    return font;
}

// Draws the glyph centred in the square of `px` pixels as a centred line of text would: across,
// its advance centred; down, the line's ascent and descent. False when the font lacks the glyph.
bool drawIconGlyph(QPainter& p, const QRawFont& font, char32_t codepoint, int px) {
    if (!font.isValid()) return false;
    const char32_t text[2] = {codepoint, 0};
    const QList<quint32> glyphs = font.glyphIndexesForString(QString::fromUcs4(text, 1));
    // Glyph 0 is the font's "missing character" shape. Refusing it lets glyphImage fall back to a
    // font chosen by name.
    if (glyphs.size() != 1 || glyphs.front() == 0) return false;
    const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(glyphs);
    run.setPositions({QPointF(0, 0)});
    // With 48 pixels and an advance of 40, x is 4.
    const double x = (px - advances.front().x()) / 2;
    // Gives the baseline, not the top. With 48 pixels, an ascent of 40 and a descent of 12, it is
    // (48 - 52) / 2 + 40 = 38.
    const double y = (px - (font.ascent() + font.descent())) / 2 + font.ascent();
    p.drawGlyphRun(QPointF(x, y), run);
    return true;
}

// An icon-font glyph, black on transparent, in a square of `size` points.
Image glyphImage(NamedImages& n, char32_t codepoint, double size, const std::string& family) {
    const double scale = graphics::screenScale();
    const int px = static_cast<int>(std::lround(size * scale));
    QImage img = newBitmap(px, px);
    QPainter p(&img);
    setSmooth(p);
    // Black is only a default: tinted() replaces the colour and keeps just the coverage.
    p.setPen(Qt::black);
    // Falls through to ordinary text drawing when the family has no font file or its font lacks
    // the glyph.
    if (px > 0 && drawIconGlyph(p, iconFont(n, family, px), codepoint, px)) {
        p.end();
        return imageFromQImage(std::move(img), scale);
    }
    QFont font(QString::fromStdString(family));
    // QFont accepts only sizes above zero.
    font.setPixelSize(std::max(1, px));
    font.setHintingPreference(QFont::PreferNoHinting);
    p.setFont(font);
    const char32_t text[2] = {codepoint, 0};
    p.drawText(QRectF(0, 0, px, px), Qt::AlignCenter, QString::fromUcs4(text, 1));
    p.end();
    return imageFromQImage(std::move(img), scale);
}

// An SVG file of the name wins over an entry in glyphs.json, and one that does not parse falls
// back to that entry. Nothing is cached or reported here; Image::named does both.
std::optional<Image> loadNamed(NamedImages& n, const std::string& name) {
    const std::string dir = graphics::resourceDirectory() + "/images/";
    if (std::ifstream probe(dir + name + ".svg"); probe) {
        std::ostringstream content;
        content << probe.rdbuf();
        const std::string bytes = content.str();
        QSvgRenderer renderer(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
        if (renderer.isValid()) return imageFromQImage(graphics_detail::renderSvg(renderer, graphics::screenScale()), graphics::screenScale());
    }
    if (!n.glyphsLoaded) {
        // Set before the file is read, so a missing or broken table is not tried again on each
        // lookup.
        n.glyphsLoaded = true;
        std::ifstream in(dir + "glyphs.json");
        // With exceptions off, bad JSON gives a discarded value, which is not an object and so
        // becomes an empty table on the next line.
        if (in) n.glyphs = nlohmann::json::parse(in, nullptr, false);
        if (!n.glyphs.is_object()) n.glyphs = nlohmann::json::object();
    }
    const auto glyphs = n.glyphs.find("glyphs");
    if (glyphs == n.glyphs.end() || !glyphs->is_object()) return std::nullopt;
    const auto entry = glyphs->find(name);
    if (entry == glyphs->end() || !entry->is_object()) return std::nullopt;
    const std::string code = entry->value("glyph", std::string());
    char32_t cp = 0;
    try {
        // The code is hexadecimal text, so "e5cd" gives 0xE5CD. std::stoul throws when there are
        // no digits or too many, and the entry then counts as not found.
        cp = static_cast<char32_t>(std::stoul(code, nullptr, 16));
    } catch (...) {
        return std::nullopt;
    }
    // An entry without a size is drawn at 24 points.
    return glyphImage(n, cp, entry->value("size", 24.0), n.glyphs.value("family", std::string("Material Icons")));
}

}  // namespace

std::optional<Image> Image::named(std::string_view rawName) {
    graphics::ensureInitialized();
    const std::string name = normalisedName(rawName);
    NamedImages& n = namedImages();
    // Held during loading as well, so two threads asking for the same new name load it once and
    // the font caches are never used by both together.
    std::lock_guard lock(n.mutex);
    if (auto it = n.cache.find(name); it != n.cache.end()) return it->second;
    std::optional<Image> image = loadNamed(n, name);
    if (!image && n.reported.insert(name).second) {
        std::fprintf(stderr, "graphics: no built-in image named \"%s\"\n", name.c_str());
    }
    // Misses are cached like hits, so a file added while the process runs is not noticed once its
    // name has been asked for.
    n.cache.emplace(name, image);
    return image;
}

Image Image::namedOrPlaceholder(std::string_view name) {
    if (auto image = named(name)) return *image;
    return placeholder();
}

// A magenta box with a border and both diagonals, easy to spot on a screen. isPlaceholder() tells
// it from a real picture.
Image Image::placeholder(Size size) {
    const double scale = graphics::screenScale();
    QImage img = newBitmap(static_cast<int>(std::lround(size.width * scale)), static_cast<int>(std::lround(size.height * scale)));
    {
        QPainter p(&img);
        setSmooth(p);
        // From here on the drawing is in points, so the line width looks the same at each screen
        // scale.
        p.scale(scale, scale);
        p.fillRect(QRectF(0, 0, size.width, size.height), QColor(255, 0, 255, 60));
        QPen pen(QColor(255, 0, 255));
        pen.setWidthF(1.5);
        p.setPen(pen);
        // A line is drawn half on each side of its path, so an inset of 0.75 keeps the whole 1.5
        // point border inside the bitmap.
        p.drawRect(QRectF(0.75, 0.75, size.width - 1.5, size.height - 1.5));
        p.drawLine(QPointF(0, 0), QPointF(size.width, size.height));
        p.drawLine(QPointF(size.width, 0), QPointF(0, size.height));
    }
    auto d = std::make_shared<Data>();
    d->pixels = std::move(img);
    d->scale = scale;
    d->placeholder = true;
    return Image(std::move(d));
}

Image Image::withColor(const Color& color, Size size, double scale) {
    if (scale <= 0) scale = graphics::screenScale();
    // Part of a pixel gets a whole one, but the small allowance absorbs rounding noise: a product
    // of 20.0000000001 stays 20 pixels rather than becoming 21.
    QImage img = newBitmap(static_cast<int>(std::ceil(size.width * scale - 1e-9)), static_cast<int>(std::ceil(size.height * scale - 1e-9)));
    img.fill(QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green), static_cast<float>(color.blue),
                              static_cast<float>(std::clamp(color.alpha, 0.0, 1.0))));
    return imageFromQImage(std::move(img), scale);
}

bool Image::isNull() const { return !d_ || d_->pixels.isNull(); }

// The size in points as seen upright: 4000 x 3000 stored pixels at scale 2, turned Right, give
// 1500 x 2000.
Size Image::size() const {
    if (!d_) return Size();
    const double w = d_->pixels.width() / d_->scale, h = d_->pixels.height() / d_->scale;
    return graphics_detail::isSideways(d_->orientation) ? Size(h, w) : Size(w, h);
}

double Image::scale() const { return d_ ? d_->scale : 1; }
ImageOrientation Image::orientation() const { return d_ ? d_->orientation : ImageOrientation::Up; }
bool Image::isPlaceholder() const { return d_ && d_->placeholder; }
// Counts the pixels as stored. For a sideways orientation this is the upright height, unlike
// size() and pixelColor(), which work upright.
int Image::pixelWidth() const { return d_ ? d_->pixels.width() : 0; }
int Image::pixelHeight() const { return d_ ? d_->pixels.height() : 0; }
bool Image::isResizable() const { return d_ && d_->resizable; }
EdgeInsets Image::capInsets() const { return d_ ? d_->caps : EdgeInsets(); }
ImageResizingMode Image::resizingMode() const { return d_ ? d_->mode : ImageResizingMode::Stretch; }

// Only relabels the picture: the pixels stay shared and are turned when first needed.
Image Image::withOrientation(ImageOrientation orientation) const {
    if (!d_) return *this;
    auto d = d_->copySettings();
    d->orientation = orientation;
    return Image(std::move(d));
}

// The pixels stay as they are, so a larger scale makes the picture smaller in points. A scale that
// is not above zero changes nothing.
Image Image::withScale(double scale) const {
    if (!d_ || !(scale > 0)) return *this;
    auto d = d_->copySettings();
    d->scale = scale;
    return Image(std::move(d));
}

Image Image::withFixedOrientation() const {
    if (!d_ || d_->orientation == ImageOrientation::Up) return *this;
    auto d = d_->copySettings();
    d->pixels = uprightPixels(*this);
    // The pixels are now upright, so keeping the old orientation would turn them a second time.
    d->orientation = ImageOrientation::Up;
    return Image(std::move(d));
}

Image Image::tinted(const Color& color) const {
    if (isNull()) return *this;
    const QImage& src = uprightPixels(*this);
    QImage img = newBitmap(src.width(), src.height());
    {
        QPainter p(&img);
        p.drawImage(0, 0, src);
        // Keeps the fill only where the picture has coverage: the colour is replaced, and the
        // result's alpha is the picture's times the tint's.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(img.rect(), QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                                                static_cast<float>(color.blue), static_cast<float>(std::clamp(color.alpha, 0.0, 1.0))));
    }
    // Starts from the old settings so that scale, caps, resizing mode and the placeholder mark
    // survive.
    auto d = d_->copySettings();
    d->pixels = std::move(img);
    d->orientation = ImageOrientation::Up;
    return Image(std::move(d));
}

Image Image::withAlpha(double alpha) const {
    if (isNull()) return *this;
    const QImage& src = uprightPixels(*this);
    QImage img = newBitmap(src.width(), src.height());
    {
        QPainter p(&img);
        p.setOpacity(std::clamp(alpha, 0.0, 1.0));
        p.drawImage(0, 0, src);
    }
    auto d = d_->copySettings();
    d->pixels = std::move(img);
    d->orientation = ImageOrientation::Up;
    return Image(std::move(d));
}

// Stretches to the size without keeping proportions. The result is at the screen's scale and,
// unlike a tinted image, loses any resizable settings.
Image Image::scaledToSize(Size size) const {
    if (isNull()) return *this;
    const double scale = graphics::screenScale();
    QImage img = newBitmap(static_cast<int>(std::lround(size.width * scale)), static_cast<int>(std::lround(size.height * scale)));
    if (img.isNull()) return Image();
    {
        QPainter p(&img);
        setSmooth(p);
        p.drawImage(QRectF(0, 0, img.width(), img.height()), uprightPixels(*this));
    }
    return imageFromQImage(std::move(img), scale);
}

// The rectangle is in points of the upright picture. At scale 2, a 20 x 20 crop at (10, 10) takes
// 40 x 40 pixels at (20, 20).
Image Image::cropped(const Rect& rect) const {
    if (isNull()) return *this;
    const double s = d_->scale;
    const Rect px = Rect(rect.minX() * s, rect.minY() * s, rect.width() * s, rect.height() * s).integral();
    const QImage& src = uprightPixels(*this);
    // Parts outside the picture are cut off rather than padded, so the result can be smaller than
    // asked for, or empty.
    const QRect area = QRect(static_cast<int>(px.minX()), static_cast<int>(px.minY()), static_cast<int>(px.width()),
                             static_cast<int>(px.height())).intersected(src.rect());
    if (area.isEmpty()) return Image();
    // Copies the area into a buffer of its own, so a small crop does not keep a large picture in
    // memory.
    return imageFromQImage(src.copy(area), s);
}

Image Image::rotated(double radians) const {
    if (isNull()) return *this;
    const QImage& src = uprightPixels(*this);
    const Rect box = Rect(0, 0, src.width(), src.height()).applying(AffineTransform::rotation(radians));
    // Sine and cosine leave tiny remainders at quarter turns; without the allowance these would
    // add a blank row or column.
    QImage img = newBitmap(static_cast<int>(std::ceil(box.width() - 1e-6)), static_cast<int>(std::ceil(box.height() - 1e-6)));
    {
        QPainter p(&img);
        setSmooth(p);
        // Painter transforms apply to the drawing in reverse order: the picture is centred on the
        // origin, turned there, then moved to the middle of the new bitmap.
        p.translate(img.width() / 2.0, img.height() / 2.0);
        p.rotate(radians * 180.0 / std::numbers::pi);
        p.drawImage(QPointF(-src.width() / 2.0, -src.height() / 2.0), src);
    }
    return imageFromQImage(std::move(img), d_->scale);
}

Image Image::blurred(double radius) const {
    if (isNull()) return *this;
    // The blur writes in place, so it gets its own copy instead of pixels that other images share.
    QImage img = uprightPixels(*this).copy();
    graphics_detail::blurImage(img, radius * d_->scale, true);
    return imageFromQImage(std::move(img), d_->scale);
}

// Limits the longer side and keeps the proportions: 4000 x 3000 with a limit of 1000 gives a ratio
// of 4 and so 1000 x 750. The scaled result has scale 1.
Image Image::scaledDownToMaxPixels(int maxPixels) const {
    if (isNull() || maxPixels <= 0) return *this;
    const QImage& src = uprightPixels(*this);
    const double ratio = std::max(double(src.width()) / maxPixels, double(src.height()) / maxPixels);
    // A picture that fits comes back untouched, with its own scale and orientation.
    if (ratio <= 1) return *this;
    const int w = std::max(1, static_cast<int>(src.width() / ratio)), h = std::max(1, static_cast<int>(src.height() / ratio));
    return imageFromQImage(src.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 1);
}

Image Image::scaledToPixels(int width, int height) const {
    if (isNull() || width <= 0 || height <= 0) return Image();
    const QImage& src = uprightPixels(*this);
    // Shares the pixels when there is nothing to scale, but still resets the scale to 1 as the
    // other results here do.
    if (src.width() == width && src.height() == height) return imageFromQImage(src, 1);
    // Down to no less than half the size, the bilinear filter's reach of two source pixels spans
    // all that an output pixel covers, at half the work of Qt's area-averaging scaler (a photo
    // scaled for upload); smaller sizes need the averaging. The edges clamp: opaque stays opaque.
    if (width <= src.width() && height <= src.height() && 2 * width >= src.width() && 2 * height >= src.height()) {
        QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
        if (img.isNull()) return Image();
        {
            QPainter p(&img);
            // The new bitmap was not cleared, so the pixels must replace what is there instead of
            // blending with it.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRectF(0, 0, width, height), src);
        }
        return imageFromQImage(std::move(img), 1);
    }
    // Reached when enlarging or going below half on either side: a 4000 pixel width takes the fast
    // way down to 2000 and this one from 1999.
    return imageFromQImage(src.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 1);
}

// Only records how the picture may be stretched; no pixels change, and size() stays the same.
Image Image::resizable(const EdgeInsets& capInsets, ImageResizingMode mode) const {
    if (!d_) return *this;
    auto d = d_->copySettings();
    d->resizable = true;
    d->caps = capInsets;
    d->mode = mode;
    return Image(std::move(d));
}

// Coordinates count upright pixels from the top left, not points. Outside the picture there is no
// colour, rather than a transparent one.
std::optional<Color> Image::pixelColor(int x, int y) const {
    if (isNull()) return std::nullopt;
    const QImage& img = uprightPixels(*this);
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) return std::nullopt;
    // The stored word is premultiplied; it is divided back so the result is the plain colour
    // beside its alpha.
    const QColor c = QColor::fromRgba(qUnpremultiply(img.pixel(x, y)));
    return Color(c.redF(), c.greenF(), c.blueF(), c.alphaF());
}

// Gives upright rows, top first, packed without padding and with straight alpha: the layout that
// fromRGBA reads.
std::vector<std::uint8_t> Image::rgbaPixels() const {
    if (isNull()) return {};
    const QImage img = uprightPixels(*this).convertToFormat(QImage::Format_RGBA8888);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(img.width()) * img.height() * 4);
    for (int y = 0; y < img.height(); ++y)
        std::memcpy(out.data() + static_cast<std::size_t>(y) * img.width() * 4, img.constScanLine(y), static_cast<std::size_t>(img.width()) * 4);
    return out;
}

std::vector<std::uint8_t> Image::pngData() const {
    if (isNull()) return {};
    return graphics_detail::encode(uprightPixels(*this), "png", -1);
}

namespace {

// Whether every pixel of a 32-bit picture is opaque (a photo's are).
bool allOpaque(const QImage& img) {
    if (img.format() == QImage::Format_RGB32) return true;
    // Other formats are not examined and count as not opaque, which only sends the caller to the
    // converting path.
    if (img.format() != QImage::Format_ARGB32_Premultiplied && img.format() != QImage::Format_ARGB32) return false;
    const int width = img.width(), height = img.height();
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const quint32*>(img.constScanLine(y));
        // ANDing a row together leaves 0xFF in the top byte only if each pixel's alpha is 255: a
        // single 0xFE clears a bit. This saves a branch per pixel and still stops at the first row
        // with transparency.
        quint32 all = 0xFFFFFFFFu;
        for (int x = 0; x < width; ++x) all &= row[x];
        if ((all >> 24) != 0xFF) return false;
    }
    return true;
}

}  // namespace

std::vector<std::uint8_t> Image::jpegData(double quality) const {
    if (isNull()) return {};
    // Quality runs from 0 to 1 and is clamped, so 0.85 becomes 85 of 100.
    const int q = static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
    const QImage& src = uprightPixels(*this);
    // JPEG keeps no alpha: a translucent pixel goes in with its colour, unpremultiplied. Opaque
    // pixels are that colour as stored, so an opaque picture is read in place. Its converted copy
    // would be a fresh buffer as large as the picture, filled by Qt's pooled conversion threads,
    // which for a just-scaled photo costs more in page faults than the encode itself.
    if (allOpaque(src)) {
        // Relabels the same memory as a format without alpha, which works because the words are
        // identical when alpha is 255. The wrapper owns nothing; `src` belongs to this image and
        // outlasts the encoding.
        return graphics_detail::encode(
            QImage(src.constBits(), src.width(), src.height(), src.bytesPerLine(), QImage::Format_RGB32), "jpeg", q);
    }
    return graphics_detail::encode(src.convertToFormat(QImage::Format_RGB32), "jpeg", q);
}

// Prints the size in points, as in "Image(20 x 30 @2x)".
std::ostream& operator<<(std::ostream& os, const Image& image) {
    if (image.isNull()) return os << "Image(empty)";
    const Size s = image.size();
    return os << "Image(" << s.width << " x " << s.height << " @" << image.scale() << "x)";
}

}  // namespace kelvra
