#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/analytics/klv_log.h"
#include "app/search/klv_search_history_service.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

TEST(KLVSearchHistoryService, NewestFirstOnePerPlaceUpToTheLimit) {
    kelvra::testing::ScopedVirtualClock clock{1'700'000'000.0};
    kelvra::testing::TempDir dir{"kelvra-search-history"};
    KLVSearchHistoryService history(dir / "nested" / "history.realm");  // the folder is made on demand
    history.addShowingSpotID("1");
    clock.advance(1);
    history.addShowingCoordinate(KLVCoordinate2D{1, 2}, "Point");
    clock.advance(1);
    history.addShowingMeteostationID("1");  // a station is another place than the spot "1"
    clock.advance(1);
    history.addShowingSpotID("1");  // seen again: moves to the top
    clock.advance(1);
    history.addShowingCoordinate(KLVCoordinate2D{1, 2});  // the same point without a name

    std::vector<std::string> places;
    for (const auto& item : history.getLastSearchWithLimit(10))
        places.push_back(std::to_string(item.kind) + ":" + item.itemID + ":" + item.name.value_or("-"));
    EXPECT_EQ(places, (std::vector<std::string>{"2::-", "0:1:-", "1:1:-"}));
    EXPECT_EQ(history.getLastSearchWithLimit(2).size(), 2u);
    EXPECT_TRUE(history.getLastSearchWithLimit(0).empty());

    history.clearHistory();
    EXPECT_TRUE(history.getLastSearchWithLimit(10).empty());
}

TEST(KLVSearchHistoryService, ADamagedFileIsSetAsideOnceAndANewHistoryBegins) {
    kelvra::testing::ScopedVirtualClock clock{1'700'000'000.0};  // 2023-11-14 22:13:20 UTC
    kelvra::testing::TempDir dir{"kelvra-search-history"};
    const auto file = dir / "kelvra.search_history.realm";
    std::ofstream(file) << "not a database, but the bytes of something else entirely";
    auto memory = std::make_shared<KlgMemoryLog>();
    KlvLog::setDefault(std::make_shared<KlvLog>(memory));

    KLVSearchHistoryService history(file);
    EXPECT_TRUE(history.getLastSearchWithLimit(5).empty());
    history.addShowingSpotID("42");
    ASSERT_EQ(history.getLastSearchWithLimit(5).size(), 1u);
    KLVSearchHistoryService nextRun(file);
    EXPECT_EQ(nextRun.getLastSearchWithLimit(5).size(), 1u);
    KlvLog::setDefault(nullptr);

    const auto records = memory->records();
    ASSERT_EQ(records.size(), 1u);  // once, not on every open
    EXPECT_EQ(records[0].level, KlgLogLevel::error);
    EXPECT_NE(records[0].message.find("kept as kelvra.search_history.realm.unreadable-20231114-221320"), std::string::npos)
        << records[0].message;
    std::ifstream aside(dir / "kelvra.search_history.realm.unreadable-20231114-221320");
    std::string kept;
    std::getline(aside, kept);
    EXPECT_EQ(kept, "not a database, but the bytes of something else entirely");
}

}  // namespace
}  // namespace kelvra
