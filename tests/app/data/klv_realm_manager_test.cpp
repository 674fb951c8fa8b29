#include "app/data/klv_realm_manager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "app/analytics/klv_log.h"
#include "app/data/file_manager_utils.h"
#include "app/search/model/klv_favorite.h"
#include "app/search/model/klv_search_spot_engine_interface.h"
#include "platform/services/crash_reporter.h"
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

    auto log = std::make_shared<KlgMemoryLog>();
    KlvLog::setDefault(std::make_shared<KlvLog>(log));
    struct Restore {
        ~Restore() { KlvLog::setDefault(nullptr); }
    } restore;
    KLVRealmManager::initDB();
    EXPECT_EQ(storedSpots(), seeded);  // waits for the check
    const auto errors = reporter->calls("recordError");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].arguments["domain"], "kelvra.realm");
    EXPECT_EQ(errors[0].arguments["code"], 1);
    // One line says that the file was unreadable and started again.
    std::vector<std::string> lines;
    for (const auto& r : log->records())
        if (r.level == KlgLogLevel::error) lines.push_back(r.message);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("The spots database is unreadable (")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("it starts again from the bundled spots")) << lines[0];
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
