/*
 * Drives the caches and file helpers against real temporary folders. Expiry follows a virtual
 * clock that a test moves with advance() instead of waiting. A miss alone does not show whether an
 * entry is still stored, so the tests also look behind the caches: they count rows in the database
 * file and check which files exist. The tar tests point KELVRA_HOME at a folder of their own,
 * which lets them inspect the temporary copy made while unpacking.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "app/data/file_manager_utils.h"
#include "app/data/klv_api_cache.h"
#include "app/data/klv_persistent_cache.h"
#include "app/data/klv_ttl_cache.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

namespace fs = std::filesystem;
using testing::ScopedVirtualClock;
using testing::TempDir;

store::Blob bytes(const std::string& s) { return store::Blob(s.begin(), s.end()); }

// Opens the database file beside the cache and counts its rows, expired ones included, which
// dataForKey() cannot show. File name, schema version and model have to describe the file the
// cache wrote.
std::size_t storedEntries(const fs::path& root) {
    store::Configuration c;
    c.fileURL = root / KLVPersistentCache::kFileName;
    c.schemaVersion = 1;
    c.objectClasses = {store::entityType<KLVPersistentCacheRealmModel>()};
    auto db = store::ObjectDatabase::open(c);
    EXPECT_TRUE(db);
    return *db->objects<KLVPersistentCacheRealmModel>().count();
}

TEST(KLVPersistentCacheTest, EntriesExpireAndAreSweptByTheNextInstance) {
    // Declared first and so destroyed last: the caches and the folder are gone before the clock
    // is.
    ScopedVirtualClock clock;
    TempDir tmp;
    {
        // The inner scope ends this instance, so the one made further down starts afresh on the
        // same file.
        KLVPersistentCache cache(tmp.path());
        // A time to live of 0 means no expiry here: k0 is still readable after a year.
        cache.saveData(bytes("forever"), "k0", 0);
        cache.saveData(bytes("old"), "k1", 60);
        cache.saveData(bytes("new"), "k1", 60);  // one entity, the second data
        EXPECT_EQ(cache.dataForKey("k1"), bytes("new"));
        // Saved at t with 60 seconds to live, k1 is served at t+60 and missed at t+61.
        clock.advance(60);
        EXPECT_EQ(cache.dataForKey("k1"), bytes("new"));  // not later than the expiry
        clock.advance(1);
        EXPECT_FALSE(cache.dataForKey("k1"));
        // The rows are k0 and the expired k1; saving k1 twice left one row, not two.
        EXPECT_EQ(storedEntries(tmp.path()), 2u);  // left until the next sweep
        EXPECT_FALSE(cache.dataForKey("absent"));
    }
    clock.advance(365 * 86400.0);
    // Constructing the cache does the sweep: the count below drops to 1 before anything is read
    // through it.
    KLVPersistentCache next(tmp.path());
    EXPECT_EQ(storedEntries(tmp.path()), 1u);
    EXPECT_EQ(next.dataForKey("k0"), bytes("forever"));
}

TEST(KLVPersistentCacheTest, AnUnusableFileLooksLikeAMiss) {
    TempDir tmp;
    fs::create_directories(tmp / KLVPersistentCache::kFileName);  // a folder where the file should be
    // Neither the constructor nor saveData() may throw here; the failure shows only as a miss on
    // reading.
    KLVPersistentCache cache(tmp.path());
    cache.saveData(bytes("x"), "k", 0);
    EXPECT_FALSE(cache.dataForKey("k"));
}

TEST(KLVTTLCacheTest, ItemsExpirePlainObjectsDoNot) {
    ScopedVirtualClock clock;
    KLVTTLCache cache;
    // Unlike in the persistent cache, an explicit 0.0 is a real time to live: the item is gone
    // once the clock moves.
    cache.setObject("zero", std::string("z"), 1, 0.0);
    cache.setObject("minute", 42, 1, 60.0);
    // With no fourth argument the object gets no expiry.
    cache.setObject("plain", std::string("p"), 1);
    EXPECT_EQ(std::any_cast<int>(*cache.objectForKey("minute")), 42);
    clock.advance(1);
    EXPECT_FALSE(cache.objectForKey("zero"));
    EXPECT_TRUE(cache.objectForKey("minute"));
    // Now 61 seconds after the items were set, one past the minute.
    clock.advance(60);
    EXPECT_FALSE(cache.objectForKey("minute"));
    // any_cast needs the exact stored type, which is why std::string is passed to setObject()
    // above and not a bare literal.
    EXPECT_EQ(std::any_cast<std::string>(*cache.objectForKey("plain")), "p");
    EXPECT_FALSE(cache.objectForKey("absent"));
}

// File times use file_clock, whose epoch may differ from the system clock's, so the seconds go
// through system_clock first. The duration_cast is needed because fractional seconds do not
// convert implicitly to whole ticks.
void setWrittenAt(const fs::path& file, double secondsSince1970) {
    const auto sys = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(secondsSince1970)));
    fs::last_write_time(file, std::chrono::file_clock::from_sys(sys));
}

TEST(KLVAPICacheTest, FilesExpireAfterHalfAnHour) {
    ScopedVirtualClock clock;
    TempDir tmp;
    KLVAPICache cache(tmp / "Kelvra");
    EXPECT_EQ(cache.cacheDirectoryCheckDir(true), tmp / "Kelvra");
    cache.setCacheData(bytes("fresh"), "a.json");
    cache.setCacheData(bytes("stale"), "b.json");
    cache.setCacheData(std::nullopt, "c.json");
    // Age is judged by the virtual clock, so the write times are set relative to it: 29 and 31
    // minutes fall on either side of the half hour.
    setWrittenAt(tmp / "Kelvra" / "a.json", clock.clock().now() - 29 * 60);
    setWrittenAt(tmp / "Kelvra" / "b.json", clock.clock().now() - 31 * 60);
    EXPECT_EQ(cache.cacheDataForKey("a.json"), bytes("fresh"));
    EXPECT_FALSE(cache.cacheDataForKey("b.json"));
    // Reading a stale entry is a miss and also deletes its file.
    EXPECT_FALSE(fs::exists(tmp / "Kelvra" / "b.json"));
    // Data of nullopt creates no file.
    EXPECT_FALSE(fs::exists(tmp / "Kelvra" / "c.json"));

    // a.json is now 29 + 2 = 31 minutes old, and the sweep removes it without a read.
    clock.advance(2 * 60);
    cache.p_removeOldFiles();
    EXPECT_FALSE(fs::exists(tmp / "Kelvra" / "a.json"));

    // Keys are file names: a path is refused.
    std::ofstream(tmp / "outside.json") << "secret";
    // Joined to the cache folder, this key would name the file just written beside it.
    cache.setCacheData(bytes("x"), "../outside.json");
    EXPECT_FALSE(cache.cacheDataForKey("../outside.json"));
    EXPECT_TRUE(fs::exists(tmp / "outside.json"));
}

TEST(FileManagerUtilsTest, DeleteAllFilesKeepsSubDirectories) {
    TempDir tmp;
    fs::create_directories(tmp / "d" / "sub");
    std::ofstream(tmp / "d" / "one") << 1;
    std::ofstream(tmp / "d" / "two") << 2;
    // The result counts deleted files, so sub is not in it; a missing folder gives 0 rather than
    // an error.
    EXPECT_EQ(deleteAllFilesInDir(tmp / "d"), 2u);
    EXPECT_TRUE(fs::is_directory(tmp / "d" / "sub"));
    EXPECT_EQ(deleteAllFilesInDir(tmp / "missing"), 0u);
}

// A minimal ustar archive of regular files.
void writeTar(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& entries) {
    // Each entry is a 512-byte header followed by its data, padded to a whole block.
    std::ofstream out(file, std::ios::binary);
    for (const auto& [name, data] : entries) {
        char header[512] = {};
        std::strncpy(header, name.c_str(), 99);
        // Numbers are octal text ending in NUL: seven digits fill an 8-byte field, eleven a
        // 12-byte one. The four bytes of "zero" give the size 00000000004.
        std::snprintf(header + 100, 8, "%07o", 0644);
        std::snprintf(header + 108, 8, "%07o", 0);
        std::snprintf(header + 116, 8, "%07o", 0);
        std::snprintf(header + 124, 12, "%011o", static_cast<unsigned>(data.size()));
        std::snprintf(header + 136, 12, "%011o", 0);
        header[156] = '0';
        // Six bytes take in the NUL after "ustar"; the version "00" that follows has none.
        std::memcpy(header + 257, "ustar", 6);
        std::memcpy(header + 263, "00", 2);
        // The checksum is summed with its own field read as eight spaces, so this must follow the
        // other fields and precede the loop. Writing six digits and a NUL then leaves the eighth
        // byte a space.
        std::memset(header + 148, ' ', 8);
        unsigned sum = 0;
        for (unsigned char c : header) sum += c;
        std::snprintf(header + 148, 8, "%06o", sum);
        out.write(header, 512);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        // Four bytes of data need 508 of padding. The outer % 512 turns a full 512 into 0, so data
        // that already ends on a block boundary gets no extra block.
        out.write(std::string((512 - data.size() % 512) % 512, '\0').data(),
                  static_cast<std::streamsize>((512 - data.size() % 512) % 512));
    }
    // Two zero blocks mark the end of the archive.
    out.write(std::string(1024, '\0').data(), 1024);
}

// Gives a test its own home folder through the environment. TearDown() unsets the variable because
// it belongs to the whole process and would otherwise name a deleted folder in later tests.
class CopyTarArchiveTest : public ::testing::Test {
protected:
    TempDir home;
    TempDir tmp;
    void SetUp() override { setenv("KELVRA_HOME", home.path().c_str(), 1); }
    void TearDown() override { unsetenv("KELVRA_HOME"); }
    // The copy is named after the source, so this path fits only archives called "pack".
    fs::path temporaryCopy() { return home / "tmp" / "pack.tar"; }
};

TEST_F(CopyTarArchiveTest, UnpacksThroughATemporaryCopyThatIsRemoved) {
    writeTar(tmp / "pack", {{"frames/0.bin", "zero"}, {"index.json", "{}"}});
    fs::create_directories(temporaryCopy().parent_path());
    // Were this leftover unpacked instead of replaced, the frames below would be missing.
    std::ofstream(temporaryCopy()) << "stale copy of an earlier run";

    // The result is an optional error; empty means success.
    EXPECT_FALSE(copyTarArchiveToDir(tmp / "pack", tmp / "out"));
    std::ifstream in(tmp / "out" / "frames" / "0.bin");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "zero");
    EXPECT_FALSE(fs::exists(temporaryCopy()));
}

TEST_F(CopyTarArchiveTest, RefusesUnsafePathsAndReportsUnreadableArchives) {
    // The refused entries come first, so finding ok.txt shows that unpacking goes on past them
    // although an error is returned.
    writeTar(tmp / "pack", {{"../escape.txt", "x"}, {"/abs.txt", "y"}, {"ok.txt", "fine"}});
    auto refused = copyTarArchiveToDir(tmp / "pack", tmp / "out");
    ASSERT_TRUE(refused);
    EXPECT_TRUE(store::isStoreError(*refused, store::StoreErrc::refused));
    EXPECT_FALSE(fs::exists(tmp / "escape.txt"));
    EXPECT_TRUE(fs::exists(tmp / "out" / "ok.txt"));
    EXPECT_FALSE(fs::exists(temporaryCopy()));

    // 3000 bytes hold several 512-byte blocks, so there is a full header to read, just not a valid
    // one.
    std::ofstream(tmp / "garbage") << std::string(3000, 'g');
    auto unreadable = copyTarArchiveToDir(tmp / "garbage", tmp / "out2");
    ASSERT_TRUE(unreadable);
    EXPECT_EQ(*unreadable, KLVCantOpenForecastMapError());
    EXPECT_EQ(unreadable->code, 2147483647L);

    // A missing source gives an io error, distinct from the one for a file that is no archive.
    auto missing = copyTarArchiveToDir(tmp / "absent", tmp / "out3");
    ASSERT_TRUE(missing);
    EXPECT_TRUE(store::isStoreError(*missing, store::StoreErrc::io));
}

}  // namespace
}  // namespace kelvra
