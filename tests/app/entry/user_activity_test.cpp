// Activities from outside (search results, spot shortcuts) and the weekly indexing of stored
// spots and stations.
#include <gtest/gtest.h>

#include "app/entry/klv_user_activity.h"
#include "app/root/klv_root_router.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

KLVSpotViewModel model(std::string id, std::string name, std::int32_t type) {
    KLVSpotViewModel m;
    m.ID = std::move(id);
    m.name = std::move(name);
    m.type = type;
    return m;
}

class UserActivity : public ::testing::Test {
protected:
    // The callbacks that record openings capture the fixture, so a context must not outlive the
    // test that made it.
    KLVUserActivityContext context() {
        KLVUserActivityContext c;
        c.storedSpot = [](long long id) -> std::optional<KLVSpotViewModel> {
            if (id == 42) return model("42", "Tarifa", KLVSpotViewModelTypeSpot);
            return std::nullopt;
        };
        // Station ids are text and are matched whole, while spots are looked up by number. Id 42
        // exists in both lookups to show which one goes first.
        c.storedStation = [](const std::string& id) -> std::optional<KLVSpotViewModel> {
            if (id == "42" || id == "st1") return model(id, "Port", KLVSpotViewModelTypeMeteostation);
            return std::nullopt;
        };
        c.showSpot = [this](const KLVSpotViewModel& m) { opened.push_back("spot " + m.ID); };
        c.showStation = [this](const KLVSpotViewModel& m) { opened.push_back("station " + m.ID); };
        return c;
    }
    static nlohmann::json searchResult(const std::string& id) {
        return {{"activityType", kSearchableItemActionType}, {"userInfo", {{kSearchableItemActivityIdentifier, id}}}};
    }
    std::vector<std::string> opened;
};

TEST_F(UserActivity, OpensTheSpotOrStationOfASearchResult) {
    struct Case {
        std::string id;
        std::vector<std::string> opened;
    } cases[] = {
        {"42", {"spot 42"}},  // a spot and a station share the id: the spot wins
        {"st1", {"station st1"}},
        {"999", {}},  // neither: nothing opens, still taken
        // No spot id, so only a station's: a numeric prefix does not name spot 42.
        {"42abc", {}},
        {"+42", {}},
        {"42 ", {}},
    };
    for (const auto& c : cases) {
        // Every id is reported as handled, even when nothing opens, so the opened list is what
        // tells the cases apart. For "42abc", reading only the leading digits would wrongly add
        // "spot 42".
        opened.clear();
        EXPECT_TRUE(KLVUserActivityHandler::handleUserActivity(searchResult(c.id), context()));
        EXPECT_EQ(opened, c.opened) << c.id;
    }
}

TEST_F(UserActivity, TakesSpotShortcutsAndDeclinesOtherTypes) {
    // The router looks up the spots it is asked for; none is stored.
    std::vector<long long> asked;
    KLVRootRouterScreens screens;
    // Returning null keeps any screen from being shown. The test only needs the ids that get as
    // far as the lookup.
    screens.storedSpot = [&](long long id) -> std::shared_ptr<ViewController> {
        asked.push_back(id);
        return nullptr;
    };
    KLVRootRouter router([] { return nullptr; }, screens);
    auto c = context();
    c.rootRouter = &router;
    // Text "5" and number 6 are both accepted. "7x" is not wholly a number, 1e20 and the
    // twenty-digit text exceed the range of long long (about 9.2e18), and 8.5 has a fraction, so
    // these four are taken without a lookup.
    for (const nlohmann::json& spotID : {nlohmann::json("5"), nlohmann::json(6), nlohmann::json("7x"),
                                         nlohmann::json(1e20), nlohmann::json("99999999999999999999"),
                                         nlohmann::json(8.5)}) {
        EXPECT_TRUE(KLVUserActivityHandler::handleUserActivity(
            {{"activityType", kKLVSpotShortcutActivityType}, {"userInfo", {{"spotID", spotID}}}}, c))
            << spotID;
    }
    EXPECT_EQ(asked, (std::vector<long long>{5, 6}));
    EXPECT_FALSE(KLVUserActivityHandler::handleUserActivity(
        {{"activityType", "NSUserActivityTypeBrowsingWeb"}, {"webpageURL", "https://example.com"}}, context()));
    // An activity that is not a JSON object must be declined rather than throw.
    EXPECT_FALSE(KLVUserActivityHandler::handleUserActivity(nlohmann::json::array(), context()));
}

TEST(ContentIndexator, MakesOneItemPerEntityWithItsWordsAsKeywords) {
    const auto spot = KLVContentIndexator::searcheableItemForSpot(model("42", "Tarifa Beach", 0));
    // The name is split at its space, so "Tarifa Beach" gives two keywords, while the one-word
    // "Port" below gives one.
    EXPECT_EQ(spot, (SearchableItem{"42", "spot", kUTTypeJPEG, "Tarifa Beach", "Spot", {"Tarifa", "Beach"}}));
    const auto station = KLVContentIndexator::searcheableItemForMeteostation(model("st1", "Port", 1));
    EXPECT_EQ(station, (SearchableItem{"st1", "meteostation", kUTTypeImage, "Port", "Weather station", {"Port"}}));
}

TEST(ContentIndexator, IndexesAtMostWeeklyAndOncePerProcess) {
    testing::ScopedVirtualClock clock;
    testing::TempDir dir;
    // Declared after the directory, so the index is destroyed before the directory that holds its
    // file.
    SearchableIndex index(dir / "index.sqlite");
    // Atomic, so that the source may count on a worker thread while the test reads the value.
    std::atomic<int> runs{0};
    KLVContentIndexator::setSource({
        [] { return std::vector<KLVSpotViewModel>{model("st1", "Port", 1)}; },
        [&runs] {
            ++runs;
            return std::vector<KLVSpotViewModel>{model("42", "Tarifa", 0)};
        },
        &index,
    });
    // Both limits are lifted before the first call: the flag that allows one run per process and
    // the stored date of the last indexing. Either could be left over from earlier in the process.
    KLVContentIndexator::resetProcessFlag();
    (void)UserDefaults::standard().remove(KLVContentIndexator::kLastIndexationDateKey);

    EXPECT_TRUE(KLVContentIndexator::indexContent());
    // The counter goes up before the spots are even returned, so the wait also needs the index to
    // hold both items, one station and one spot. It gives up after 10 seconds.
    ASSERT_TRUE(RunLoop::runUntil([&] { return runs == 1 && index.count() && *index.count() == 2; }, 10));
    // 604800 is 7 × 24 × 3600 seconds. The age must exceed this, so the call is refused at exactly
    // 604800 and due at 604801.
    clock.advance(604800);
    EXPECT_FALSE(KLVContentIndexator::indexContent()) << "7 days exactly: not due";
    clock.advance(1);
    // True means here that indexing was due, not that it ran: the run count checked below is still
    // 1.
    EXPECT_TRUE(KLVContentIndexator::indexContent()) << "due, but this process has run once";
    EXPECT_FALSE(KLVContentIndexator::addContentToSearchIndex());
    EXPECT_EQ(runs, 1);
    // The source refers to the local counter and index, so it must be cleared before they go out
    // of scope.
    KLVContentIndexator::setSource({});
}

}  // namespace
}  // namespace kelvra
