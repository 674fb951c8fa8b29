// The spots-list interactor over stand-in services: answers reach the presenter on the main queue
// and only for the current query; the shared popular cache; place suggestions; the remembered
// expanded flag; the latest reports from the development backend.

#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/data/klv_web_request.h"
#include "app/reports/model/klv_weather_report_service.h"
#include "app/search/klv_apple_places_search_service.h"
#include "app/widgets/spots_list/klv_spots_widget_interactor.h"
#include "devbackend_fixture.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"
#include "pump.h"
#include "spots_list_support.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

using spots_list_test::makeSpot;
using Spots = std::vector<KLVSpotViewModel>;
using ListBlock = KLVSpotsWidgetInteractor::ListBlock;

// Falls back to the name when the ID is empty, because the place suggestions built in these tests
// carry only a name; a list holding the Lisbon suggestion thus reads {"Lisbon"}. The order of the
// spots is kept, so comparing the result also checks the sort.
std::vector<std::string> idsOf(const Spots& spots) {
    std::vector<std::string> ids;
    for (const auto& spot : spots) ids.push_back(spot.ID.empty() ? spot.name : spot.ID);
    return ids;
}

// Keeps every state, not just the last, so a test can count deliveries as well as check what they
// hold. lastIDs() is empty both when nothing was delivered and when the last state lists nothing;
// tests that must tell these apart check states.size() first.
struct SpotsRecordingOutput : KLVSpotsWidgetInteractorOutput {
    std::vector<KLVSpotsWidgetStatePtr> states;
    void didLoadState(const KLVSpotsWidgetStatePtr& state) override { states.push_back(state); }
    std::vector<std::string> lastIDs() const { return states.empty() ? std::vector<std::string>{} : idsOf(states.back()->spots); }
};

// Services that hold every request until the test answers it.
class SpotsWidgetInteractorTest : public ::testing::Test {
protected:
    // One held request. The text says what was asked and the block is the interactor's way back
    // in; it stays here after a call, so a test can answer the same request twice.
    struct Pending {
        std::string text;
        ListBlock block;
    };

    // The lambdas capture the fixture and read its members at the moment of the call, so a test
    // may change position or favorites between two loads on the same interactor. mainQueue is left
    // unset here; the worker-thread test puts its own queue there before it builds the interactor.
    KLVSpotsWidgetInteractor::Services services() {
        KLVSpotsWidgetInteractor::Services s;
        s.position = [this] { return position; };
        s.locationAuthorized = [] { return true; };
        s.favorites = [this](std::int32_t) { return favorites; };
        s.searchText = [this](const std::string& text, std::int32_t, ListBlock block) {
            textSearches.push_back({text, std::move(block)});
        };
        // There is no text for a popular load, so type and limit are joined in its place: type 0
        // with limit 5 is recorded as "0/5".
        s.popular = [this](std::int32_t type, std::uint64_t limit, ListBlock block) {
            popularLoads.push_back({std::to_string(type) + "/" + std::to_string(limit), std::move(block)});
        };
        s.placeSuggestions = [this](const std::string& text, ListBlock block) { placeSearches.push_back({text, std::move(block)}); };
        // Both report callbacks are dropped, so no request for reports is ever answered in these
        // tests and the state counts come from list loads alone.
        s.loadReports = [this](const std::vector<std::string>& ids, KLVSpotsWidgetInteractor::ReportsSuccess,
                               KLVSpotsWidgetInteractor::ReportsFailure) { reportRequests.push_back(ids); };
        s.windAlertSpotIDs = [] { return std::set<std::string>{"2"}; };
        s.logError = [this](const std::string& message) { errors.push_back(message); };
        s.events.logOld = [this](const std::string& name, const nlohmann::json&) { oldEvents.push_back(name); };
        s.events.logNew = [this](const std::string& name, const nlohmann::json& p) { newEvents.push_back({name, p}); };
        // Each interactor made from this fixture gets the same cache object, which is what lets a
        // second one find a list that the first one loaded.
        s.spotsCache = cache;
        s.center = &center;
        s.defaults = &defaults;
        return s;
    }

    // The output is attached before the interactor is handed out, so before any query: a
    // favourites load delivers its state inside setQuery() and would otherwise go unrecorded.
    std::shared_ptr<KLVSpotsWidgetInteractor> makeInteractor() {
        auto interactor = std::make_shared<KLVSpotsWidgetInteractor>(services());
        interactor->output = output;
        return interactor;
    }

    std::optional<KLVCoordinate2D> position;
    Spots favorites;
    std::vector<Pending> textSearches;
    std::vector<Pending> popularLoads;
    std::vector<Pending> placeSearches;
    std::vector<std::string> errors;
    std::vector<std::vector<std::string>> reportRequests;
    std::vector<std::string> oldEvents;
    std::vector<std::pair<std::string, nlohmann::json>> newEvents;
    std::shared_ptr<KLVSpotsCache> cache = std::make_shared<KLVSpotsCache>();
    NotificationCenter center;
    // Must stay declared before defaults, whose initializer builds its path from it. Members are
    // destroyed in reverse order, so the directory also outlives the store that writes into it.
    testing::TempDir home{"kelvra-spots-widget"};
    UserDefaults defaults{home / "defaults.json"};
    std::shared_ptr<SpotsRecordingOutput> output = std::make_shared<SpotsRecordingOutput>();
};

// Both queries reach the service at once, with no delay or merging, so dropping the outdated
// answer is left to the moment when it is handled.
TEST_F(SpotsWidgetInteractorTest, OfTwoQuickTextQueriesOnlyTheSecondShows) {
    auto interactor = makeInteractor();
    interactor->setQuery(KLVSpotsWidgetSearchQuery::searchQuery("ka", 0));
    interactor->setQuery(KLVSpotsWidgetSearchQuery::searchQuery("kal", 0));
    ASSERT_EQ(textSearches.size(), 2u);

    // The second answers first; the first arrives late, from its background queue.
    textSearches[1].block({makeSpot(2)});
    textSearches[0].block({makeSpot(1)});
    EXPECT_TRUE(output->states.empty()) << "answers are handled on the main queue";
    // Both answers are already queued when the queue runs. The one for "ka" finds "kal" as the
    // current query and is dropped, which leaves a single state with spot 2.
    pump();
    ASSERT_EQ(output->states.size(), 1u);
    EXPECT_EQ(output->lastIDs(), std::vector<std::string>{"2"});
    EXPECT_EQ(output->states.back()->windAlertsEnabled, std::set<std::string>{"2"});
}

TEST_F(SpotsWidgetInteractorTest, TextWithoutHitsAndSuggestionsForbiddenIsEmpty) {
    auto interactor = makeInteractor();
    // With suggestions forbidden, an empty local answer is final: the empty list goes to the
    // output straight away and no place search is started.
    interactor->setForbidMapKitSpots(true);
    interactor->setQuery(KLVSpotsWidgetSearchQuery::searchQuery("zzz", 0));
    textSearches[0].block({});
    pump();
    ASSERT_EQ(output->states.size(), 1u);
    EXPECT_TRUE(output->states[0]->spots.empty());
    EXPECT_EQ(oldEvents, std::vector<std::string>{"search_not_zero_results"});
    EXPECT_TRUE(placeSearches.empty());
}

TEST_F(SpotsWidgetInteractorTest, NoLocalHitAsksForPlacesAndDropsThoseOfAnOlderText) {
    auto interactor = makeInteractor();
    const auto older = KLVSpotsWidgetSearchQuery::searchQuery("Lis", 0);
    interactor->setQuery(older);
    textSearches[0].block({});
    // Local answers are handled on the main queue, so this pump has to run while "Lis" is still
    // the current query. Only then does its empty answer lead to a place search, which becomes
    // placeSearches[0] and is outdated once "Lisb" is set.
    pump();
    const auto current = KLVSpotsWidgetSearchQuery::searchQuery("Lisb", 0);
    interactor->setQuery(current);
    textSearches[1].block({});
    pump();
    EXPECT_EQ(oldEvents, (std::vector<std::string>{"search_not_found_local", "search_not_found_local"}));
    ASSERT_EQ(placeSearches.size(), 2u);

    KLVSpotViewModel lisbon;
    lisbon.name = "Lisbon";
    lisbon.isSuggestion = true;
    // Place answers are handled inside the call to the block, so unlike the local answers these
    // need no pump before the check.
    placeSearches[0].block({lisbon});
    EXPECT_TRUE(output->states.empty()) << "a late list for an older text is dropped";

    // Each refinement of the current text shows.
    placeSearches[1].block({lisbon});
    ASSERT_EQ(output->states.size(), 1u);
    EXPECT_EQ(output->lastIDs(), std::vector<std::string>{"Lisbon"});
    EXPECT_TRUE(output->states[0]->distances.empty()) << "suggestions have no distance";
    // A suggestion has no ID, so it is found under its name.
    ASSERT_TRUE(interactor->spotByID("Lisbon"));
    // The same block is called a second time with nothing. An empty refinement replaces the Lisbon
    // list with an empty one, and only at this point is the query logged as having zero results,
    // with its text. The two local misses before it went to the old log alone, hence one entry in
    // newEvents.
    placeSearches[1].block({});
    ASSERT_EQ(output->states.size(), 2u);
    EXPECT_TRUE(output->states[1]->spots.empty());
    EXPECT_EQ(oldEvents.back(), "search_zero_results");
    ASSERT_EQ(newEvents.size(), 1u);
    EXPECT_EQ(newEvents[0].first, "search_zero_results");
    EXPECT_EQ(newEvents[0].second, (nlohmann::json{{"query", "Lisb"}}));
}

TEST_F(SpotsWidgetInteractorTest, PopularListsComeFromTheSharedCacheUntilActivitiesChange) {
    auto first = makeInteractor();
    // The change event posted further down reaches only interactors that subscribed. The second
    // one never does, so it is this subscription that clears the cache both of them use.
    first->subscribeToUpdates();
    first->setQuery(KLVSpotsWidgetSearchQuery::popularWithType(0, 5));
    ASSERT_EQ(popularLoads.size(), 1u);
    EXPECT_EQ(popularLoads[0].text, "0/5");
    EXPECT_EQ(first->lastPopularSpotsCacheKey(), "popular-0-5");
    // The service answers in the order 1, 2 with favourite counts 5 and 90; the popular list is
    // sorted by that count, highest first, so spot 2 leads.
    popularLoads[0].block({makeSpot(1, 5), makeSpot(2, 90)});
    pump();
    EXPECT_EQ(output->lastIDs(), (std::vector<std::string>{"2", "1"})) << "by favourite count";

    // Another widget of the same assembly: answered at once from the cache.
    auto second = makeInteractor();
    second->setQuery(KLVSpotsWidgetSearchQuery::popularWithType(0, 5));
    EXPECT_EQ(popularLoads.size(), 1u);
    EXPECT_EQ(output->lastIDs(), (std::vector<std::string>{"2", "1"}));

    // Another limit is another list.
    second->setQuery(KLVSpotsWidgetSearchQuery::popularWithType(0, 3));
    EXPECT_EQ(popularLoads.size(), 2u);

    center.post(KLVSpotsWidgetInteractor::kEventActivitiesChanged);
    // The same query that was answered from the cache above now has to go to the service again,
    // which takes the count of loads from 2 to 3.
    first->setQuery(KLVSpotsWidgetSearchQuery::popularWithType(0, 5));
    EXPECT_EQ(popularLoads.size(), 3u) << "the cached list was dropped";
}

TEST_F(SpotsWidgetInteractorTest, UpdatesReloadOnlyWhileSubscribed) {
    favorites = {makeSpot(1)};
    auto interactor = makeInteractor();
    interactor->setQuery(KLVSpotsWidgetFavQuery::favoriteQueryWithSearchType(0));
    ASSERT_EQ(output->states.size(), 1u) << "a favourites load runs on the caller's thread";
    interactor->subscribeToUpdates();
    for (const char* event : {KLVSpotsWidgetInteractor::kEventFavoriteChanged,
                              KLVSpotsWidgetInteractor::kEventLocationManagerDidUpdateLocation,
                              KLVSpotsWidgetInteractor::kWindAlertsDidSync}) {
        // Each of the three events causes exactly one reload of the current query: 1 state from
        // setQuery() plus 3 makes the 4 expected below.
        center.post(event);
    }
    EXPECT_EQ(output->states.size(), 4u);
    interactor->unsubscribeFromUpdates();
    center.post(KLVSpotsWidgetInteractor::kEventFavoriteChanged);
    EXPECT_EQ(output->states.size(), 4u);

    // An unknown search type lists nothing.
    interactor->setQuery(KLVSpotsWidgetFavQuery::favoriteQueryWithSearchType(7));
    EXPECT_TRUE(output->states.back()->spots.empty());
}

// Reports are asked for the listed spots only: a station shares its number with some spot, whose
// reports it would be given; a list of stations alone asks nothing.
TEST_F(SpotsWidgetInteractorTest, ReportsAreAskedForSpotsNotStations) {
    struct Case {
        const char* what;
        Spots favourites;
        // One inner list per request. An empty outer list means that no request was made at all,
        // which is not the same as a request with no IDs.
        std::vector<std::vector<std::string>> asked;
    };
    const Case cases[] = {
        {"spots and stations", {makeSpot(1), makeSpot(7, 10, KLVSpotViewModelTypeMeteostation), makeSpot(3)}, {{"1", "3"}}},
        {"stations alone", {makeSpot(1, 10, KLVSpotViewModelTypeMeteostation)}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture lives through all cases, so the requests of the previous case must go before
        // the next one is compared.
        reportRequests.clear();
        favorites = c.favourites;
        auto interactor = makeInteractor();
        // Has to come before setQuery(): favourites are loaded and their reports asked for within
        // that call, so a later switch would miss this load.
        interactor->setCanShowReports(true);
        interactor->setQuery(KLVSpotsWidgetFavQuery::favoriteQueryWithSearchType(0));
        EXPECT_EQ(reportRequests, c.asked);
    }
}

TEST_F(SpotsWidgetInteractorTest, SortsAndLimitKeepEverySpotFindable) {
    position = KLVCoordinate2D{38, -9};
    auto interactor = makeInteractor();
    Spots eight;
    // Filled from 8 down to 1, the reverse of the expected result, so the order can only be right
    // if the sort took place.
    for (int i = 8; i >= 1; --i) eight.push_back(makeSpot(i, i));
    // Sort type 2 is by distance and 5 is the limit. The limit cuts only what is listed: spots 6
    // to 8 are left out of the state's spots, yet they can still be looked up by ID and have their
    // distances, hence 8 distances for 5 rows.
    interactor->handleSpots(eight, 2, 5);
    ASSERT_EQ(output->states.size(), 1u);
    EXPECT_EQ(output->lastIDs(), (std::vector<std::string>{"1", "2", "3", "4", "5"})) << "nearest first";
    for (const char* id : {"1", "6", "8"}) EXPECT_TRUE(interactor->spotByID(id)) << id;
    EXPECT_EQ(output->states[0]->distances.size(), 8u);

    // Without a position the distance sort keeps the order and rows have no distance.
    position.reset();
    interactor->handleSpots(eight, 2);
    EXPECT_EQ(output->lastIDs().front(), "8");
    EXPECT_TRUE(output->states.back()->distances.empty());
}

TEST_F(SpotsWidgetInteractorTest, RememberedExpandedFlagNeedsAWidgetID) {
    auto interactor = makeInteractor();
    // Without a widget ID the flag is neither kept in memory nor stored. The key is the ID
    // followed by "-showAll", so a write with an empty ID would have appeared as "-showAll".
    interactor->setShowAll(true);
    EXPECT_FALSE(interactor->showAll());
    EXPECT_FALSE(defaults.contains("-showAll"));
    interactor->setWidgetID("favorites");
    interactor->setShowAll(true);
    EXPECT_TRUE(interactor->showAll());
    // A second store opened on the same file shows that the flag has reached the disk and is not
    // just held by the first store.
    UserDefaults reopened(home / "defaults.json");
    EXPECT_EQ(reopened.boolValue("favorites-showAll"), true);
}

// The main queue of an answer that arrives on a worker thread: the post waits there until the main
// thread has let the interactor go, then goes to the real main queue.
class HeldMainQueue final : public DispatchQueue {
public:
    HeldMainQueue() : DispatchQueue("held-main") {}
    // Runs on the worker thread: it reports that the answer is being posted, blocks until the test
    // releases it, then forwards the task. A promise can be set, and its future taken, only once,
    // so an instance handles a single post and each case below creates its own.
    void async(Task task) override {
        posting.set_value();
        released.get_future().wait();
        MainQueue::shared().async(std::move(task));
    }
    std::promise<void> posting;
    std::promise<void> released;
};

// A widget closed while its answer is being handed over on a worker thread ends at once on the
// main thread: were the worker to hold it, it would end there later, with the notification center
// and the user defaults it refers to possibly gone.
TEST_F(SpotsWidgetInteractorTest, AnAnswerOnAWorkerThreadNeverHoldsTheInteractor) {
    const struct {
        const char* what;
        KLVSpotsWidgetQueryPtr query;
        // Points at the fixture list where this kind of query leaves its request, so one loop can
        // serve both kinds.
        std::vector<Pending>* requests;
    } cases[] = {
        {"text search", KLVSpotsWidgetSearchQuery::searchQuery("kal", 0), &textSearches},
        {"popular spots", KLVSpotsWidgetSearchQuery::popularWithType(0, 5), &popularLoads},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HeldMainQueue mainQueue;
        auto s = services();
        s.mainQueue = &mainQueue;
        auto interactor = std::make_shared<KLVSpotsWidgetInteractor>(std::move(s));
        interactor->setQuery(c.query);
        ASSERT_EQ(c.requests->size(), 1u);
        // The block is moved out of the fixture into the thread, so no copy left in the test can
        // affect how long the interactor lives.
        std::thread worker([block = std::move(c.requests->back().block)] { block({makeSpot(1)}); });
        c.requests->clear();
        // Returns once the worker is inside async(), that is, in the middle of handing over the
        // answer. Resetting the pointer earlier would not test that moment.
        mainQueue.posting.get_future().wait();
        const std::weak_ptr<KLVSpotsWidgetInteractor> weak = interactor;
        interactor.reset();
        // An EXPECT and not an ASSERT: returning here would leave the worker blocked and the
        // thread object still joinable, and destroying that ends the program.
        EXPECT_TRUE(weak.expired()) << "the worker thread holds the interactor";
        // The release must come before join(), or both threads would wait for each other. join()
        // in turn must come before the end of the loop body, where the queue used by the worker is
        // destroyed. The pump then runs the forwarded task with the interactor already gone.
        mainQueue.released.set_value();
        worker.join();
        pump();
    }
    EXPECT_TRUE(output->states.empty()) << "no answer for a closed widget";
}

TEST(PlacesSearchTest, SuggestsTimeZonePlacesByFoldedPrefix) {
    std::vector<std::vector<std::string>> answers;
    auto record = [&](const std::vector<KLVSpotViewModel>& spots) {
        answers.push_back(idsOf(spots));
        for (const auto& spot : spots) EXPECT_TRUE(spot.isSuggestion);
    };
    auto& service = KLVApplePlacesSearchService::sharedInstance();
    service.spotSuggestionsByQuery("Lisb", record);
    EXPECT_TRUE(answers.empty()) << "answers come on the main queue";
    // The shared search works on a worker of its own; only the latest query is answered, so each
    // is asked after the previous answer.
    const auto answered = [&](std::size_t n) { return RunLoop::runUntil([&] { return answers.size() == n; }, 30); };
    ASSERT_TRUE(answered(1));
    // Upper case and the accent are folded away on comparison, so "SÃO pa" is a prefix of "Sao
    // Paulo".
    service.spotSuggestionsByQuery("SÃO pa", record);
    ASSERT_TRUE(answered(2));
    // A query of blanks still gets an answer, an empty one; the wait for the third answer depends
    // on that.
    service.spotSuggestionsByQuery("  ", record);
    ASSERT_TRUE(answered(3));
    EXPECT_EQ(answers[0], std::vector<std::string>{"Lisbon"});
    EXPECT_EQ(answers[1], std::vector<std::string>{"Sao Paulo"});
    EXPECT_TRUE(answers[2].empty());

    std::optional<KLVSpotViewModel> resolved;
    service.spotForSuggestion("Lisbon", [&](const std::optional<KLVSpotViewModel>& spot, const std::optional<Error>&) {
        resolved = spot;
    });
    std::optional<Error> failure;
    service.spotForSuggestion("Atlantis", [&](const std::optional<KLVSpotViewModel>&, const std::optional<Error>& e) {
        failure = e;
    });
    // The two lookups may finish in either order, so the wait is for both. Their callbacks write
    // to local variables by reference, which is another reason not to go on before both have run.
    ASSERT_TRUE(RunLoop::runUntil([&] { return resolved && failure; }, 30));
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->name, "Lisbon");
    EXPECT_NEAR(resolved->lat, 38.7, 0.1);
    EXPECT_NEAR(resolved->lon, -9.1, 0.1);
    EXPECT_TRUE(failure);
}

// The latest reports of the listed spots, from the development backend: a second state carries
// them; spots without reports stay without.
TEST(SpotsWidgetReportsNet, ReportsFollowInASecondState) {
    testing::TempDir home{"kelvra-spots-reports"};
    ::setenv("KELVRA_HOME", home.path().c_str(), 1);
    testing::DevBackendProcess backend;
    ::setenv("KELVRA_BACKEND_URL", backend.baseURL().c_str(), 1);

    // Created only after the backend has started and both environment variables are set. It also
    // has to outlive the interactor, whose loadReports service refers to it by reference.
    KLVWeatherReportService reports;
    KLVSpotsWidgetInteractor::Services s;
    s.position = [] { return std::optional<KLVCoordinate2D>(); };
    s.locationAuthorized = [] { return false; };
    s.loadReports = [&](const std::vector<std::string>& ids, KLVSpotsWidgetInteractor::ReportsSuccess success,
                        KLVSpotsWidgetInteractor::ReportsFailure failure) {
        reports.loadReportsForSpotIDs(ids, KLVPagination(0, 1), std::move(success), std::move(failure));
    };
    s.windAlertSpotIDs = [] { return std::set<std::string>(); };
    s.favorites = [](std::int32_t) {
        Spots spots;
        for (const int id : {1, 2, 3, 4}) spots.push_back(makeSpot(id));
        return spots;
    };
    s.spotsCache = std::make_shared<KLVSpotsCache>();
    // Declared before the interactor so that it is destroyed after it: the interactor is given
    // only a plain pointer to the center.
    NotificationCenter center;
    s.center = &center;
    auto output = std::make_shared<SpotsRecordingOutput>();
    auto interactor = std::make_shared<KLVSpotsWidgetInteractor>(s);
    interactor->output = output;
    interactor->setCanShowReports(true);
    interactor->setQuery(KLVSpotsWidgetFavQuery::favoriteQueryWithSearchType(0));
    // The first state comes from within setQuery() with the list alone; the second needs the
    // network answer, so the run loop is driven for up to 10 seconds until it arrives.
    ASSERT_TRUE(RunLoop::runUntil([&] { return output->states.size() >= 2; }, 10));
    const auto& bySpot = output->states[1]->reportsBySpotID;
    ASSERT_FALSE(bySpot.empty());
    for (const auto& [spotID, report] : bySpot) {
        // Stops the test before the next lines dereference a missing report or a report without a
        // spot ID.
        ASSERT_TRUE(report && report->spotID);
        EXPECT_EQ(*report->spotID, spotID);
        EXPECT_TRUE(report->reportID && !report->reportID->empty());
    }
    // The second state repeats the full list of four spots and is not limited to those that have
    // reports.
    EXPECT_EQ(output->states[1]->spots.size(), 4u);
    EXPECT_TRUE(output->states[0]->reportsBySpotID.empty());
}

}  // namespace
}  // namespace kelvra
