#include "app/search/klv_search_spot_engine.h"

#include <gtest/gtest.h>

#include <future>

#include "app/data/klv_realm_manager.h"
#include "app/data/klv_spot.h"
#include "app/data/klv_spot_data_source.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

class KLVSearchSpotEngineTest : public ::testing::Test {
protected:
    testing::TempDir tmp;
    UserDefaults defaults{tmp / "ud.json"};
    void SetUp() override {
        KLVRealmManager::setEnvironment({tmp / "documents", "1.0", "/nonexistent", &defaults});
        auto db = KLVRealmManager::realm();
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->write([](store::WriteTransaction& tx) -> Result<void> {
            const nlohmann::json spots[] = {
                {{"id", 1}, {"name", "Snowkite Spot"}, {"favoriteCount", 5}},
                {{"id", 2}, {"name", "Kite Beach"}, {"favoriteCount", 50}},
                {{"id", 3}, {"name", "Kitesurf Lagoon"}, {"favoriteCount", 500}},
                {{"id", 4}, {"name", "Lac d'Été"}},
                {{"id", 5}, {"name", "Moskva River"}},
                {{"id", 6}, {"name", "Quiet Cove"}, {"aliases", "kitesville"}},
            };
            for (const auto& s : spots) {
                if (auto r = tx.addOrUpdate(KLVSpot::spotByDict(s)); !r) return r;
            }
            return tx.addOrUpdate(KLVMeteostation::meteostationByDict({{"meteostationID", "m1"}, {"name", "Kite Pier"}}));
        }));
    }
    void TearDown() override { KLVRealmManager::setEnvironment({}); }

    std::vector<std::string> hits(const std::string& query) {
        std::vector<std::string> out;
        for (const auto& i : KLVSearchSpotEngine(&defaults).search(query).items) {
            out.push_back(i.identifier + ":" + std::to_string(i.weight));
        }
        return out;
    }
};

TEST_F(KLVSearchSpotEngineTest, WordStartsWholeWordsAndAliases) {
    // Whole words first, then word starts by favourites, then aliases.
    EXPECT_EQ(hits("kite"), (std::vector<std::string>{"2:3", "1:3", "m1:3", "3:2", "6:1"}));
    EXPECT_EQ(hits("Snow kite"), (std::vector<std::string>{"1:6"}));
    EXPECT_EQ(hits("ete"), (std::vector<std::string>{"4:3"}));
    EXPECT_EQ(hits("Été"), (std::vector<std::string>{"4:3"}));
    EXPECT_EQ(hits("москва"), (std::vector<std::string>{"5:3"}));
    EXPECT_TRUE(hits("  ").empty());
    EXPECT_EQ(hits("ite"), (std::vector<std::string>{"6:1"}));  // aliases match anywhere, names at word starts
    EXPECT_TRUE(hits("each").empty());
}

TEST_F(KLVSearchSpotEngineTest, TheSharedEngineServesTheDataSource) {
    ASSERT_EQ(KLVSearchSpotEngineInterface::shared(), KLVSearchSpotEngine::sharedInstance());
    KLVSpotDataSource source;
    std::promise<std::vector<std::string>> p;
    auto f = p.get_future();
    source.searchSpotsByQuery("kite", {}, 1, [&](const auto& list, const std::string&) {
        std::vector<std::string> ids;
        for (const auto& m : list) ids.push_back(m.ID);
        p.set_value(ids);
    });
    ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(f.get(), (std::vector<std::string>{"2", "1", "3", "6"}));
}

TEST_F(KLVSearchSpotEngineTest, IndexingRebuildsSearchNamesOnlyWhenMarked) {
    {
        auto db = KLVRealmManager::realm();
        ASSERT_TRUE(db->write([&](store::WriteTransaction& tx) -> Result<void> {
            auto s = *db->object<KLVSpot>(2);
            s->searchName = std::nullopt;
            return tx.addOrUpdate(*s);
        }));
    }
    KLVSearchSpotEngine engine(&defaults);
    engine.indexingInNeeded();
    EXPECT_EQ(hits("beach").size(), 0u);
    engine.markClearedIndex();
    engine.indexingInNeeded();
    EXPECT_EQ(hits("beach"), (std::vector<std::string>{"2:3"}));
    EXPECT_FALSE(KLVSearchIndexFlag::isCleared(&defaults));
}

}  // namespace
}  // namespace kelvra
