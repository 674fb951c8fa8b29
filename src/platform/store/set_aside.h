#pragma once
// Keeping a damaged database file out of the way: the file and its journal companions ("-wal",
// "-shm", "-journal") are renamed to "<file>.unreadable-<UTC date and time>" (with "-2", "-3", ...
// when that name is taken), so a fresh file can be made in its place and the old one stays for
// whoever wants to look at it.

#include <filesystem>
#include <optional>

namespace kelvra::store {

// The new path of the database file itself; none when it did not exist or could not be renamed
// (its companions then stay where they are).
std::optional<std::filesystem::path> setDatabaseAside(const std::filesystem::path& file);

}  // namespace kelvra::store
