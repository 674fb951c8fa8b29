#include "app/data/klv_realm_manager.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <system_error>
#include <unistd.h>
#include <variant>
#include <vector>

#include "app/analytics/klv_log.h"
#include "app/data/file_manager_utils.h"
#include "app/data/klv_spot.h"
#include "app/search/model/klv_favorite.h"
#include "app/search/model/klv_search_spot_engine_interface.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/paths.h"
#include "platform/services/crash_reporter.h"
#include "platform/store/database.h"
#include "platform/store/set_aside.h"

#ifndef KELVRA_SEED_DATABASE_PATH
#define KELVRA_SEED_DATABASE_PATH ""
#endif

namespace kelvra {
namespace fs = std::filesystem;

namespace {

// Paths and configurations, built on first use. Guarded by a mutex of their own as well, so that
// a first use off the main thread cannot race with start-up.
struct State {
    KLVRealmManager::Environment environment;
    std::optional<fs::path> spotsPath;
    std::optional<fs::path> favoritesPath;
    std::optional<store::Configuration> spotsConfiguration;
    std::optional<store::Configuration> favoritesConfiguration;
    // Set while the spots file should be a copy of the seed but none could be made (a full disk):
    // until a later check makes one, opening it does not make an empty file in its place.
    bool spotsFileMissing = false;
};

std::recursive_mutex& stateMutex() {
    static std::recursive_mutex m;
    return m;
}

State& state() {
    static State s;
    return s;
}

std::mutex& initMutex() {
    static std::mutex m;
    return m;
}

// The checks of the spots file posted to its queue and not yet ended.
struct PendingSpotsCheck {
    std::mutex mutex;
    std::condition_variable ended;
    std::atomic<int> running{0};
};

PendingSpotsCheck& pendingSpotsCheck() {
    static PendingSpotsCheck check;
    return check;
}

thread_local bool tInsideSpotsCheck = false;

DispatchQueue& spotsCheckQueue() {
    static const auto queue = SerialQueue::create("kelvra.realm.spots");
    return *queue;
}

UserDefaults& defaults() {
    auto* d = state().environment.defaults;
    return d ? *d : UserDefaults::standard();
}

fs::path documentsDirectory() {
    const auto& dir = state().environment.documentsDirectory;
    return dir.empty() ? Paths::documentsDirectory() : dir;
}

std::string shortVersion() {
    const auto& v = state().environment.shortVersion;
    return v.empty() ? Bundle::main().shortVersion() : v;
}

// The folder "Kelvra/<sub>" of the documents directory, created and excluded from backup.
fs::path folder(const char* sub) {
    fs::path dir = documentsDirectory() / "Kelvra" / sub;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (fs::exists(dir, ec)) KLVRealmManager::addSkipBackupAttributeToItemAtURL(dir);
    return dir;
}

void reportError(const Error& failure) {
    CrashReporter::shared()->recordError(KLVRealmManager::errorRecord(failure));
}

}  // namespace

void KLVRealmManager::setEnvironment(Environment environment) {
    std::lock_guard lock(stateMutex());
    state() = State{};
    state().environment = std::move(environment);
}

fs::path KLVRealmManager::realmPath() {
    std::lock_guard lock(stateMutex());
    auto& s = state();
    if (!s.spotsPath) s.spotsPath = folder("spots") / ("kelvra." + shortVersion() + ".realm");
    return *s.spotsPath;
}

fs::path KLVRealmManager::realmPathForFavorites() {
    std::lock_guard lock(stateMutex());
    auto& s = state();
    if (!s.favoritesPath) s.favoritesPath = folder("favs") / kFavoritesFileName;
    return *s.favoritesPath;
}

store::Configuration KLVRealmManager::spotsConfigurationAtPath(const fs::path& file) {
    store::Configuration c;
    c.fileURL = file;
    c.schemaVersion = kSpotsSchemaVersion;
    c.migrationBlock = [](store::Migration&) -> Result<void> { return {}; };  // nothing changes
    c.objectClasses = {store::entityType<KLVSpot>(), store::entityType<KLVSpotLastUpdateTimestamp>(),
                       store::entityType<KLVMeteostation>(), store::entityType<KLVMeteostationLastUpdateTimestamp>()};
    return c;
}

store::Configuration KLVRealmManager::favoritesConfigurationAtPath(const fs::path& file) {
    store::Configuration c;
    c.fileURL = file;
    c.schemaVersion = kFavoritesSchemaVersion;
    c.migrationBlock = [](store::Migration& migration) -> Result<void> {
        if (migration.oldSchemaVersion() >= 3) return {};
        // Files before 3 were keyed by the id alone: each row gets the key of its kind and id,
        // which the rebuild to the new layout then takes as the primary key.
        if (auto r = migration.database().execute("ALTER TABLE KLVFavorite ADD COLUMN favoriteKey TEXT"); !r) return r;
        return migration.enumerateObjects("KLVFavorite", [](store::MigrationObject& row) {
            const auto type = store::ColumnCodec<std::int32_t>::decode(row.get("type"));
            const auto itemID = store::ColumnCodec<std::string>::decode(row.get("itemID"));
            row.set("favoriteKey", KLVFavorite::keyFor(type, itemID));
        });
    };
    c.objectClasses = {store::entityType<KLVFavorite>()};
    return c;
}

store::Configuration KLVRealmManager::realmConfiguration() {
    std::lock_guard lock(stateMutex());
    auto& s = state();
    if (!s.spotsConfiguration) {
        store::Configuration c = spotsConfigurationAtPath(realmPath());
        s.spotsConfiguration = c;
        store::Configuration::setDefaultConfiguration(c);
    }
    return *s.spotsConfiguration;
}

store::Configuration KLVRealmManager::realmConfigurationForFavorites() {
    std::lock_guard lock(stateMutex());
    auto& s = state();
    if (!s.favoritesConfiguration) s.favoritesConfiguration = favoritesConfigurationAtPath(realmPathForFavorites());
    return *s.favoritesConfiguration;
}

Result<store::ObjectDatabase> KLVRealmManager::realm() {
    waitForSpotsDB();
    store::Configuration configuration = realmConfiguration();
    {
        std::lock_guard lock(stateMutex());
        if (state().spotsFileMissing) configuration.createIfMissing = false;
    }
    return store::ObjectDatabase::open(configuration);
}

void KLVRealmManager::waitForSpotsDB() {
    auto& check = pendingSpotsCheck();
    if (tInsideSpotsCheck || check.running.load(std::memory_order_acquire) == 0) return;
    std::unique_lock lock(check.mutex);
    check.ended.wait(lock, [&] { return check.running.load() == 0; });
}

Result<store::ObjectDatabase> KLVRealmManager::realmForFavorites() {
    return store::ObjectDatabase::open(realmConfigurationForFavorites());
}

Error KLVRealmManager::errorRecord(const Error& failure) {
    Error e = Error::make(kErrorDomain, 1, failure.description);
    e.userInfo = {{"exception", failure.description}};
    return e;
}

namespace {

void markSpotsFileMissing(bool missing) {
    std::lock_guard lock(stateMutex());
    state().spotsFileMissing = missing;
}

// Steps 1 to 3 of initDB and the spots file's backup attribute.
//
// The spots file is replaced only when it is damaged (the store says corrupt or unmigratable), and
// then it is kept aside, not deleted. A file that cannot be opened for another reason (a full
// disk, an I/O error, a lock or a busy file of another program) stays as it is, with what was
// synchronised into it: the program goes on without it and the next start tries again.
void checkSpotsDB() {
    // 1. A one-time cleanup of the spots files of older versions.
    if (!defaults().boolValue(KLVRealmManager::kDidMigrateTo6000VersionKey).value_or(false)) {
        defaults().setBool(KLVRealmManager::kDidMigrateTo6000VersionKey, true);  // written through at once
        KLVRealmManager::removeSpotsDirectoryContents();
    }

    // 2. This version's spots file starts as a copy of the seed.
    KLVRealmManager::initSpotsDB();
    std::error_code ec;
    const bool seeded = fs::is_regular_file(KLVRealmManager::spotsSeedDBUrl(), ec);
    if (seeded && !fs::exists(KLVRealmManager::realmPath(), ec)) {
        // The copy failed (it said why); the file is not made empty in its place.
        markSpotsFileMissing(true);
        KLVRealmManager::addSkipBackupAttributeForSpotsDB();
        return;
    }
    markSpotsFileMissing(false);

    // 3. A damaged spots file is kept aside and replaced by the seed: it is synchronised again.
    if (auto db = KLVRealmManager::realm(); !db) {
        reportError(db.error());
        if (!store::isCorruptOrUnmigratable(db.error())) {
            KLVLogMessage(KlgLogLevel::error, "initDB", nullptr,
                          "The spots database cannot be opened now (%@); the program goes on without it", db.error().description);
        } else if (const auto keptAs = KLVRealmManager::moveSpotsFileAside(); !keptAs) {
            KLVLogMessage(KlgLogLevel::error, "initDB", nullptr,
                          "The spots database is unreadable (%@) but in use; the program goes on without it",
                          db.error().description);
        } else {
            KLVLogMessage(KlgLogLevel::error, "initDB", nullptr,
                          "The spots database is unreadable (%@), kept as %@; it starts again from the bundled spots",
                          db.error().description, keptAs->filename().string());
            if (!KLVRealmManager::copySpotsSeedDB()) {
                markSpotsFileMissing(seeded);
            } else if (auto again = KLVRealmManager::realm(); !again) {
                reportError(again.error());
                KLVLogMessage(KlgLogLevel::error, "initDB", nullptr, "The spots database cannot be opened: %@",
                              again.error().description);
            }
        }
    }
    KLVRealmManager::addSkipBackupAttributeForSpotsDB();
}

}  // namespace

void KLVRealmManager::initDB(SpotsCheck spots) {
    waitForSpotsDB();  // one check at a time
    std::lock_guard lock(initMutex());

    if (spots == SpotsCheck::beforeReturning) {
        tInsideSpotsCheck = true;
        checkSpotsDB();
        tInsideSpotsCheck = false;
    } else {
        // The paths first, on this thread, as every first use of them is.
        (void)realmConfiguration();
        ++pendingSpotsCheck().running;
        spotsCheckQueue().async([] {
            tInsideSpotsCheck = true;
            checkSpotsDB();
            // The queue's own connection is not kept: each thread opens its own.
            if (auto db = realm()) db->invalidate();
            tInsideSpotsCheck = false;
            auto& ended = pendingSpotsCheck();
            {
                std::lock_guard endLock(ended.mutex);
                --ended.running;
            }
            ended.ended.notify_all();
        });
    }

    // 4. The favourites file is the user's own: moved aside only when it is damaged.
    if (auto favs = realmForFavorites(); !favs) {
        reportError(favs.error());
        if (store::isCorruptOrUnmigratable(favs.error())) {
            auto moved = moveFavoritesFileAside();
            KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "The favourites database is unreadable; kept as %@",
                          moved ? moved->string() : std::string("(not moved)"));
        }
        if (auto again = realmForFavorites(); !again) {
            KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "The favourites database cannot be opened: %@",
                          again.error().description);
        }
    }

    // 5.
    addSkipBackupAttributeForFavoritesDB();
}

void KLVRealmManager::prepareDatabaseForRelease() {}

fs::path KLVRealmManager::spotsSeedDBUrl() {
    {
        std::lock_guard lock(stateMutex());
        const auto& seed = state().environment.seedDatabase;
        if (!seed.empty()) return seed;
    }
    if (auto bundled = Bundle::main().pathForResource("default.realm"); !bundled.empty()) return bundled;
    const fs::path built = KELVRA_SEED_DATABASE_PATH;
    std::error_code ec;
    return !built.empty() && fs::is_regular_file(built, ec) ? built : fs::path();
}

bool KLVRealmManager::isSpotsDBFileExists() {
    std::error_code ec;
    return fs::exists(realmConfiguration().fileURL, ec);
}

bool KLVRealmManager::isFavoritesDBFileExists() {
    std::error_code ec;
    return fs::exists(realmConfigurationForFavorites().fileURL, ec);
}

namespace {

// Copies `from` to `to`, flushed to disk; `to` must not exist. A failed copy leaves no file.
Result<void> copyFlushed(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    if (!fs::copy_file(from, to, fs::copy_options::none, ec) || ec) {
        std::error_code ignored;
        if (ec != std::errc::file_exists) fs::remove(to, ignored);  // what was copied of it
        return Error::make(KLVRealmManager::kErrorDomain, 2, "cannot copy the seed: " + ec.message());
    }
    const int fd = ::open(to.c_str(), O_WRONLY | O_CLOEXEC);
    const bool flushed = fd >= 0 && ::fsync(fd) == 0;
    const int err = errno;
    if (fd >= 0) ::close(fd);
    if (!flushed) {
        fs::remove(to, ec);
        return Error::make(KLVRealmManager::kErrorDomain, 2, std::string("cannot copy the seed: ") + std::strerror(err));
    }
    return {};
}

// Whether the spots file needs the seed: it is missing, or holds no table at all (what a failed
// open of an older version left: an empty file, or a header without tables). A file that cannot be
// read now (busy, a full disk) does not.
bool spotsFileNeedsSeed(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(file, ec)) return !ec;
    if (const auto size = fs::file_size(file, ec); !ec && size == 0) return true;
    store::OpenOptions options;
    options.readOnly = true;
    options.writeAheadLog = false;
    options.busyTimeoutMs = 0;
    auto db = store::Database::open(file, options);
    if (!db) return false;
    auto tables = db->queryValue("SELECT count(*) FROM sqlite_master WHERE type = 'table'");
    return tables && std::holds_alternative<std::int64_t>(*tables) && std::get<std::int64_t>(*tables) == 0;
}

}  // namespace

bool KLVRealmManager::copySpotsSeedDB() {
    const fs::path seed = spotsSeedDBUrl();
    std::error_code ec;
    if (seed.empty() || !fs::is_regular_file(seed, ec)) return false;
    // The copy first, under a name of its own, so that a full disk changes nothing: the file in
    // place stays, and no half or empty file takes its name.
    const fs::path target = realmPath();
    static std::atomic<unsigned> counter{0};
    const fs::path partial = target.string() + ".seed-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    if (auto copied = copyFlushed(seed, partial); !copied) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "The bundled spots were not copied (%@); the spots database stays as it is",
                      copied.error().description);
        return false;
    }
    // The file it replaces (none, or one without tables: a damaged one was set aside) goes with the
    // journal files beside it, which would otherwise be read as the new file's.
    if (!store::ObjectDatabase::releaseFile(target)) {
        fs::remove(partial, ec);
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "The spots database is in use; the bundled spots were not copied");
        return false;
    }
    for (const char* companion : {"-wal", "-shm", "-journal"}) fs::remove(target.string() + companion, ec);
    fs::rename(partial, target, ec);
    if (ec) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "The bundled spots were not copied (%@)", ec.message());
        fs::remove(partial, ec);
        return false;
    }
    if (const int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    // The files of other versions go; a damaged file kept aside stays.
    const std::string name = target.filename().string();
    fs::directory_iterator it(target.parent_path(), ec);
    std::vector<fs::path> others;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string other = it->path().filename().string();
        if (other.rfind(name, 0) == 0 || other.find(".unreadable-") != std::string::npos) continue;
        others.push_back(it->path());
    }
    for (const auto& other : others) fs::remove_all(other, ec);
    markSpotsIndexCleared();
    return true;
}

void KLVRealmManager::initSpotsDB() {
    if (spotsFileNeedsSeed(realmConfiguration().fileURL)) copySpotsSeedDB();
}

void KLVRealmManager::removeAllContentsInDirectory(const fs::path& directory) {
    std::error_code ec;
    fs::directory_iterator it(directory, ec);
    if (ec) return;
    std::vector<fs::path> items;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return;
        items.push_back(it->path());
    }
    for (const auto& item : items) {
        std::error_code removeError;
        fs::remove_all(item, removeError);  // a failure is ignored; the next item is tried
    }
}

void KLVRealmManager::removeSpotsDirectoryContents() {
    removeAllContentsInDirectory(realmPath().parent_path());
    markSpotsIndexCleared();
}

void KLVRealmManager::markSpotsIndexCleared() {
    if (auto engine = KLVSearchSpotEngineInterface::shared()) {
        engine->markClearedIndex();
    } else {
        KLVSearchIndexFlag::markCleared(state().environment.defaults);
    }
}

void KLVRealmManager::removeFavoritesDirectoryContents() {
    removeAllContentsInDirectory(realmPathForFavorites().parent_path());
}

std::optional<fs::path> KLVRealmManager::moveSpotsFileAside() { return store::setDatabaseAside(realmPath()); }

std::optional<fs::path> KLVRealmManager::moveFavoritesFileAside() {
    return store::setDatabaseAside(realmPathForFavorites());
}

void KLVRealmManager::addSkipBackupAttributeToItemAtURL(const fs::path& item) {
    std::error_code ec;
    if (!fs::exists(item, ec)) return;
    if (auto r = excludeItemFromBackup(item); !r) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Error excluding %@ from backup %@", item.filename().string(),
                      r.error().description);
    }
}

void KLVRealmManager::addSkipBackupAttributeForSpotsDB() { addSkipBackupAttributeToItemAtURL(realmPath().parent_path()); }

void KLVRealmManager::addSkipBackupAttributeForFavoritesDB() {
    addSkipBackupAttributeToItemAtURL(realmPathForFavorites().parent_path());
}

}  // namespace kelvra
