#pragma once
// A directory of response files that expire half an hour after they were written: the caches
// directory plus "Kelvra". Keys are plain file names; anything else (a path, "..") is refused.
//
// Threads: no locks; each call works on the caller's thread.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/store/database.h"

namespace kelvra {

class KLVAPICache {
public:
    static constexpr double kMaxAge = 1800;  // seconds

    // The shared instance; the first call ensures the directory and removes old files.
    static KLVAPICache& cache();

    // `directory` empty: the caches directory plus "Kelvra".
    explicit KLVAPICache(std::filesystem::path directory = {});

    // The directory; with `create`, made (with intermediate directories) and excluded from backup
    // when nothing is there.
    std::filesystem::path cacheDirectoryCheckDir(bool create);
    // The file's contents while it is younger than half an hour; an older file is deleted.
    std::optional<store::Blob> cacheDataForKey(const std::string& key);
    // Writes the bytes atomically (nothing for none).
    void setCacheData(const std::optional<store::Blob>& data, const std::string& key);
    void addSkipBackupAttributeToItemAtPath(const std::filesystem::path& path);
    // Deletes every file written more than half an hour ago.
    void p_removeOldFiles();

private:
    std::optional<std::filesystem::path> fileForKey(const std::string& key);
    std::filesystem::path directory_;
};

}  // namespace kelvra
