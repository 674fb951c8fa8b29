// Any bytes as a picture decoded to the size it is drawn at (map tiles, avatars, photos): the
// header read first, then the pixels scaled while decoding (JPEG) or read row by row and
// averaged (PNG). Decoding must end with an image no larger than fits the box, or an Error;
// never a crash or a sanitizer report.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/graphics/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool headless = [] { return ::setenv("QT_QPA_PLATFORM", "offscreen", 0) == 0; }();
    (void)headless;
    const std::span<const std::uint8_t> bytes(data, size);
    for (const kelvra::PixelBox box : {kelvra::PixelBox{256, 256}, kelvra::PixelBox{37, 19}}) {
        auto image = kelvra::Image::decode(bytes, box, 1.0);
        if (!image.ok()) continue;
        const std::int64_t pixels = std::int64_t{image->pixelWidth()} * image->pixelHeight();
        if (pixels > std::int64_t{box.width} * box.height) std::abort();
    }
    return 0;
}
