#pragma once
// File utilities of the offline stores: unpacking a tar archive into a directory, the documents
// sub-directories, emptying a directory of its files, and the excluded-from-backup mark.
//
// None of them takes a lock; each runs on the caller's thread.

#include <cstddef>
#include <filesystem>
#include <optional>

#include "platform/foundation/error.h"
#include "platform/store/archive.h"

namespace kelvra {

// The error of an archive that cannot be read: domain "NSCocoaErrorDomain", code 2147483647,
// "Can't open forecast map".
Error KLVCantOpenForecastMapError();

// Unpacks the tar archive at `archive` into `directory` (created, without intermediate
// directories, when nothing is there) through a temporary copy in the temporary directory named
// after the archive with ".tar" appended. A stale copy left there is removed first and the copy is
// removed after unpacking. Returns none on success; the copy's error as it came; an archive that
// cannot be read records the analytics event "offline_map_tar_unpack_error" and gives
// KLVCantOpenForecastMapError(). Entries with absolute paths or ".." components are never written;
// when there are any, the rest is unpacked and an error of the store ("refused") names them.
// `filter`, when given, chooses which of the safe entries are written (store::UnpackOptions).
std::optional<Error> copyTarArchiveToDir(const std::filesystem::path& archive, const std::filesystem::path& directory,
                                         const store::UnpackOptions& options = {});

// The documents directory, plus `subDirectory` when given; created (without intermediate
// directories) when nothing is there, excluded from backup when asked. The path in every case.
std::filesystem::path searchAndCreateDocumentsDir(const std::optional<std::filesystem::path>& subDirectory,
                                                  bool excludeFromBackup);

// Deletes every entry of the directory that is not a directory; returns how many were deleted.
// A failed deletion writes "[ERROR] can't delete file at path <name>" to the system log.
std::size_t deleteAllFilesInDir(const std::filesystem::path& directory);

// Marks a file or folder as not to be backed up: the extended attribute
// "user.xdg.robots.backup" = "false" (the freedesktop.org convention).
Result<void> excludeItemFromBackup(const std::filesystem::path& item);
bool isItemExcludedFromBackup(const std::filesystem::path& item);

}  // namespace kelvra
