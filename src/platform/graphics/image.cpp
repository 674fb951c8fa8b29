#include "platform/graphics/image.h"
#include "platform/graphics/image_words.h"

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

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <sstream>

#include "platform/graphics/engine.h"

namespace kelvra {

struct Image::Data {
    QImage pixels;  // as stored, premultiplied ARGB32
    double scale = 1;
    ImageOrientation orientation = ImageOrientation::Up;
    bool resizable = false;
    EdgeInsets caps;
    ImageResizingMode mode = ImageResizingMode::Stretch;
    bool placeholder = false;

    mutable std::once_flag uprightOnce;
    mutable QImage upright;

    std::shared_ptr<Data> copySettings() const {
        auto d = std::make_shared<Data>();
        d->pixels = pixels;
        d->scale = scale;
        d->orientation = orientation;
        d->resizable = resizable;
        d->caps = caps;
        d->mode = mode;
        d->placeholder = placeholder;
        return d;
    }
};

namespace graphics_detail {

void blurImage(QImage& image, double sigma, bool clampEdges);

namespace {

bool isMirrored(ImageOrientation o) {
    return o == ImageOrientation::UpMirrored || o == ImageOrientation::DownMirrored ||
           o == ImageOrientation::LeftMirrored || o == ImageOrientation::RightMirrored;
}

bool isSideways(ImageOrientation o) {
    return o == ImageOrientation::Left || o == ImageOrientation::Right || o == ImageOrientation::LeftMirrored ||
           o == ImageOrientation::RightMirrored;
}

// The stored pixels turned upright: mirrored first (for the mirrored orientations), then rotated.
QImage uprightOf(const QImage& raw, ImageOrientation o) {
    QImage img = isMirrored(o) ? raw.mirrored(true, false) : raw;
    switch (o) {
    case ImageOrientation::Up:
    case ImageOrientation::UpMirrored: return img;
    case ImageOrientation::Down:
    case ImageOrientation::DownMirrored: return img.transformed(QTransform().rotate(180));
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
        if (mirror && flip) return ImageOrientation::Down;
        if (mirror) return ImageOrientation::UpMirrored;
        if (flip) return ImageOrientation::DownMirrored;
        return ImageOrientation::Up;
    }
    if (mirror && flip) return ImageOrientation::Left;
    if (mirror) return ImageOrientation::RightMirrored;
    if (flip) return ImageOrientation::LeftMirrored;
    return ImageOrientation::Right;
}

QImage premultiplied(QImage img) {
    if (img.format() != QImage::Format_ARGB32_Premultiplied)
        img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return img;
}

QImage newBitmap(int w, int h) {
    QImage img(std::max(w, 0), std::max(h, 0), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    img.setDotsPerMeterX(2835);
    img.setDotsPerMeterY(2835);
    return img;
}

void setSmooth(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing);
}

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

Error imageError(std::string description) {
    return Error::make("KelvraGraphicsErrorDomain", 1, std::move(description));
}

bool looksLikeSvg(const QByteArray& bytes) {
    const QByteArray head = bytes.left(512).trimmed();
    return head.startsWith("<svg") || (head.startsWith("<?xml") && bytes.left(4096).contains("<svg"));
}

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

const QImage& uprightPixels(const Image& image) {
    static const QImage kEmpty;
    const Image::Data* d = image.data();
    if (!d) return kEmpty;
    if (d->orientation == ImageOrientation::Up) return d->pixels;
    std::call_once(d->uprightOnce, [d] { d->upright = premultiplied(uprightOf(d->pixels, d->orientation)); });
    return d->upright;
}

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

Image::Image() = default;

Result<Image> Image::decode(std::span<const std::uint8_t> bytes, double scale) {
    graphics::ensureInitialized();
    if (bytes.empty()) return graphics_detail::imageError("no image data");
    const QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    if (graphics_detail::looksLikeSvg(data)) {
        QSvgRenderer renderer(data);
        if (!renderer.isValid() || renderer.defaultSize().isEmpty()) return graphics_detail::imageError("invalid SVG image");
        // The same pixel budget as the bitmap decoders' allocation limit.
        const double pixels = renderer.defaultSize().width() * scale * renderer.defaultSize().height() * scale;
        if (!(pixels <= 32.0 * 1024 * 1024)) return graphics_detail::imageError("SVG image too large");
        return imageFromQImage(graphics_detail::renderSvg(renderer, scale), scale);
    }
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    QImage pixels;
    if (!reader.read(&pixels) || pixels.isNull()) {
        return graphics_detail::imageError("could not decode image: " + reader.errorString().toStdString());
    }
    auto d = std::make_shared<Data>();
    d->pixels = graphics_detail::premultiplied(std::move(pixels));
    d->scale = scale > 0 ? scale : 1;
    d->orientation = graphics_detail::orientationFromQt(reader.transformation());
    return Image(std::move(d));
}

Result<Image> Image::decode(std::string_view bytes, double scale) {
    return decode(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), scale);
}

Result<Image> Image::fromFile(const std::string& path, double scale) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return graphics_detail::imageError("cannot read " + path);
    std::ostringstream content;
    content << in.rdbuf();
    return decode(std::string_view(content.str()), scale);
}

Image Image::fromRGBA(int w, int h, std::span<const std::uint8_t> rgba, double scale) {
    if (w <= 0 || h <= 0 || rgba.size() < static_cast<std::size_t>(w) * h * 4) return Image();
    QImage img(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y) std::memcpy(img.scanLine(y), rgba.data() + static_cast<std::size_t>(y) * w * 4, static_cast<std::size_t>(w) * 4);
    return imageFromQImage(std::move(img), scale);
}

Image imageFromPremultipliedWords(int w, int h, std::vector<std::uint32_t> argb, double scale, ImageWordsRelease release) {
    if (w <= 0 || h <= 0 || argb.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {
        if (release) release(std::move(argb));
        return Image();
    }
    // The words live as long as the QImage's data, which hands them back when it goes.
    struct Held {
        std::vector<std::uint32_t> argb;
        ImageWordsRelease release;
    };
    auto* held = new Held{std::move(argb), std::move(release)};
    const auto handBack = [](void* info) {
        std::unique_ptr<Held> owned(static_cast<Held*>(info));
        if (owned->release) owned->release(std::move(owned->argb));
    };
    QImage img(reinterpret_cast<uchar*>(held->argb.data()), w, h, static_cast<qsizetype>(w) * 4,
               QImage::Format_ARGB32_Premultiplied, handBack, held);
    return imageFromQImage(std::move(img), scale);
}

namespace {

struct NamedImages {
    std::mutex mutex;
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
    if (const auto it = n.sizedIconFonts.find(key); it != n.sizedIconFonts.end()) return it->second;
    auto opened = n.iconFonts.find(family);
    if (opened == n.iconFonts.end()) {
        QRawFont font;
        if (const std::string path = graphics::fontFileOfFamily(family); !path.empty()) {
            font.loadFromFile(QString::fromStdString(path), px, QFont::PreferNoHinting);
        }
        opened = n.iconFonts.emplace(family, font).first;
    }
    // Another size shares the opened font's face and settings.
    QRawFont font = opened->second;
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
    if (glyphs.size() != 1 || glyphs.front() == 0) return false;
    const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(glyphs);
    run.setPositions({QPointF(0, 0)});
    const double x = (px - advances.front().x()) / 2;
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
    p.setPen(Qt::black);
    if (px > 0 && drawIconGlyph(p, iconFont(n, family, px), codepoint, px)) {
        p.end();
        return imageFromQImage(std::move(img), scale);
    }
    QFont font(QString::fromStdString(family));
    font.setPixelSize(std::max(1, px));
    font.setHintingPreference(QFont::PreferNoHinting);
    p.setFont(font);
    const char32_t text[2] = {codepoint, 0};
    p.drawText(QRectF(0, 0, px, px), Qt::AlignCenter, QString::fromUcs4(text, 1));
    p.end();
    return imageFromQImage(std::move(img), scale);
}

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
        n.glyphsLoaded = true;
        std::ifstream in(dir + "glyphs.json");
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
        cp = static_cast<char32_t>(std::stoul(code, nullptr, 16));
    } catch (...) {
        return std::nullopt;
    }
    return glyphImage(n, cp, entry->value("size", 24.0), n.glyphs.value("family", std::string("Material Icons")));
}

}  // namespace

std::optional<Image> Image::named(std::string_view rawName) {
    graphics::ensureInitialized();
    const std::string name = normalisedName(rawName);
    NamedImages& n = namedImages();
    std::lock_guard lock(n.mutex);
    if (auto it = n.cache.find(name); it != n.cache.end()) return it->second;
    std::optional<Image> image = loadNamed(n, name);
    if (!image && n.reported.insert(name).second) {
        std::fprintf(stderr, "graphics: no built-in image named \"%s\"\n", name.c_str());
    }
    n.cache.emplace(name, image);
    return image;
}

Image Image::namedOrPlaceholder(std::string_view name) {
    if (auto image = named(name)) return *image;
    return placeholder();
}

Image Image::placeholder(Size size) {
    const double scale = graphics::screenScale();
    QImage img = newBitmap(static_cast<int>(std::lround(size.width * scale)), static_cast<int>(std::lround(size.height * scale)));
    {
        QPainter p(&img);
        setSmooth(p);
        p.scale(scale, scale);
        p.fillRect(QRectF(0, 0, size.width, size.height), QColor(255, 0, 255, 60));
        QPen pen(QColor(255, 0, 255));
        pen.setWidthF(1.5);
        p.setPen(pen);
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
    QImage img = newBitmap(static_cast<int>(std::ceil(size.width * scale - 1e-9)), static_cast<int>(std::ceil(size.height * scale - 1e-9)));
    img.fill(QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green), static_cast<float>(color.blue),
                              static_cast<float>(std::clamp(color.alpha, 0.0, 1.0))));
    return imageFromQImage(std::move(img), scale);
}

bool Image::isNull() const { return !d_ || d_->pixels.isNull(); }

Size Image::size() const {
    if (!d_) return Size();
    const double w = d_->pixels.width() / d_->scale, h = d_->pixels.height() / d_->scale;
    return graphics_detail::isSideways(d_->orientation) ? Size(h, w) : Size(w, h);
}

double Image::scale() const { return d_ ? d_->scale : 1; }
ImageOrientation Image::orientation() const { return d_ ? d_->orientation : ImageOrientation::Up; }
bool Image::isPlaceholder() const { return d_ && d_->placeholder; }
int Image::pixelWidth() const { return d_ ? d_->pixels.width() : 0; }
int Image::pixelHeight() const { return d_ ? d_->pixels.height() : 0; }
bool Image::isResizable() const { return d_ && d_->resizable; }
EdgeInsets Image::capInsets() const { return d_ ? d_->caps : EdgeInsets(); }
ImageResizingMode Image::resizingMode() const { return d_ ? d_->mode : ImageResizingMode::Stretch; }

Image Image::withOrientation(ImageOrientation orientation) const {
    if (!d_) return *this;
    auto d = d_->copySettings();
    d->orientation = orientation;
    return Image(std::move(d));
}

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
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(img.rect(), QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                                                static_cast<float>(color.blue), static_cast<float>(std::clamp(color.alpha, 0.0, 1.0))));
    }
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

Image Image::cropped(const Rect& rect) const {
    if (isNull()) return *this;
    const double s = d_->scale;
    const Rect px = Rect(rect.minX() * s, rect.minY() * s, rect.width() * s, rect.height() * s).integral();
    const QImage& src = uprightPixels(*this);
    const QRect area = QRect(static_cast<int>(px.minX()), static_cast<int>(px.minY()), static_cast<int>(px.width()),
                             static_cast<int>(px.height())).intersected(src.rect());
    if (area.isEmpty()) return Image();
    return imageFromQImage(src.copy(area), s);
}

Image Image::rotated(double radians) const {
    if (isNull()) return *this;
    const QImage& src = uprightPixels(*this);
    const Rect box = Rect(0, 0, src.width(), src.height()).applying(AffineTransform::rotation(radians));
    QImage img = newBitmap(static_cast<int>(std::ceil(box.width() - 1e-6)), static_cast<int>(std::ceil(box.height() - 1e-6)));
    {
        QPainter p(&img);
        setSmooth(p);
        p.translate(img.width() / 2.0, img.height() / 2.0);
        p.rotate(radians * 180.0 / std::numbers::pi);
        p.drawImage(QPointF(-src.width() / 2.0, -src.height() / 2.0), src);
    }
    return imageFromQImage(std::move(img), d_->scale);
}

Image Image::blurred(double radius) const {
    if (isNull()) return *this;
    QImage img = uprightPixels(*this).copy();
    graphics_detail::blurImage(img, radius * d_->scale, true);
    return imageFromQImage(std::move(img), d_->scale);
}

Image Image::scaledDownToMaxPixels(int maxPixels) const {
    if (isNull() || maxPixels <= 0) return *this;
    const QImage& src = uprightPixels(*this);
    const double ratio = std::max(double(src.width()) / maxPixels, double(src.height()) / maxPixels);
    if (ratio <= 1) return *this;
    const int w = std::max(1, static_cast<int>(src.width() / ratio)), h = std::max(1, static_cast<int>(src.height() / ratio));
    return imageFromQImage(src.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 1);
}

Image Image::scaledToPixels(int width, int height) const {
    if (isNull() || width <= 0 || height <= 0) return Image();
    const QImage& src = uprightPixels(*this);
    if (src.width() == width && src.height() == height) return imageFromQImage(src, 1);
    // Down to no less than half the size, the bilinear filter's reach of two source pixels spans
    // all that an output pixel covers, at half the work of Qt's area-averaging scaler (a photo
    // scaled for upload); smaller sizes need the averaging. The edges clamp: opaque stays opaque.
    if (width <= src.width() && height <= src.height() && 2 * width >= src.width() && 2 * height >= src.height()) {
        QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
        if (img.isNull()) return Image();
        {
            QPainter p(&img);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRectF(0, 0, width, height), src);
        }
        return imageFromQImage(std::move(img), 1);
    }
    return imageFromQImage(src.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 1);
}

Image Image::resizable(const EdgeInsets& capInsets, ImageResizingMode mode) const {
    if (!d_) return *this;
    auto d = d_->copySettings();
    d->resizable = true;
    d->caps = capInsets;
    d->mode = mode;
    return Image(std::move(d));
}

std::optional<Color> Image::pixelColor(int x, int y) const {
    if (isNull()) return std::nullopt;
    const QImage& img = uprightPixels(*this);
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) return std::nullopt;
    const QColor c = QColor::fromRgba(qUnpremultiply(img.pixel(x, y)));
    return Color(c.redF(), c.greenF(), c.blueF(), c.alphaF());
}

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
    if (img.format() != QImage::Format_ARGB32_Premultiplied && img.format() != QImage::Format_ARGB32) return false;
    const int width = img.width(), height = img.height();
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const quint32*>(img.constScanLine(y));
        quint32 all = 0xFFFFFFFFu;
        for (int x = 0; x < width; ++x) all &= row[x];
        if ((all >> 24) != 0xFF) return false;
    }
    return true;
}

}  // namespace

std::vector<std::uint8_t> Image::jpegData(double quality) const {
    if (isNull()) return {};
    const int q = static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
    const QImage& src = uprightPixels(*this);
    // JPEG keeps no alpha: a translucent pixel goes in with its colour, unpremultiplied. Opaque
    // pixels are that colour as stored, so an opaque picture is read in place. Its converted copy
    // would be a fresh buffer as large as the picture, filled by Qt's pooled conversion threads,
    // which for a just-scaled photo costs more in page faults than the encode itself.
    if (allOpaque(src)) {
        return graphics_detail::encode(
            QImage(src.constBits(), src.width(), src.height(), src.bytesPerLine(), QImage::Format_RGB32), "jpeg", q);
    }
    return graphics_detail::encode(src.convertToFormat(QImage::Format_RGB32), "jpeg", q);
}

std::ostream& operator<<(std::ostream& os, const Image& image) {
    if (image.isNull()) return os << "Image(empty)";
    const Size s = image.size();
    return os << "Image(" << s.width << " x " << s.height << " @" << image.scale() << "x)";
}

}  // namespace kelvra
