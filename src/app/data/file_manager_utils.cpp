/*
 * Prepares, fills, empties and marks directories with std::filesystem and extended attributes.
 * File system calls report through error codes, which each function turns into an Error, a count
 * or a plain path. Unpacking works on a temporary copy of the archive, and creating a documents
 * directory can go on to set the backup mark that isItemExcludedFromBackup reads back.
 */
#include "app/data/file_manager_utils.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "app/analytics/klv_event_logger.h"
#include "platform/foundation/paths.h"
#include "platform/store/archive.h"
#include "platform/store/store_error.h"

namespace kelvra {
namespace fs = std::filesystem;

namespace {
constexpr const char* kBackupAttribute = "user.xdg.robots.backup";

Error ioError(const std::string& what, const std::error_code& ec) {
    return store::makeStoreError(store::StoreErrc::io, what + ": " + ec.message());
}
}  // namespace

Error KLVCantOpenForecastMapError() { return Error::make("NSCocoaErrorDomain", 2147483647L, "Can't open forecast map"); }

std::optional<Error> copyTarArchiveToDir(const fs::path& archive, const fs::path& directory,
                                         const store::UnpackOptions& options) {
    const fs::path temporary = Paths::temporaryDirectory() / (archive.filename().string() + ".tar");
    std::error_code ec;
    if (!fs::exists(directory, ec)) {
        // Creates one level only, so a missing parent ends in the error below, before the archive
        // is touched.
        fs::create_directory(directory, ec);
        if (ec) return ioError("Can't create " + directory.string(), ec);
    }
    fs::remove(temporary, ec);  // a copy left by an earlier run that stopped half-way
    if (!fs::copy_file(archive, temporary, fs::copy_options::overwrite_existing, ec) || ec) {
        // The clean-up has an error code of its own, because remove would overwrite ec, whose
        // message is still needed for the returned error.
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return ioError("Can't copy " + archive.filename().string(), ec);
    }
    auto report = store::unpackArchive(temporary, directory, options);
    fs::remove(temporary, ec);
    if (!report) {
        // Only a bad format is logged and replaced by the map error; other failures, such as I/O
        // ones, go back unchanged.
        if (store::isStoreError(report.error(), store::StoreErrc::invalidFormat)) {
            KLVEventLogger::logger()->logEvent("offline_map_tar_unpack_error");
            return KLVCantOpenForecastMapError();
        }
        return report.error();
    }
    // The unpacking has already succeeded here, so the accepted entries are in the directory even
    // though an error is returned.
    if (!report->refused.empty()) {
        std::string names;
        for (const auto& r : report->refused) names += (names.empty() ? "" : ", ") + r;
        return store::makeStoreError(store::StoreErrc::refused, "Unsafe entries of " + archive.filename().string() +
                                                                    " were not unpacked: " + names);
    }
    return std::nullopt;
}

fs::path searchAndCreateDocumentsDir(const std::optional<fs::path>& subDirectory, bool excludeFromBackup) {
    fs::path path = Paths::documentsDirectory();
    if (subDirectory) path /= *subDirectory;
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        // The mark is set only on a directory created by this call; one that already exists keeps
        // whatever attribute it has.
        if (fs::create_directory(path, ec) && excludeFromBackup) excludeItemFromBackup(path);
    }
    return path;
}

std::size_t deleteAllFilesInDir(const fs::path& directory) {
    std::error_code ec;
    fs::directory_iterator it(directory, ec);
    if (ec) return 0;
    // The entries are gathered before anything is deleted, since it is unspecified whether a
    // running directory iterator notices removals.
    std::vector<fs::directory_entry> entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        entries.push_back(*it);
    }
    std::size_t deleted = 0;
    for (const auto& entry : entries) {
        std::error_code typeError;
        if (!entry.exists(typeError) || entry.is_directory(typeError)) continue;
        std::error_code removeError;
        if (fs::remove(entry.path(), removeError) && !removeError) {
            ++deleted;
        } else {
            std::fprintf(stderr, "[ERROR] can't delete file at path %s\n", entry.path().filename().c_str());
        }
    }
    return deleted;
}

Result<void> excludeItemFromBackup(const fs::path& item) {
    static const char kFalse[] = "false";
    // The size leaves out the terminating null: 6 - 1 = 5 bytes, the length the reader checks for.
    if (::setxattr(item.c_str(), kBackupAttribute, kFalse, sizeof kFalse - 1, 0) != 0) {
        return store::makeStoreError(store::StoreErrc::io, std::strerror(errno));
    }
    return {};
}

bool isItemExcludedFromBackup(const fs::path& item) {
    char value[16] = {};
    // A missing attribute, or a value longer than the 15 bytes offered, makes getxattr return -1,
    // which reads as not excluded.
    const auto n = ::getxattr(item.c_str(), kBackupAttribute, value, sizeof value - 1);
    return n == 5 && std::string(value, 5) == "false";
}

}  // namespace kelvra
