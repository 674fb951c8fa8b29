#include "app/wind_animation/tail_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kelvra {

namespace {

constexpr std::size_t kTailPixelBytes = 4;
// The far end reaches a hair past the segment, so that the pixel centres on it are drawn.
constexpr float kFarEnd = 1.0f + 1.0f / 1024.0f;
// The image's length along the tail and width across it, in its points.
constexpr float kImageLength = 64.0f;
constexpr float kImageWidth = 8.0f;

// Where along a row a value linear in x, c0 + perX · x, lies in [low, high]: narrows [from, to]
// to it (a little wider: each pixel is tested again exactly).
class Span {
public:
    Span(float perX, float low, float high) : perX_(perX), low_(low), high_(high), inverse_(perX != 0 ? 1 / perX : 0) {}
    void narrow(float c0, float& from, float& to) const {
        constexpr float kSlack = 1e-3f;
        if (perX_ == 0) {
            if (c0 < low_ || c0 > high_) to = -std::numeric_limits<float>::infinity();
            return;
        }
        float x0 = (low_ - c0) * inverse_;
        float x1 = (high_ - c0) * inverse_;
        if (x0 > x1) std::swap(x0, x1);
        from = std::max(from, x0 - kSlack);
        to = std::min(to, x1 + kSlack);
    }

private:
    float perX_, low_, high_, inverse_;
};

// A white of `colour` (0 … 255) at `alpha` over the pixel, as GL blends (source alpha, one minus
// source alpha) into 8 bits: colours c·a + d·(255 − a), alpha a·a + d·(255 − a), each over 255.
void blendOver(std::uint8_t* pixel, unsigned colour, unsigned alpha) {
    const unsigned keep = 255 - alpha;
    const unsigned lit = KLVMultiply255(colour, alpha);
    const unsigned litAlpha = KLVMultiply255(alpha, alpha);
#if defined(__SSE2__)
    std::int32_t word;
    std::memcpy(&word, pixel, sizeof word);
    const __m128i below = _mm_unpacklo_epi8(_mm_cvtsi32_si128(word), _mm_setzero_si128());
    // KLVMultiply255 in 16-bit lanes (255 · 255 + 128 fits).
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(below, _mm_set1_epi16(static_cast<short>(keep))), _mm_set1_epi16(128));
    const __m128i kept = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    const __m128i top = _mm_setr_epi16(static_cast<short>(lit), static_cast<short>(lit), static_cast<short>(lit),
                                       static_cast<short>(litAlpha), 0, 0, 0, 0);
    word = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_add_epi16(kept, top), _mm_setzero_si128()));
    std::memcpy(pixel, &word, sizeof word);
#else
    for (int c = 0; c < 3; ++c) pixel[c] = static_cast<std::uint8_t>(std::min(255u, lit + KLVMultiply255(pixel[c], keep)));
    pixel[3] = static_cast<std::uint8_t>(std::min(255u, litAlpha + KLVMultiply255(pixel[3], keep)));
#endif
}

}  // namespace

void KLVTailPixels::prepare(int width, int height, const GLMatrix4& projection, float halfWidth, float imageScale) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width != width_ || height != height_) {
        width_ = width;
        height_ = height;
        pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * kTailPixelBytes, 0);
        drawnFirst_.assign(static_cast<std::size_t>(height), width);
        drawnLast_.assign(static_cast<std::size_t>(height), -1);
    }
    // Clip space to the viewport of the layer's size: x = (ndc + 1) / 2 · width.
    const float hw = 0.5f * static_cast<float>(width);
    const float hh = 0.5f * static_cast<float>(height);
    sx_ = projection[0] * hw;
    kx_ = projection[4] * hw;
    ox_ = (projection[12] + 1) * hw;
    ky_ = projection[1] * hh;
    sy_ = projection[5] * hh;
    oy_ = (projection[13] + 1) * hh;
    halfWidth_ = halfWidth;
    imageScale_ = imageScale > 0 ? imageScale : 1;
}

int KLVTailPixels::drawFrame(std::span<const KLVTailSegment> segments) {
    clear();
    int drawn = 0;
    for (const KLVTailSegment& segment : segments) drawn += drawSegment(segment);
    return drawn;
}

void KLVTailPixels::clear() {
    for (std::size_t row = 0; row < drawnFirst_.size(); ++row) {
        const int first = drawnFirst_[row];
        const int last = drawnLast_[row];
        if (first > last) continue;
        std::memset(pixels_.data() + (row * static_cast<std::size_t>(width_) + static_cast<std::size_t>(first)) * kTailPixelBytes,
                    0, static_cast<std::size_t>(last - first + 1) * kTailPixelBytes);
        drawnFirst_[row] = width_;
        drawnLast_[row] = -1;
    }
}

void KLVTailPixels::markDrawn(int row, int first, int last) {
    auto& drawnFirst = drawnFirst_[static_cast<std::size_t>(row)];
    auto& drawnLast = drawnLast_[static_cast<std::size_t>(row)];
    drawnFirst = std::min(drawnFirst, first);
    drawnLast = std::max(drawnLast, last);
}

bool KLVTailPixels::drawSegment(const KLVTailSegment& segment) {
    if (width_ == 0 || height_ == 0 || segment.opacity == 0 || segment.segments <= 0) return false;
    const float ex = segment.ax - segment.bx;
    const float ey = segment.ay - segment.by;
    const float length = std::sqrt(ex * ex + ey * ey);
    // A segment without length has no direction and covers nothing.
    if (!(length > 0)) return false;
    const float px = ey / length * halfWidth_;
    const float py = ex / length * halfWidth_;
    // The rectangle in points: its corner at a + (px, −py), `end` towards b, `across` towards the
    // other side, at a − (px, −py).
    const float cornerX = segment.ax + px;
    const float cornerY = segment.ay - py;
    const float endX = -ex, endY = -ey;
    const float acrossX = -2 * px, acrossY = 2 * py;
    // The same in pixels.
    const float ox = sx_ * cornerX + kx_ * cornerY + ox_;
    const float oy = ky_ * cornerX + sy_ * cornerY + oy_;
    const float ux = sx_ * endX + kx_ * endY, uy = ky_ * endX + sy_ * endY;
    const float vx = sx_ * acrossX + kx_ * acrossY, vy = ky_ * acrossX + sy_ * acrossY;
    const float det = ux * vy - uy * vx;
    if (!std::isfinite(det) || std::abs(det) < 1e-12f) return false;

    const float minX = ox + std::min(0.0f, ux * kFarEnd) + std::min(0.0f, vx);
    const float maxX = ox + std::max(0.0f, ux * kFarEnd) + std::max(0.0f, vx);
    const float minY = oy + std::min(0.0f, uy * kFarEnd) + std::min(0.0f, vy);
    const float maxY = oy + std::max(0.0f, uy * kFarEnd) + std::max(0.0f, vy);
    // Pixel centres (i + 0.5) inside the rectangle's bounds, within the layer.
    const float firstRowF = std::ceil(minY - 0.5f);
    const float lastRowF = std::floor(maxY - 0.5f);
    const float firstColumnF = std::ceil(minX - 0.5f);
    const float lastColumnF = std::floor(maxX - 0.5f);
    if (!(lastRowF >= 0) || !(firstRowF < static_cast<float>(height_)) || !(lastColumnF >= 0) ||
        !(firstColumnF < static_cast<float>(width_)))
        return false;
    const int firstRow = std::max(0, static_cast<int>(firstRowF));
    const int lastRow = std::min(height_ - 1, static_cast<int>(lastRowF));
    const int firstColumn = std::max(0, static_cast<int>(firstColumnF));
    const int lastColumn = std::min(width_ - 1, static_cast<int>(lastColumnF));

    // end(x, y) and across(x, y) of a pixel centre, from the inverse of the rectangle's axes.
    const float endPerX = vy / det, endPerY = -vx / det;
    const float acrossPerX = -uy / det, acrossPerY = ux / det;
    const Span endSpan(endPerX, 0, kFarEnd);
    const Span acrossSpan(acrossPerX, 0, 1);
    const float opacity = static_cast<float>(segment.opacity) / 255.0f;
    const unsigned colour = segment.opacity;
    // The place along the image (its points from the head) is linear in `end`.
    const float placePerEnd = kImageLength / static_cast<float>(segment.segments);
    const float placeAtHead = static_cast<float>(segment.behind) * placePerEnd;
    const float scale = imageScale_;
    const float halfPixel = 0.5f / scale;
    const float acrossScale = kImageWidth * scale;
    const auto rise = [](float scaled, float edge) { return std::clamp(scaled - edge, 0.0f, 1.0f); };
    // (y − edge) · scale + 0.5 for the image's steps across, with y = across · 8.
    const float edge1 = scale - 0.5f, edge2 = 2 * scale - 0.5f, edge6 = 6 * scale - 0.5f, edge7 = 7 * scale - 0.5f;
    bool drawn = false;
    for (int row = firstRow; row <= lastRow; ++row) {
        const float dy = static_cast<float>(row) + 0.5f - oy;
        const float end0 = endPerY * dy - endPerX * ox;
        const float across0 = acrossPerY * dy - acrossPerX * ox;
        float from = static_cast<float>(firstColumn) + 0.5f;
        float to = static_cast<float>(lastColumn) + 0.5f;
        endSpan.narrow(end0, from, to);
        acrossSpan.narrow(across0, from, to);
        if (!(from <= to)) continue;
        const int first = std::max(firstColumn, static_cast<int>(std::ceil(from - 0.5f)));
        const int last = std::min(lastColumn, static_cast<int>(std::floor(to - 0.5f)));
        int firstDrawn = last + 1, lastDrawn = first - 1;
        std::uint8_t* pixel = pixels_.data() + (static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) +
                                                static_cast<std::size_t>(std::max(first, 0))) * kTailPixelBytes;
        for (int column = first; column <= last; ++column, pixel += kTailPixelBytes) {
            const float x = static_cast<float>(column) + 0.5f;
            const float end = end0 + endPerX * x;
            const float across = across0 + acrossPerX * x;
            if (end < 0 || end > kFarEnd || across < 0 || across > 1) continue;
            const float place = std::clamp(placeAtHead + end * placePerEnd, halfPixel, kImageLength - halfPixel);
            const float along = place < 35.2f ? 1.0f - place * (0.15f / 35.2f) : (kImageLength - place) * (0.85f / 28.8f);
            const float y = across * acrossScale;
            const float side = 0.35f + 0.4f * rise(y, edge1) + 0.25f * rise(y, edge2) - 0.25f * rise(y, edge6) -
                               0.4f * rise(y, edge7);
            const auto alpha = static_cast<unsigned>(std::clamp(along * side * opacity, 0.0f, 1.0f) * 255.0f + 0.5f);
            if (alpha == 0) continue;
            blendOver(pixel, colour, alpha);
            firstDrawn = std::min(firstDrawn, column);
            lastDrawn = column;
        }
        if (firstDrawn <= lastDrawn) {
            markDrawn(row, firstDrawn, lastDrawn);
            drawn = true;
        }
    }
    return drawn;
}

}  // namespace kelvra
