// Drawing a picture under a perspective that keeps its columns upright (a turn about a vertical
// axis, as a rotating cube's faces have): each column of the picture lands on one upright
// column of the device, scaled evenly along it. The pixels are filled row by row on the calling
// thread, sampled bilinearly, with the edges' coverage as their alpha; the painter's general
// projective fill costs several times as much for the same picture.

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QTransform>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kelvra::graphics_detail {

namespace {

// a·(256 - t) + b·t over the four 8-bit channels at once, t in 0..256.
[[gnu::always_inline]] inline std::uint32_t perspectiveLerp(std::uint32_t a, std::uint32_t b, std::uint32_t t) {
    const std::uint32_t s = 256 - t;
    const std::uint32_t rb = (((a & 0x00ff00ffu) * s + (b & 0x00ff00ffu) * t) >> 8) & 0x00ff00ffu;
    const std::uint32_t ag = (((a >> 8) & 0x00ff00ffu) * s + ((b >> 8) & 0x00ff00ffu) * t) & 0xff00ff00u;
    return rb | ag;
}

// The pixel times c/256, c in 0..256.
[[gnu::always_inline]] inline std::uint32_t perspectiveScale(std::uint32_t p, std::uint32_t c) {
    return ((((p & 0x00ff00ffu) * c) >> 8) & 0x00ff00ffu) | ((((p >> 8) & 0x00ff00ffu) * c) & 0xff00ff00u);
}

// Premultiplied source over destination.
[[gnu::always_inline]] inline std::uint32_t perspectiveOver(std::uint32_t src, std::uint32_t dst) {
    const std::uint32_t alpha = src >> 24;
    if (alpha == 255) return src;
    if (alpha == 0) return dst;
    const std::uint32_t rest = 255 - alpha;
    return src + perspectiveScale(dst, rest + (rest >> 7));
}

// 0..256 for a fraction 0..1.
inline std::uint32_t perspectiveWeight(double fraction) {
    return static_cast<std::uint32_t>(std::clamp(fraction, 0.0, 1.0) * 256 + 0.5);
}

// The four neighbours tl, tr (upper row) and bl, br (lower row) blended with the weights fx
// (right) and fy (lower), 0..256; then times cover/256 and over dst.
[[gnu::always_inline]] inline std::uint32_t perspectiveSample(std::uint32_t tl, std::uint32_t tr, std::uint32_t bl,
                                                              std::uint32_t br, std::uint32_t fx, std::uint32_t fy,
                                                              std::uint32_t cover, std::uint32_t dst) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i upper = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(tl)),
                                                               _mm_cvtsi32_si128(static_cast<int>(tr))), zero);
    const __m128i lower = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(bl)),
                                                               _mm_cvtsi32_si128(static_cast<int>(br))), zero);
    const __m128i wy = _mm_set1_epi16(static_cast<short>(fy));
    const __m128i wy1 = _mm_set1_epi16(static_cast<short>(256 - fy));
    // [left column, right column], 16 bits a channel.
    const __m128i cols = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(upper, wy1), _mm_mullo_epi16(lower, wy)), 8);
    const auto wx = static_cast<short>(fx), wx1 = static_cast<short>(256 - fx);
    const __m128i weighted = _mm_mullo_epi16(cols, _mm_set_epi16(wx, wx, wx, wx, wx1, wx1, wx1, wx1));
    __m128i pixel = _mm_srli_epi16(_mm_add_epi16(weighted, _mm_srli_si128(weighted, 8)), 8);
    if (cover < 256) pixel = _mm_srli_epi16(_mm_mullo_epi16(pixel, _mm_set1_epi16(static_cast<short>(cover))), 8);
    const auto alpha = static_cast<std::uint32_t>(_mm_extract_epi16(pixel, 3));
    if (alpha == 0) return dst;
    if (alpha < 255) {
        const std::uint32_t rest = 255 - alpha;
        const __m128i under = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(dst)), zero);
        pixel = _mm_add_epi16(pixel, _mm_srli_epi16(_mm_mullo_epi16(under, _mm_set1_epi16(static_cast<short>(rest + (rest >> 7)))), 8));
    }
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(pixel, pixel)));
#else
    const std::uint32_t upper = perspectiveLerp(tl, tr, fx);
    const std::uint32_t lower = perspectiveLerp(bl, br, fx);
    std::uint32_t pixel = perspectiveLerp(upper, lower, fy);
    if (cover < 256) pixel = perspectiveScale(pixel, cover);
    return perspectiveOver(pixel, dst);
#endif
}

struct PerspectiveColumn {
    int x0 = 0, x1 = 0;  // the two source columns sampled
    std::uint32_t fx = 0;  // weight of x1, 0..256
    std::uint32_t cover = 256;  // of the device column by the face, horizontally, times the opacity
    // The source row (16.16 fixed point, from the first row's centre) at device row Y: vA·Y + vB.
    std::int64_t vA = 0, vB = 0;
    int firstRow = 0, lastRow = -1;  // the device rows it touches
    float top = 0, bottom = 0;  // the column's extent in device rows
};

}  // namespace

// Fills `src` drawn into `dst` (user space) through `map` (user space to the target's pixels)
// into `target`, inside `clip` (target pixels). False, and nothing drawn, when the map turns
// columns (y moves x or the depth), the depth is not positive over `dst`, the images are not
// 32-bit premultiplied, or the target's pixels are not its painter's device pixels.
bool fillColumnPerspective(QImage& target, const QRect& clip, const QImage& src, const QRectF& dst, const QTransform& map,
                           double opacity) {
    constexpr double kTiny = 1e-9;
    if (std::fabs(map.m21()) > kTiny || std::fabs(map.m23()) > kTiny || std::fabs(map.m22()) < kTiny) return false;
    const auto targetFormat = target.format();
    if (targetFormat != QImage::Format_ARGB32_Premultiplied && targetFormat != QImage::Format_RGB32) return false;
    if (src.format() != QImage::Format_ARGB32_Premultiplied && src.format() != QImage::Format_RGB32) return false;
    if (src.isNull() || dst.isEmpty() || target.isNull() || target.devicePixelRatio() != 1) return false;
    const bool opaqueSource = src.format() == QImage::Format_RGB32;
    const double m11 = map.m11(), m12 = map.m12(), m13 = map.m13();
    const double m22 = map.m22(), m31 = map.m31(), m32 = map.m32(), m33 = map.m33();
    const double xl = dst.left(), xr = dst.right(), yt = dst.top(), yb = dst.bottom();
    const double wl = m13 * xl + m33, wr = m13 * xr + m33;
    if (!(wl > kTiny) || !(wr > kTiny)) return false;

    const QRect area = clip.intersected(target.rect());
    const double left = std::min((m11 * xl + m31) / wl, (m11 * xr + m31) / wr);
    const double right = std::max((m11 * xl + m31) / wl, (m11 * xr + m31) / wr);
    const int firstX = std::max(area.left(), static_cast<int>(std::floor(left)));
    const int lastX = std::min(area.right(), static_cast<int>(std::ceil(right)) - 1);
    if (area.isEmpty() || firstX > lastX || right - left < kTiny) return true;

    const double alpha = std::clamp(opacity, 0.0, 1.0);
    const double su = src.width() / dst.width();
    const double sv = src.height() / dst.height();
    const int maxU = src.width() - 1;
    std::vector<PerspectiveColumn> columns(static_cast<std::size_t>(lastX - firstX + 1));
    double topMost = HUGE_VAL, bottomMost = -HUGE_VAL;
    for (int X = firstX; X <= lastX; ++X) {
        PerspectiveColumn& c = columns[static_cast<std::size_t>(X - firstX)];
        c.cover = perspectiveWeight((std::min(X + 1.0, right) - std::max(double(X), left)) * alpha);
        // The user x seen at the column's centre (within the face: clamped to its edges).
        const double centre = std::clamp(X + 0.5, left, right);
        const double denominator = centre * m13 - m11;
        double x = std::fabs(denominator) < kTiny ? xl : (m31 - centre * m33) / denominator;
        x = std::clamp(x, std::min(xl, xr), std::max(xl, xr));
        const double w = m13 * x + m33;
        const double u = (x - xl) * su - 0.5;
        const double u0 = std::floor(u);
        c.x0 = std::clamp(static_cast<int>(u0), 0, maxU);
        c.x1 = std::clamp(static_cast<int>(u0) + 1, 0, maxU);
        c.fx = perspectiveWeight(u - u0);
        // At the row's centre Y + 0.5: v = (Y + 0.5)·w / m22·sv + ((-m12·x - m32) / m22 - yt)·sv - 0.5.
        const double vA = w / m22 * sv;
        const double vB = vA * 0.5 + ((-m12 * x - m32) / m22 - yt) * sv - 0.5;
        c.vA = std::llround(vA * 65536);
        c.vB = std::llround(vB * 65536);
        const double ya = (m12 * x + m22 * yt + m32) / w, yz = (m12 * x + m22 * yb + m32) / w;
        c.top = static_cast<float>(std::min(ya, yz));
        c.bottom = static_cast<float>(std::max(ya, yz));
        c.firstRow = static_cast<int>(std::floor(std::min(ya, yz)));
        c.lastRow = static_cast<int>(std::ceil(std::max(ya, yz))) - 1;
        topMost = std::min(topMost, std::min(ya, yz));
        bottomMost = std::max(bottomMost, std::max(ya, yz));
    }
    const int firstY = std::max(area.top(), static_cast<int>(std::floor(topMost)));
    const int lastY = std::min(area.bottom(), static_cast<int>(std::ceil(bottomMost)) - 1);
    const int maxV = src.height() - 1;
    const auto* srcBits = src.constBits();
    const qsizetype srcStride = src.bytesPerLine();
    const std::uint32_t opaqueBits = opaqueSource ? 0xff000000u : 0u;
    const std::uint32_t opaqueTarget = targetFormat == QImage::Format_RGB32 ? 0xff000000u : 0u;
    uchar* const targetBits = target.bits();
    const qsizetype targetStride = target.bytesPerLine();
    for (int Y = firstY; Y <= lastY; ++Y) {
        auto* row = reinterpret_cast<std::uint32_t*>(targetBits + targetStride * Y);
        for (int X = firstX; X <= lastX; ++X) {
            const PerspectiveColumn& c = columns[static_cast<std::size_t>(X - firstX)];
            if (Y < c.firstRow || Y > c.lastRow) continue;
            std::uint32_t cover = c.cover;
            if (Y == c.firstRow || Y == c.lastRow) {
                // An edge crosses the pixel: its share of the pixel.
                cover = (cover * perspectiveWeight(std::min(Y + 1.0, double(c.bottom)) - std::max(double(Y), double(c.top))) + 128) >> 8;
                if (cover == 0) continue;
            }
            const std::int64_t v = c.vA * Y + c.vB;
            int y0 = 0, y1 = 0;
            std::uint32_t fy = 0;
            if (v >= 0) {
                y0 = std::min(static_cast<int>(v >> 16), maxV);
                y1 = std::min(y0 + 1, maxV);
                fy = static_cast<std::uint32_t>((v >> 8) & 0xff);
            }
            const auto* line0 = reinterpret_cast<const std::uint32_t*>(srcBits + srcStride * y0);
            const auto* line1 = reinterpret_cast<const std::uint32_t*>(srcBits + srcStride * y1);
            row[X] = perspectiveSample(line0[c.x0] | opaqueBits, line0[c.x1] | opaqueBits, line1[c.x0] | opaqueBits,
                                       line1[c.x1] | opaqueBits, c.fx, fy, cover, row[X]) |
                     opaqueTarget;
        }
    }
    return true;
}

}  // namespace kelvra::graphics_detail
