#pragma once
// Where the program keeps its files.
//
// The data directory is $KELVRA_HOME, else $XDG_DATA_HOME/kelvrapro, else
// ~/.local/share/kelvrapro; the documents, caches and temporary directories lie below it. Each
// accessor creates its directory when missing and reads the environment on every call.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kelvra {

class Paths {
public:
    static std::filesystem::path dataDirectory();
    static std::filesystem::path documentsDirectory();  // <data>/documents
    static std::filesystem::path cachesDirectory();     // <data>/caches
    static std::filesystem::path temporaryDirectory();  // <data>/tmp

    // Bytes free for the user on the file system that holds `path`; nullopt when it cannot be read.
    static std::optional<std::uint64_t> freeBytes(const std::filesystem::path& path);

    // Moves a damaged file out of the way, keeping it for whoever wants to look at it: renamed to
    // "<file>.unreadable-<UTC yyyymmdd-HHMMSS>" ("-2", "-3", ... added when that name is taken).
    // The new path; none when `file` does not exist or cannot be renamed.
    static std::optional<std::filesystem::path> setAside(const std::filesystem::path& file);

    // The rule behind dataDirectory(), given the environment's values (nullptr or empty: unset).
    static std::filesystem::path resolveDataDirectory(const char* kelvraHome, const char* xdgDataHome,
                                                      const char* home);
};

}  // namespace kelvra
