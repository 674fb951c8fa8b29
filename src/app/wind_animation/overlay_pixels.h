#pragma once
// The wind overlay's frames on the CPU. The colour field is drawn by GL only where it changed and
// kept in memory between frames (moved, not redrawn, when the map only pans); each frame then joins
// it with the particles' layer as the GL composition did: particles P and field F, both
// premultiplied, give P × P.a + F × F.a per channel, clamped (a field alone shows as it is). GL rows
// run bottom-up; the frame's rows run top-down, premultiplied 32-bit words 0xAARRGGBB as images
// keep them (so that presenting a frame converts nothing).
#include <cstdint>
#include <iosfwd>
#include <span>

namespace kelvra {

// x × y / 255, rounded, as an 8-bit blend multiplies.
inline unsigned KLVMultiply255(unsigned x, unsigned y) {
    const unsigned t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

// A rectangle of whole pixels.
struct KLVPixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const KLVPixelRect&) const = default;
};
std::ostream& operator<<(std::ostream& os, const KLVPixelRect& rect);

// Moves the content of `width` × `height` RGBA pixels by (dx, dy) pixels (row r goes to row r + dy);
// what it uncovers keeps stale pixels, to be drawn again by the caller.
void KLVShiftPixels(std::span<std::uint8_t> rgba, int width, int height, int dx, int dy);

// The field's GL pixels `rect` (GL coordinates) as the frame shows them, into `shown` (top-down
// words): the field as it is, or, under the particles' layer, F × F.a.
void KLVShowField(std::span<const std::uint8_t> field, std::span<std::uint32_t> shown, int width, int height,
                  KLVPixelRect rect, bool underParticles);

// Where a layer of particles may hold any: per GL row, its first and last such column (first >
// last: none).
struct KLVDrawnColumns {
    std::span<const std::int32_t> first;
    std::span<const std::int32_t> last;
};

// The frame of the particles' GL pixels over the field as shown under them (KLVShowField under
// particles; none: transparent): pixels without particles are copied from it, the others composed
// with it; with `drawn`, only its columns are looked at. Needs nothing else, so it may run on any
// thread.
void KLVComposeParticles(std::span<const std::uint8_t> particles, std::span<const std::uint32_t> shown,
                         std::span<std::uint32_t> frame, int width, int height,
                         const KLVDrawnColumns* drawn = nullptr);

}  // namespace kelvra
