#include "screenshot.h"

#include <cstdio>
#include <cstdlib>

#include "platform/ui/window.h"

namespace kelvra::testing {

std::string testScreensDirectory() {
    if (const char* dir = std::getenv("KELVRA_TEST_SCREENS_DIR"); dir && *dir) return dir;
    return KELVRA_TEST_SCREENS_DIR;
}

std::string saveScreenshot(View& view, const std::string& name, std::optional<Size> size) {
    const std::string path = testScreensDirectory() + "/" + name + ".png";
    auto written = writeViewPNG(view, path, size);
    if (!written) {
        std::fprintf(stderr, "screenshot %s: %s\n", name.c_str(), written.error().description.c_str());
        return {};
    }
    return path;
}

}  // namespace kelvra::testing
