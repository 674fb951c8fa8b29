// The search history: one row per visit, newest entries first with one per place, visit counts by
// bound id, the trim to the newest 50 rows at the next start, delegates, and a file that cannot
// be opened.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "app/analytics/klv_log.h"
#include "app/search/klv_search_history_service.h"
#include "platform/foundation/dispatch.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// Fixture with an empty temporary folder, a clock moved by hand and the queue on which the service
// trims. Services get the queue as a raw pointer, so they must be destroyed before the fixture, as
// locals of a test body are.
class SearchHistoryTest : public ::testing::Test {
protected:
    // A service whose start-up trim has run.
    std::unique_ptr<KLVSearchHistoryService> start() {
        auto service = std::make_unique<KLVSearchHistoryService>(file, trimQueue.get());
        // The queue is serial, so this empty task returns only after the trim queued by the
        // constructor is done. Without the wait the trim could run between a test's own visits.
        trimQueue->sync([] {});
        return service;
    }
    // Renders each entry as kind:id@seconds, with seconds counted from the clock's starting value.
    // Kind 2 shows its name, or a dash when it has none, so a nameless coordinate visited five
    // seconds in reads 2:-@5.
    std::vector<std::string> latest(KLVSearchHistoryService& history, std::size_t limit = 10) {
        std::vector<std::string> out;
        for (const auto& item : history.getLastSearchWithLimit(limit)) {
            out.push_back(std::to_string(item.kind) + ":" + (item.kind == 2 ? item.name.value_or("-") : item.itemID) + "@" +
                          std::to_string(static_cast<long long>(item.date - 1'700'000'000.0)));
        }
        return out;
    }

    // The files of the caches folder set aside as unreadable (their journal companions aside).
    std::vector<std::filesystem::path> setAside() const {
        std::vector<std::filesystem::path> aside;
        for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
            const auto name = entry.path().filename().string();
            if (name.find(".unreadable-") != std::string::npos && !name.ends_with("-wal") && !name.ends_with("-shm") &&
                !name.ends_with("-journal"))
                aside.push_back(entry.path());
        }
        return aside;
    }
    void damage() {
        // An output stream creates the file but not its folders. The stream is a temporary, so it
        // is closed and its text written out by the end of its statement, before a service opens
        // the file.
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "not a database";
    }

    kelvra::testing::ScopedVirtualClock clock{1'700'000'000.0};
    kelvra::testing::TempDir dir{"kelvra-search-history"};
    std::filesystem::path file = dir / "caches" / "searchHistory.db";  // the folder is made on demand
    std::shared_ptr<SerialQueue> trimQueue = SerialQueue::create("trim");
};

// The eight visits happen at seconds 0 to 7. Spot 1 at 0, 3 and 7 leaves only 7, and the nameless
// coordinate at 4 and 5 leaves 5. The two Points at 1 and 6 leave 6, because a named coordinate is
// matched by its name and not by its position. The station stays at 2.
TEST_F(SearchHistoryTest, NewestEntryPerPlaceAndCountsPerBoundId) {
    auto history = start();
    const auto visit = [&](auto add) {
        add();
        clock.advance(1);
    };
    visit([&] { history->addShowingSpotID("1"); });
    visit([&] { history->addShowingCoordinate(KLVCoordinate2D{1, 2}, "Point"); });
    visit([&] { history->addShowingMeteostationID("1"); });  // another place than the spot "1"
    visit([&] { history->addShowingSpotID("1"); });
    visit([&] { history->addShowingCoordinate(KLVCoordinate2D{1, 2}); });  // nameless: another entry
    visit([&] { history->addShowingCoordinate(KLVCoordinate2D{1, 2}); });
    visit([&] { history->addShowingCoordinate(KLVCoordinate2D{5, 6}, "Point"); });  // same name elsewhere
    visit([&] { history->addShowingSpotID("1"); });

    EXPECT_EQ(latest(*history), (std::vector<std::string>{"0:1@7", "2:Point@6", "2:-@5", "1:1@2"}));
    EXPECT_EQ(latest(*history, 2).size(), 2u);
    EXPECT_TRUE(latest(*history, 0).empty());

    EXPECT_EQ(history->entriesCountForItemWithId("1"), 4);  // three spot visits and the station
    EXPECT_EQ(history->entriesCountForItemWithId("Point"), 2);
    // The id is compared as a whole text, quotes included, so it equals no stored id.
    EXPECT_EQ(history->entriesCountForItemWithId("1' OR '1'='1"), 0);

    history->clearHistory();
    EXPECT_TRUE(latest(*history).empty());
    EXPECT_EQ(history->entriesCountForItemWithId("1"), 0);
}

TEST_F(SearchHistoryTest, TheNextStartKeepsTheNewest50Rows) {
    {
        auto history = start();
        for (int i = 0; i < 60; ++i) {
            if (i % 2) {
                history->addShowingSpotID(std::to_string(i));
            } else {
                // Each nameless coordinate has its own position, so none of them merge and all 60
                // rows count as separate places.
                history->addShowingCoordinate(KLVCoordinate2D{double(i), 0});
            }
            clock.advance(1);
        }
        EXPECT_EQ(history->getLastSearchWithLimit(100).size(), 60u);  // no trim during a run
    }
    auto memory = std::make_shared<KlgMemoryLog>();
    // The log has to be in place before start(), since the trim reports its deletions while
    // start() waits for it.
    KlvLog::setDefault(std::make_shared<KlvLog>(memory));
    auto next = start();
    KlvLog::setDefault(nullptr);
    const auto kept = latest(*next, 100);
    ASSERT_EQ(kept.size(), 50u);
    // Rows 0 to 9 go and 10 to 59 stay. The oldest survivor is number 10, which is even and
    // therefore a nameless coordinate; of the odd ones, spot 9 is gone and spot 11 remains.
    EXPECT_EQ(kept.back(), "2:-@10");
    EXPECT_EQ(next->entriesCountForItemWithId("9"), 0);
    EXPECT_EQ(next->entriesCountForItemWithId("11"), 1);
    ASSERT_FALSE(memory->records().empty());
    EXPECT_EQ(memory->records().back().message, "Did delete 10 items from search history");
}

TEST_F(SearchHistoryTest, DelegatesHearEachAddedVisitUntilRemoved) {
    struct Listener : KLVSearchHistoryServiceDelegate {
        std::vector<std::string> heard;
        void searchHistoryServiceDidAddItem(KLVSearchHistoryService&, const KLVSearchHistoryItem& item) override {
            heard.push_back(item.itemID);
        }
    };
    auto history = start();
    auto listener = std::make_shared<Listener>();
    history->addDelegate(listener);
    history->addShowingSpotID("7");
    history->clearHistory();  // not told
    history->removeDelegate(listener);
    history->addShowingSpotID("8");
    EXPECT_EQ(listener->heard, std::vector<std::string>{"7"});
}

TEST_F(SearchHistoryTest, ADamagedFileIsSetAsideOnceAndANewHistoryBegins) {
    damage();
    auto memory = std::make_shared<KlgMemoryLog>();
    // Installed before the service exists, so that the failure to open is the first record.
    KlvLog::setDefault(std::make_shared<KlvLog>(memory));
    auto history = start();
    history->addShowingSpotID("42");
    EXPECT_EQ(history->entriesCountForItemWithId("42"), 1);
    KlvLog::setDefault(nullptr);

    ASSERT_FALSE(memory->records().empty());
    EXPECT_EQ(memory->records()[0].message, "Can't open realm file://" + file.string());
    const auto aside = setAside();
    ASSERT_EQ(aside.size(), 1u);
    std::ifstream kept(aside.front());
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "not a database");
}

// The start-up trim and the first visits of several threads all find the damaged file at once:
// one of them sets it aside, and the others work on the history it began.
TEST_F(SearchHistoryTest, ThreadsMeetingADamagedFileSetItAsideOnceAndKeepEveryVisit) {
    constexpr int kRounds = 12;
    constexpr int kVisitors = 4;
    constexpr int kTrimmers = 2;
    for (int round = 0; round < kRounds; ++round) {
        // A new folder per round keeps setAside() from counting files of earlier rounds, as it
        // looks in the parent of the current path.
        file = dir / ("round-" + std::to_string(round)) / "caches" / "searchHistory.db";
        damage();
        // Built directly and not through start(), so the start-up trim can still run alongside the
        // threads.
        KLVSearchHistoryService history(file, trimQueue.get());
        // Four visitors and two trimmers make six arrivals; the last one releases them all
        // together, so that their first opens of the file overlap.
        std::latch go(kVisitors + kTrimmers);
        std::vector<std::thread> threads;
        for (int t = 0; t < kTrimmers; ++t) {
            threads.emplace_back([&] {
                go.arrive_and_wait();
                history.trimHistory();
            });
        }
        for (int v = 0; v < kVisitors; ++v) {
            threads.emplace_back([&, v] {
                go.arrive_and_wait();
                history.addShowingSpotID("spot-" + std::to_string(v));
            });
        }
        for (auto& t : threads) t.join();
        // The threads are finished, but the start-up trim may still be queued. Waiting for it
        // settles the folder and the rows before they are checked.
        trimQueue->sync([] {});

        EXPECT_EQ(setAside().size(), 1u) << "round " << round;
        // Setting the file aside a second time would take along visits already stored in the new
        // history, and fewer than four places would be left.
        EXPECT_EQ(history.getLastSearchWithLimit(10).size(), std::size_t{kVisitors}) << "round " << round;
        for (int v = 0; v < kVisitors; ++v)
            EXPECT_EQ(history.entriesCountForItemWithId("spot-" + std::to_string(v)), 1) << "round " << round;
        if (::testing::Test::HasFailure()) break;
    }
}

}  // namespace
}  // namespace kelvra
