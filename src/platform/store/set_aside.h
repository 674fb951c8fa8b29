#pragma once
// Keeping a damaged database file out of the way: the file and its journal companions ("-wal",
// "-shm", "-journal") are renamed to "<file>.unreadable-<UTC date and time>" (with "-2", "-3", ...
// when that name is taken), so a fresh file can be made in its place and the old one stays for
// whoever wants to look at it.
//
// A file is never moved while a connection of this process has it open: such a connection would
// go on with the old file's write-ahead log and index while connections to the fresh file take
// their names, and a database's shared index truncated under another connection's mapping ends
// the program (SIGBUS).

#include <filesystem>
#include <functional>
#include <optional>

#include "platform/foundation/error.h"
#include "platform/store/object_database.h"

namespace kelvra::store {

// The new path of the database file itself; none when it did not exist, could not be renamed, or
// is open in a connection of this process other than the calling thread's idle one (which is let
// go of first). The companions stay where they are when the file itself is not moved.
std::optional<std::filesystem::path> setDatabaseAside(const std::filesystem::path& file);

// Told that the file was found damaged (`damage`: why it could not be opened) and where it was
// kept (none when it could not be moved).
using DamagedFileReport = std::function<void(const Error& damage, const std::optional<std::filesystem::path>& keptAs)>;

// Opens the configuration's file on the calling thread; a damaged one (corrupt or unmigratable)
// is set aside and a fresh file opened in its place. Every call of every thread opens and sets
// aside under one lock, so of several threads that meet the same damaged file only the first
// moves it, and the others open the file it made. `report` runs on the calling thread after the
// lock is let go, before this returns. Other failures (busy, unreadable, disk full) leave the file
// as it is and are returned.
Result<ObjectDatabase> openSettingDamagedAside(const Configuration& configuration, const DamagedFileReport& report = {});

}  // namespace kelvra::store
