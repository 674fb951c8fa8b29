/*
 * Keeps one file per key and takes the file's modification time as its age, so there is no index
 * to keep in step. Reads and writes both map the key through fileForKey, and a write replaces the
 * file whole, which restarts its age. Stale files go in two places: when they are read, and in the
 * sweep cache() runs once. An instance constructed directly must call cacheDirectoryCheckDir(true)
 * before its first write, since a write into a missing directory is dropped without an error.
 */
#include "app/data/klv_api_cache.h"

#include <chrono>
#include <fstream>
#include <system_error>

#include "app/analytics/klv_log.h"
#include "app/data/file_manager_utils.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/paths.h"

namespace kelvra {
namespace fs = std::filesystem;

namespace {

// The time this content was written. Files are only ever written whole (a new file renamed into
// place), so the modification time is the creation time of the content.
std::optional<double> writtenAt(const fs::path& file) {
    std::error_code ec;
    const auto t = fs::last_write_time(file, ec);
    if (ec) return std::nullopt;
    // The file clock's epoch depends on the platform, so the time is converted to Unix seconds
    // before it is subtracted from anything.
    const auto sys = std::chrono::file_clock::to_sys(t);
    return std::chrono::duration<double>(sys.time_since_epoch()).count();
}

// Seconds since the file was written; none when that cannot be read.
std::optional<double> age(const fs::path& file) {
    const auto at = writtenAt(file);
    if (!at) return std::nullopt;
    return Clock::current().now() - *at;
}

}  // namespace

KLVAPICache& KLVAPICache::cache() {
    static KLVAPICache* instance = [] {
        auto* c = new KLVAPICache();
        c->cacheDirectoryCheckDir(true);
        c->p_removeOldFiles();
        return c;
    }();
    return *instance;
}

KLVAPICache::KLVAPICache(fs::path directory)
    : directory_(directory.empty() ? Paths::cachesDirectory() / "Kelvra" : std::move(directory)) {}

fs::path KLVAPICache::cacheDirectoryCheckDir(bool create) {
    std::error_code ec;
    if (create && !fs::exists(directory_, ec)) {
        fs::create_directories(directory_, ec);
        addSkipBackupAttributeToItemAtPath(directory_);
    }
    return directory_;
}

std::optional<fs::path> KLVAPICache::fileForKey(const std::string& key) {
    const fs::path name(key);
    // "a/b" differs from its file name "b" and is refused, as is "a/", whose file name is empty.
    // "." and ".." equal their own file names, so they need their own tests.
    if (key.empty() || name != name.filename() || key == "." || key == "..") return std::nullopt;
    return directory_ / name;
}

std::optional<store::Blob> KLVAPICache::cacheDataForKey(const std::string& key) {
    const auto file = fileForKey(key);
    std::error_code ec;
    if (!file || !fs::is_regular_file(*file, ec)) return std::nullopt;
    // An unreadable age counts as expired. Exactly 1800 seconds is expired here, while
    // p_removeOldFiles still keeps that file.
    if (const auto a = age(*file); !a || *a >= kMaxAge) {
        fs::remove(*file, ec);
        return std::nullopt;
    }
    std::ifstream in(*file, std::ios::binary);
    if (!in) return std::nullopt;
    return store::Blob(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void KLVAPICache::setCacheData(const std::optional<store::Blob>& data, const std::string& key) {
    const auto file = fileForKey(key);
    if (!data || !file) return;
    const fs::path partial = file->string() + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data->data()), static_cast<std::streamsize>(data->size()));
        // A failed open or a short write shows up here, before the rename, so the previous file
        // stays in place.
        if (!out.flush()) {
            std::error_code ec;
            fs::remove(partial, ec);
            return;
        }
    }
    std::error_code ec;
    fs::rename(partial, *file, ec);
    if (ec) fs::remove(partial, ec);
}

void KLVAPICache::addSkipBackupAttributeToItemAtPath(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return;
    if (auto r = excludeItemFromBackup(path); !r) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Error excluding %@ from backup %@", path.filename().string(),
                      r.error().description);
    }
}

void KLVAPICache::p_removeOldFiles() {
    std::error_code ec;
    fs::directory_iterator it(directory_, ec);
    if (ec) return;
    // Paths are gathered first because deleting entries during a directory walk leaves it
    // unspecified what the iterator still sees.
    std::vector<fs::path> old;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (!it->is_regular_file(ec)) continue;
        if (const auto a = age(it->path()); a && *a > kMaxAge) old.push_back(it->path());
    }
    for (const auto& f : old) fs::remove(f, ec);
}

}  // namespace kelvra
