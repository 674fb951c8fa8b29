#include "app/wind_animation/overlay_pixels.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <ostream>

namespace kelvra {

namespace {

constexpr std::size_t kPixelBytes = 4;
static_assert(std::endian::native == std::endian::little, "alpha is the high byte of each RGBA word");

// x × y / 255, rounded, as an 8-bit blend multiplies.
unsigned multiply(unsigned x, unsigned y) {
    const unsigned t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

// A premultiplied pixel (channels clamped to 255, colours to the alpha) as a word 0xAARRGGBB.
std::uint32_t premultipliedWord(unsigned r, unsigned g, unsigned b, unsigned a) {
    a = std::min(a, 255u);
    return a << 24 | std::min(r, a) << 16 | std::min(g, a) << 8 | std::min(b, a);
}

// One pixel of particles (RGBA) over the field's word, which is already F × F.a.
std::uint32_t composePixel(const std::uint8_t* pixel, std::uint32_t f) {
    const unsigned pa = pixel[3];
    return premultipliedWord(multiply(pixel[0], pa) + (f >> 16 & 0xff), multiply(pixel[1], pa) + (f >> 8 & 0xff),
                             multiply(pixel[2], pa) + (f & 0xff), multiply(pa, pa) + (f >> 24));
}

constexpr int kBlockPixels = 8;

// GCC's vector shuffles; other compilers take the block a pixel at a time.
#if defined(__GNUC__) && !defined(__clang__)
// A block's channels as 16-bit lanes (pixel i's channel c at lane 4i + c) and as bytes.
using BlockLanes = std::uint16_t __attribute__((vector_size(64)));
using BlockBytes = std::uint8_t __attribute__((vector_size(32)));

// composePixel for eight pixels at once, in lanes the compiler can run side by side (a pixel
// without particle leaves its word as it is): the particles' RGBA as the words' BGRA,
// P × P.a rounded as multiply() does, plus the field, colours clamped to the clamped alpha.
void composeBlock(const std::uint8_t* particles, std::uint32_t* words) {
    BlockBytes pBytes;
    BlockBytes fBytes;
    std::memcpy(&pBytes, particles, sizeof pBytes);
    std::memcpy(&fBytes, words, sizeof fBytes);
    const BlockLanes p = __builtin_convertvector(pBytes, BlockLanes);
    const BlockLanes f = __builtin_convertvector(fBytes, BlockLanes);
    const BlockLanes bgra = {2,  1,  0,  3,  6,  5,  4,  7,  10, 9,  8,  11, 14, 13, 12, 15,
                             18, 17, 16, 19, 22, 21, 20, 23, 26, 25, 24, 27, 30, 29, 28, 31};
    const BlockLanes alphas = {3,  3,  3,  3,  7,  7,  7,  7,  11, 11, 11, 11, 15, 15, 15, 15,
                               19, 19, 19, 19, 23, 23, 23, 23, 27, 27, 27, 27, 31, 31, 31, 31};
    const BlockLanes t = __builtin_shuffle(p, bgra) * __builtin_shuffle(p, alphas) + 128;
    const BlockLanes sum = ((t + (t >> 8)) >> 8) + f;
    BlockLanes alpha = __builtin_shuffle(sum, alphas);
    alpha = alpha < 255 ? alpha : 255;
    const BlockLanes clamped = sum < alpha ? sum : alpha;
    const BlockBytes out = __builtin_convertvector(clamped, BlockBytes);
    std::memcpy(words, &out, sizeof out);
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
    if (dx <= -width || dx >= width || dy <= -height || dy >= height) return;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * kPixelBytes;
    const std::size_t keptBytes = static_cast<std::size_t>(width - std::abs(dx)) * kPixelBytes;
    const std::size_t from = dx < 0 ? static_cast<std::size_t>(-dx) * kPixelBytes : 0;
    const std::size_t to = dx > 0 ? static_cast<std::size_t>(dx) * kPixelBytes : 0;
    // Rows are visited so that none is overwritten before it has moved.
    const int rows = height - std::abs(dy);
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
    const int x0 = std::max(rect.x, 0);
    const int x1 = std::min(rect.x + rect.width, width);
    const int y0 = std::max(rect.y, 0);
    const int y1 = std::min(rect.y + rect.height, height);
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* in = field.data() + (static_cast<std::size_t>(y) * width + x0) * kPixelBytes;
        std::uint32_t* out = shown.data() + static_cast<std::size_t>(height - 1 - y) * width + x0;
        for (int x = x0; x < x1; ++x, in += kPixelBytes, ++out) {
            const unsigned a = in[3];
            if (underParticles && a != 255) {
                *out = premultipliedWord(multiply(in[0], a), multiply(in[1], a), multiply(in[2], a), multiply(a, a));
            } else {
                *out = premultipliedWord(in[0], in[1], in[2], a);
            }
        }
    }
}

void KLVComposeParticles(std::span<const std::uint8_t> particles, std::span<const std::uint32_t> shown,
                         std::span<std::uint32_t> frame, int width, int height) {
    const std::size_t words = static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0);
    if (particles.size() < words * kPixelBytes || frame.size() < words) return;
    const bool hasField = shown.size() >= words;
    const std::size_t rowWords = static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* p = particles.data() + static_cast<std::size_t>(height - 1 - y) * rowWords * kPixelBytes;
        std::uint32_t* out = frame.data() + static_cast<std::size_t>(y) * rowWords;
        if (hasField) std::memcpy(out, shown.data() + static_cast<std::size_t>(y) * rowWords, rowWords * sizeof *out);
        else std::memset(out, 0, rowWords * sizeof *out);
        int x = 0;
        // Most of the layer is empty: eight pixels at a time, skipped while none has any alpha.
        for (; x + kBlockPixels <= width; x += kBlockPixels) {
            const std::uint8_t* block = p + static_cast<std::size_t>(x) * kPixelBytes;
            std::uint64_t eight[4];
            std::memcpy(eight, block, sizeof eight);
            if (((eight[0] | eight[1] | eight[2] | eight[3]) & 0xff000000ff000000ull) != 0) composeBlock(block, out + x);
        }
        for (; x < width; ++x) {
            const std::uint8_t* pixel = p + static_cast<std::size_t>(x) * kPixelBytes;
            if (pixel[3] != 0) out[x] = composePixel(pixel, out[x]);
        }
    }
}

}  // namespace kelvra
