#include "screenshot.h"

#include <spng.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/ui/window.h"

namespace kelvra::testing {
namespace {

// A picture for a person to look at, encoded fast: light compression and no row filters take a
// fifth of the time of the default encoding for a file of about the same size.
std::vector<std::uint8_t> quickPNG(const Image& image) {
    const std::vector<std::uint8_t> rgba = image.rgbaPixels();
    if (rgba.empty()) return {};
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
    if (!ctx) return {};
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 3);
    spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_NONE);
    spng_ihdr header{};
    header.width = static_cast<std::uint32_t>(image.pixelWidth());
    header.height = static_cast<std::uint32_t>(image.pixelHeight());
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    if (spng_set_ihdr(ctx.get(), &header) != 0 ||
        spng_encode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0) {
        return {};
    }
    std::size_t length = 0;
    int error = 0;
    std::unique_ptr<void, decltype(&std::free)> bytes(spng_get_png_buffer(ctx.get(), &length, &error), std::free);
    if (!bytes || error != 0) return {};
    const auto* begin = static_cast<const std::uint8_t*>(bytes.get());
    return {begin, begin + length};
}

}  // namespace

std::string testScreensDirectory() {
    if (const char* dir = std::getenv("KELVRA_TEST_SCREENS_DIR"); dir && *dir) return dir;
    return KELVRA_TEST_SCREENS_DIR;
}

std::string saveScreenshot(View& view, const std::string& name, std::optional<Size> size) {
    const std::string path = testScreensDirectory() + "/" + name + ".png";
    const auto fail = [&](const char* why) {
        std::fprintf(stderr, "screenshot %s: %s\n", name.c_str(), why);
        return std::string();
    };
    if (size && !view.superview()) {
        if (size->width <= 0 || size->height <= 0 || size->width > 10000 || size->height > 10000) {
            return fail("a screenshot must be 1 to 10000 points wide and high");
        }
        view.setFrame(Rect(view.frame().origin, *size));
    }
    auto* window = dynamic_cast<Window*>(&view);
    const Image image = window ? window->renderImage() : renderViewToImage(view);
    const auto png = quickPNG(image);
    if (png.empty()) return fail("nothing to write: the view has no size");
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    out.close();
    if (!out) return fail(("cannot write " + path).c_str());
    return path;
}

}  // namespace kelvra::testing
