/*
 * Turns raw pixels and header values into the bytes of one map frame, so tests need no stored
 * images. `encodeFrame` compresses the pixels and passes the result to `appendTrailer`, which adds
 * the floats after the last PNG byte. `appendTrailer` can also be called alone, for example to
 * append extra header floats.
 */
#pragma once
// Builds map frames for tests: an RGBA PNG (libspng) followed by the header floats and their count.

#include <spng.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "app/forecast/gfs_map_data.h"

namespace kelvra::testing {

// `rgba` must hold exactly width × height × 4 bytes, so a 2 × 3 image needs 24; libspng rejects
// another length and the function throws.
inline std::vector<std::uint8_t> encodeRGBA(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    // Must be set before encoding, as it makes libspng keep the output in memory for
    // `spng_get_png_buffer`.
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(ctx, &ihdr);
    if (spng_encode_image(ctx, rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0) {
        spng_ctx_free(ctx);
        throw std::runtime_error("PNG encoding failed");
    }
    std::size_t length = 0;
    int error = 0;
    auto* png = static_cast<std::uint8_t*>(spng_get_png_buffer(ctx, &length, &error));
    std::vector<std::uint8_t> bytes(png, png + length);
    // The buffer belongs to the caller once fetched, so freeing the context doesn't release it.
    std::free(png);
    spng_ctx_free(ctx);
    return bytes;
}

// Writes the lowest byte first whatever the host's byte order: 1.0f is 0x3F800000 and becomes 00
// 00 80 3F.
inline void appendFloat(std::vector<std::uint8_t>& bytes, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

// PNG bytes, the header floats (the structure's fields, then `extra`), then their count.
inline std::vector<std::uint8_t> appendTrailer(std::vector<std::uint8_t> png, const GFSMapDataStructure& header,
                                               const std::vector<float>& extra = {}) {
    for (float f : header.fields()) appendFloat(png, f);
    for (float f : extra) appendFloat(png, f);
    // The count covers `extra` but not itself.
    appendFloat(png, static_cast<float>(GFSMapDataStructure::kFieldCount + extra.size()));
    return png;
}

inline std::vector<std::uint8_t> encodeFrame(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba,
                                             const GFSMapDataStructure& header) {
    return appendTrailer(encodeRGBA(width, height, rgba), header);
}

// A global-style grid header: lon1..lon2, lat1..lat2 with steps dx, dy.
inline GFSMapDataStructure gridHeader(float lon1, float lon2, float lat1, float lat2, float dx, float dy, float rmax,
                                      float gmax, float layerType) {
    GFSMapDataStructure s;
    s.lon1 = lon1;
    s.lon2 = lon2;
    s.lat1 = lat1;
    s.lat2 = lat2;
    s.dx = dx;
    s.dy = dy;
    s.rmax = rmax;
    s.gmax = gmax;
    s.bmax = 1;
    s.amax = 1;
    s.layerType = layerType;
    return s;
}

}  // namespace kelvra::testing
