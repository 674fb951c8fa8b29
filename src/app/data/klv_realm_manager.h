#pragma once
// The two object-database files: the spots-and-stations file, one per application version,
// seeded from the database built with the program, and the favourites file. Class functions only.
//
//   <documents>/Kelvra/spots/kelvra.<short version>.realm   schema 6, the default configuration
//   <documents>/Kelvra/favs/kelvra.favorites.2.3.2.realm    schema 2
//
// Start-up calls `initDB()` (then `prepareDatabaseForRelease()`); every reader and writer of
// spots, stations and favourites gets the calling thread's instance from `realm()` or
// `realmForFavorites()`, which fail (never throw) when the file cannot be opened.
//
// Recovery at start-up: neither file is ever deleted because it cannot be opened. Only when the
// store reports a file corrupt or unmigratable is it moved aside, renamed with the date
// ("kelvra.favorites.2.3.2.realm.unreadable-20240131-101500", its companion files alike), and
// then the spots file starts again from the seed (it can be synchronised again) and the
// favourites file starts empty. A busy or locked file (another program), an I/O error or a full
// disk leaves the file in place, with what was synchronised into it: the program goes on without
// it (its readers get the error) and the next start or use tries again. The seed is copied under
// a temporary name and renamed into place, so a full disk never leaves a half or empty file, and
// while a seeded spots file could not be made, opening it does not make an empty one.
//
// Threads: `initDB` holds a lock for its whole run. Paths and configurations are built once, on
// first use (by `initDB`, on the main thread, at start-up). At start-up the spots file is checked
// on a queue of its own (the first screen does not read it): `realm()` waits for that check.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/user_defaults.h"
#include "platform/store/object_database.h"

namespace kelvra {

class KLVRealmManager {
public:
    KLVRealmManager() = delete;

    static constexpr std::uint64_t kSpotsSchemaVersion = 6;
    // 3: favourites keyed by kind and id (version 2 keyed them by id alone).
    static constexpr std::uint64_t kFavoritesSchemaVersion = 3;
    static constexpr const char* kFavoritesFileName = "kelvra.favorites.2.3.2.realm";
    static constexpr const char* kDidMigrateTo6000VersionKey = "didMigrateTo6000Version";
    static constexpr const char* kErrorDomain = "kelvra.realm";

    // Where the files go and what is seeded from. Empty fields take the program's own: the
    // documents directory of Paths, the bundle's short version, the seed of `spotsSeedDBUrl`,
    // the standard user defaults.
    struct Environment {
        std::filesystem::path documentsDirectory;
        std::string shortVersion;
        std::filesystem::path seedDatabase;
        UserDefaults* defaults = nullptr;
    };
    // Replaces the environment and forgets the cached paths and configurations (tests; a
    // program sets it, if at all, before the first use).
    static void setEnvironment(Environment environment);

    // The layout of a spots-and-stations file at `file` (schema 6, the four entity classes, a
    // migration that changes nothing), without touching the disk; the seed generator uses it.
    static store::Configuration spotsConfigurationAtPath(const std::filesystem::path& file);

    // The layout of a favourites file at `file`, with the migration that keys the favourites of
    // older files by kind and id, without touching the disk.
    static store::Configuration favoritesConfigurationAtPath(const std::filesystem::path& file);

    static store::Configuration realmConfiguration();
    static store::Configuration realmConfigurationForFavorites();
    static std::filesystem::path realmPath();
    static std::filesystem::path realmPathForFavorites();

    static Result<store::ObjectDatabase> realm();
    static Result<store::ObjectDatabase> realmForFavorites();

    // How initDB checks the spots file: before it returns, or on a queue of its own (start-up: the
    // favourites file, which is read next, is opened at once; a use of the spots file waits).
    enum class SpotsCheck { beforeReturning, onItsQueue };
    static void initDB(SpotsCheck spots = SpotsCheck::beforeReturning);
    // Returns once no check of the spots file runs (at once from inside the check).
    static void waitForSpotsDB();
    // Has no effect.
    static void prepareDatabaseForRelease();

    // The seed: "default.realm" of the bundle's resources (an installed program), else the file
    // generated into the build tree; empty when neither exists.
    static std::filesystem::path spotsSeedDBUrl();
    static bool isSpotsDBFileExists();
    static bool isFavoritesDBFileExists();
    // Copies the seed to the spots file path: under a temporary name first, flushed, then renamed
    // over it (its journal files go), and then the files of other versions in the spots folder go
    // (a file kept aside stays) and the search index is marked gone. False, with a line in the
    // log, when there is no seed, the copy failed (a full disk: nothing else changed) or the file
    // in place is open in this process.
    static bool copySpotsSeedDB();
    // Copies the seed when the spots file is missing or holds no tables.
    static void initSpotsDB();
    // Deletes every item directly inside the folder; failures are ignored.
    static void removeAllContentsInDirectory(const std::filesystem::path& directory);
    // Empties the spots folder and marks the search index as gone.
    static void removeSpotsDirectoryContents();
    static void markSpotsIndexCleared();
    static void removeFavoritesDirectoryContents();
    // Moves the spots or favourites file and its companion files aside, renamed with the date; the
    // path of the moved file, or none when nothing could be moved (missing, or open in this
    // process).
    static std::optional<std::filesystem::path> moveSpotsFileAside();
    static std::optional<std::filesystem::path> moveFavoritesFileAside();
    static void addSkipBackupAttributeToItemAtURL(const std::filesystem::path& item);
    static void addSkipBackupAttributeForSpotsDB();
    static void addSkipBackupAttributeForFavoritesDB();

    // The error record reported when a file cannot be opened: domain "kelvra.realm", code 1,
    // user info {"exception": description of the failure}.
    static Error errorRecord(const Error& failure);
};

}  // namespace kelvra
