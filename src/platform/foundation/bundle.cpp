/*
 * Works out once where the program's resources lie and turns relative resource names into paths
 * below that directory. The candidates run from the program's own surroundings to the source tree,
 * and their order decides which one wins.
 */
#include "platform/foundation/bundle.h"

#include <cstdlib>
#include <system_error>

#include "platform/foundation/build_info.h"

namespace kelvra {
namespace {

constexpr const char* kBuild = "1";
constexpr const char* kIdentifier = "com.kelvra.kelvrapro";

std::filesystem::path programDirectory() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

}  // namespace

Bundle::Bundle(std::string shortVersion, std::string build, std::string identifier,
               std::filesystem::path resourcesDirectory)
    : shortVersion_(std::move(shortVersion)),
      build_(std::move(build)),
      identifier_(std::move(identifier)),
      resourcesDirectory_(std::move(resourcesDirectory)) {}

const Bundle& Bundle::main() {
    // Initialised once even when threads race here, and never deleted, so the reference stays
    // valid during process exit.
    static const Bundle* bundle = [] {
        std::vector<std::filesystem::path> candidates;
        if (auto dir = programDirectory(); !dir.empty()) {
            candidates.push_back(dir / "resources");
            // For a program in /opt/x/bin this gives /opt/x/share/kelvrapro/resources.
            candidates.push_back(dir.parent_path() / "share" / "kelvrapro" / "resources");
        }
        // Must stay last: it is also the answer when no candidate is a directory.
        candidates.push_back(std::filesystem::path(build::kSourceDir) / "resources");
        return new Bundle(build::kVersion, kBuild, kIdentifier,
                          resolveResourcesDirectory(std::getenv("KELVRA_RESOURCES"), candidates));
    }();
    return *bundle;
}

std::filesystem::path Bundle::resolveResourcesDirectory(const char* overrideDir,
                                                        const std::vector<std::filesystem::path>& candidates) {
    std::error_code ec;
    // An empty override counts as unset.
    if (overrideDir && *overrideDir) return std::filesystem::absolute(overrideDir, ec);
    for (const auto& candidate : candidates) {
        if (std::filesystem::is_directory(candidate, ec)) return candidate;
    }
    return candidates.empty() ? std::filesystem::path() : candidates.back();
}

std::filesystem::path Bundle::pathForResource(const std::filesystem::path& relative) const {
    // Joining an absolute path with / would discard the resources directory altogether.
    if (relative.empty() || relative.is_absolute()) return {};
    // Compares whole path components, so "a..b" passes while "a/../b" is refused even though it
    // would end up inside.
    for (const auto& part : relative) {
        if (part == "..") return {};
    }
    auto full = resourcesDirectory_ / relative;
    std::error_code ec;
    return std::filesystem::exists(full, ec) ? full : std::filesystem::path();
}

}  // namespace kelvra
