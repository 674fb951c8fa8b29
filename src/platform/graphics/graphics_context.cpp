#include "platform/graphics/graphics_context.h"

#include <QBrush>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPen>
#include <QPolygonF>
#include <QRadialGradient>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <numbers>
#include <sys/mman.h>
#include <unordered_map>
#include <utility>

#include "platform/foundation/numeric.h"
#include "platform/graphics/engine.h"

namespace kelvra {
namespace graphics_detail {

struct LaidOutText;
QPainterPath qpath(const Path& path);
const QImage& uprightPixels(const Image& image);
Image imageFromQImage(QImage pixels, double scale);
QImage shadowOf(const QImage& content, double sigma, const QColor& color);
std::shared_ptr<const LaidOutText> layoutText(const AttributedString& text, Size maxSize, const TextLayoutOptions& options);
const TextMetrics& metricsOf(const LaidOutText& t);
void paintText(QPainter& painter, const LaidOutText& t, Point origin, double deviceScale);
QPainterPath textOutline(const LaidOutText& t, Point origin);
bool fillColumnPerspective(QImage& target, const QRect& clip, const QImage& src, const QRectF& dst, const QTransform& map,
                           double opacity);

// Components clamped to [0, 1].
QColor qcolor(const Color& c) {
    return QColor::fromRgbF(static_cast<float>(std::clamp(c.red, 0.0, 1.0)), static_cast<float>(std::clamp(c.green, 0.0, 1.0)),
                            static_cast<float>(std::clamp(c.blue, 0.0, 1.0)), static_cast<float>(std::clamp(c.alpha, 0.0, 1.0)));
}

namespace {

QTransform qtransform(const AffineTransform& t) {
    return QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty);
}

QPainter::CompositionMode compositionMode(BlendMode m) {
    switch (m) {
    case BlendMode::Normal: return QPainter::CompositionMode_SourceOver;
    case BlendMode::Multiply: return QPainter::CompositionMode_Multiply;
    case BlendMode::Screen: return QPainter::CompositionMode_Screen;
    case BlendMode::Overlay: return QPainter::CompositionMode_Overlay;
    case BlendMode::Darken: return QPainter::CompositionMode_Darken;
    case BlendMode::Lighten: return QPainter::CompositionMode_Lighten;
    case BlendMode::ColorDodge: return QPainter::CompositionMode_ColorDodge;
    case BlendMode::ColorBurn: return QPainter::CompositionMode_ColorBurn;
    case BlendMode::Difference: return QPainter::CompositionMode_Difference;
    case BlendMode::Clear: return QPainter::CompositionMode_Clear;
    case BlendMode::Copy: return QPainter::CompositionMode_Source;
    case BlendMode::SourceIn: return QPainter::CompositionMode_SourceIn;
    case BlendMode::SourceOut: return QPainter::CompositionMode_SourceOut;
    case BlendMode::SourceAtop: return QPainter::CompositionMode_SourceAtop;
    case BlendMode::DestinationOver: return QPainter::CompositionMode_DestinationOver;
    case BlendMode::DestinationIn: return QPainter::CompositionMode_DestinationIn;
    case BlendMode::DestinationOut: return QPainter::CompositionMode_DestinationOut;
    case BlendMode::DestinationAtop: return QPainter::CompositionMode_DestinationAtop;
    case BlendMode::Xor: return QPainter::CompositionMode_Xor;
    case BlendMode::PlusLighter: return QPainter::CompositionMode_Plus;
    }
    return QPainter::CompositionMode_SourceOver;
}

void setHints(QPainter& p, bool antialias) {
    p.setRenderHint(QPainter::Antialiasing, antialias);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
}

thread_local OffscreenBufferCounts tBufferCounts;

// Zeroed memory for pixels straight from the system, in huge pages where the system gives them
// for the asking: a frame-sized buffer then costs a few page faults instead of a thousand and more.
// Nothing when the system has no memory to give; `release` gives it back.
struct HugePixels {
    void* mapping = nullptr;
    std::size_t length = 0;
};
constexpr std::size_t kHugePage = std::size_t(2) << 20;

// The last large run of pixels given back, kept for the next large buffer (a window drawn into
// images of one size again and again): taken again, it costs no page faults and no unmapping.
struct KeptHugePixels {
    std::mutex mutex;
    HugePixels* pixels = nullptr;
};
KeptHugePixels& keptHugePixels() {
    static KeptHugePixels* kept = new KeptHugePixels;  // lives to the end: freed buffers may come late
    return *kept;
}
constexpr std::size_t kMaxKeptHugeBytes = std::size_t(32) << 20;

void unmapHugePixels(HugePixels* pixels) {
    ::munmap(pixels->mapping, pixels->length);
    delete pixels;
}

void releaseHugePixels(void* info) {
    auto* pixels = static_cast<HugePixels*>(info);
    if (pixels->length <= kMaxKeptHugeBytes) {
        KeptHugePixels& kept = keptHugePixels();
        std::lock_guard lock(kept.mutex);
        std::swap(pixels, kept.pixels);
    }
    if (pixels) unmapHugePixels(pixels);
}

// `fresh` tells whether the memory comes zeroed from the system (else it is a kept run holding
// earlier pixels).
uchar* mapHugePixels(std::size_t bytes, HugePixels*& info, bool& fresh) {
    const std::size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    {
        KeptHugePixels& kept = keptHugePixels();
        std::lock_guard lock(kept.mutex);
        // A kept run serves a buffer of up to its length and of more than half of it.
        if (kept.pixels && kept.pixels->length >= length && kept.pixels->length < 2 * length) {
            info = std::exchange(kept.pixels, nullptr);
            fresh = false;
            return static_cast<uchar*>(info->mapping);
        }
    }
    fresh = true;
    // Mapped a huge page larger, then cut to a run that starts on a huge page.
    void* mapping = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapping);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(std::uintptr_t(kHugePage) - 1);
    if (aligned > start) ::munmap(mapping, aligned - start);
    const std::uintptr_t end = start + length + kHugePage;
    if (end > aligned + length) ::munmap(reinterpret_cast<void*>(aligned + length), end - aligned - length);
    ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    info = new HugePixels{reinterpret_cast<void*>(aligned), length};
    return reinterpret_cast<uchar*>(aligned);
}

// A transparent buffer of w × h pixels. The memory comes zeroed from the system (calloc, or huge
// pages for a large buffer), so the pages nothing draws into are never touched; a large buffer may
// be a kept one, cleared here. When the caller fills every pixel itself (`filledByCaller`), the
// pixels are left as they come.
QImage newDeviceImage(int w, int h, bool filledByCaller = false) {
    w = std::max(w, 1);
    h = std::max(h, 1);
    const qsizetype bytesPerLine = qsizetype(w) * 4;
    const std::size_t bytes = static_cast<std::size_t>(bytesPerLine) * static_cast<std::size_t>(h);
    QImage img;
    HugePixels* huge = nullptr;
    bool fresh = true;
    if (uchar* data = bytes >= kHugePage ? mapHugePixels(bytes, huge, fresh) : nullptr) {
        if (!fresh && !filledByCaller) std::memset(data, 0, bytes);
        img = QImage(data, w, h, bytesPerLine, QImage::Format_ARGB32_Premultiplied, releaseHugePixels, huge);
    } else if (void* memory = filledByCaller ? std::malloc(bytes) : std::calloc(bytes, 1)) {
        img = QImage(static_cast<uchar*>(memory), w, h, bytesPerLine, QImage::Format_ARGB32_Premultiplied,
                     [](void* m) { std::free(m); }, memory);
    } else {
        img = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
    }
    img.setDotsPerMeterX(2835);
    img.setDotsPerMeterY(2835);
    ++tBufferCounts.buffers;
    tBufferCounts.bytes += bytes;
    return img;
}

// A transparent buffer for a layer or a mask: `pixels` is w × h over `storage`, which may be a
// larger buffer kept from an earlier layer.
struct DeviceBuffer {
    QImage storage;
    std::unique_ptr<QImage> pixels;  // kept at one address while painted on
};

// Layer and mask buffers given back, kept for the next layers of the thread: a frame draws the
// same layers as the one before it.
struct KeptBuffers {
    static constexpr std::size_t kMaxBuffers = 4;
    static constexpr qsizetype kMaxBytes = qsizetype(24) << 20;
    std::vector<QImage> buffers;  // oldest first
    qsizetype bytes = 0;
};
thread_local KeptBuffers tKeptBuffers;

DeviceBuffer takeDeviceBuffer(int w, int h) {
    w = std::max(w, 1);
    h = std::max(h, 1);
    DeviceBuffer buffer;
    auto& kept = tKeptBuffers.buffers;
    auto best = kept.end();
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->width() < w || it->height() < h) continue;
        if (best == kept.end() || it->sizeInBytes() < best->sizeInBytes()) best = it;
    }
    if (best != kept.end()) {
        buffer.storage = std::move(*best);
        kept.erase(best);
        tKeptBuffers.bytes -= buffer.storage.sizeInBytes();
        for (int y = 0; y < h; ++y) std::memset(buffer.storage.scanLine(y), 0, static_cast<std::size_t>(w) * 4);
        ++tBufferCounts.buffers;
        ++tBufferCounts.reused;
        tBufferCounts.bytes += static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) * 4;
    } else {
        buffer.storage = newDeviceImage(w, h);
    }
    buffer.pixels = std::make_unique<QImage>(buffer.storage.bits(), w, h, buffer.storage.bytesPerLine(),
                                             QImage::Format_ARGB32_Premultiplied);
    return buffer;
}

void giveBackDeviceBuffer(DeviceBuffer buffer) {
    buffer.pixels.reset();
    if (buffer.storage.isNull() || buffer.storage.sizeInBytes() > KeptBuffers::kMaxBytes) return;
    tKeptBuffers.bytes += buffer.storage.sizeInBytes();
    tKeptBuffers.buffers.push_back(std::move(buffer.storage));
    auto& kept = tKeptBuffers.buffers;
    while (kept.size() > KeptBuffers::kMaxBuffers || tKeptBuffers.bytes > KeptBuffers::kMaxBytes) {
        tKeptBuffers.bytes -= kept.front().sizeInBytes();
        kept.erase(kept.begin());
    }
}

// Shadow images of recent draws whose content is known by a key (text), per thread.
struct ShadowImageCache {
    struct Entry {
        QImage image;
        QPoint offset;
    };
    std::unordered_map<std::uint64_t, Entry> entries;
    std::list<std::uint64_t> order;
    static constexpr std::size_t kCapacity = 512;

    const Entry* find(std::uint64_t key) const {
        const auto it = entries.find(key);
        return it == entries.end() ? nullptr : &it->second;
    }
    void add(std::uint64_t key, Entry e) {
        if (!entries.emplace(key, std::move(e)).second) return;
        order.push_back(key);
        if (order.size() > kCapacity) {
            entries.erase(order.front());
            order.pop_front();
        }
    }
};

std::uint64_t mix(std::uint64_t h, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    h ^= bits + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

}  // namespace

// Draws the shadow of what `paint` draws. `deviceBounds` is where the content lies in the
// painter's device; `paint` gets a painter with the same transform over a transparent buffer.
// The shadow's offset and blur are in points (deviceScale pixels each), not changed by the
// transform; positive heights go down.
void drawShadowed(QPainter& painter, const QRectF& deviceBounds, const Shadow& shadow, double deviceScale,
                  const std::function<void(QPainter&)>& paint, std::uint64_t cacheKey) {
    if (shadow.color.alpha <= 0 || deviceBounds.isEmpty()) return;
    const double sigma = std::max(0.0, shadow.blurRadius) * deviceScale / 2;
    const int pad = static_cast<int>(std::ceil(3 * sigma)) + 1;
    const QPointF offset(shadow.offset.width * deviceScale, shadow.offset.height * deviceScale);
    // Content far outside the device cannot cast a shadow into it.
    const QRectF device(QPointF(0, 0), QSizeF(painter.device()->width(), painter.device()->height()));
    const double reach = pad + std::abs(offset.x()) + std::abs(offset.y());
    const QRectF limited = deviceBounds.intersected(device.adjusted(-reach, -reach, reach, reach));
    if (limited.isEmpty()) return;
    const QPoint anchor(static_cast<int>(std::floor(limited.x())), static_cast<int>(std::floor(limited.y())));
    const QRect area(anchor - QPoint(pad, pad),
                     QSize(static_cast<int>(std::ceil(limited.right() - anchor.x())) + 2 * pad,
                           static_cast<int>(std::ceil(limited.bottom() - anchor.y())) + 2 * pad));

    thread_local ShadowImageCache cache;
    std::uint64_t key = 0;
    if (cacheKey != 0) {
        const QTransform t = painter.transform();
        // Whole-pixel moves give the same pixels; fractions and the linear part do not.
        const QPointF origin = t.map(QPointF(0, 0));
        key = cacheKey;
        for (double v : {t.m11(), t.m12(), t.m21(), t.m22(), std::round((origin.x() - std::floor(origin.x())) * 64),
                         std::round((origin.y() - std::floor(origin.y())) * 64), sigma, shadow.color.red, shadow.color.green,
                         shadow.color.blue, shadow.color.alpha, limited.x() - origin.x(), limited.y() - origin.y(),
                         static_cast<double>(area.width()), static_cast<double>(area.height())}) {
            key = mix(key, v);
        }
        if (const auto* hit = cache.find(key)) {
            const QPoint shift(static_cast<int>(std::floor(origin.x())), static_cast<int>(std::floor(origin.y())));
            painter.save();
            painter.resetTransform();
            painter.drawImage(QPointF(hit->offset + shift) + offset, hit->image);
            painter.restore();
            return;
        }
    }

    QImage content = newDeviceImage(area.width(), area.height());
    {
        QPainter cp(&content);
        setHints(cp, true);
        cp.setTransform(painter.transform() * QTransform::fromTranslate(-area.x(), -area.y()));
        paint(cp);
    }
    QImage shadowImage = shadowOf(content, sigma, qcolor(shadow.color));
    painter.save();
    painter.resetTransform();
    painter.drawImage(QPointF(area.topLeft()) + offset, shadowImage);
    painter.restore();
    if (key != 0) {
        const QPointF origin = painter.transform().map(QPointF(0, 0));
        const QPoint shift(static_cast<int>(std::floor(origin.x())), static_cast<int>(std::floor(origin.y())));
        cache.add(key, {std::move(shadowImage), area.topLeft() - shift});
    }
}

}  // namespace graphics_detail

using graphics_detail::qcolor;
using graphics_detail::qpath;
using graphics_detail::qtransform;

namespace graphics_detail {

struct GState {
    AffineTransform ctm;
    std::optional<QPainterPath> clip;  // in device pixels of the context
    Color fill = Color::blackColor();
    Color stroke = Color::blackColor();
    double lineWidth = 1;
    LineCap cap = LineCap::Butt;
    LineJoin join = LineJoin::Miter;
    double miterLimit = 10;
    double dashPhase = 0;
    std::vector<double> dash;
    double alpha = 1;
    BlendMode blend = BlendMode::Normal;
    std::optional<Shadow> shadow;
    bool antialias = true;
};

// Masks a layer's pixels in place (keeps them where the mask is opaque).
using LayerMaskPainter = std::function<void(QImage&)>;

struct Layer {
    DeviceBuffer buffer;
    std::unique_ptr<QPainter> painter;
    QPoint origin;      // of the image in the context's device pixels
    std::size_t depth;  // composited when fewer states than this are saved
    double alpha = 1;
    BlendMode blend = BlendMode::Normal;
    std::optional<Shadow> shadow;
    LayerMaskPainter mask;   // none: no mask
    DeviceBuffer maskBuffer;  // the mask's pixels when it has some

    const QImage& pixels() const { return *buffer.pixels; }
};

// The upright rectangle a clip path is, when it is one: four corners joined by upright edges (a
// closing point on the first allowed).
std::optional<QRectF> uprightRect(const QPainterPath& path) {
    const int count = path.elementCount();
    if (count < 4 || count > 5) return std::nullopt;
    const QRectF bounds = path.boundingRect();
    if (bounds.isEmpty()) return std::nullopt;
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.type != (i == 0 ? QPainterPath::MoveToElement : QPainterPath::LineToElement)) return std::nullopt;
        if ((e.x != bounds.left() && e.x != bounds.right()) || (e.y != bounds.top() && e.y != bounds.bottom())) {
            return std::nullopt;
        }
        const QPainterPath::Element next = path.elementAt((i + 1) % count);
        if (e.x != next.x && e.y != next.y) return std::nullopt;  // a diagonal: not the rectangle
    }
    if (count == 5 && (path.elementAt(4).x != path.elementAt(0).x || path.elementAt(4).y != path.elementAt(0).y)) {
        return std::nullopt;
    }
    // Each corner once (else the outline folds back and covers nothing).
    for (int i = 0; i < 4; ++i) {
        for (int j = i + 1; j < 4; ++j) {
            if (path.elementAt(i).x == path.elementAt(j).x && path.elementAt(i).y == path.elementAt(j).y) return std::nullopt;
        }
    }
    return bounds;
}

// The rectangle of whole device pixels a clip path is, when it is one.
std::optional<QRect> wholePixelRect(const QPainterPath& path) {
    const auto bounds = uprightRect(path);
    if (!bounds) return std::nullopt;
    auto whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-6; };
    if (!whole(bounds->left()) || !whole(bounds->top()) || !whole(bounds->right()) || !whole(bounds->bottom())) {
        return std::nullopt;
    }
    return bounds->toRect();
}

// The whole device pixels inside a clip that is an upright rectangle (its edges anywhere): each
// of them lies all inside the clip.
std::optional<QRect> wholePixelsInside(const QPainterPath& path) {
    const auto bounds = uprightRect(path);
    if (!bounds) return std::nullopt;
    const auto inward = [](double v, bool up) {
        return static_cast<int>(up ? std::ceil(v - 1e-6) : std::floor(v + 1e-6));
    };
    return QRect(QPoint(inward(bounds->left(), true), inward(bounds->top(), true)),
                 QPoint(inward(bounds->right(), false) - 1, inward(bounds->bottom(), false) - 1));
}

// Masks with the alpha of an image of the layer's size.
LayerMaskPainter maskWithImage(const QImage& mask) {
    return [&mask](QImage& pixels) {
        QPainter mp(&pixels);
        mp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        mp.drawImage(0, 0, mask);
    };
}

}  // namespace graphics_detail

using graphics_detail::GState;
using graphics_detail::Layer;

struct GraphicsContext::Impl {
    std::unique_ptr<QImage> ownImage;
    std::unique_ptr<QPainter> ownPainter;
    QPainter* base = nullptr;
    Size size;
    double scale = 1;
    bool empty = false;
    GState state;
    std::vector<GState> stack;
    std::vector<Layer> layers;

    // ImageContext::image() ends the own painter and hands the own image out without a copy (an
    // image being painted on can only be copied whole). The painter starts again at its next use,
    // on a copy of its own while the image handed out still shares the pixels.
    bool ownImageShared = false;
    // An image context makes its own image (ownWidth × ownHeight pixels) at the first drawing.
    int ownWidth = 0;
    int ownHeight = 0;
    bool ownOpaque = false;

    // The painter drawing goes to now; none while an image context has no pixels yet.
    QPainter* current() {
        if (!layers.empty()) return layers.back().painter.get();
        if (!base) return nullptr;
        if (ownImageShared) resumeOwnPainter();
        return base;
    }
    QPainter& active() {
        if (layers.empty() && !base) makeOwnImage();
        return *current();
    }
    // `covered`: the caller paints every pixel opaquely next, so a kept buffer need not be cleared.
    void makeOwnImage(bool covered = false) {
        ownImage = std::make_unique<QImage>(graphics_detail::newDeviceImage(ownWidth, ownHeight, ownOpaque || covered));
        if (ownOpaque) ownImage->fill(Qt::black);
        ownPainter = std::make_unique<QPainter>(ownImage.get());
        base = ownPainter.get();
        applyAll();
    }
    void resumeOwnPainter() {
        ownImageShared = false;
        if (!ownImage->isDetached()) *ownImage = ownImage->copy();
        ownPainter->begin(ownImage.get());
        applyAll();
    }
    // Whether the rectangle (user space) covers every pixel of the context in whole pixels,
    // inside the clip: filled in place, it leaves nothing of what the buffer held.
    bool coversWholeImage(const QRectF& rect) const {
        const QTransform t = deviceTransform();
        if (t.type() > QTransform::TxScale) return false;
        const QRectF mapped = t.mapRect(rect);
        auto whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-6; };
        if (!whole(mapped.left()) || !whole(mapped.top()) || !whole(mapped.right()) || !whole(mapped.bottom())) return false;
        const QRect image(0, 0, ownWidth, ownHeight);
        if (!mapped.toRect().contains(image)) return false;
        if (!state.clip) return true;
        const auto clipPixels = graphics_detail::wholePixelRect(*state.clip);
        return clipPixels && clipPixels->contains(image);
    }
    QPoint activeOrigin() const { return layers.empty() ? QPoint(0, 0) : layers.back().origin; }
    QRect deviceRect() const {
        return QRect(0, 0, static_cast<int>(std::ceil(size.width * scale - 1e-6)), static_cast<int>(std::ceil(size.height * scale - 1e-6)));
    }
    // User space to the context's device pixels.
    QTransform deviceTransform() const { return qtransform(state.ctm) * QTransform::fromScale(scale, scale); }

    void applyTransform() {
        QPainter* painter = current();
        if (!painter) return;
        const QPoint o = activeOrigin();
        painter->setTransform(deviceTransform() * QTransform::fromTranslate(-o.x(), -o.y()));
    }

    void applyClip() {
        QPainter* painter = current();
        if (!painter) return;
        QPainter& p = *painter;
        if (!state.clip) {
            p.setClipping(false);
            return;
        }
        const QPoint o = activeOrigin();
        const QTransform saved = p.transform();
        p.resetTransform();
        // A clip of whole pixels is given as a rectangle: drawn through it, images are blended on
        // the drawing thread by the toolkit's direct routines, where a path clip sends them through
        // its general span blending (handed to its thread pool in bands). The pixels are the same.
        if (const auto pixels = graphics_detail::wholePixelRect(*state.clip)) {
            p.setClipRect(pixels->translated(-o), Qt::ReplaceClip);
        } else {
            p.setClipPath(state.clip->translated(-o.x(), -o.y()), Qt::ReplaceClip);
        }
        p.setTransform(saved);
    }

    void applyAll() {
        applyTransform();
        applyClip();
        setHints();
    }

    void setHints() {
        if (QPainter* painter = current()) graphics_detail::setHints(*painter, state.antialias);
    }

    void intersectClip(const QPainterPath& devicePath) {
        QPainterPath path = devicePath;
        if (state.clip) path = state.clip->intersected(path);
        state.clip = path;
        applyClip();
    }

    // The clip as whole pixels of the painter drawn into now, when it is such a rectangle (or
    // there is none).
    bool pixelClip(QRect& pixels) const {
        QRectF bounds = deviceRect();
        if (state.clip) {
            const QList<QPolygonF> polygons = state.clip->toFillPolygons();
            if (polygons.size() != 1) return false;
            bounds = state.clip->boundingRect();
            auto onEdge = [&](const QPointF& q) {
                return (q.x() == bounds.left() || q.x() == bounds.right()) && (q.y() == bounds.top() || q.y() == bounds.bottom());
            };
            const QPolygonF& polygon = polygons.front();
            if (!std::all_of(polygon.begin(), polygon.end(), onEdge)) return false;
            bounds = bounds.intersected(deviceRect());
        }
        auto whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-6; };
        if (!whole(bounds.left()) || !whole(bounds.top()) || !whole(bounds.right()) || !whole(bounds.bottom())) return false;
        pixels = bounds.toRect().translated(-activeOrigin());
        return true;
    }

    QRectF clipDeviceBounds() const {
        QRectF r = deviceRect();
        if (state.clip) r = r.intersected(state.clip->boundingRect());
        return r;
    }

    // Runs one drawing operation with the state's alpha, blend mode and shadow. `userBounds`
    // says where the content lies (needed only for shadows).
    void draw(const std::function<QRectF()>& userBounds, const std::function<void(QPainter&)>& paint,
              std::uint64_t shadowKey = 0) {
        if (empty) return;
        QPainter& p = active();
        p.setOpacity(std::clamp(state.alpha, 0.0, 1.0));
        p.setCompositionMode(graphics_detail::compositionMode(state.blend));
        if (state.shadow && state.shadow->color.alpha > 0) {
            graphics_detail::drawShadowed(p, p.transform().mapRect(userBounds()), *state.shadow, scale, paint, shadowKey);
        }
        paint(p);
    }

    // The device area of a layer over `deviceArea`: whole pixels inside the context.
    QRect layerArea(const QRectF& deviceArea) const {
        QRect area = deviceArea.toAlignedRect().intersected(deviceRect());
        if (area.isEmpty()) area = QRect(0, 0, 1, 1);
        return area;
    }

    void pushLayer(std::size_t depth, const QRect& area, double alpha, BlendMode blend, std::optional<Shadow> shadow,
                   graphics_detail::LayerMaskPainter mask = {}, graphics_detail::DeviceBuffer maskBuffer = {}) {
        Layer layer;
        layer.buffer = graphics_detail::takeDeviceBuffer(area.width(), area.height());
        layer.painter = std::make_unique<QPainter>(layer.buffer.pixels.get());
        layer.origin = area.topLeft();
        layer.depth = depth;
        layer.alpha = alpha;
        layer.blend = blend;
        layer.shadow = std::move(shadow);
        layer.mask = std::move(mask);
        layer.maskBuffer = std::move(maskBuffer);
        layers.push_back(std::move(layer));
        applyAll();
    }

    // Intersects the clip with the rectangle (user space) and gives the device area a mask over
    // it covers: what of the rectangle is visible.
    QRect clipToMaskArea(const Rect& rect) {
        const QRectF r(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
        const QRectF maskArea = deviceTransform().mapRect(r);
        // Nothing outside the mask's rectangle shows.
        intersectClip(deviceTransform().map(qpath(Path::rect(rect))));
        return layerArea(clipDeviceBounds().intersected(maskArea));
    }

    // Starts a layer masked by what `paint` draws (with the user space of now) into a mask of
    // the layer's area, which it is told.
    void pushDrawnMaskLayer(const Rect& rect, const std::function<void(QPainter&, const QRect&)>& paint) {
        const QRect area = clipToMaskArea(rect);
        graphics_detail::DeviceBuffer mask = graphics_detail::takeDeviceBuffer(area.width(), area.height());
        {
            QPainter mp(mask.pixels.get());
            graphics_detail::setHints(mp, true);
            mp.setTransform(deviceTransform() * QTransform::fromTranslate(-area.x(), -area.y()));
            paint(mp, area);
        }
        const QImage* pixels = mask.pixels.get();
        pushLayer(stack.size(), area, 1, BlendMode::Normal, std::nullopt, graphics_detail::maskWithImage(*pixels),
                  std::move(mask));
    }

    // Composites the top layer onto what lies below it, through the state now in force.
    void compositeTopLayer() {
        Layer layer = std::move(layers.back());
        layers.pop_back();
        layer.painter->end();
        if (layer.mask) layer.mask(*layer.buffer.pixels);
        applyAll();
        QPainter& p = active();
        p.save();
        p.resetTransform();
        p.setOpacity(std::clamp(layer.alpha, 0.0, 1.0));
        p.setCompositionMode(graphics_detail::compositionMode(layer.blend));
        const QPoint at = layer.origin - activeOrigin();
        const QImage& pixels = layer.pixels();
        if (layer.shadow && layer.shadow->color.alpha > 0) {
            graphics_detail::drawShadowed(p, QRectF(at, pixels.size()), *layer.shadow, scale,
                                          [&](QPainter& q) { q.drawImage(at, pixels); }, 0);
        }
        p.drawImage(at, pixels);
        p.restore();
        layer.painter.reset();
        graphics_detail::giveBackDeviceBuffer(std::move(layer.buffer));
        graphics_detail::giveBackDeviceBuffer(std::move(layer.maskBuffer));
    }
};

GraphicsContext::GraphicsContext(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {
    d_->applyAll();
}

GraphicsContext::~GraphicsContext() {
    while (!d_->layers.empty()) d_->compositeTopLayer();
    if (d_->ownPainter && d_->ownPainter->isActive()) d_->ownPainter->end();
}

std::unique_ptr<GraphicsContext> GraphicsContext::forNativePainter(void* qpainter, Size sizeInPoints, double scale) {
    graphics::ensureInitialized();
    auto impl = std::make_unique<Impl>();
    impl->base = static_cast<QPainter*>(qpainter);
    impl->size = sizeInPoints;
    impl->scale = scale > 0 ? scale : 1;
    return std::unique_ptr<GraphicsContext>(new GraphicsContext(std::move(impl)));
}

Size GraphicsContext::size() const { return d_->size; }
double GraphicsContext::scale() const { return d_->scale; }

void GraphicsContext::save() {
    d_->stack.push_back(d_->state);
}

void GraphicsContext::restore() {
    if (d_->stack.empty()) {
        std::fprintf(stderr, "graphics: restore without a matching save\n");
        return;
    }
    d_->state = std::move(d_->stack.back());
    d_->stack.pop_back();
    while (!d_->layers.empty() && d_->layers.back().depth > d_->stack.size()) d_->compositeTopLayer();
    d_->applyAll();
}

void GraphicsContext::translate(double tx, double ty) { concat(AffineTransform::translation(tx, ty)); }
void GraphicsContext::scaleBy(double sx, double sy) { concat(AffineTransform::scale(sx, sy)); }
void GraphicsContext::rotate(double radians) { concat(AffineTransform::rotation(radians)); }

void GraphicsContext::concat(const AffineTransform& t) {
    d_->state.ctm = t.concatenating(d_->state.ctm);
    d_->applyTransform();
}

AffineTransform GraphicsContext::ctm() const { return d_->state.ctm; }

namespace {
bool isWhole(double v) { return std::fabs(v - std::round(v)) < 1e-6; }
}  // namespace

bool GraphicsContext::isPixelAlignedTranslation() const {
    const AffineTransform& t = d_->state.ctm;
    return t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1 && isWhole(t.tx * d_->scale) && isWhole(t.ty * d_->scale);
}

bool GraphicsContext::compositesPlainly() const {
    const auto& s = d_->state;
    return s.alpha >= 1 && s.blend == BlendMode::Normal && (!s.shadow || s.shadow->color.alpha <= 0);
}

void GraphicsContext::setFillColor(const Color& color) { d_->state.fill = color; }
void GraphicsContext::setStrokeColor(const Color& color) { d_->state.stroke = color; }
void GraphicsContext::setLineWidth(double width) { d_->state.lineWidth = std::max(0.0, width); }
void GraphicsContext::setLineCap(LineCap cap) { d_->state.cap = cap; }
void GraphicsContext::setLineJoin(LineJoin join) { d_->state.join = join; }
void GraphicsContext::setMiterLimit(double limit) { d_->state.miterLimit = limit; }
void GraphicsContext::setLineDash(double phase, std::vector<double> lengths) {
    d_->state.dashPhase = phase;
    d_->state.dash = std::move(lengths);
}
void GraphicsContext::setAlpha(double alpha) { d_->state.alpha = std::clamp(alpha, 0.0, 1.0); }
void GraphicsContext::setBlendMode(BlendMode mode) { d_->state.blend = mode; }
void GraphicsContext::setShadow(Size offset, double blur, const Color& color) {
    if (color.alpha <= 0) {
        d_->state.shadow.reset();
    } else {
        d_->state.shadow = Shadow{offset, blur, color};
    }
}
void GraphicsContext::clearShadow() { d_->state.shadow.reset(); }
void GraphicsContext::setShouldAntialias(bool antialias) {
    d_->state.antialias = antialias;
    d_->setHints();
}

namespace {

// 255ths of `x`'s four channels times `a`, rounded as the toolkit's blending rounds them.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a) {
    std::uint32_t t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
}

// Blends one colour over the pixels of the rectangle (inside the image) as the painter blends a
// solid fill that covers them whole. `premultiplied` is the colour with its alpha applied, as
// 8-bit channels.
void blendRowsInPlace(QImage& image, const QRect& pixels, std::uint32_t premultiplied) {
    if (pixels.isEmpty()) return;
    const std::uint32_t keep = 255 - (premultiplied >> 24);
    const auto width = static_cast<std::size_t>(pixels.width());
    // Rows reached from the first pixel: asking the image for each row checks it for sharing
    // every time.
    uchar* const bits = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    auto rowAt = [&](int y) { return reinterpret_cast<std::uint32_t*>(bits + y * bytesPerLine) + pixels.left(); };
    if (keep == 0) {
        // One row filled pixel by pixel, the others copied from it in wide moves: a window-sized
        // background costs a memory copy, not a store a pixel.
        std::uint32_t* first = rowAt(pixels.top());
        std::fill(first, first + width, premultiplied);
        for (int y = pixels.top() + 1; y <= pixels.bottom(); ++y) std::memcpy(rowAt(y), first, width * 4);
        return;
    }
    // Two pixels at a time, each channel in a 16-bit lane of a 64-bit word: the same sums as
    // byteMul, which never reach into the next lane (255 × 255 and the rounding fit in 16 bits),
    // and the colour added never carries out of a channel (each is at most its alpha).
    constexpr std::uint64_t kLanes = 0x00ff00ff00ff00ffull;
    constexpr std::uint64_t kHalf = 0x0080008000800080ull;
    const std::uint64_t colourPair = (std::uint64_t(premultiplied) << 32) | premultiplied;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        std::uint32_t* row = rowAt(y);
        std::size_t x = 0;
        for (; x + 2 <= width; x += 2) {
            std::uint64_t pair;
            std::memcpy(&pair, row + x, sizeof pair);
            std::uint64_t rb = (pair & kLanes) * keep;
            rb = ((rb + ((rb >> 8) & kLanes) + kHalf) >> 8) & kLanes;
            std::uint64_t ag = ((pair >> 8) & kLanes) * keep;
            ag = (ag + ((ag >> 8) & kLanes) + kHalf) & ~kLanes;
            pair = colourPair + (ag | rb);
            std::memcpy(row + x, &pair, sizeof pair);
        }
        for (; x < width; ++x) row[x] = premultiplied + byteMul(row[x], keep);
    }
}

// The rows of a path (device pixels) that it crosses with two upright edges on whole pixels and
// nothing else: there its fill is one run of whole pixels a row, [left, right) × [top, bottom).
// The tallest such band, when there is one.
std::optional<QRect> straightBand(const QPainterPath& path) {
    struct Upright {
        double x, low, high;
    };
    std::vector<Upright> uprights;
    std::vector<std::pair<double, double>> busy;  // spans of y that other edges and curves take
    QPointF current, start;
    auto edge = [&](QPointF from, QPointF to) {
        if (from.x() == to.x()) {
            uprights.push_back({from.x(), std::min(from.y(), to.y()), std::max(from.y(), to.y())});
        } else {
            busy.emplace_back(std::min(from.y(), to.y()), std::max(from.y(), to.y()));
        }
    };
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF to(e.x, e.y);
        if (e.type == QPainterPath::MoveToElement) {
            if (i > 0) edge(current, start);  // a fill closes every subpath
            start = to;
        } else if (e.type == QPainterPath::LineToElement) {
            edge(current, to);
        } else if (e.type == QPainterPath::CurveToElement && i + 2 < count) {
            const QPainterPath::Element c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            const double low = std::min({current.y(), e.y, c2.y, end.y}), high = std::max({current.y(), e.y, c2.y, end.y});
            busy.emplace_back(low, high);
            current = QPointF(end.x, end.y);
            i += 2;
            continue;
        } else {
            return std::nullopt;
        }
        current = to;
    }
    edge(current, start);
    if (uprights.size() < 2) return std::nullopt;
    const QRectF bounds = path.controlPointRect();
    // Rows free of every busy span, the tallest run of them.
    std::vector<std::pair<double, double>> taken = busy;
    std::sort(taken.begin(), taken.end());
    int bestTop = 0, bestBottom = 0;
    double from = std::ceil(bounds.top());
    auto consider = [&](double to) {
        const int top = static_cast<int>(from), bottom = static_cast<int>(std::floor(to));
        if (bottom - top > bestBottom - bestTop) bestTop = top, bestBottom = bottom;
    };
    for (const auto& [low, high] : taken) {
        if (high <= low) continue;  // a level edge lies between rows or on one: the uprights decide
        if (low > from) consider(low);
        from = std::max(from, std::ceil(high));
    }
    consider(bounds.bottom());
    if (bestBottom <= bestTop) return std::nullopt;
    // Two uprights through all of it on whole pixels, and none through a part of it.
    std::vector<double> xs;
    for (const Upright& u : uprights) {
        if (u.high <= bestTop || u.low >= bestBottom) continue;
        if (u.low > bestTop || u.high < bestBottom || std::fabs(u.x - std::round(u.x)) > 1e-6) return std::nullopt;
        xs.push_back(std::round(u.x));
    }
    if (xs.size() != 2 || xs[0] == xs[1]) return std::nullopt;
    const int left = static_cast<int>(std::min(xs[0], xs[1])), right = static_cast<int>(std::max(xs[0], xs[1]));
    return QRect(QPoint(left, bestTop), QPoint(right - 1, bestBottom - 1));
}

// Fills a path of one colour whose middle rows are a run of whole pixels (a rounded rectangle on
// whole pixels: a view's rounded background, a selection band) in two parts: those rows, inside
// the clip, blended straight in the pixels of the image painted on, the rest by the painter.
// A tall antialiased fill is otherwise blended on the painter's worker threads, whose waking and
// waiting cost more than the fill; the pixels are the same. False when the painter must fill it
// all (not premultiplied pixels, a clip that is not an upright rectangle, no such band).
bool fillStraightRowsInPlace(QPainter& p, const QPainterPath& path, const QBrush& brush,
                             const std::optional<QPainterPath>& deviceClip, QPoint origin) {
    // Short fills stay with the painter, which blends them on the drawing thread.
    constexpr int kMinRows = 24;
    QPaintDevice* device = p.device();
    if (!device || device->devType() != QInternal::Image) return false;
    auto* image = static_cast<QImage*>(device);
    if (image->format() != QImage::Format_ARGB32_Premultiplied || image->devicePixelRatio() != 1) return false;
    if (p.compositionMode() != QPainter::CompositionMode_SourceOver || p.opacity() < 1) return false;
    // A clip on parts of pixels (a view of a fractional height) keeps its whole pixels here; the
    // painter draws the rest of it.
    std::optional<QRect> clipPixels;
    if (deviceClip) {
        clipPixels = graphics_detail::wholePixelsInside(*deviceClip);
        if (!clipPixels) return false;
        clipPixels = clipPixels->translated(-origin);
    }
    const QTransform transform = p.transform();
    const QPainterPath devicePath = transform.map(path);
    if (devicePath.controlPointRect().height() < kMinRows) return false;
    const auto band = straightBand(devicePath);
    if (!band || band->height() < kMinRows) return false;
    const QRgba64 color = qPremultiply(brush.color().rgba64());
    if (color.alpha() == 0) return true;
    QRect rows = band->intersected(image->rect());
    if (clipPixels) rows = rows.intersected(*clipPixels);
    if (rows.isEmpty()) return false;
    blendRowsInPlace(*image, rows, color.toArgb32());
    // The rows above and below those, and beside them, each by the painter through the clip and
    // its own pixels (beside them it has nothing to fill but the clip's parts of pixels).
    const int right = std::max(image->width(), rows.right() + 2) - 1;
    for (const QRect& part : {QRect(QPoint(std::min(0, rows.left()), std::min(0, rows.top()) - 1), QPoint(right, rows.top() - 1)),
                              QRect(QPoint(std::min(0, rows.left()), rows.bottom() + 1), QPoint(right, std::max(image->height(), rows.bottom() + 2))),
                              QRect(QPoint(std::min(0, rows.left()) - 1, rows.top()), QPoint(rows.left() - 1, rows.bottom())),
                              QRect(QPoint(rows.right() + 1, rows.top()), QPoint(right, rows.bottom()))}) {
        if (part.isEmpty() || !part.intersects(image->rect())) continue;
        p.save();
        p.resetTransform();
        p.setClipRect(part, p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        p.setTransform(transform);
        p.fillPath(path, brush);
        p.restore();
    }
    return true;
}

}  // namespace

void GraphicsContext::fillPath(const Path& path) {
    if (path.isEmpty()) return;
    const QPainterPath qp = qpath(path);
    const QBrush brush(qcolor(d_->state.fill));
    const bool plain = compositesPlainly();
    d_->draw([&] { return qp.boundingRect(); },
             [&](QPainter& p) {
                 if (plain && fillStraightRowsInPlace(p, qp, brush, d_->state.clip, d_->activeOrigin())) return;
                 p.fillPath(qp, brush);
             });
}

namespace {

// Device width up to which round caps of dashes are drawn as equivalent flat ends.
constexpr double kThinDashPixels = 2.0;

// `deviceScale` is how many device pixels a point of user space spans.
QPen penFor(const GState& s, double deviceScale) {
    QPen pen(QBrush(qcolor(s.stroke)), s.lineWidth);
    pen.setCapStyle(s.cap == LineCap::Round ? Qt::RoundCap : s.cap == LineCap::Square ? Qt::SquareCap : Qt::FlatCap);
    pen.setJoinStyle(s.join == LineJoin::Round ? Qt::RoundJoin : s.join == LineJoin::Bevel ? Qt::BevelJoin : Qt::SvgMiterJoin);
    // The phone's limit is the miter length over the line width; Qt's is measured from the join.
    pen.setMiterLimit(s.miterLimit / 2);
    const double unit = s.lineWidth > 0 ? s.lineWidth : 1;
    std::vector<double> dash;
    for (double v : s.dash) {
        if (v >= 0) dash.push_back(v);
    }
    if (!dash.empty() && std::any_of(dash.begin(), dash.end(), [](double v) { return v > 0; })) {
        if (dash.size() % 2 == 1) dash.insert(dash.end(), dash.begin(), dash.end());
        double phase = s.dashPhase;
        if (s.cap == LineCap::Round && s.lineWidth * deviceScale <= kThinDashPixels) {
            // Qt fills round-capped dashes as curved outlines, which is slow beyond measure on
            // long lines of short dashes (a chart's grid). A cap no wider than a pixel or two is
            // drawn instead as a flat end moved out by π/4 of the radius: that covers the end
            // pixels as much as the half disc does. (The cap before a line's start and after its
            // end, a pixel at most, is left out.)
            const double reach = std::numbers::pi / 8 * s.lineWidth;
            for (std::size_t i = 0; i < dash.size(); i += 2) {
                dash[i] += 2 * reach;
                dash[i + 1] = std::max(0.0, dash[i + 1] - 2 * reach);
            }
            phase += reach;
            pen.setCapStyle(Qt::FlatCap);
        }
        QList<qreal> pattern;
        for (double v : dash) pattern.append(std::max(v / unit, 1e-6));
        pen.setDashPattern(pattern);
        pen.setDashOffset(phase / unit);
    }
    return pen;
}

}  // namespace

void GraphicsContext::strokePath(const Path& path) {
    if (path.isEmpty()) return;
    const QPainterPath qp = qpath(path);
    const QTransform device = d_->deviceTransform();
    const QPen pen = penFor(d_->state, std::sqrt(std::abs(device.m11() * device.m22() - device.m12() * device.m21())));
    d_->draw([&] { return QPainterPathStroker(pen).createStroke(qp).boundingRect(); },
             [&](QPainter& p) { p.strokePath(qp, pen); });
}

namespace {

// The device pixels the rectangle (user space of the painter) covers in the image painted on,
// when they are whole pixels and none of them is cut by the clip (a clip of whole pixels cuts
// the rectangle down); nothing when the painter must draw it. `origin` places the image in the
// clip's device pixels.
std::optional<QRect> wholePixelsInPlace(QPainter& p, const QRectF& rect, const std::optional<QPainterPath>& deviceClip,
                                        QPoint origin) {
    QPaintDevice* device = p.device();
    if (!device || device->devType() != QInternal::Image) return std::nullopt;
    auto* image = static_cast<QImage*>(device);
    if (image->format() != QImage::Format_ARGB32_Premultiplied || image->devicePixelRatio() != 1) return std::nullopt;
    const QTransform t = p.combinedTransform();
    if (t.type() > QTransform::TxScale) return std::nullopt;
    const QRectF mapped = t.mapRect(rect);
    auto whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-6; };
    if (!whole(mapped.left()) || !whole(mapped.top()) || !whole(mapped.right()) || !whole(mapped.bottom())) return std::nullopt;
    QRect pixels = mapped.toRect().intersected(image->rect());
    if (deviceClip && !pixels.isEmpty()) {
        if (const auto clipPixels = graphics_detail::wholePixelRect(*deviceClip)) {
            pixels = pixels.intersected(clipPixels->translated(-origin));
        } else if (!deviceClip->contains(QRectF(pixels.translated(origin)))) {
            return std::nullopt;
        }
    }
    return pixels;
}

// Fills a rectangle of one colour straight in the pixels of the image painted on (see
// wholePixelsInPlace), blended over them as the painter would: the painter hands the rows of a
// translucent fill to its worker threads, which costs far more than the fill (a view's
// background). `premultiplied` is the colour with its alpha applied, as 8-bit channels.
bool fillInPlace(QPainter& p, const QRectF& rect, std::uint32_t premultiplied, const std::optional<QPainterPath>& deviceClip,
                 QPoint origin) {
    const auto pixels = wholePixelsInPlace(p, rect, deviceClip, origin);
    if (!pixels) return false;
    if (pixels->isEmpty()) return true;
    blendRowsInPlace(*static_cast<QImage*>(p.device()), *pixels, premultiplied);
    return true;
}

}  // namespace

void GraphicsContext::fillRect(const Rect& rect) {
    GState& s = d_->state;
    if (d_->empty || rect.isEmpty()) return;
    if (!s.shadow && s.blend == BlendMode::Normal && s.alpha >= 1) {
        // The colour as the painter blends a solid brush: premultiplied in 16 bits, then rounded.
        const QRgba64 color = qPremultiply(qcolor(s.fill).rgba64());
        if (color.alpha() == 0) return;
        const QRectF r(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
        // An image context's first drawing that paints all of it opaquely (a window's background)
        // takes its buffer uncleared: a kept frame-sized buffer is then written once, not twice.
        if (!d_->base && d_->layers.empty() && color.alpha() == 0xffff && d_->coversWholeImage(r)) d_->makeOwnImage(true);
        QPainter& p = d_->active();
        if (fillInPlace(p, r, color.toArgb32(), s.clip, d_->activeOrigin())) return;
    }
    fillPath(Path::rect(rect));
}
void GraphicsContext::strokeRect(const Rect& rect) { strokePath(Path::rect(rect)); }
void GraphicsContext::fillEllipse(const Rect& rect) { fillPath(Path::oval(rect)); }

void GraphicsContext::strokeLine(Point from, Point to) {
    Path p;
    p.moveTo(from);
    p.lineTo(to);
    strokePath(p);
}

namespace {

// Clears the rectangle (user space of the painter) straight in the pixels of the image painted
// on, when it covers whole pixels inside the clip: the painter hands a large fill to worker
// threads, which costs far more than it saves for one memset per row (a window's first frame).
bool clearInPlace(QPainter& p, const QRectF& rect, const std::optional<QPainterPath>& deviceClip, QPoint origin) {
    const auto pixels = wholePixelsInPlace(p, rect, deviceClip, origin);
    if (!pixels) return false;
    auto* image = static_cast<QImage*>(p.device());
    const std::size_t bytes = static_cast<std::size_t>(pixels->width()) * 4;
    uchar* const bits = image->bits();
    const qsizetype bytesPerLine = image->bytesPerLine();
    for (int y = pixels->top(); y <= pixels->bottom(); ++y) std::memset(bits + y * bytesPerLine + pixels->left() * 4, 0, bytes);
    return true;
}

}  // namespace

void GraphicsContext::clearRect(const Rect& rect) {
    if (d_->empty) return;
    // An image context not drawn into yet makes its pixels clear: nothing to do (a window's
    // first frame would otherwise fault in its whole image only to clear it).
    if (!d_->base && d_->layers.empty() && !d_->ownOpaque) return;
    QPainter& p = d_->active();
    const QRectF r(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    if (clearInPlace(p, r, d_->state.clip, d_->activeOrigin())) return;
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setOpacity(1);
    p.fillRect(QRectF(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height), Qt::transparent);
    p.restore();
}

void GraphicsContext::clip(const Path& path) {
    d_->intersectClip(d_->deviceTransform().map(qpath(path)));
}

void GraphicsContext::clipToRect(const Rect& rect) {
    clip(Path::rect(rect));
}

void GraphicsContext::clipToMask(const Rect& rect, const Image& mask) {
    if (d_->empty) return;
    d_->pushDrawnMaskLayer(rect, [&](QPainter& mp, const QRect&) {
        if (mask.isNull()) return;
        mp.drawImage(QRectF(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height), graphics_detail::uprightPixels(mask));
    });
}

void GraphicsContext::clipToMask(const Rect& rect, const std::function<void(GraphicsContext&)>& drawMask) {
    if (d_->empty) return;
    const AffineTransform ctm = d_->state.ctm;
    const double scale = d_->scale;
    d_->pushDrawnMaskLayer(rect, [&](QPainter& mp, const QRect& area) {
        // The user space of now, its device pixels moved so that the area's corner is the mask's.
        auto masked = forNativePainter(&mp, Size(area.width() / scale, area.height() / scale), scale);
        masked->concat(ctm.concatenating(AffineTransform::translation(-area.x() / scale, -area.y() / scale)));
        masked->clipToRect(rect);
        drawMask(*masked);
    });
}

void GraphicsContext::clipToText(const AttributedString& text, const Rect& rect, const TextLayoutOptions& options) {
    const auto layout = graphics_detail::layoutText(text, rect.size, options);
    QPainterPath outline = graphics_detail::textOutline(*layout, rect.origin);
    outline.setFillRule(Qt::WindingFill);
    d_->intersectClip(d_->deviceTransform().map(outline));
}

Rect GraphicsContext::clipBoundingBox() const {
    const QRectF r = d_->deviceTransform().inverted().mapRect(d_->clipDeviceBounds());
    return Rect(r.x(), r.y(), r.width(), r.height());
}

namespace {

QGradientStops stopsOf(const Gradient& g) {
    QGradientStops stops;
    const std::size_t n = g.colors.size();
    for (std::size_t i = 0; i < n; ++i) {
        double at = g.locations.size() == n ? g.locations[i] : (n == 1 ? 0.0 : double(i) / double(n - 1));
        stops.append({std::clamp(at, 0.0, 1.0), qcolor(g.colors[i])});
    }
    std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Qt keeps one stop per position; stops that share a position mark a hard edge there, so they
    // are spread a hair apart (towards the inside of 0..1) in their order.
    constexpr double kApart = 1e-6;
    for (qsizetype i = 0; i < stops.size();) {
        qsizetype j = i;
        while (j + 1 < stops.size() && stops[j + 1].first == stops[i].first) ++j;
        const double p = stops[i].first;
        const double span = double(j - i) * kApart;
        const double from = p + span <= 1.0 ? p : p - span;
        for (qsizetype k = i; k <= j; ++k) stops[k].first = from + double(k - i) * kApart;
        i = j + 1;
    }
    return stops;
}

// The band a linear gradient paints in, covering `user`: between the lines through start and end,
// across the gradient, widened to either side when the gradient extends there. Empty when the
// gradient has no length.
QPainterPath linearGradientBand(Point start, Point end, unsigned options, const QRectF& user) {
    const double dx = end.x - start.x, dy = end.y - start.y;
    const double length = std::hypot(dx, dy);
    if (!(length > 0)) return {};
    const double big = std::hypot(user.width(), user.height()) + std::hypot(user.center().x() - start.x, user.center().y() - start.y) +
                       length + 1;
    const double ux = dx / length, uy = dy / length;
    const double from = (options & GradientDrawing::DrawsBeforeStart) ? -big : 0;
    const double to = (options & GradientDrawing::DrawsAfterEnd) ? length + big : length;
    QPainterPath band;
    auto at = [&](double along, double across) {
        return QPointF(start.x + ux * along - uy * across, start.y + uy * along + ux * across);
    };
    band.moveTo(at(from, -big));
    band.lineTo(at(to, -big));
    band.lineTo(at(to, big));
    band.lineTo(at(from, big));
    band.closeSubpath();
    return band;
}

QBrush linearGradientBrush(const Gradient& gradient, Point start, Point end) {
    QLinearGradient g(start.x, start.y, end.x, end.y);
    g.setStops(stopsOf(gradient));
    g.setSpread(QGradient::PadSpread);
    return QBrush(g);
}

}  // namespace

void GraphicsContext::drawLinearGradient(const Gradient& gradient, Point start, Point end, unsigned options) {
    if (gradient.colors.empty() || d_->empty) return;
    const QRectF user = d_->deviceTransform().inverted().mapRect(d_->clipDeviceBounds());
    const QPainterPath band = linearGradientBand(start, end, options, user);
    if (band.isEmpty()) return;
    const QBrush brush = linearGradientBrush(gradient, start, end);
    d_->draw([&] { return band.boundingRect().intersected(user); }, [&](QPainter& p) { p.fillPath(band, brush); });
}

void GraphicsContext::clipToLinearGradient(const Rect& rect, const Gradient& gradient, Point start, Point end,
                                           unsigned options) {
    if (d_->empty) return;
    const QRect area = d_->clipToMaskArea(rect);
    // User space to the layer's pixels.
    const QTransform toLayer = d_->deviceTransform() * QTransform::fromTranslate(-area.x(), -area.y());
    const QRectF user = toLayer.inverted().mapRect(QRectF(QPointF(0, 0), QSizeF(area.size())));
    QPainterPath band = gradient.colors.empty() ? QPainterPath() : linearGradientBand(start, end, options, user);
    QPainterPath outside;
    outside.addRect(user);
    outside = band.isEmpty() ? outside : outside.subtracted(band);
    QBrush brush = linearGradientBrush(gradient, start, end);
    brush.setTransform(toLayer);
    const bool everywhere = (options & GradientDrawing::DrawsBeforeStart) && (options & GradientDrawing::DrawsAfterEnd) &&
                            !band.isEmpty();
    d_->pushLayer(d_->stack.size(), area, 1, BlendMode::Normal, std::nullopt,
                  [brush, toLayer, outside, everywhere](QImage& pixels) {
                      QPainter mp(&pixels);
                      mp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                      mp.fillRect(pixels.rect(), brush);
                      if (everywhere) return;
                      // Where the gradient paints nothing, nothing shows.
                      graphics_detail::setHints(mp, true);
                      mp.setTransform(toLayer);
                      mp.setCompositionMode(QPainter::CompositionMode_Clear);
                      mp.fillPath(outside, Qt::black);
                  });
}

void GraphicsContext::drawRadialGradient(const Gradient& gradient, Point startCenter, double startRadius, Point endCenter,
                                         double endRadius, unsigned options) {
    if (gradient.colors.empty() || d_->empty) return;
    QRadialGradient g(QPointF(endCenter.x, endCenter.y), endRadius, QPointF(startCenter.x, startCenter.y), startRadius);
    g.setStops(stopsOf(gradient));
    g.setSpread(QGradient::PadSpread);
    const QRectF user = d_->deviceTransform().inverted().mapRect(d_->clipDeviceBounds());
    QPainterPath region;
    if (options & GradientDrawing::DrawsAfterEnd) {
        region.addRect(user);
    } else {
        region.addEllipse(QPointF(endCenter.x, endCenter.y), endRadius, endRadius);
    }
    if (!(options & GradientDrawing::DrawsBeforeStart) && startRadius > 0) {
        QPainterPath inner;
        inner.addEllipse(QPointF(startCenter.x, startCenter.y), startRadius, startRadius);
        region = region.subtracted(inner);
    }
    const QBrush brush(g);
    d_->draw([&] { return region.boundingRect().intersected(user); }, [&](QPainter& p) { p.fillPath(region, brush); });
}

namespace {

// Draws a stretchable image in nine parts: corners as they are, edges and middle stretched or
// tiled.
void drawNinePart(QPainter& p, const QImage& src, double scale, const EdgeInsets& caps, ImageResizingMode mode, const QRectF& dst) {
    const double w = src.width() / scale, h = src.height() / scale;
    const double l = std::clamp(caps.left, 0.0, w), r = std::clamp(caps.right, 0.0, w - l);
    const double t = std::clamp(caps.top, 0.0, h), b = std::clamp(caps.bottom, 0.0, h - t);
    // Caps larger than the destination shrink in proportion.
    const double fx = (l + r) > dst.width() && (l + r) > 0 ? dst.width() / (l + r) : 1.0;
    const double fy = (t + b) > dst.height() && (t + b) > 0 ? dst.height() / (t + b) : 1.0;
    const double sx[4] = {0, l, w - r, w};
    const double sy[4] = {0, t, h - b, h};
    const double dxs[4] = {dst.left(), dst.left() + l * fx, dst.right() - r * fx, dst.right()};
    const double dys[4] = {dst.top(), dst.top() + t * fy, dst.bottom() - b * fy, dst.bottom()};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const QRectF s(sx[col] * scale, sy[row] * scale, (sx[col + 1] - sx[col]) * scale, (sy[row + 1] - sy[row]) * scale);
            const QRectF d(dxs[col], dys[row], dxs[col + 1] - dxs[col], dys[row + 1] - dys[row]);
            if (s.width() <= 0 || s.height() <= 0 || d.width() <= 0 || d.height() <= 0) continue;
            const bool stretches = (row == 1 || col == 1);
            if (mode == ImageResizingMode::Tile && stretches) {
                QBrush brush(src.copy(s.toAlignedRect()));
                brush.setTransform(QTransform::fromScale(1 / scale, 1 / scale) * QTransform::fromTranslate(d.left(), d.top()));
                p.fillRect(d, brush);
            } else {
                p.drawImage(d, src, s);
            }
        }
    }
}

// True when the image drawn into `dst` puts each of its pixels on exactly one device pixel.
bool landsPixelOnPixel(const QTransform& device, const QImage& src, double imageScale, const QRectF& dst) {
    if (device.type() > QTransform::TxScale || device.m11() <= 0 || device.m22() <= 0 || imageScale <= 0) return false;
    auto whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-6; };
    const QRectF mapped = device.mapRect(dst);
    return whole(mapped.left()) && whole(mapped.top()) && std::fabs(mapped.width() - src.width()) < 1e-6 &&
           std::fabs(mapped.height() - src.height()) < 1e-6;
}

}  // namespace

void GraphicsContext::drawImage(const Image& image, const Rect& rect) {
    if (image.isNull() || rect.isEmpty()) return;
    const QImage& src = graphics_detail::uprightPixels(image);
    const QRectF dst(rect.minX(), rect.minY(), rect.width(), rect.height());
    d_->draw([&] { return dst; },
             [&](QPainter& p) {
                 if (image.isResizable()) {
                     drawNinePart(p, src, image.scale(), image.capInsets(), image.resizingMode(), dst);
                 } else if (landsPixelOnPixel(p.transform(), src, image.scale(), dst)) {
                     // Sampling cannot change a pixel here: the plain copy gives the same result
                     // without the sampled fill.
                     p.setRenderHint(QPainter::SmoothPixmapTransform, false);
                     p.drawImage(dst, src);
                     p.setRenderHint(QPainter::SmoothPixmapTransform, true);
                 } else {
                     p.drawImage(dst, src);
                 }
             });
}

void GraphicsContext::drawImage(const Image& image, const Rect& rect, const std::array<double, 9>& projection) {
    if (image.isNull() || rect.isEmpty()) return;
    const auto& m = projection;
    // Qt's matrices act on row vectors: its m13 and m23 are the projective row.
    const QTransform map(m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]);
    const QRectF dst(rect.minX(), rect.minY(), rect.width(), rect.height());
    const QImage& src = graphics_detail::uprightPixels(image);
    d_->draw([&] { return map.mapRect(dst); },
             [&](QPainter& p) {
                 const QTransform device = p.transform();
                 QRect clip;
                 if (&p == d_->current() && p.compositionMode() == QPainter::CompositionMode_SourceOver &&
                     d_->pixelClip(clip) && p.device() && p.device()->devType() == QInternal::Image &&
                     graphics_detail::fillColumnPerspective(*static_cast<QImage*>(p.device()), clip, src, dst,
                                                            map * device, p.opacity())) {
                     return;
                 }
                 p.setTransform(map * device);
                 p.drawImage(dst, src);
                 p.setTransform(device);
             });
}

void GraphicsContext::drawImage(const Image& image, Point at) {
    drawImage(image, Rect(at, image.size()));
}

void GraphicsContext::drawImage(const Image& image, const Rect& rect, BlendMode mode, double alpha) {
    save();
    setBlendMode(mode);
    setAlpha(alpha);
    drawImage(image, rect);
    restore();
}

TextMetrics GraphicsContext::drawText(const AttributedString& text, const Rect& rect, const TextLayoutOptions& options) {
    const auto layout = graphics_detail::layoutText(text, rect.size, options);
    const TextMetrics& m = graphics_detail::metricsOf(*layout);
    if (text.empty()) return m;
    const double width = std::isfinite(rect.size.width) && rect.size.width > 0 ? rect.size.width : m.size.width;
    d_->draw(
        [&] {
            // Glyphs may reach a little beyond the line boxes (italics, accents).
            const double margin = 8;
            return QRectF(rect.origin.x - margin, rect.origin.y - margin, width + 2 * margin, m.size.height + 2 * margin);
        },
        [&](QPainter& p) { graphics_detail::paintText(p, *layout, rect.origin, d_->scale); });
    return m;
}

TextMetrics GraphicsContext::drawText(const AttributedString& text, Point at) {
    return drawText(text, Rect(at, Size(kUnlimitedTextExtent, kUnlimitedTextExtent)));
}

void GraphicsContext::beginTransparencyLayer() {
    save();
    const GState& s = d_->state;
    d_->pushLayer(d_->stack.size(), d_->layerArea(d_->clipDeviceBounds()), s.alpha, s.blend, s.shadow);
    d_->state.alpha = 1;
    d_->state.blend = BlendMode::Normal;
    d_->state.shadow.reset();
}

void GraphicsContext::endTransparencyLayer() {
    restore();
}

ImageContext::ImageContext(Size size, bool opaque, double scale) {
    graphics::ensureInitialized();
    if (!(scale > 0)) scale = graphics::screenScale();
    auto impl = std::make_unique<GraphicsContext::Impl>();
    impl->size = size;
    impl->scale = scale;
    // Saturated (NaN and infinities give nothing); a context beyond any picture drawn is empty
    // rather than an allocation that cannot succeed.
    const int w = std::isfinite(size.width) ? saturatingInt32(std::ceil(size.width * scale - 1e-6)) : 0;
    const int h = std::isfinite(size.height) ? saturatingInt32(std::ceil(size.height * scale - 1e-6)) : 0;
    impl->empty = w <= 0 || h <= 0 || static_cast<std::int64_t>(w) * h > kMaxImageContextPixels;
    impl->ownWidth = w;
    impl->ownHeight = h;
    impl->ownOpaque = opaque;
    context_.reset(new GraphicsContext(std::move(impl)));
}

ImageContext::~ImageContext() = default;

bool ImageContext::hasDrawn() const {
    const GraphicsContext::Impl& d = *context_->d_;
    return d.base != nullptr || !d.layers.empty();
}

Image ImageContext::image() const {
    GraphicsContext::Impl& d = *context_->d_;
    if (d.empty) return Image();
    if (!d.base) d.makeOwnImage();
    if (d.layers.empty()) {
        // Shared, not copied: the context copies its pixels only if it is drawn into again.
        if (!d.ownImageShared) d.ownPainter->end();
        d.ownImageShared = true;
        return graphics_detail::imageFromQImage(*d.ownImage, d.scale);
    }
    QImage pixels = d.ownImage->copy();
    {
        // Layers still open show as if closed now.
        QPainter p(&pixels);
        for (const Layer& layer : d.layers) {
            QImage content = layer.pixels().copy();
            if (layer.mask) layer.mask(content);
            p.setOpacity(layer.alpha);
            p.drawImage(layer.origin, content);
        }
    }
    return graphics_detail::imageFromQImage(std::move(pixels), d.scale);
}

Image renderImage(Size size, double scale, bool opaque, const std::function<void(GraphicsContext&)>& draw) {
    ImageContext context(size, opaque, scale);
    draw(context.context());
    return context.image();
}

namespace {
thread_local std::vector<GraphicsContext*> tContextStack;
}

OffscreenBufferCounts offscreenBufferCounts() { return graphics_detail::tBufferCounts; }

GraphicsContext* currentGraphicsContext() {
    return tContextStack.empty() ? nullptr : tContextStack.back();
}

void pushGraphicsContext(GraphicsContext& context) {
    tContextStack.push_back(&context);
}

void popGraphicsContext() {
    if (!tContextStack.empty()) tContextStack.pop_back();
}

}  // namespace kelvra
