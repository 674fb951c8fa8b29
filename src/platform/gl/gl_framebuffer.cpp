/*
 * Reads the pixels of the bound framebuffer with glReadPixels, then turns them row by row into the
 * top-down, straight-alpha form handed to Image::fromRGBA. Both working buffers belong to the
 * calling thread and are reused, so calls on different threads do not disturb each other.
 */
#include "platform/gl/gl_framebuffer.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gl/gl_context.h"

namespace kelvra {

Image readFramebufferImage(int pixelWidth, int pixelHeight, double scale) {
    if (pixelWidth <= 0 || pixelHeight <= 0 || !GLContext::currentContext()) return Image();
    const std::size_t rowBytes = static_cast<std::size_t>(pixelWidth) * 4;
    const std::size_t size = rowBytes * static_cast<std::size_t>(pixelHeight);
    // Kept between frames: fresh buffers of a screen's size cost more in page faults than the copy.
    thread_local std::vector<std::uint8_t> gl;
    thread_local std::vector<std::uint8_t> rgba;
    gl.resize(size);
    rgba.resize(size);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, pixelWidth, pixelHeight, GL_RGBA, GL_UNSIGNED_BYTE, gl.data());
    // Bottom-up premultiplied rows into top-down straight ones, as images take them.
    for (int row = 0; row < pixelHeight; ++row) {
        // The last GL row is the top one: for a height of 3, row 0 reads source row 2.
        const std::uint8_t* src = gl.data() + static_cast<std::size_t>(pixelHeight - 1 - row) * rowBytes;
        std::uint8_t* dst = rgba.data() + static_cast<std::size_t>(row) * rowBytes;
        for (std::size_t i = 0; i < rowBytes; i += 4) {
            const unsigned a = src[i + 3];
            if (a == 255) {
                std::memcpy(dst + i, src + i, 4);
            } else if (a == 0) {
                std::memset(dst + i, 0, 4);
            } else {
                for (int c = 0; c < 3; ++c) {
                    // Adding a / 2 rounds to nearest: a premultiplied 64 at alpha 128 gives (16320
                    // + 64) / 128 = 128. A colour larger than its alpha would pass 255, so it is
                    // capped below.
                    const unsigned straight = (src[i + c] * 255u + a / 2) / a;
                    dst[i + c] = static_cast<std::uint8_t>(straight > 255 ? 255 : straight);
                }
                dst[i + 3] = static_cast<std::uint8_t>(a);
            }
        }
    }
    return Image::fromRGBA(pixelWidth, pixelHeight, std::span<const std::uint8_t>(rgba.data(), size), scale);
}

}  // namespace kelvra
