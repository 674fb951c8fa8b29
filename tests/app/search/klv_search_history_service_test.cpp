#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
}  // namespace kelvra
