/*
 * Checks KLVSpotDataSource against a database that each test fills itself: lookups by id, popular
 * lists, text search, box and nearest queries, and loading one spot from the backend. What the
 * source takes from the rest of the program, such as the launch count, the search engine or the
 * backend call, comes in through callbacks in its Dependencies, which the tests replace with
 * lambdas. Results come back through callbacks too, so the tests wait on futures or a recorder
 * before they compare. Expected lists are in order, because the ranking is part of what is
 * checked.
 */
#include "app/data/klv_spot_data_source.h"

#include <future>

#include <gtest/gtest.h>

#include "app/analytics/klv_log.h"
#include "app/categories/localized_string.h"
#include "recorder.h"
#include "spots_fixture.h"

namespace kelvra {
namespace {

using testing::Gate;
using testing::Recorder;

// Keeps the order of the list, so a comparison of ids checks the ranking as well as the members.
std::vector<std::string> ids(const std::vector<KLVSpotViewModel>& list) {
    std::vector<std::string> out;
    for (const auto& m : list) out.push_back(m.ID);
    return out;
}

template <class T>
T awaitFuture(std::future<T>& f) {
    // The time limit turns an answer that never comes into a recorded failure. get() empties the
    // future, so each one can be awaited once.
    EXPECT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    return f.get();
}

// Turns the callback calls into plain return values. The callbacks refer to locals of the helper,
// which is why each helper waits for the answer before it returns.
class KLVSpotDataSourceTest : public testing::SpotsDatabaseTest {
protected:
    // Belongs to the fixture, so a callback set in one block of a test is still set in the next
    // until it is cleared.
    KLVSpotDataSource::Dependencies deps;

    std::vector<KLVSpotViewModel> popular(KLVSpotDataSource& source, std::int64_t type, std::size_t limit) {
        std::promise<std::vector<KLVSpotViewModel>> p;
        auto f = p.get_future();
        // A promise takes one value only, so a second call of the callback would throw.
        source.searchPopularWithType(type, limit, [&](const auto& list) { p.set_value(list); });
        return awaitFuture(f);
    }
    std::vector<KLVSpotViewModel> box(KLVSpotDataSource& source, KLVCoordinate2D from, KLVCoordinate2D to) {
        std::promise<std::vector<KLVSpotViewModel>> p;
        auto f = p.get_future();
        // The callback gets the corners back along with the spots, and they must be the ones asked
        // for, not the clamped box.
        source.spotsByFromCoord(from, to, [&](const auto& list, KLVCoordinate2D a, KLVCoordinate2D b) {
            EXPECT_EQ(a, from);
            EXPECT_EQ(b, to);
            p.set_value(list);
        });
        return awaitFuture(f);
    }
};

TEST_F(KLVSpotDataSourceTest, ByIdentifier) {
    // Spot 0 exists so that the lookup of "north" below has something to find.
    addSpot(0, "Zero Point", 1, 1, 0);
    addSpot(12, "Twelve Bay", 1, 1, 0);
    addStation("ab-1", "Station", 1, 1, 0);
    KLVSpotDataSource source(deps);
    EXPECT_EQ(source.spotByID("12")->name, "Twelve Bay");
    // Only the leading digits of the text count: "12abc" is 12.
    EXPECT_EQ(source.spotByID("12abc")->ID, "12");
    EXPECT_EQ(source.spotByID("north")->ID, "0");  // not a number: id 0
    EXPECT_FALSE(source.spotByID("13"));
    // Station ids are compared as text, and type 1 marks the result as a station.
    EXPECT_EQ(source.meteostationByID("ab-1")->type, 1);
    EXPECT_FALSE(source.meteostationByID("ab-2"));
}

TEST_F(KLVSpotDataSourceTest, PopularLists) {
    addSpot(1, "A", 0, 0, 900, KLVSpotTagSurf);
    addSpot(2, "B", 0, 0, 800, KLVSpotTagKite);
    addSpot(3, "C", 0, 0, 700, KLVSpotTagFishing);
    addSpot(4, "D", 0, 0, 600, KLVSpotTagKite | KLVSpotTagMarina);
    addSpot(5, "E", 0, 0, 550, KLVSpotTagSurf);
    addSpot(6, "F", 0, 0, 501, KLVSpotTagMarina);
    addSpot(7, "G", 0, 0, 500, KLVSpotTagKite);  // not more than 500
    // The stations have a higher bar than the spots: s3 with 5000 is in none of the lists below,
    // s1 with 6000 is.
    addStation("s1", "S1", 0, 0, 6000);
    addStation("s2", "S2", 0, 0, 9000);
    addStation("s3", "S3", 0, 0, 5000);

    {
        KLVSpotDataSource source(deps);
        // Type 0 asks for both kinds, 1 for spots and 2 for stations, and a limit of 0 cuts
        // nothing. Each kind is sorted by its count, highest first, with the spots ahead of the
        // stations although the station counts are larger.
        EXPECT_EQ(ids(popular(source, 0, 0)), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "s2", "s1"}));
        EXPECT_EQ(ids(popular(source, 2, 0)), (std::vector<std::string>{"s2", "s1"}));
    }
    {
        deps.activityMask = [] { return std::int32_t{KLVSpotTagKite}; };  // matches two candidates
        KLVSpotDataSource source(deps);
        // Spots 2 and 4 match the mask and move to the front; the others follow, both parts still
        // by count. Spot 7 has the tag too but fell out at 500. The limit of 5 then drops 6 and
        // both stations.
        EXPECT_EQ(ids(popular(source, 0, 5)), (std::vector<std::string>{"2", "4", "1", "3", "5"}));
        // The limit applies after the reordering, otherwise spot 1 would be the one left.
        EXPECT_EQ(ids(popular(source, 1, 1)), (std::vector<std::string>{"2"}));
    }
    {
        // Without this the mask of the block above would still apply.
        deps.activityMask = nullptr;
        deps.abPopularFirstLaunch = [] { return true; };
        deps.numberOfLaunches = [] { return std::int64_t{1}; };
        KLVSpotDataSource source(deps);
        // Fishing, marina, kite, surf, then the rest.
        EXPECT_EQ(ids(popular(source, 1, 0)), (std::vector<std::string>{"3", "4", "6", "2", "1", "5"}));
        // The option stays on; the second launch alone brings back the plain order by count.
        deps.numberOfLaunches = [] { return std::int64_t{2}; };
        source.setDependencies(deps);
        EXPECT_EQ(ids(popular(source, 1, 0)), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
    }
}

TEST(KLVSpotDataSourceGrouping, GroupsKeepTheWeightOrderAndSortWithin) {
    // Serves as the lookup for spots and for stations alike, so only the type in a hit tells the
    // two apart.
    auto lookup = [](const std::string& id) -> std::optional<KLVSpotViewModel> {
        if (id == "missing") return std::nullopt;
        KLVSpotViewModel m;
        m.ID = id;
        m.name = id;
        return m;
    };
    const std::vector<KLVSpotViewModelSortDescriptor> byNameDescending = {
        [](const KLVSpotViewModel& a, const KLVSpotViewModel& b) { return a.name > b.name; }};
    // Each hit is an id, a type (0 spot, 1 station) and a weight, listed with the heaviest first.
    const std::vector<KLVSearchResultsItem> hits = {
        {"a", 0, 9}, {"b", 0, 9}, {"s", 1, 9}, {"missing", 0, 7}, {"c", 0, 7}, {"d", 0, 7}, {"e", 0, 3},
    };
    auto all = KLVSpotDataSource::groupedSearchResults(hits, byNameDescending, 0, lookup, lookup);
    // Weight 9 gives s, b, a, weight 7 gives d, c and weight 3 gives e. The hit whose lookup finds
    // nothing is skipped without disturbing its group.
    EXPECT_EQ(ids(all), (std::vector<std::string>{"s", "b", "a", "d", "c", "e"}));
    // With no sort descriptors the hits keep their order inside a group, and type 1 leaves out the
    // station.
    auto spotsOnly = KLVSpotDataSource::groupedSearchResults(hits, {}, 1, lookup, lookup);
    EXPECT_EQ(ids(spotsOnly), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    auto stationHitsOnly = KLVSpotDataSource::groupedSearchResults({{"s", 1, 5}}, {}, 1, lookup, lookup);
    EXPECT_TRUE(stationHitsOnly.empty());

    // The first 300 results: the group where the limit falls is cut after its sort.
    std::vector<KLVSearchResultsItem> many;
    // Weights run from 1000 down to 702, so each of these hits is a group of its own and 299
    // places are taken before x1 and x2.
    for (int i = 0; i < 299; ++i) many.push_back({"w" + std::to_string(i), 0, 1000 - i});
    many.push_back({"x1", 0, 10});
    many.push_back({"x2", 0, 10});
    many.push_back({"y", 0, 5});
    many.push_back({"z", 0, 4});
    auto capped = KLVSpotDataSource::groupedSearchResults(many, byNameDescending, 0, lookup, lookup);
    ASSERT_EQ(capped.size(), 300u);
    EXPECT_EQ(capped[298].ID, "w298");
    // One place is left for the group of weight 10. Sorted by descending name it begins with x2; a
    // cut before the sort would have kept x1.
    EXPECT_EQ(capped.back().ID, "x2");
}

TEST_F(KLVSpotDataSourceTest, TextSearchUsesTheEngineAndANewSearchCancelsThePendingOne) {
    addSpot(1, "Alpha", 0, 0, 0);
    addSpot(2, "Beta", 0, 0, 0);
    Recorder<std::string> asked;
    // Notes each query that reaches the engine, so the test can tell a search that was cancelled
    // from one that ran and was merely not answered.
    deps.search = [&](const std::string& query) {
        asked.add(query);
        return KLVSearchResults{{{"2", 0, 5}, {"1", 0, 3}}};
    };
    KLVSpotDataSource source(deps);
    Gate gate, running;
    source.searchSpotQueue().addOperation([&] {  // keeps the queue busy
        running.open();
        gate.wait();
    });
    running.wait();  // a blocker cancelled before it ran would let the first search run

    Recorder<std::pair<std::string, std::vector<std::string>>> answered;
    // A pending box query is cancelled by a text search as well, so "box" must not show up among
    // the answers.
    source.spotsByFromCoord({0, 0}, {1, 1}, [&](const auto&, auto, auto) { answered.add({"box", {}}); });
    source.searchSpotsByQuery("al", {}, 0, [&](const auto& list, const std::string& q) { answered.add({q, ids(list)}); });
    source.searchSpotsByQuery("alp", {}, 0, [&](const auto& list, const std::string& q) { answered.add({q, ids(list)}); });
    // Opened only after all three requests are queued, so that the first two are still pending
    // when "alp" arrives.
    gate.open();
    ASSERT_TRUE(answered.waitForCount(1));
    // Lets a late answer from a cancelled request arrive before the answers are counted.
    source.searchSpotQueue().waitUntilAllOperationsAreFinished();
    const auto values = answered.values();
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].first, "alp");
    EXPECT_EQ(values[0].second, (std::vector<std::string>{"2", "1"}));
    // "al" never reached the engine: it was cancelled before it started.
    EXPECT_EQ(asked.values(), (std::vector<std::string>{"alp"}));
}

TEST_F(KLVSpotDataSourceTest, BoxQueries) {
    addSpot(1, "Date Line East", 0, 175, 5);
    addSpot(2, "Date Line West", 0, -175, 5);
    addSpot(3, "Greenwich", 0, 0, 5);
    addSpot(4, "Lonely", 0, 176, 1);  // one favourite: left out
    addSpot(5, "Fiji North", 11, 179.5f, 3);
    addStation("on", "On", 1, 178, 0);
    // Same place as "on"; only the last argument differs, and it keeps this station out of the
    // results.
    addStation("off", "Off", 1, 178, 0, true);

    struct Case {
        KLVCoordinate2D from, to;
        bool crosses;
        double west, east;
        std::vector<std::string> ids;
    };
    // In the first case the longitudes wanted lie beyond 170 or below -170, which takes in 175,
    // -175 and the station at 178. Greenwich at 0 lies between the corners and is left out, and
    // Fiji North at latitude 11 is outside the latitudes.
    const Case cases[] = {
        // 340 degrees apart: the 20-degree strip across the antimeridian.
        {{-10, -170}, {10, 170}, true, -170, 170, {"1", "2", "on"}},
        // The east longitude is clamped to 180: a normal box.
        {{10, 179}, {12, 181}, false, 179, 180, {"5"}},
        {{-10, -10}, {10, 10}, false, -10, 10, {"3"}},
    };
    KLVSpotDataSource source(deps);
    for (const auto& c : cases) {
        const auto b = KLVSpotDataSource::boxFromCoords(c.from, c.to);
        EXPECT_EQ(b.crossesAntimeridian, c.crosses);
        // West and east stay in numeric order even when the box crosses, so the flag alone says
        // which side of them is meant.
        EXPECT_EQ(b.west, c.west);
        EXPECT_EQ(b.east, c.east);
        EXPECT_EQ(ids(box(source, c.from, c.to)), c.ids);
    }
}

TEST_F(KLVSpotDataSourceTest, NearestLookups) {
    addSpot(1, "Near Small", 10.1f, 20.0f, 5);
    addSpot(2, "Far Popular", 11.0f, 20.0f, 80);
    addStation("st", "Station", 10.2f, 20.0f, 0);
    addStation("st2", "Station 2", 10.4f, 20.0f, 0);
    KLVSpotDataSource source(deps);

    // The callbacks refer to these promises, so every one of them has to be awaited before the
    // test ends.
    std::promise<std::optional<KLVSpotViewModel>> nearest, smart, none;
    auto fn = nearest.get_future(), fs = smart.get_future(), f0 = none.get_future();
    source.findNearbySpot({10, 20}, [&](const auto& m) { nearest.set_value(m); });
    source.findNearbySmartSpot({10, 20}, [&](const auto& m) { smart.set_value(m); });
    // The closest spot is 29 degrees of latitude away, too far to count as nearby, so the answer
    // is empty.
    source.findNearbySpot({40, 20}, [&](const auto& m) { none.set_value(m); });
    EXPECT_EQ(awaitFuture(fn)->ID, "1");
    // The smart search prefers spot 2, a full degree away with 80 favourites, to spot 1, a tenth
    // of a degree away with 5.
    EXPECT_EQ(awaitFuture(fs)->ID, "2");
    EXPECT_FALSE(awaitFuture(f0));

    std::promise<std::vector<KLVSpotViewModel>> stations;
    auto fst = stations.get_future();
    source.findNearbyMeteostationsFromCoordinate({10.5, 20}, [&](const auto& l) { stations.set_value(l); });
    // Closest first: st2 is 0.1 degrees away and st 0.3. Spots within the same distance don't
    // appear.
    EXPECT_EQ(ids(awaitFuture(fst)), (std::vector<std::string>{"st2", "st"}));
}

TEST_F(KLVSpotDataSourceTest, SingleSpotFromTheBackend) {
    auto log = std::make_shared<KlgMemoryLog>();
    KlvLog::setDefault(std::make_shared<KlvLog>(log));
    // A destructor puts the log back, because a failed ASSERT leaves the test early.
    struct Restore {
        ~Restore() { KlvLog::setDefault(nullptr); }
    } restore;
    // The error lines naming the spot asked for.
    auto errorLines = [&] {
        std::vector<std::string> lines;
        for (const auto& r : log->records())
            if (r.level == KlgLogLevel::error && r.message.find("Spot 42 ") != std::string::npos) lines.push_back(r.message);
        return lines;
    };
    nlohmann::json reply;
    std::optional<Error> failure;
    // Reads reply and failure at the time of the call, so the test sets one of them and calls
    // load() again on the same source.
    deps.loadSpot = [&](const std::string& id, auto success, auto fail) {
        EXPECT_EQ(id, "42");
        if (failure) fail(*failure);
        else success(reply);
    };
    KLVSpotDataSource source(deps);
    std::vector<std::string> got;
    std::vector<Error> errors;
    auto load = [&] {
        source.loadSpotWithSpotID("42", [&](const KLVSpotViewModel& m) { got.push_back(m.name + "/" + std::to_string(m.tags)); },
                                  [&](const Error& e) { errors.push_back(e); });
    };
    reply = {{"response", {{"spots", {{{"id", "42"}, {"name", "Loaded"}, {"lat", 1.5}, {"types", {"kite"}}}}}}}};
    load();
    // The type name "kite" has become the tag bit 8.
    EXPECT_EQ(got, (std::vector<std::string>{"Loaded/8"}));
    // A reply the backend answered with no spot: not found, not "unknown".
    reply = {{"status", "success"}, {"response", {{"spots", nlohmann::json::array()}}}};
    load();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].domain, "KLVSpotSyncErrorDomain");
    EXPECT_EQ(errors[0].code, kKLVSpotNotFoundErrorCode);
    // A reply without a readable spot list stays unknown.
    reply = {{"response", {{"spots", "none"}}}};
    load();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1].code, 2147483647L);
    // Drops the oldest error, so the next one is again the second in the list.
    errors.erase(errors.begin());
    failure = Error::make("YQAPI", 1, "offline");
    load();
    ASSERT_EQ(errors.size(), 2u);
    // An error from the request itself is handed on unchanged.
    EXPECT_EQ(errors[1], *failure);
    // While failure is set, loadSpot never looks at reply.
    failure.reset();
    // The backend's refusal of an unknown id says that the spot was not found.
    reply = {{"status", "error"}, {"description", "Spot not found"}};
    load();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[2].domain, "KLVSpotSyncErrorDomain");
    EXPECT_EQ(errors[2].code, kKLVSpotNotFoundErrorCode);
    // The description is the program's own localized text, not the one in the reply.
    EXPECT_EQ(errors[2].description, YQLocalizedString::stringForKey("spot_not_found"));
    // None of the failed loads may also have called the success callback.
    EXPECT_EQ(got.size(), 1u);
    // The empty list, the unreadable reply and the refusal each left one line saying why.
    const auto lines = errorLines();
    // Four loads failed but three lines are expected: the "offline" error adds none that names the
    // spot.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("found no spot"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("no readable spot"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("does not know it"), std::string::npos) << lines[2];
}

}  // namespace
}  // namespace kelvra
