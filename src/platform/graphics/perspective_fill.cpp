// Drawing a picture under a perspective that keeps its columns upright (a turn about a vertical
// axis, as a rotating cube's faces have): each column of the picture lands on one upright
// column of the device, scaled evenly along it. The pixels are filled row by row (large pictures
// in bands of rows on a few threads), sampled bilinearly, with the edges' coverage as their
// alpha; the painter's general projective fill costs several times as much for the same picture.

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QTransform>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KELVRA_PERSPECTIVE_AVX2 1
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/graphics/band_workers.h"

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
    // The source row (16.16 fixed point, from the first row's centre) at device row Y: vA·Y + vB.
    std::int64_t vA = 0, vB = 0;
    // The two source columns sampled. Where the picture is at least two pixels wide, x1 is always
    // x0 + 1 (a column clamped at the picture's edge takes its one pixel at full weight), so both
    // are read at once.
    int x0 = 0, x1 = 0;
    std::uint32_t fx = 0;  // weight of x1, 0..256
    std::uint32_t cover = 256;  // of the device column by the face, horizontally, times the opacity
    // The cover in the first and the last row the column touches, where its top or bottom edge
    // crosses the pixel.
    std::uint32_t firstCover = 0, lastCover = 0;
    int firstRow = 0, lastRow = -1;  // the device rows it touches

    bool touches(int Y) const { return Y >= firstRow && Y <= lastRow; }

    // 0 outside the column's rows: drawing nothing there leaves the pixel as it is.
    std::uint32_t coverAt(int Y) const {
        if (Y > firstRow && Y < lastRow) return cover;
        if (Y == firstRow) return firstCover;
        return Y == lastRow ? lastCover : 0;
    }

    // Whether the pixel in row Y is drawn at all (rather than left as it is, unused byte
    // included): inside the face's rows, even at no cover, but not where an edge leaves none.
    bool drawsAt(int Y) const { return (Y > firstRow && Y < lastRow) || coverAt(Y) != 0; }
};

// Everything the rows of one fill share; bands of rows are filled on several threads at once.
struct PerspectiveRows {
    const PerspectiveColumn* columns = nullptr;
    int firstX = 0, lastX = -1;
    int firstY = 0, lastY = -1;
    int rowsPerBand = 0;
    int maxV = 0;
    bool pairedColumns = false;  // x1 == x0 + 1 in every column
    const uchar* srcBits = nullptr;
    qsizetype srcStride = 0;
    std::uint32_t opaqueBits = 0, opaqueTarget = 0;
    uchar* targetBits = nullptr;
    qsizetype targetStride = 0;
};

// The least a band is given, so that waking a thread is worth it.
constexpr int kMinBandRows = 16;
constexpr std::int64_t kMinBandPixels = 32 * 1024;
// Bands a thread: more, smaller bands even out threads that the system lets run less.
constexpr int kBandsPerThread = 4;

// How far ahead (in rows of the fill) the source is asked for, and every how many columns.
constexpr int kPrefetchRows = 3;
constexpr int kPrefetchColumnStep = 8;

// The two source rows and the weight of the lower one at device row Y, for a column.
struct PerspectiveRowPair {
    const uchar* line0;
    const uchar* line1;
    std::uint32_t fy;
};

[[gnu::always_inline]] inline PerspectiveRowPair perspectiveRowsAt(const PerspectiveRows& r, const PerspectiveColumn& c,
                                                                   int Y) {
    const std::int64_t v = c.vA * Y + c.vB;
    if (static_cast<std::uint64_t>(v) < static_cast<std::uint64_t>(r.maxV) << 16) [[likely]] {
        // Both rows inside the picture.
        const uchar* line0 = r.srcBits + r.srcStride * (v >> 16);
        return {line0, line0 + r.srcStride, static_cast<std::uint32_t>((v >> 8) & 0xff)};
    }
    int y0 = 0, y1 = 0;
    std::uint32_t fy = 0;
    if (v >= 0) {
        y0 = static_cast<int>(std::min<std::int64_t>(v >> 16, r.maxV));
        y1 = std::min(y0 + 1, r.maxV);
        fy = static_cast<std::uint32_t>((v >> 8) & 0xff);
    }
    return {r.srcBits + r.srcStride * y0, r.srcBits + r.srcStride * y1, fy};
}

// One pixel of row Y in column X.
[[gnu::always_inline]] inline void fillPerspectivePixel(const PerspectiveRows& r, const PerspectiveColumn& c, int Y,
                                                        std::uint32_t* pixel) {
    if (!c.drawsAt(Y)) return;
    const std::uint32_t cover = c.coverAt(Y);
    const PerspectiveRowPair rows = perspectiveRowsAt(r, c, Y);
    const auto* line0 = reinterpret_cast<const std::uint32_t*>(rows.line0);
    const auto* line1 = reinterpret_cast<const std::uint32_t*>(rows.line1);
    *pixel = perspectiveSample(line0[c.x0] | r.opaqueBits, line0[c.x1] | r.opaqueBits, line1[c.x0] | r.opaqueBits,
                               line1[c.x1] | r.opaqueBits, c.fx, rows.fy, cover, *pixel) |
             r.opaqueTarget;
}

#if defined(__SSE2__)
// Two neighbouring pixels of row Y, columns a and b, with the same arithmetic as
// perspectiveSample lane for lane: the left and the right source columns of both pixels are
// blended down together, then across, then scaled by the cover and laid over the target. A
// pixel the face does not cover (cover 0, so alpha 0) keeps the target's value.
[[gnu::always_inline]] inline void fillPerspectivePair(const PerspectiveRows& r, const PerspectiveColumn& a,
                                                       const PerspectiveColumn& b, int Y, std::uint32_t* pixels) {
    const PerspectiveRowPair ra = perspectiveRowsAt(r, a, Y);
    const PerspectiveRowPair rb = perspectiveRowsAt(r, b, Y);
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(r.opaqueBits));
    // [left a, left b, right a, right b], 32 bits each.
    const __m128i upper = _mm_or_si128(
        _mm_unpacklo_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(ra.line0 + 4 * a.x0)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rb.line0 + 4 * b.x0))),
        opaque);
    const __m128i lower = _mm_or_si128(
        _mm_unpacklo_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(ra.line1 + 4 * a.x0)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rb.line1 + 4 * b.x0))),
        opaque);
    // A weight of pixel a in the lower four 16-bit lanes, of pixel b in the upper four.
    auto weights = [](std::uint32_t wa, std::uint32_t wb) {
        const __m128i w = _mm_cvtsi32_si128(static_cast<int>(wa | (wb << 16)));
        const __m128i ww = _mm_unpacklo_epi16(w, w);
        return _mm_unpacklo_epi32(ww, ww);
    };
    const __m128i full = _mm_set1_epi16(256);
    const __m128i wy = weights(ra.fy, rb.fy);
    const __m128i wy1 = _mm_sub_epi16(full, wy);
    const __m128i left = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(upper, zero), wy1),
                                                      _mm_mullo_epi16(_mm_unpacklo_epi8(lower, zero), wy)),
                                        8);
    const __m128i right = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(upper, zero), wy1),
                                                       _mm_mullo_epi16(_mm_unpackhi_epi8(lower, zero), wy)),
                                         8);
    const __m128i wx = weights(a.fx, b.fx);
    __m128i pixel = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(left, _mm_sub_epi16(full, wx)), _mm_mullo_epi16(right, wx)), 8);
    // Times cover/256: a cover of 256 leaves every channel as it is.
    const __m128i cover = weights(a.coverAt(Y), b.coverAt(Y));
    pixel = _mm_srli_epi16(_mm_mullo_epi16(pixel, cover), 8);
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixel, 0xff), 0xff);
    const __m128i opaqueAlpha = _mm_set1_epi16(255);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(alpha, opaqueAlpha)) == 0xffff) {
        // Both opaque: the target does not show through.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pixels), _mm_packus_epi16(pixel, pixel));
        return;
    }
    const __m128i rest = _mm_sub_epi16(opaqueAlpha, alpha);
    const __m128i under = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels)), zero);
    // Over the target (an opaque pixel adds nothing of it); a clear one leaves it.
    const __m128i over = _mm_add_epi16(pixel, _mm_srli_epi16(_mm_mullo_epi16(under, _mm_add_epi16(rest, _mm_srli_epi16(rest, 7))), 8));
    const __m128i clear = _mm_cmpeq_epi16(alpha, zero);
    const __m128i result = _mm_or_si128(_mm_and_si128(clear, under), _mm_andnot_si128(clear, over));
    __m128i packed = _mm_packus_epi16(result, result);
    if (r.opaqueTarget != 0) {
        // A pixel that is not drawn keeps its unused byte too.
        const auto drawn = [](bool draws) { return draws ? static_cast<int>(0xff000000u) : 0; };
        packed = _mm_or_si128(packed, _mm_unpacklo_epi32(_mm_cvtsi32_si128(drawn(a.drawsAt(Y))), _mm_cvtsi32_si128(drawn(b.drawsAt(Y)))));
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pixels), packed);
}
#endif

#if defined(KELVRA_PERSPECTIVE_AVX2)
// A weight of each of four pixels in its four 16-bit lanes.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i quadWeights(std::uint32_t w0, std::uint32_t w1,
                                                                      std::uint32_t w2, std::uint32_t w3) {
    const __m128i w = _mm_cvtsi64_si128(
        static_cast<long long>(w0 | (w1 << 16) | (std::uint64_t(w2) << 32) | (std::uint64_t(w3) << 48)));
    const __m128i ww = _mm_unpacklo_epi16(w, w);
    return _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(ww), _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
}

// The two pixels packed in the low half of each 128-bit lane, put side by side.
[[gnu::target("avx2"), gnu::always_inline]] inline void storeQuad(std::uint32_t* pixels, __m256i packed) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, 0x08)));
}

// Four neighbouring pixels of row Y, columns c[0] to c[3]: fillPerspectivePair's arithmetic on
// 256-bit registers, the first two pixels in the lower half, the last two in the upper one.
[[gnu::target("avx2"), gnu::always_inline]] inline void fillPerspectiveQuad(const PerspectiveRows& r,
                                                                           const PerspectiveColumn* c, int Y,
                                                                           std::uint32_t* pixels) {
    const PerspectiveRowPair r0 = perspectiveRowsAt(r, c[0], Y);
    const PerspectiveRowPair r1 = perspectiveRowsAt(r, c[1], Y);
    const PerspectiveRowPair r2 = perspectiveRowsAt(r, c[2], Y);
    const PerspectiveRowPair r3 = perspectiveRowsAt(r, c[3], Y);
    // [left p, left q, right p, right q], 32 bits each.
    auto pairOf = [](const uchar* p, int xp, const uchar* q, int xq) {
        return _mm_unpacklo_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 4 * xp)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q + 4 * xq)));
    };
    const __m256i zero = _mm256_setzero_si256();
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(r.opaqueBits));
    const __m256i upper = _mm256_or_si256(_mm256_set_m128i(pairOf(r2.line0, c[2].x0, r3.line0, c[3].x0),
                                                           pairOf(r0.line0, c[0].x0, r1.line0, c[1].x0)),
                                          opaque);
    const __m256i lower = _mm256_or_si256(_mm256_set_m128i(pairOf(r2.line1, c[2].x0, r3.line1, c[3].x0),
                                                           pairOf(r0.line1, c[0].x0, r1.line1, c[1].x0)),
                                          opaque);
    const __m256i full = _mm256_set1_epi16(256);
    const __m256i wy = quadWeights(r0.fy, r1.fy, r2.fy, r3.fy);
    const __m256i wy1 = _mm256_sub_epi16(full, wy);
    const __m256i left = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(upper, zero), wy1),
                                                            _mm256_mullo_epi16(_mm256_unpacklo_epi8(lower, zero), wy)),
                                           8);
    const __m256i right = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(upper, zero), wy1),
                                                             _mm256_mullo_epi16(_mm256_unpackhi_epi8(lower, zero), wy)),
                                            8);
    const __m256i wx = quadWeights(c[0].fx, c[1].fx, c[2].fx, c[3].fx);
    __m256i pixel = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(left, _mm256_sub_epi16(full, wx)), _mm256_mullo_epi16(right, wx)), 8);
    pixel = _mm256_srli_epi16(
        _mm256_mullo_epi16(pixel, quadWeights(c[0].coverAt(Y), c[1].coverAt(Y), c[2].coverAt(Y), c[3].coverAt(Y))), 8);
    const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(pixel, 0xff), 0xff);
    const __m256i opaqueAlpha = _mm256_set1_epi16(255);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi16(alpha, opaqueAlpha)) == -1) {
        storeQuad(pixels, _mm256_packus_epi16(pixel, pixel));
        return;
    }
    const __m256i rest = _mm256_sub_epi16(opaqueAlpha, alpha);
    const __m256i under = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels)));
    const __m256i over = _mm256_add_epi16(
        pixel, _mm256_srli_epi16(_mm256_mullo_epi16(under, _mm256_add_epi16(rest, _mm256_srli_epi16(rest, 7))), 8));
    const __m256i clear = _mm256_cmpeq_epi16(alpha, zero);
    __m256i packed = _mm256_packus_epi16(_mm256_or_si256(_mm256_and_si256(clear, under), _mm256_andnot_si256(clear, over)),
                                         zero);
    if (r.opaqueTarget != 0) {
        const auto drawn = [](bool draws) { return draws ? static_cast<int>(0xff000000u) : 0; };
        packed = _mm256_or_si256(packed, _mm256_setr_epi32(drawn(c[0].drawsAt(Y)), drawn(c[1].drawsAt(Y)), 0, 0,
                                                           drawn(c[2].drawsAt(Y)), drawn(c[3].drawsAt(Y)), 0, 0));
    }
    storeQuad(pixels, packed);
}

// The pixels of row Y from column X on, four at a time while four are left; the next column.
[[gnu::target("avx2")]] int fillPerspectiveQuads(const PerspectiveRows& r, const PerspectiveColumn* columns, int Y,
                                                 std::uint32_t* row, int X, int last) {
    for (; X + 3 <= last; X += 4) fillPerspectiveQuad(r, columns + X, Y, row + X);
    return X;
}

bool hasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#endif

void fillPerspectiveRows(const PerspectiveRows& r, int firstY, int lastY) {
    const PerspectiveColumn* const columns = r.columns - r.firstX;
#if defined(KELVRA_PERSPECTIVE_AVX2)
    const bool quads = hasAvx2();
#endif
    for (int Y = firstY; Y <= lastY; ++Y) {
        // The columns that reach this row: the face's edges are straight, so these are all but
        // a few at either end.
        int X = r.firstX, last = r.lastX;
        while (X <= last && !columns[X].touches(Y)) ++X;
        while (last >= X && !columns[last].touches(Y)) --last;
        auto* row = reinterpret_cast<std::uint32_t*>(r.targetBits + r.targetStride * Y);
        // Ask early for the source rows a later row reads: under a turn a row's reads run across
        // the picture on a slant, from row to row of it, which the processor's own prefetching
        // does not follow, and each row of the fill brings in lines of the picture the rows
        // before it did not need.
        if (Y + kPrefetchRows <= lastY) {
            for (int P = X; P <= last; P += kPrefetchColumnStep) {
                const PerspectiveRowPair ahead = perspectiveRowsAt(r, columns[P], Y + kPrefetchRows);
                __builtin_prefetch(ahead.line0 + 4 * columns[P].x0);
                __builtin_prefetch(ahead.line1 + 4 * columns[P].x0);
            }
        }
#if defined(__SSE2__)
        if (r.pairedColumns) {
#if defined(KELVRA_PERSPECTIVE_AVX2)
            if (quads) X = fillPerspectiveQuads(r, columns, Y, row, X, last);
#endif
            for (; X < last; X += 2) fillPerspectivePair(r, columns[X], columns[X + 1], Y, row + X);
        }
#endif
        for (; X <= last; ++X) fillPerspectivePixel(r, columns[X], Y, row + X);
    }
}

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
        const auto top = static_cast<float>(std::min(ya, yz));
        const auto bottom = static_cast<float>(std::max(ya, yz));
        c.firstRow = static_cast<int>(std::floor(std::min(ya, yz)));
        c.lastRow = static_cast<int>(std::ceil(std::max(ya, yz))) - 1;
        // An edge crosses the pixel: its share of the pixel.
        auto edgeCover = [&](int Y) {
            return (c.cover * perspectiveWeight(std::min(Y + 1.0, double(bottom)) - std::max(double(Y), double(top))) + 128) >> 8;
        };
        c.firstCover = edgeCover(c.firstRow);
        c.lastCover = edgeCover(c.lastRow);
        if (c.x1 == c.x0 && maxU > 0) {
            // Clamped at the picture's edge: the same pixel, read as the pair it ends or begins.
            if (c.x0 == 0) {
                c.x1 = 1;
                c.fx = 0;
            } else {
                c.x0 = c.x1 - 1;
                c.fx = 256;
            }
        }
        topMost = std::min(topMost, std::min(ya, yz));
        bottomMost = std::max(bottomMost, std::max(ya, yz));
    }
    const int firstY = std::max(area.top(), static_cast<int>(std::floor(topMost)));
    const int lastY = std::min(area.bottom(), static_cast<int>(std::ceil(bottomMost)) - 1);
    if (firstY > lastY) return true;
    PerspectiveRows rows;
    rows.columns = columns.data();
    rows.pairedColumns = maxU > 0;
    rows.firstX = firstX;
    rows.lastX = lastX;
    rows.firstY = firstY;
    rows.lastY = lastY;
    rows.maxV = src.height() - 1;
    rows.srcBits = src.constBits();
    rows.srcStride = src.bytesPerLine();
    rows.opaqueBits = opaqueSource ? 0xff000000u : 0u;
    rows.opaqueTarget = targetFormat == QImage::Format_RGB32 ? 0xff000000u : 0u;
    rows.targetBits = target.bits();
    rows.targetStride = target.bytesPerLine();
    // Large fills are split into bands of whole rows: every pixel depends only on its row and
    // column, so the bands meet without a seam.
    const int rowCount = lastY - firstY + 1;
    const std::int64_t pixels = std::int64_t(rowCount) * (lastX - firstX + 1);
    const std::int64_t worthwhile = std::min<std::int64_t>(rowCount / kMinBandRows, pixels / kMinBandPixels);
    const int bands = worthwhile > 1
                          ? static_cast<int>(std::min<std::int64_t>(worthwhile, std::int64_t(bandThreadCount()) * kBandsPerThread))
                          : 1;
    rows.rowsPerBand = (rowCount + bands - 1) / bands;
    runBands(bands,
             [](int band, void* context) {
                 const auto& r = *static_cast<const PerspectiveRows*>(context);
                 const int from = r.firstY + band * r.rowsPerBand;
                 fillPerspectiveRows(r, from, std::min(r.lastY, from + r.rowsPerBand - 1));
             },
             &rows);
    return true;
}

}  // namespace kelvra::graphics_detail
