#include "platform/foundation/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace kelvra {
namespace {

bool set(const char* value) { return value && *value; }

std::filesystem::path ensured(std::filesystem::path dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);  // a failure shows when the directory is used
    return dir;
}

}  // namespace

std::filesystem::path Paths::resolveDataDirectory(const char* kelvraHome, const char* xdgDataHome,
                                                  const char* home) {
    std::error_code ec;
    if (set(kelvraHome)) return std::filesystem::absolute(kelvraHome, ec);
    // Relative XDG paths are invalid by the XDG rules and ignored.
    if (set(xdgDataHome) && xdgDataHome[0] == '/') return std::filesystem::path(xdgDataHome) / "kelvrapro";
    std::filesystem::path base;
    if (set(home)) {
        base = home;
    } else if (const passwd* pw = getpwuid(getuid()); pw && set(pw->pw_dir)) {
        base = pw->pw_dir;
    } else {
        return std::filesystem::temp_directory_path(ec) / "kelvrapro";
    }
    return base / ".local" / "share" / "kelvrapro";
}

std::filesystem::path Paths::dataDirectory() {
    return ensured(resolveDataDirectory(std::getenv("KELVRA_HOME"), std::getenv("XDG_DATA_HOME"),
                                        std::getenv("HOME")));
}

std::filesystem::path Paths::documentsDirectory() { return ensured(dataDirectory() / "documents"); }
std::filesystem::path Paths::cachesDirectory() { return ensured(dataDirectory() / "caches"); }
std::filesystem::path Paths::temporaryDirectory() { return ensured(dataDirectory() / "tmp"); }

std::optional<std::uint64_t> Paths::freeBytes(const std::filesystem::path& path) {
    std::error_code ec;
    const auto info = std::filesystem::space(path, ec);
    if (ec || info.available == static_cast<std::uintmax_t>(-1)) return std::nullopt;
    return static_cast<std::uint64_t>(info.available);
}

}  // namespace kelvra
