/*
 * Builds the overlay's CPU frames from GL pixel buffers. KLVShiftPixels() moves a kept buffer when
 * the map pans, KLVShowField() converts a rectangle of the field into top-down words, and
 * KLVComposeParticles() copies those words into a frame and blends the particles over them. The
 * words must have been made with underParticles set before they are composed, because blending
 * adds them without multiplying by their alpha again. The functions keep no state between calls,
 * and a call whose required buffers are too small returns without writing.
 */
#include "app/wind_animation/overlay_pixels.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <ostream>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kelvra {

namespace {

constexpr std::size_t kPixelBytes = 4;
static_assert(std::endian::native == std::endian::little, "alpha is the high byte of each RGBA word");

// A premultiplied pixel (channels clamped to 255, colours to the alpha) as a word 0xAARRGGBB.
std::uint32_t premultipliedWord(unsigned r, unsigned g, unsigned b, unsigned a) {
    // Alpha is clamped first because the colours are then limited to it: r = 300 with a = 280 ends
    // as 255 and 255.
    a = std::min(a, 255u);
    return a << 24 | std::min(r, a) << 16 | std::min(g, a) << 8 | std::min(b, a);
}

// One pixel of particles (RGBA) over the field's word, which is already F × F.a.
std::uint32_t composePixel(const std::uint8_t* pixel, std::uint32_t f) {
    // Particle (128, 0, 0, 128) over the word 0x80400000: 128 × 128 / 255 rounds to 64, so red is
    // 64 + 64 = 128, alpha 64 + 128 = 192, and the result 0xC0800000.
    const unsigned pa = pixel[3];
    return premultipliedWord(KLVMultiply255(pixel[0], pa) + (f >> 16 & 0xff), KLVMultiply255(pixel[1], pa) + (f >> 8 & 0xff),
                             KLVMultiply255(pixel[2], pa) + (f & 0xff), KLVMultiply255(pa, pa) + (f >> 24));
}

constexpr int kBlockPixels = 8;

#if defined(__SSE2__)
// composePixel for two pixels as 16-bit lanes (pixel i's channel c at lane 4i + c): the particles'
// RGBA as the words' BGRA, P × P.a rounded as KLVMultiply255() does, plus the field, colours clamped to
// the clamped alpha. The sums stay under 2^15, so the signed minimum serves.
__m128i composeTwo(__m128i particles, __m128i field) {
    constexpr int kBgra = _MM_SHUFFLE(3, 0, 1, 2);
    constexpr int kAlpha = _MM_SHUFFLE(3, 3, 3, 3);
    const __m128i alphas = _mm_shufflehi_epi16(_mm_shufflelo_epi16(particles, kAlpha), kAlpha);
    const __m128i bgra = _mm_shufflehi_epi16(_mm_shufflelo_epi16(particles, kBgra), kBgra);
    // The largest product plus 128 is 65153, and adding its own high byte makes 65407, so unsigned
    // 16-bit lanes hold both and the logical shifts read them correctly.
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(bgra, alphas), _mm_set1_epi16(128));
    const __m128i sum = _mm_add_epi16(_mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8), field);
    const __m128i alpha =
        _mm_min_epi16(_mm_shufflehi_epi16(_mm_shufflelo_epi16(sum, kAlpha), kAlpha), _mm_set1_epi16(255));
    return _mm_min_epi16(sum, alpha);
}

// Eight pixels, four at a time (a pixel without particle leaves its word as it is).
void composeBlock(const std::uint8_t* particles, std::uint32_t* words) {
    // Interleaving with zero widens bytes to 16-bit lanes, pixels 0 and 1 in the low half, 2 and 3
    // in the high; packing restores that order. An empty pixel keeps its word because the field's
    // colours were already limited to its alpha.
    const __m128i zero = _mm_setzero_si128();
    for (int half = 0; half < 2; ++half) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(particles + half * 16));
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + half * 4));
        const __m128i low = composeTwo(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(f, zero));
        const __m128i high = composeTwo(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(f, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(words + half * 4), _mm_packus_epi16(low, high));
    }
}
#else
void composeBlock(const std::uint8_t* particles, std::uint32_t* words) {
    for (int i = 0; i < kBlockPixels; ++i) words[i] = composePixel(particles + i * kPixelBytes, words[i]);
}
#endif

}  // namespace

std::ostream& operator<<(std::ostream& os, const KLVPixelRect& rect) {
    return os << "(" << rect.x << ", " << rect.y << ") " << rect.width << " x " << rect.height;
}

void KLVShiftPixels(std::span<std::uint8_t> rgba, int width, int height, int dx, int dy) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * height * kPixelBytes) return;
    // A shift by the full width or height leaves no overlap to keep; stopping here also keeps the
    // byte and row counts below positive.
    if (dx <= -width || dx >= width || dy <= -height || dy >= height) return;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * kPixelBytes;
    // In a width of 10, dx = 3 copies 7 pixels from column 0 to column 3, and dx = -3 copies 7
    // from column 3 to column 0.
    const std::size_t keptBytes = static_cast<std::size_t>(width - std::abs(dx)) * kPixelBytes;
    const std::size_t from = dx < 0 ? static_cast<std::size_t>(-dx) * kPixelBytes : 0;
    const std::size_t to = dx > 0 ? static_cast<std::size_t>(dx) * kPixelBytes : 0;
    // Rows are visited so that none is overwritten before it has moved.
    const int rows = height - std::abs(dy);
    // With height 10 and dy = 2 the targets run from 9 down to 2, reading rows 7 to 0; with dy =
    // -2 they run from 0 up to 7, reading 2 to 9. For dy = 0 a row overlaps itself, which memmove
    // allows.
    for (int i = 0; i < rows; ++i) {
        const int target = dy > 0 ? height - 1 - i : i;
        const int source = target - dy;
        std::memmove(rgba.data() + static_cast<std::size_t>(target) * rowBytes + to,
                     rgba.data() + static_cast<std::size_t>(source) * rowBytes + from, keptBytes);
    }
}

void KLVShowField(std::span<const std::uint8_t> field, std::span<std::uint32_t> shown, int width, int height,
                  KLVPixelRect rect, bool underParticles) {
    const std::size_t words = static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0);
    if (field.size() < words * kPixelBytes || shown.size() < words) return;
    // The rectangle is clipped to the buffer, so one that lies partly or wholly outside writes
    // just what overlaps, or nothing.
    const int x0 = std::max(rect.x, 0);
    const int x1 = std::min(rect.x + rect.width, width);
    const int y0 = std::max(rect.y, 0);
    const int y1 = std::min(rect.y + rect.height, height);
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* in = field.data() + (static_cast<std::size_t>(y) * width + x0) * kPixelBytes;
        // GL row 0 is the bottom one, so at height 100 it lands in word row 99.
        std::uint32_t* out = shown.data() + static_cast<std::size_t>(height - 1 - y) * width + x0;
        for (int x = x0; x < x1; ++x, in += kPixelBytes, ++out) {
            const unsigned a = in[3];
            // Multiplying by an alpha of 255 changes nothing, so opaque pixels take the shorter
            // branch with the same result.
            if (underParticles && a != 255) {
                *out = premultipliedWord(KLVMultiply255(in[0], a), KLVMultiply255(in[1], a), KLVMultiply255(in[2], a), KLVMultiply255(a, a));
            } else {
                *out = premultipliedWord(in[0], in[1], in[2], a);
            }
        }
    }
}

void KLVComposeParticles(std::span<const std::uint8_t> particles, std::span<const std::uint32_t> shown,
                         std::span<std::uint32_t> frame, int width, int height, const KLVDrawnColumns* drawn) {
    const std::size_t words = static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0);
    if (particles.size() < words * kPixelBytes || frame.size() < words) return;
    const auto rows = static_cast<std::size_t>(std::max(height, 0));
    // Column spans shorter than the height cannot be indexed for every row, so the whole width is
    // scanned instead.
    if (drawn != nullptr && (drawn->first.size() < rows || drawn->last.size() < rows)) drawn = nullptr;
    const bool hasField = shown.size() >= words;
    const std::size_t rowWords = static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y) {
        const auto glRow = static_cast<std::size_t>(height - 1 - y);
        const std::uint8_t* p = particles.data() + glRow * rowWords * kPixelBytes;
        std::uint32_t* out = frame.data() + static_cast<std::size_t>(y) * rowWords;
        // The row starts as the bare field, or as transparent, since the loops below skip empty
        // pixels and read the field's word back from the output.
        if (hasField) std::memcpy(out, shown.data() + static_cast<std::size_t>(y) * rowWords, rowWords * sizeof *out);
        else std::memset(out, 0, rowWords * sizeof *out);
        int x = 0;
        int end = width;
        if (drawn != nullptr) {
            // The start is rounded down to a block and the end is one past the last column. For
            // first = 13 and last = 30, blocks start at 8 and 16, and pixels 24 to 30 go one by
            // one.
            x = std::clamp(drawn->first[glRow], 0, width) / kBlockPixels * kBlockPixels;
            end = std::clamp(drawn->last[glRow] + 1, 0, width);
        }
        // Most of the layer is empty: eight pixels at a time, skipped while none has any alpha.
        for (; x + kBlockPixels <= end; x += kBlockPixels) {
            const std::uint8_t* block = p + static_cast<std::size_t>(x) * kPixelBytes;
            std::uint64_t eight[4];
            std::memcpy(eight, block, sizeof eight);
            // Each 64-bit word holds two pixels, and the mask picks their two alpha bytes. Colour
            // under zero alpha counts as empty, as it would be multiplied by 0.
            if (((eight[0] | eight[1] | eight[2] | eight[3]) & 0xff000000ff000000ull) != 0) composeBlock(block, out + x);
        }
        // Fewer than eight columns remain here, and a full block could read past the range.
        for (; x < end; ++x) {
            const std::uint8_t* pixel = p + static_cast<std::size_t>(x) * kPixelBytes;
            if (pixel[3] != 0) out[x] = composePixel(pixel, out[x]);
        }
    }
}

}  // namespace kelvra
