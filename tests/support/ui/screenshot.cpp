#include "screenshot.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include <spng.h>

#include "platform/graphics/image.h"
#include "platform/ui/view_image.h"

namespace kelvra::testing {
namespace {

// Writes a picture for a person to look at to `path`, encoded fast: light compression and no row
// filters take a fifth of the time of the default encoding for a file of about the same size, and
// the encoder writes as it goes rather than into a buffer that grows.
bool writeQuickPNG(const Image& image, const std::string& path) {
    const std::vector<std::uint8_t> rgba = image.rgbaPixels();
    if (rgba.empty()) return false;
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) return false;
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
    if (!ctx || spng_set_png_file(ctx.get(), file.get()) != 0) return false;
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 3);
    spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_NONE);
    spng_ihdr header{};
    header.width = static_cast<std::uint32_t>(image.pixelWidth());
    header.height = static_cast<std::uint32_t>(image.pixelHeight());
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    const bool encoded = spng_set_ihdr(ctx.get(), &header) == 0 &&
                         spng_encode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0;
    ctx.reset();
    return std::fclose(file.release()) == 0 && encoded;
}

}  // namespace

std::string testScreensDirectory() {
    if (const char* dir = std::getenv("KELVRA_TEST_SCREENS_DIR"); dir && *dir) return dir;
    return KELVRA_TEST_SCREENS_DIR;
}

std::string saveScreenshot(View& view, const std::string& name, std::optional<Size> size) {
    const std::string path = testScreensDirectory() + "/" + name + ".png";
    const auto fail = [&](const std::string& why) {
        std::fprintf(stderr, "screenshot %s: %s\n", name.c_str(), why.c_str());
        return std::string();
    };
    const auto image = renderViewForFile(view, size);
    if (!image) return fail(image.error().description);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (!writeQuickPNG(*image, path)) {
        std::filesystem::remove(path, ec);
        return fail("cannot write " + path);
    }
    return path;
}

}  // namespace kelvra::testing
