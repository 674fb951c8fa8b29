#pragma once
// Unpacking zip and tar archives (plain or compressed) into a directory, with libarchive.
//
// Archives are untrusted: an entry whose path is absolute or has a ".." component, a hard link
// or symbolic link whose target is absolute or has a ".." component, and any entry libarchive
// would have to write through a symbolic link, is refused: nothing of it is written, and its
// name is listed in `UnpackReport::refused`. The other entries are unpacked. Callers that
// need all or nothing check `refused.empty()`.
//
// Runs synchronously on the calling thread; `progress` is called on that thread after every
// entry and every block of data.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/store/store_error.h"

namespace kelvra::store {

struct UnpackProgress {
    std::uint64_t entries = 0;            // entries handled so far
    std::uint64_t bytesWritten = 0;       // unpacked bytes written so far
    std::uint64_t archiveBytesRead = 0;   // bytes of the archive file consumed so far
    std::uint64_t archiveSize = 0;        // size of the archive file
    // Share of the archive file consumed, 0...1.
    double fraction() const {
        return archiveSize ? static_cast<double>(archiveBytesRead) / static_cast<double>(archiveSize) : 1.0;
    }
};

struct UnpackReport {
    std::vector<std::string> extracted;   // entry names as in the archive
    std::vector<std::string> refused;     // entry names, with the reason after ": "
    std::vector<std::string> skipped;     // entry names the options' filter turned down
    std::uint64_t bytesWritten = 0;
};

enum class UnpackEntryKind { file, directory, link };

struct UnpackOptions {
    std::function<void(const UnpackProgress&)> progress;
    // Asked for every entry that passed the safety rule, with its normalised relative path and
    // kind (a hard link is a link); an entry it turns down is not written and is listed in
    // `skipped`. None: every safe entry is written.
    std::function<bool(const std::filesystem::path& relativePath, UnpackEntryKind kind)> filter;
    // Bounds of what one archive may unpack: a larger archive (a "zip bomb") fails with `refused`
    // as soon as it passes one, keeping the entries it completed before.
    std::uint64_t maxBytes = std::uint64_t{16} << 30;  // 16 GiB unpacked
    std::uint64_t maxEntries = 100000;
};

// Unpacks `archive` (zip or tar) into `destination`, creating it (with its parents) when
// missing. Only files, directories and links are made: device nodes, FIFOs and sockets are
// refused (listed in `refused`). Fails with `invalidFormat` for a file that is no readable
// archive, `refused` when it passes a bound of `options`, `io` or `diskFull` when writing fails;
// entries completed before a failure stay, and the entry being written when it came is removed.
Result<UnpackReport> unpackArchive(const std::filesystem::path& archive, const std::filesystem::path& destination,
                                   const UnpackOptions& options = {});

// The rule for entry paths: relative, and without a ".." component ("." components and
// repeated slashes are dropped). Returns the normalised relative path (empty for the
// destination itself), or none when the path is refused.
std::optional<std::filesystem::path> safeEntryPath(const std::string& name);

}  // namespace kelvra::store
