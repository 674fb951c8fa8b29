#pragma once
// Pictures that are small as files and large once decoded: PNGs of one colour written a row at a
// time at deflate's best ratio (about 130 kB for 5,792 pixels a side, 134 MB once decoded whole).
// The program using it links libspng.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <spng.h>

namespace kelvra::testing {

inline std::vector<std::uint8_t> solidColourPng(std::uint32_t width, std::uint32_t height,
                                                std::array<std::uint8_t, 4> rgba = {0, 0, 0, 255}) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 9);
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(ctx, &ihdr);
    std::vector<std::uint8_t> row(std::size_t{width} * 4);
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = rgba[i % 4];
    int status = spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    for (std::uint32_t y = 0; y < height && status == 0; ++y) status = spng_encode_row(ctx, row.data(), row.size());
    std::size_t length = 0;
    int error = 0;
    auto* buffer = static_cast<std::uint8_t*>(spng_get_png_buffer(ctx, &length, &error));
    std::vector<std::uint8_t> png(buffer, buffer + (buffer ? length : 0));
    std::free(buffer);
    spng_ctx_free(ctx);
    return png;
}

}  // namespace kelvra::testing
