#include "app/data/klv_realm_manager.h"

#include <fstream>
#include <functional>
#include <set>
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "app/analytics/klv_log.h"
#include "app/data/file_manager_utils.h"
#include "app/search/model/klv_favorite.h"
#include "app/search/model/klv_search_spot_engine_interface.h"
#include "platform/services/crash_reporter.h"
#include "platform/store/database.h"
#include "spots_fixture.h"

namespace kelvra {
namespace {

namespace fs = std::filesystem;

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

void writeGarbage(const fs::path& file) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << std::string(8192, 'x');
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A full disk, as this process sees it: no file grows past `bytes` (a write beyond fails with
// EFBIG, as one fails with ENOSPC on a full disk, instead of raising the signal that ends the
// program). Needs no privileges; the limit is the process's and is put back when this goes.
class FullDisk {
public:
    explicit FullDisk(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, oldHandler_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit old_{};
    sighandler_t oldHandler_ = SIG_DFL;
};

class KLVRealmManagerTest : public testing::SpotsDatabaseTest {
protected:
    std::shared_ptr<RecordingCrashReporter> reporter = std::make_shared<RecordingCrashReporter>();

    void SetUp() override {
        SpotsDatabaseTest::SetUp();
        CrashReporter::install(reporter);
    }
    void TearDown() override {
        CrashReporter::install(nullptr);
        SpotsDatabaseTest::TearDown();
    }

    // The error lines of the log while `run` runs.
    std::vector<std::string> errorLines(const std::function<void()>& run) {
        auto log = std::make_shared<KlgMemoryLog>();
        KlvLog::setDefault(std::make_shared<KlvLog>(log));
        run();
        KlvLog::setDefault(nullptr);
        std::vector<std::string> lines;
        for (const auto& r : log->records())
            if (r.level == KlgLogLevel::error) lines.push_back(r.message);
        return lines;
    }
    bool hasSpot(std::int32_t id) {
        auto found = spotsDB().object<KLVSpot>(id);
        return found && found->has_value();
    }

    fs::path spotsDir() { return tmp / "documents" / "Kelvra" / "spots"; }
    fs::path favsDir() { return tmp / "documents" / "Kelvra" / "favs"; }
    std::size_t storedSpots() { return *spotsDB().objects<KLVSpot>().count(); }
};

TEST_F(KLVRealmManagerTest, PathsAndLayout) {
    EXPECT_EQ(KLVRealmManager::realmPath(), spotsDir() / "kelvra.9.9.9.realm");
    EXPECT_EQ(KLVRealmManager::realmPathForFavorites(), favsDir() / "kelvra.favorites.2.3.2.realm");
    EXPECT_EQ(KLVRealmManager::realmConfiguration().schemaVersion, 6u);
    EXPECT_EQ(KLVRealmManager::realmConfiguration().objectClasses.size(), 4u);
    EXPECT_EQ(KLVRealmManager::realmConfigurationForFavorites().schemaVersion, 3u) << "favourites keyed by kind and id";
    // The spots file is the default configuration.
    EXPECT_EQ(store::Configuration::defaultConfiguration().fileURL, KLVRealmManager::realmPath());
}

TEST_F(KLVRealmManagerTest, FirstStartOfAVersionCopiesTheSeedAndRemovesTheOldFile) {
    ASSERT_FALSE(KLVRealmManager::spotsSeedDBUrl().empty());
    fs::create_directories(spotsDir());
    std::ofstream(spotsDir() / "kelvra.9.9.8.realm") << "previous version";
    ASSERT_TRUE(defaults.setBool(KLVRealmManager::kDidMigrateTo6000VersionKey, true));

    KLVRealmManager::initDB();

    const auto files = namesIn(spotsDir());
    EXPECT_FALSE(files.count("kelvra.9.9.8.realm"));
    for (const auto& f : files) EXPECT_EQ(f.rfind("kelvra.9.9.9.realm", 0), 0u) << f;
    EXPECT_GT(storedSpots(), 300u);
    // The seed carries the catalogue's synchronisation dates.
    EXPECT_EQ(KLVSpotLastUpdateTimestamp::lastSpotUpdateTimestamp(), 1704067200);
    EXPECT_EQ(KLVMeteostationLastUpdateTimestamp::lastSpotUpdateTimestamp(), 1704067200);
    EXPECT_TRUE(KLVRealmManager::isFavoritesDBFileExists());
    EXPECT_TRUE(reporter->calls("recordError").empty());
    // Both folders are kept out of backups (where the file system takes the mark at all).
    if (excludeItemFromBackup(tmp.path())) {
        EXPECT_TRUE(isItemExcludedFromBackup(spotsDir()));
        EXPECT_TRUE(isItemExcludedFromBackup(favsDir()));
    }
}

TEST_F(KLVRealmManagerTest, SecondStartCopiesNothing) {
    KLVRealmManager::initDB();
    const auto seeded = storedSpots();
    addSpot(999999, "Synchronised Bay", 1, 2, 3);

    KLVRealmManager::setEnvironment({tmp / "documents", "9.9.9", testing::kBuiltSeed, &defaults});
    KLVRealmManager::initDB();
    EXPECT_EQ(storedSpots(), seeded + 1);

    // A new version starts from its own seed.
    useVersion("9.9.10");
    KLVRealmManager::initDB();
    EXPECT_EQ(storedSpots(), seeded);
    EXPECT_EQ(namesIn(spotsDir()).count("kelvra.9.9.9.realm"), 0u);
}

TEST_F(KLVRealmManagerTest, TheOneTimeCleanupReseedsOnceAndMarksTheSearchIndexGone) {
    KLVRealmManager::initDB();
    addSpot(999999, "Synchronised Bay", 1, 2, 3);
    const auto withSync = storedSpots();
    ASSERT_TRUE(defaults.setBool(KLVRealmManager::kDidMigrateTo6000VersionKey, false));
    ASSERT_TRUE(defaults.setBool(KLVSearchIndexFlag::kKey, false));

    KLVRealmManager::initDB();
    EXPECT_EQ(storedSpots(), withSync - 1);
    EXPECT_EQ(defaults.boolValue(KLVRealmManager::kDidMigrateTo6000VersionKey), true);
    EXPECT_TRUE(KLVSearchIndexFlag::isCleared(&defaults));

    addSpot(999999, "Synchronised Bay", 1, 2, 3);
    KLVRealmManager::initDB();
    EXPECT_EQ(storedSpots(), withSync);
}

TEST_F(KLVRealmManagerTest, ADamagedSpotsFileIsReplacedByTheSeed) {
    KLVRealmManager::initDB();
    const auto seeded = storedSpots();
    spotsDB().invalidate();
    writeGarbage(KLVRealmManager::realmPath());

    const auto lines = errorLines([] { KLVRealmManager::initDB(); });
    EXPECT_EQ(storedSpots(), seeded);
    const auto errors = reporter->calls("recordError");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].arguments["domain"], "kelvra.realm");
    EXPECT_EQ(errors[0].arguments["code"], 1);
    // The damaged file is kept aside, byte for byte, and one line says where.
    std::vector<std::string> aside;
    for (const auto& f : namesIn(spotsDir())) {
        if (f.rfind("kelvra.9.9.9.realm.unreadable-", 0) == 0) aside.push_back(f);
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(contents(spotsDir() / aside[0]), std::string(8192, 'x'));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("The spots database is unreadable (")) << lines[0];
    EXPECT_NE(lines[0].find("kept as " + aside[0]), std::string::npos) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("it starts again from the bundled spots")) << lines[0];

    // A new version's seed copy keeps it too.
    useVersion("9.9.10");
    KLVRealmManager::initDB();
    EXPECT_TRUE(namesIn(spotsDir()).count(aside[0]));
}

// A start on a full disk, where SQLite cannot make the file's shared index ("-shm"), nor a copy of
// the seed be made: the spots synchronised so far stay, nothing is replaced or left half made,
// the program goes on without the file (one line says so), and the next start reads it again.
TEST_F(KLVRealmManagerTest, TheSynchronisedSpotsSurviveAStartOnAFullDisk) {
    KLVRealmManager::initDB();
    const auto seeded = storedSpots();
    addSpot(999999, "Synchronised Bay", 1, 2, 3);
    store::ObjectDatabase::closeAll();  // the program ended: its "-wal" and "-shm" files went
    const auto size = fs::file_size(KLVRealmManager::realmPath());

    std::vector<std::string> lines;
    {
        FullDisk full(1024);
        lines = errorLines([] { KLVRealmManager::initDB(); });
        auto db = KLVRealmManager::realm();
        ASSERT_FALSE(db);
        EXPECT_FALSE(store::isCorruptOrUnmigratable(db.error())) << db.error();
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines[0].starts_with("The spots database cannot be opened now (")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("the program goes on without it")) << lines[0];
    for (const auto& f : namesIn(spotsDir())) {
        EXPECT_TRUE(f.rfind("kelvra.9.9.9.realm", 0) == 0 && f.find(".seed-") == std::string::npos &&
                    f.find(".unreadable-") == std::string::npos)
            << f;
    }
    EXPECT_TRUE(namesIn(spotsDir()).count("kelvra.9.9.9.realm"));
    EXPECT_EQ(fs::file_size(KLVRealmManager::realmPath()), size);

    KLVRealmManager::initDB();
    EXPECT_EQ(storedSpots(), seeded + 1);
    EXPECT_TRUE(hasSpot(999999));
}

// A new version's first start on a full disk: the copy of the seed fails, and neither a half copy
// nor an empty file takes the spots file's name (one would be taken for the real file by every
// later start); the files of the version before stay. The next start with room copies the seed.
TEST_F(KLVRealmManagerTest, ASeedCopyOnAFullDiskLeavesNoFileInPlace) {
    KLVRealmManager::initDB();
    store::ObjectDatabase::closeAll();
    useVersion("9.9.10");
    {
        FullDisk full(64 * 1024);  // the seed is larger
        KLVRealmManager::initDB();
        auto db = KLVRealmManager::realm();
        ASSERT_FALSE(db);
        EXPECT_FALSE(store::isCorruptOrUnmigratable(db.error())) << db.error();
    }
    EXPECT_EQ(namesIn(spotsDir()), (std::set<std::string>{"kelvra.9.9.9.realm"}));

    KLVRealmManager::initDB();
    EXPECT_GT(storedSpots(), 300u);
    EXPECT_EQ(namesIn(spotsDir()).count("kelvra.9.9.9.realm"), 0u);
}

// Another program holds the spots file locked: it is neither replaced nor deleted, and the
// program goes on without it until the lock is let go.
TEST_F(KLVRealmManagerTest, ASpotsFileLockedByAnotherProgramIsLeftAsItIs) {
    KLVRealmManager::initDB();
    const auto seeded = storedSpots();
    addSpot(999999, "Synchronised Bay", 1, 2, 3);
    store::ObjectDatabase::closeAll();

    store::OpenOptions plain;
    plain.writeAheadLog = false;
    auto holder = store::Database::open(KLVRealmManager::realmPath(), plain);
    ASSERT_TRUE(holder) << holder.error();
    ASSERT_TRUE(holder->execute("PRAGMA locking_mode=EXCLUSIVE"));
    ASSERT_TRUE(holder->execute("BEGIN EXCLUSIVE"));
    ASSERT_TRUE(holder->queryValue("SELECT count(*) FROM KLVSpot"));

    const auto lines = errorLines([] { KLVRealmManager::initDB(); });  // waits out the busy timeout
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines[0].starts_with("The spots database cannot be opened now (")) << lines[0];
    EXPECT_EQ(namesIn(spotsDir()).count("kelvra.9.9.9.realm"), 1u);

    *holder = store::Database();  // the other program ends
    EXPECT_EQ(storedSpots(), seeded + 1);
    EXPECT_TRUE(hasSpot(999999));
}

TEST_F(KLVRealmManagerTest, AtStartUpTheSpotsFileIsCheckedOnItsQueueAndItsReadersWaitForTheCheck) {
    KLVRealmManager::initDB();
    const auto seeded = storedSpots();
    spotsDB().invalidate();
    writeGarbage(KLVRealmManager::realmPath());
    KLVRealmManager::realmForFavorites()->invalidate();

    KLVRealmManager::initDB(KLVRealmManager::SpotsCheck::onItsQueue);
    // The favourites are read next: their file is open when initDB returns.
    EXPECT_TRUE(KLVRealmManager::realmForFavorites());
    // A reader of the spots file meets the replaced file, never the damaged one.
    EXPECT_EQ(storedSpots(), seeded);
    EXPECT_EQ(reporter->calls("recordError").size(), 1u);

    // A later check waits for the running one: the damage is replaced once, and then nothing is.
    spotsDB().invalidate();
    writeGarbage(KLVRealmManager::realmPath());
    KLVRealmManager::initDB(KLVRealmManager::SpotsCheck::onItsQueue);
    KLVRealmManager::initDB();
    KLVRealmManager::waitForSpotsDB();
    EXPECT_EQ(storedSpots(), seeded);
    EXPECT_EQ(reporter->calls("recordError").size(), 2u);
}

TEST_F(KLVRealmManagerTest, ADamagedFavouritesFileIsKeptAsideAndANewOneStarted) {
    KLVRealmManager::initDB();
    KLVRealmManager::realmForFavorites()->invalidate();  // as in a new process
    writeGarbage(KLVRealmManager::realmPathForFavorites());
    const auto damaged = contents(KLVRealmManager::realmPathForFavorites());

    KLVRealmManager::initDB();

    std::vector<std::string> aside;
    for (const auto& f : namesIn(favsDir())) {
        if (f.rfind("kelvra.favorites.2.3.2.realm.unreadable-", 0) == 0) aside.push_back(f);
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(contents(favsDir() / aside[0]), damaged);
    auto favs = KLVRealmManager::realmForFavorites();
    ASSERT_TRUE(favs) << favs.error();
    EXPECT_EQ(*favs->objects<KLVFavorite>().count(), 0u);
    EXPECT_EQ(reporter->calls("recordError").size(), 1u);
}

TEST_F(KLVRealmManagerTest, AFavouritesFileThatCannotBeOpenedForOtherReasonsStaysInPlace) {
    // Something that is no file at the favourites path: an I/O error, not a damaged file.
    fs::create_directories(KLVRealmManager::realmPathForFavorites() / "inside");

    KLVRealmManager::initDB();

    EXPECT_EQ(namesIn(favsDir()), (std::set<std::string>{"kelvra.favorites.2.3.2.realm"}));
    EXPECT_TRUE(fs::exists(KLVRealmManager::realmPathForFavorites() / "inside"));
    EXPECT_EQ(reporter->calls("recordError").size(), 1u);
}

TEST_F(KLVRealmManagerTest, PrepareDatabaseForReleaseChangesNothing) {
    KLVRealmManager::initDB();
    const auto before = namesIn(spotsDir());
    const auto size = fs::file_size(KLVRealmManager::realmPath());
    KLVRealmManager::prepareDatabaseForRelease();
    EXPECT_EQ(namesIn(spotsDir()), before);
    EXPECT_EQ(fs::file_size(KLVRealmManager::realmPath()), size);
}

TEST_F(KLVRealmManagerTest, WithoutASeedTheFirstOpenCreatesAnEmptyFile) {
    useVersion("9.9.9", "/nonexistent/seed.realm");
    KLVRealmManager::initDB();
    EXPECT_EQ(storedSpots(), 0u);
    EXPECT_EQ(KLVSpotLastUpdateTimestamp::lastSpotUpdateTimestamp(), 0);
}

TEST(KLVRealmManagerFiles, RemoveAllContentsEmptiesTheFolderOnly) {
    testing::TempDir tmp;
    fs::create_directories(tmp / "d" / "sub");
    std::ofstream(tmp / "d" / "a") << "a";
    std::ofstream(tmp / "d" / "sub" / "b") << "b";
    KLVRealmManager::removeAllContentsInDirectory(tmp / "d");
    EXPECT_TRUE(fs::exists(tmp / "d"));
    EXPECT_TRUE(fs::is_empty(tmp / "d"));
    KLVRealmManager::removeAllContentsInDirectory(tmp / "missing");  // nothing to list: nothing happens
}

}  // namespace
}  // namespace kelvra
