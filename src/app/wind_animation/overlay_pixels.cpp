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

// ceil(2^32 / a): n × it >> 32 is n / a rounded down, exactly, for every n below 2^17.
struct Reciprocals {
    std::uint64_t of[256] = {};
    Reciprocals() {
        for (std::uint64_t a = 1; a < 256; ++a) of[a] = ((std::uint64_t{1} << 32) + a - 1) / a;
    }
};

// One premultiplied pixel as straight RGBA: (c × 255 + a / 2) / a per colour, at most 255.
void straighten(const unsigned (&premultiplied)[4], std::uint8_t* out) {
    static const Reciprocals reciprocals;
    const unsigned a = std::min(premultiplied[3], 255u);
    if (a == 0) {
        std::memset(out, 0, kPixelBytes);
        return;
    }
    const std::uint64_t reciprocal = reciprocals.of[a];
    for (int c = 0; c < 3; ++c) {
        const std::uint64_t n = std::min(premultiplied[c], 255u) * 255u + a / 2;
        out[c] = static_cast<std::uint8_t>(std::min<std::uint64_t>((n * reciprocal) >> 32, 255));
    }
    out[3] = static_cast<std::uint8_t>(a);
}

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

void KLVShowField(std::span<const std::uint8_t> field, std::span<std::uint8_t> shown, int width, int height,
                  KLVPixelRect rect, bool underParticles) {
    const std::size_t size = static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0) * kPixelBytes;
    if (field.size() < size || shown.size() < size) return;
    const int x0 = std::max(rect.x, 0);
    const int x1 = std::min(rect.x + rect.width, width);
    const int y0 = std::max(rect.y, 0);
    const int y1 = std::min(rect.y + rect.height, height);
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* in = field.data() + (static_cast<std::size_t>(y) * width + x0) * kPixelBytes;
        std::uint8_t* out = shown.data() + (static_cast<std::size_t>(height - 1 - y) * width + x0) * kPixelBytes;
        for (int x = x0; x < x1; ++x, in += kPixelBytes, out += kPixelBytes) {
            const unsigned a = in[3];
            if (a == 255) {
                std::memcpy(out, in, kPixelBytes);
                continue;
            }
            unsigned pixel[4] = {in[0], in[1], in[2], a};
            if (underParticles) {
                for (unsigned& c : pixel) c = multiply(c, a);
            }
            straighten(pixel, out);
        }
    }
}

void KLVComposeParticles(std::span<const std::uint8_t> particles, std::span<const std::uint8_t> shown,
                         std::span<std::uint8_t> frame, int width, int height) {
    const std::size_t size = static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0) * kPixelBytes;
    if (particles.size() < size || frame.size() < size) return;
    const bool hasField = shown.size() >= size;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * kPixelBytes;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* p = particles.data() + static_cast<std::size_t>(height - 1 - y) * rowBytes;
        const std::size_t frameRow = static_cast<std::size_t>(y) * rowBytes;
        std::uint8_t* out = frame.data() + frameRow;
        if (hasField) std::memcpy(out, shown.data() + frameRow, rowBytes);
        else std::memset(out, 0, rowBytes);
        for (int x = 0; x < width; ++x) {
            const std::size_t at = static_cast<std::size_t>(x) * kPixelBytes;
            // Most of the layer is empty: two pixels at a time while neither has any alpha.
            if (x + 1 < width) {
                std::uint64_t two;
                std::memcpy(&two, p + at, sizeof two);
                if ((two & 0xff000000ff000000ull) == 0) {
                    ++x;
                    continue;
                }
            }
            const unsigned pa = p[at + 3];
            if (pa == 0) continue;
            // The field under the particle, premultiplied again (F × F.a as shown).
            const unsigned fa = out[at + 3];
            unsigned pixel[4];
            for (int c = 0; c < 3; ++c) pixel[c] = multiply(p[at + c], pa) + multiply(out[at + c], fa);
            pixel[3] = multiply(p[at + 3], pa) + fa;
            straighten(pixel, out + at);
        }
    }
}

}  // namespace kelvra
