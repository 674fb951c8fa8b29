/*
 * Tests the spot search engine against a small database, with index builds held back until a test
 * releases them. The fixture stores the rows, writes the alias file, marks the index as cleared
 * and asks for a build, which waits in the queue until it is run on the test's own thread. The
 * cleared flag lives in the user defaults, so a second engine given the same defaults sees the
 * index as built. The tests cover scoring and limits, when builds and loads are queued, and the
 * path through the data source.
 */
#include "app/search/klv_search_spot_engine.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <deque>
#include <fstream>
#include <future>

#include "app/data/klv_realm_manager.h"
#include "app/data/klv_spot.h"
#include "app/data/klv_spot_data_source.h"
#include "platform/foundation/dispatch.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

// A queue that keeps its tasks until the test runs them.
class HeldQueue final : public DispatchQueue {
public:
    HeldQueue() : DispatchQueue("held") {}
    void async(Task task) override { tasks.push_back(std::move(task)); }
    void runAll() {
        while (!tasks.empty()) {
            // The task leaves the queue before it runs, so it may queue another one, which the
            // loop then picks up as well.
            auto task = std::move(tasks.front());
            tasks.pop_front();
            task();
        }
    }
    std::deque<Task> tasks;
};

class KLVSearchSpotEngineTest : public ::testing::Test {
protected:
    testing::TempDir tmp;
    UserDefaults defaults{tmp / "ud.json"};
    HeldQueue builds;
    // The engine receives pointers to the defaults and the queue, so both are declared before it
    // and outlive it.
    KLVSearchSpotEngine engine{&defaults, &builds};

    void SetUp() override {
        KLVRealmManager::setEnvironment({tmp / "documents", "1.0", "/nonexistent", &defaults});
        auto db = KLVRealmManager::realm();
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->write([](store::WriteTransaction& tx) -> Result<void> {
            const nlohmann::json spots[] = {
                {{"id", 1}, {"name", "Snowkite Lake"}, {"favoriteCount", 5}},
                {{"id", 2}, {"name", "Kite Beach"}, {"favoriteCount", 50}},
                {{"id", 3}, {"name", "Lac de Lère"}},
                {{"id", 4}, {"name", "Lac de Lere"}},
                {{"id", 5}, {"name", "Quiet Cove"}, {"aliases", "stale alias"}},
            };
            for (const auto& s : spots) {
                if (auto r = tx.addOrUpdate(KLVSpot::spotByDict(s)); !r) return r;
            }
            return tx.addOrUpdate(KLVMeteostation::meteostationByDict({{"meteostationID", "m1"}, {"name", "Kite Pier"}}));
        }));
        // The alias table replaces what the rows held.
        std::ofstream(tmp / "spots_alias.json") << R"({"5": "mallorca", "1": ""})";
        // The build takes its aliases from this file, so the path is set before the build runs.
        engine.setAliasFile(tmp / "spots_alias.json");
        engine.markClearedIndex();
        engine.indexingInNeeded();
        builds.runAll();
    }
    // The environment holds a pointer to the fixture's defaults, so it is emptied before they are
    // destroyed.
    void TearDown() override { KLVRealmManager::setEnvironment({}); }

    std::vector<std::string> hits(const std::string& query) {
        std::vector<std::string> out;
        for (const auto& i : engine.search(query).items) out.push_back(i.identifier + ":" + std::to_string(i.weight));
        return out;
    }
};

// A token scores 10 at the start of a word in the name, 5 inside one and 1 in the aliases, and the
// scores of several tokens add up. For "kite beach", spot 2 gets 10 + 10 = 20 while the others
// match "kite" alone and get 10, so one matching token is enough for a hit.
TEST_F(KLVSearchSpotEngineTest, TokensScoreByTheFirstFieldQueryTheyMatch) {
    struct Case {
        const char* query;
        std::vector<std::string> hits;
    };
    const std::vector<Case> cases = {
        {"kite", {"1:10", "2:10", "m1:10"}},  // "snowkite" is indexed as "snow kite" too
        {"KITE", {"1:10", "2:10", "m1:10"}},
        {"ite", {"1:5", "2:5", "m1:5"}},
        {"lere", {"3:10", "4:10"}},
        {"lère", {"3:10"}},  // accents count: not "Lac de Lere"
        {"mal", {"5:1"}},    // an alias word start
        {"llor", {"5:1"}},   // inside the aliases
        {"ma", {}},          // two characters never reach the aliases
        {"stale", {}},
        {"kite beach", {"2:20", "1:10", "m1:10"}},
        {"  ", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(hits(c.query), c.hits) << c.query;
}

TEST_F(KLVSearchSpotEngineTest, FieldQueriesStopAfterLimitPlusOneAndScoresSaturate) {
    auto db = KLVRealmManager::realm();
    std::vector<std::int32_t> added;
    ASSERT_TRUE(db->write([&](store::WriteTransaction& tx) -> Result<void> {
        // Ids 100 to 3101 make 3,002 rows, one more than the 3,001 a three-letter token returns,
        // so its last hit is 100 + 3,000 = 3100.
        for (std::int32_t id = 100; id < 3102; ++id) {
            KLVSpot s;
            s.spotID = id;
            s.name = "Zyx Bay";
            s.searchName = KLVSpot::getNameForSearchFromName(s.name);
            added.push_back(id);
            if (auto r = tx.addOrUpdate(s); !r) return r;
        }
        return {};
    }));
    // Reporting the ids after the write makes the rows searchable without another build.
    engine.spotsDidChange(added, {});
    EXPECT_EQ(engine.search("zyx").items.size(), 3001u);
    EXPECT_EQ(engine.search("zy").items.size(), 3002u);  // a short token's limit is 10,000
    EXPECT_EQ(engine.search("zyx").items.back().identifier, "3100");

    std::string many;
    for (int i = 0; i < 26; ++i) many += "kite ";
    // 26 tokens at 10 each would give 260, more than the cap of 255.
    EXPECT_EQ(engine.search(many).items.front().weight, 255);
}

TEST_F(KLVSearchSpotEngineTest, ASecondBuildWhileOneRunsDoesNothing) {
    EXPECT_FALSE(KLVSearchIndexFlag::isCleared(&defaults));
    EXPECT_EQ(engine.aliases()["5"], "mallorca");
    engine.markClearedIndex();
    engine.indexingInNeeded();
    // The call before has queued a build that has not run yet, so this one finds the engine
    // indexing and adds no task.
    engine.indexingAllSpotsAndMeteostations();
    EXPECT_TRUE(engine.indexing());
    EXPECT_EQ(builds.tasks.size(), 1u);
    builds.runAll();
    EXPECT_FALSE(engine.indexing());
    EXPECT_FALSE(KLVSearchIndexFlag::isCleared(&defaults));
    engine.indexingInNeeded();  // built: nothing queued
    EXPECT_TRUE(builds.tasks.empty());
}

TEST_F(KLVSearchSpotEngineTest, ABuiltIndexIsReadOnTheBuildQueueNotOnTheCallersThread) {
    KLVSearchSpotEngine started(&defaults, &builds);
    // The shared defaults say the index is built, so this queues a read of it and not a build.
    started.indexingInNeeded();
    started.loadIndexInBackground();  // queued once
    EXPECT_EQ(started.indexMemoryUsage(), 0u);
    ASSERT_EQ(builds.tasks.size(), 1u);
    builds.runAll();
    EXPECT_GT(started.indexMemoryUsage(), 0u);
    started.loadIndexInBackground();  // in memory: nothing queued
    EXPECT_TRUE(builds.tasks.empty());
    EXPECT_EQ(started.search("kite").items, engine.search("kite").items);
    // Not built yet: nothing to read.
    started.markClearedIndex();
    started.loadIndexInBackground();
    EXPECT_TRUE(builds.tasks.empty());
}

TEST_F(KLVSearchSpotEngineTest, TheSharedEngineServesTheDataSource) {
    ASSERT_EQ(KLVSearchSpotEngineInterface::shared(), KLVSearchSpotEngine::sharedInstance());
    KLVSpotDataSource source;
    std::promise<std::vector<std::string>> p;
    auto f = p.get_future();
    source.searchSpotsByQuery("lere", {}, 1, [&](const auto& list, const std::string&) {
        std::vector<std::string> ids;
        for (const auto& m : list) ids.push_back(m.ID);
        p.set_value(ids);
    });
    // The answer arrives through a callback, possibly on another thread, so the test waits for the
    // promise, at most ten seconds.
    ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    auto ids = f.get();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"3", "4"}));
}

}  // namespace
}  // namespace kelvra
