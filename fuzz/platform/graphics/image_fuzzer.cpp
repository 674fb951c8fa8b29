// Any bytes as an image or map tile from outside (PNG, JPEG, GIF, WebP, SVG): decoding must end
// with an image or an Error, never a crash or a sanitizer report.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_input.h"
#include "platform/graphics/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool headless = [] { return ::setenv("QT_QPA_PLATFORM", "offscreen", 0) == 0; }();
    (void)headless;
    auto image = kelvra::Image::decode(kelvra::fuzz::inputText(data, size), 2.0);
    if (image.ok()) (void)image->size();
    return 0;
}
