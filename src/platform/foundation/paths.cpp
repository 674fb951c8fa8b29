/*
 * Works out the program's directories from environment values and creates them on request. The
 * subdirectories are built on the data directory, so changing the variable that selects it moves
 * them together. Free space queries and the renaming of damaged files report file system errors as
 * an empty result instead of throwing.
 */
#include "platform/foundation/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <system_error>

#include "platform/foundation/clock.h"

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
    // Taken without a "kelvrapro" suffix; a relative value starts at the working directory, so
    // "data" under /srv gives /srv/data.
    if (set(kelvraHome)) return std::filesystem::absolute(kelvraHome, ec);
    // Relative XDG paths are invalid by the XDG rules and ignored.
    if (set(xdgDataHome) && xdgDataHome[0] == '/') return std::filesystem::path(xdgDataHome) / "kelvrapro";
    std::filesystem::path base;
    if (set(home)) {
        base = home;
    } else if (const passwd* pw = getpwuid(getuid()); pw && set(pw->pw_dir)) {
        // Reached only when HOME is unset or empty. The string is copied here because getpwuid may
        // reuse its storage.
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

std::optional<std::filesystem::path> Paths::setAside(const std::filesystem::path& file) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link still counts as existing and can be
    // moved.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return std::nullopt;
    const auto now = static_cast<std::time_t>(Clock::current().now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::filesystem::path aside = file.string() + ".unreadable-" + stamp;
    // A rename would replace an existing file of that name, so taken names are passed over: first
    // the plain stamp, then "-2", "-3" and so on.
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(aside, ec)); ++n) {
        aside = file.string() + ".unreadable-" + stamp + "-" + std::to_string(n);
    }
    std::filesystem::rename(file, aside, ec);
    if (ec) return std::nullopt;
    return aside;
}

}  // namespace kelvra
