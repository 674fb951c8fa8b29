/*
 * Puts one picture's bytes into a list of target files, the build tree's first, and folds the
 * outcomes into a single result.
 */
#include "screens.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/foundation/build_info.h"

namespace kelvra::testing {

bool saveScreen(const std::string& name, const std::vector<std::uint8_t>& png) {
    std::vector<std::filesystem::path> targets = {std::filesystem::path(build::kBinaryDir) / "screens" / name};
    if (const char* update = std::getenv("KELVRA_UPDATE_DOCS"); update && std::string(update) == "1") {
        targets.push_back(std::filesystem::path(build::kSourceDir) / "docs" / "screens" / name);
    }
    bool ok = true;
    for (const auto& target : targets) {
        std::error_code ec;
        // The error is dropped: if the folder is missing, the stream below fails to open and `ok`
        // turns false, while later targets are still tried.
        std::filesystem::create_directories(target.parent_path(), ec);
        std::ofstream out(target, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        ok = ok && out.good();
    }
    return ok;
}

}  // namespace kelvra::testing
