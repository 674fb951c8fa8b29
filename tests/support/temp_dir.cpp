/*
 * Creates randomly named directories that live as long as their owning object, and locates the
 * source tree.
 */
#include "temp_dir.h"

#include <cstdlib>
#include <random>
#include <stdexcept>
#include <system_error>

#include "platform/foundation/build_info.h"

namespace kelvra::testing {

TempDir::TempDir(const std::string& prefix) {
    std::random_device rd;
    std::mt19937_64 gen(rd());
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / (prefix + "-" + std::to_string(gen()));
        std::error_code ec;
        // False also for a directory that already exists, so a taken name leads to another number,
        // not a shared folder.
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("could not create a temporary directory");
}

TempDir::~TempDir() {
    // With an error code, a failed removal doesn't throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path sourceDir() {
    // An empty variable counts as unset.
    if (const char* dir = std::getenv("KELVRA_SOURCE_DIR"); dir && *dir) return dir;
    return build::kSourceDir;
}

}  // namespace kelvra::testing
