// The secret store: a 0600 file of its own, written whole and atomically, safe from many threads.

#include <sys/stat.h>

#include <fstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/secret_store.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

class SecretStoreTest : public ::testing::Test {
protected:
    testing::TempDir dir{"kelvra-secrets"};
    // Built from `dir`, so it must stay declared after it: members are initialised in declaration
    // order.
    std::filesystem::path file = dir / "secrets.json";
};

TEST_F(SecretStoreTest, ValuesSurviveReopeningAndRemovedKeysStayGone) {
    {
        SecretStore store(file);
        ASSERT_TRUE(store.setString("access", "A1").ok());
        ASSERT_TRUE(store.setString("refresh", "R1").ok());
        ASSERT_TRUE(store.remove("refresh").ok());
    }
    // The first store was destroyed at the end of the block, so this one can get its values only
    // from the disk.
    SecretStore reopened(file);
    EXPECT_EQ(reopened.string("access"), "A1");
    EXPECT_EQ(reopened.string("refresh"), std::nullopt);
}

TEST_F(SecretStoreTest, FileIsReadableByTheOwnerOnlyWhateverTheUmask) {
    // A umask of 0 removes no permission bits, so the 0600 checked below has to come from the
    // store itself. The old mask is put back before the first ASSERT, which would leave the test
    // early.
    const mode_t old = ::umask(0);
    SecretStore store(file);
    const auto written = store.setString("access", "A1");
    ::umask(old);
    ASSERT_TRUE(written.ok());
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Written through a temporary file that is gone afterwards.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), "secrets.json");
}

TEST_F(SecretStoreTest, DamagedFileReadsAsEmptyAndIsReplacedByTheNextWrite) {
    // The temporary stream closes at the end of the statement, so the cut-off JSON is on disk
    // before the store opens it.
    std::ofstream(file) << "{\"access\": \"A1\", \"broken";
    SecretStore store(file);
    EXPECT_EQ(store.string("access"), std::nullopt);
    ASSERT_TRUE(store.setString("refresh", "R2").ok());
    EXPECT_EQ(SecretStore(file).string("refresh"), "R2");
}

TEST_F(SecretStoreTest, WritersOnManyThreadsLoseNothing) {
    SecretStore store(file);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&store, t] {
            // Each thread writes 20 keys of its own, 160 in all; a lost update shows below as a
            // missing key.
            for (int i = 0; i < 20; ++i) store.setString("k" + std::to_string(t) + "-" + std::to_string(i), "v");
        });
    for (auto& thread : threads) thread.join();
    SecretStore reopened(file);
    for (int t = 0; t < 8; ++t)
        for (int i = 0; i < 20; ++i) EXPECT_EQ(reopened.string("k" + std::to_string(t) + "-" + std::to_string(i)), "v");
}

}  // namespace
}  // namespace kelvra
