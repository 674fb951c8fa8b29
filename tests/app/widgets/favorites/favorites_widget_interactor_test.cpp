// The favourites interactor over stand-in services: the order with pins first, the early stop
// and the republish of an unchanged list, the cache-first forecast load, the refresh flags after
// partial and failed loads, the bar type 0, and deleting a favourite.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/widgets/favorites/klv_favorites_widget_interactor.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/net/reachability.h"
#include "platform/net/url_error.h"
#include "pump.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

using Spots = std::vector<KLVSpotViewModel>;

// Items made from an id alone tie on both favourite count and latitude, so a test about order has
// to pass these values itself.
KLVSpotViewModel favorite(const std::string& id, std::int32_t type = KLVSpotViewModelTypeSpot, int favCount = 10,
                          double lat = 36) {
    KLVSpotViewModel spot;
    spot.ID = id;
    spot.name = spot.simplifiedName = "Spot " + id;
    spot.type = type;
    spot.favoriteCount = favCount;
    spot.lat = lat;
    spot.lon = -5.6;
    return spot;
}

// Works on a copy, so the caller's spot changes only if the result is assigned back, as in
// favorites[1] = pinnedAt(favorites[1], 300). Among pins the larger timestamp comes first.
KLVSpotViewModel pinnedAt(KLVSpotViewModel spot, std::int32_t timestamp) {
    spot.pinned = true;
    spot.modificationTimestamp = timestamp;
    return spot;
}

// A real storage object with no items in it. The tests look at whether a spot has an entry in the
// map, so an empty forecast is enough to count as loaded.
GFSDataStoragePtr emptyForecast() {
    return std::make_shared<GFSDataStorage>(std::nullopt, std::vector<GFSDataItemPtr>{});
}

// An id left out of the list gets no entry, which is how a test plays a partial answer: three ids
// for four favourites leave the fourth without a forecast.
KLVMultispotForecasts forecastsFor(const std::vector<std::string>& ids) {
    std::map<std::string, GFSDataStoragePtr> map;
    for (const auto& id : ids) map[id] = emptyForecast();
    return map;
}

// The cache answers at once, while each network request gets a promise that stays open until the
// test fulfils or rejects it. This lets a test look at the state while a load is still on its way.
struct StubForecasts : KLVForecastOnlineServiceInterface {
    std::vector<std::string> cachedIDs;  // answered at once from the "cache"
    std::vector<Promise<KLVMultispotForecasts>> network;
    // Filled together with the promises: entry i here holds the ids asked for by the request whose
    // promise is entry i there.
    std::vector<std::vector<std::string>> networkAsked;
    Promise<KLVMultispotForecasts> forecastsFromCacheForMultispots(
        std::shared_ptr<const KLVForecastMultispotQuery>) override {
        // An empty cache resolves with no value instead of failing, and the interactor then turns
        // to the network. The default is empty, so tests that set no cached ids exercise the
        // network path.
        if (cachedIDs.empty()) return Promise<KLVMultispotForecasts>::resolved(std::nullopt);
        return Promise<KLVMultispotForecasts>::resolved(forecastsFor(cachedIDs));
    }
    Promise<KLVMultispotForecasts> forecastsForMultispots(std::shared_ptr<const KLVForecastMultispotQuery> query,
                                                          bool) override {
        networkAsked.push_back(query->spotIDs());
        network.emplace_back();
        return network.back();
    }
};

// There is no cache step for stations: each list load is recorded and left open. The ids and the
// promises are kept in the same order, so the last of each belongs to the newest request.
struct StubStations : KLVMeteostationsServiceInterface {
    std::vector<Promise<KlvMeteostationDataAndRatePackRef>> loads;
    std::vector<std::vector<std::string>> asked;
    Promise<KLVMeteostationDataRef> loadMeteostationDataForID(const std::string&) override { return {}; }
    Promise<KlvMeteostationDataAndRatePackRef> loadDataForMeteostationIDs(const std::vector<std::string>& ids, bool,
                                                                          bool) override {
        asked.push_back(ids);
        loads.emplace_back();
        return loads.back();
    }
    // Each id gets a data object without meterings, enough to count as answered. Ids left out are
    // the shortfall.
    static KlvMeteostationDataAndRatePackRef packOf(const std::vector<std::string>& ids) {
        KlvMeteostationDataAndRatePack::DataById data;
        for (const auto& id : ids) data[id] = std::make_shared<KLVMeteostationData>(std::vector<KLVMeteosationMetering>{});
        return std::make_shared<KlvMeteostationDataAndRatePack>(data, KlvMeteostationDataAndRatePack::RatesById{});
    }
};

// Keeps the shared pointers, not copies of the states. A state the interactor changes in place
// therefore changes in earlier entries too, and tests can tell a republished object from a new one
// by comparing pointers.
struct FavoritesRecordingOutput : KLVSpotsWidgetInteractorOutput {
    std::vector<KLVSpotsWidgetStatePtr> states;
    void didLoadState(const KLVSpotsWidgetStatePtr& state) override { states.push_back(state); }
};

// The services read the fixture's position, favourites and bar type through lambdas when they are
// called. A test can thus change a member after the interactor is made, and the next load sees the
// new value. GoogleTest builds a new fixture for each test, so logs and requests start empty.
class FavoritesWidgetInteractorTest : public ::testing::Test {
protected:
    std::shared_ptr<KLVFavoritesWidgetInteractor> makeInteractor() {
        KLVSpotsWidgetInteractor::Services s;
        s.position = [this] { return position; };
        s.locationAuthorized = [] { return true; };
        s.favorites = [this](std::int32_t) { return favorites; };
        s.windAlertSpotIDs = [] { return std::set<std::string>{}; };
        s.center = &center;
        KLVFavoritesWidgetInteractor::FavoritesServices f;
        f.forecastService = forecasts;
        f.meteostationsService = stations;
        f.barType = [this] { return barType; };
        f.makeReachability = [this] { return monitor; };
        // Only writes the call down, for example "pin station m1" for id m1, type 1 and true. The
        // favourites list is untouched, so a test that wants the pin to show must also change the
        // list.
        f.setPinned = [this](const std::string& id, std::int32_t type, bool pinned) {
            calls.push_back((pinned ? "pin " : "unpin ") + std::string(type == 1 ? "station " : "spot ") + id);
        };
        f.toggleSpot = [this](const std::string& id) { calls.push_back("toggle spot " + id); };
        f.toggleMeteostation = [this](const std::string& id) { calls.push_back("toggle station " + id); };
        auto interactor = KLVFavoritesWidgetInteractor::create(s, f);
        // Joined before the interactor is handed out, so that no state from the first query is
        // missed.
        interactor->output = output;
        return interactor;
    }

    // Loads the favourites and answers every request with `answeredSpots` / `answeredStations`.
    std::shared_ptr<KLVFavoritesWidgetInteractor> loaded(const std::vector<std::string>& answeredSpots,
                                                        const std::vector<std::string>& answeredStations = {}) {
        // The first pump lets the requests go out and the second delivers the answers; requests
        // made during the second stay open. The loops go over all promises so far, so a test
        // calling this twice fulfils settled ones again and relies on that having no effect.
        auto interactor = makeInteractor();
        interactor->setQuery(KLVSpotsWidgetFavQuery::favoriteQueryWithSearchType(0));
        pump();
        for (auto& load : stations->loads) load.fulfill(StubStations::packOf(answeredStations));
        for (auto& load : forecasts->network) load.fulfill(forecastsFor(answeredSpots));
        pump();
        return interactor;
    }

    // Needs at least one published state. The cast to a reference throws if the state is of
    // another kind, which fails the test at once. The reference points into the newest state, so
    // call this again after each pump instead of keeping the result.
    const KLVFavoritesWidgetState& last() const {
        return dynamic_cast<const KLVFavoritesWidgetState&>(*output->states.back());
    }
    // Gives bare ids without the kind, so a spot and a station with the same id look alike here.
    std::vector<std::string> lastIDs() const {
        std::vector<std::string> ids;
        for (const auto& spot : last().spots) ids.push_back(spot.ID);
        return ids;
    }

    // Declared first, so virtual time is in force before the other members are built and until
    // they are gone.
    testing::ScopedVirtualClock clock;
    std::shared_ptr<net::ReachabilityMonitor> monitor;  // none unless a test watches the connection
    // Empty by default, which makes favourite count the order of unpinned items.
    std::optional<KLVCoordinate2D> position;
    Spots favorites;
    // Any test that expects requests needs a value other than 0.
    std::int64_t barType = 1;
    std::vector<std::string> calls;
    NotificationCenter center;
    std::shared_ptr<StubForecasts> forecasts = std::make_shared<StubForecasts>();
    std::shared_ptr<StubStations> stations = std::make_shared<StubStations>();
    std::shared_ptr<FavoritesRecordingOutput> output = std::make_shared<FavoritesRecordingOutput>();
};

TEST_F(FavoritesWidgetInteractorTest, NoFavouritesPublishesAnEmptyListWithoutRequests) {
    // The interactor is dropped at once; the states outlive it in the recording output.
    loaded({});
    ASSERT_FALSE(output->states.empty());
    EXPECT_TRUE(last().spots.empty());
    EXPECT_TRUE(forecasts->networkAsked.empty());
    EXPECT_TRUE(stations->loads.empty());
}

TEST_F(FavoritesWidgetInteractorTest, PinsComeFirstLatestFirstThenByDistanceOrFavouriteCount) {
    // The two plain spots are set against each other. From latitude 36, near is 0.1 degrees away
    // and far is 4, so near wins by distance; without a position far wins with 50 favourites to 1.
    favorites = {favorite("far", 0, 50, 40), favorite("near", 0, 1, 36.1), pinnedAt(favorite("p1"), 100),
                 pinnedAt(favorite("p2"), 200)};
    struct Case {
        std::optional<KLVCoordinate2D> position;
        std::vector<std::string> order;
    };
    for (const Case& c : {Case{KLVCoordinate2D{36, -5.6}, {"p2", "p1", "near", "far"}},
                          Case{std::nullopt, {"p2", "p1", "far", "near"}}}) {
        position = c.position;
        // Drops the states of the round before, so the order read below can only come from this
        // round's interactor.
        output->states.clear();
        loaded({"p1", "p2", "far", "near"});
        EXPECT_EQ(lastIDs(), c.order);
    }
}

TEST_F(FavoritesWidgetInteractorTest, UnchangedListWithDataIsRepublishedOnAPinAndOtherwiseIgnored) {
    favorites = {favorite("1"), favorite("2")};
    auto interactor = loaded({"1", "2"});
    // Holds the object itself, to be compared by identity after the pin.
    const auto state = output->states.back();
    const std::size_t requests = forecasts->networkAsked.size();

    const std::size_t before = output->states.size();
    interactor->reloadSpots();
    pump();
    EXPECT_EQ(output->states.size(), before + 1) << "no pin made here yet: rebuilt and republished";

    interactor->setSpotWithID("2", true);
    EXPECT_EQ(calls, std::vector<std::string>{"pin spot 2"});
    favorites[1] = pinnedAt(favorites[1], 300);
    interactor->reloadSpots();
    pump();
    EXPECT_EQ(output->states.back(), state) << "the same state object, changed in place";
    EXPECT_EQ(lastIDs(), (std::vector<std::string>{"2", "1"}));
    EXPECT_EQ(forecasts->networkAsked.size(), requests) << "nothing is loaded again";

    // This reload finds the same ids with data loaded and the pin already on show, so no further
    // state may appear.
    const std::size_t shown = output->states.size();
    interactor->reloadSpots();
    pump();
    EXPECT_EQ(output->states.size(), shown) << "the pin on show matches the last pin: nothing changed";
}

TEST_F(FavoritesWidgetInteractorTest, CachedForecastsNeedNoNetwork) {
    favorites = {favorite("1"), favorite("2")};
    forecasts->cachedIDs = {"1", "2"};
    // No answers are passed because no network promise should exist to take them.
    loaded({});
    EXPECT_TRUE(forecasts->networkAsked.empty());
    EXPECT_FALSE(last().isLoadingSpotsForecasts);
    EXPECT_EQ(last().forecastsBySpotID->size(), 2u);
    EXPECT_FALSE(last().canRefresh);
}

TEST_F(FavoritesWidgetInteractorTest, PartialForecastsOfferARefreshThatLoadsWithoutSpinners) {
    favorites = {favorite("1"), favorite("2"), favorite("3"), favorite("4")};
    // Spot 4 gets no entry, and that gap alone turns the refresh offer on.
    auto interactor = loaded({"1", "2", "3"});
    EXPECT_TRUE(last().canRefresh);
    EXPECT_FALSE(last().forecastsBySpotID->count("4"));

    // Asks for spinners, yet none may show, because three forecasts are already there to look at.
    // The request itself must still go out, which makes two in all with the first load.
    interactor->loadForecastsAnimated(true);
    pump();
    EXPECT_FALSE(last().isLoadingSpotsForecasts) << "the state already holds forecasts";
    ASSERT_EQ(forecasts->networkAsked.size(), 2u);
    forecasts->network.back().fulfill(forecastsFor({"1", "2", "3", "4"}));
    pump();
    EXPECT_FALSE(last().canRefresh);
}

TEST_F(FavoritesWidgetInteractorTest, StationShortfallOffersRefreshOnlyAfterAFailure) {
    favorites = {favorite("m1", 1), favorite("m2", 1), favorite("m3", 1)};
    // Two of three stations answer. Unlike the forecasts above, this gap does not turn the refresh
    // offer on.
    auto interactor = loaded({}, {"m1", "m2"});
    EXPECT_FALSE(last().canRefresh) << "a partial success leaves the flag as it was";
    EXPECT_FALSE(last().isLoadingMeteostationsData);

    // A list with other members is not the unchanged case, so the reload builds a new state and
    // asks for readings again. That newest request is the one rejected below.
    favorites = {favorite("m1", 1)};
    output->states.clear();
    interactor->reloadSpots();
    pump();
    EXPECT_TRUE(last().isLoadingMeteostationsData) << "a new list shows spinners";
    stations->loads.back().reject(Error::make("test", 1, "offline"));
    pump();
    EXPECT_TRUE(last().canRefresh);
    EXPECT_FALSE(last().isLoadingMeteostationsData);
}

TEST_F(FavoritesWidgetInteractorTest, SpotFailureWithoutDataOffersRefresh) {
    favorites = {favorite("1")};
    // Built by hand because the helper would answer the request before the spinner could be seen.
    auto interactor = makeInteractor();
    interactor->setQuery(KLVSpotsWidgetFavQuery::favoriteQueryWithSearchType(0));
    pump();
    EXPECT_TRUE(last().isLoadingSpotsForecasts);
    forecasts->network.back().reject(Error::make("test", 1, "offline"));
    pump();
    EXPECT_TRUE(last().canRefresh);
    EXPECT_FALSE(last().isLoadingSpotsForecasts);
}

// A connection that comes back loads again only what failed to load, once; what loaded is not
// asked for again.
TEST_F(FavoritesWidgetInteractorTest, TheConnectionComingBackReloadsOnlyWhatFailed) {
    // Declared before the reachability object, which holds paths inside it, so the folder is
    // removed last.
    testing::TempDir dir;
    net::Reachability reachability{net::Reachability::Options{dir / "no-route", dir / "no-route6", 3600}};
    // Set before the interactor is made, so that the factory in its services hands over this
    // monitor and not the empty default.
    monitor = std::make_shared<net::ReachabilityMonitor>(reachability);
    // A failure followed by a success makes one full trip offline and back. The success alone
    // would be no return, as nothing would have been lost before it.
    const auto connectionReturns = [&] {
        reachability.noteTransferFailed(net::urlError(net::kURLErrorNotConnectedToInternet));
        reachability.noteTransferSucceeded();
    };
    favorites = {favorite("1"), favorite("m1", 1)};
    auto interactor = makeInteractor();
    interactor->setQuery(KLVSpotsWidgetFavQuery::favoriteQueryWithSearchType(0));
    pump();
    // One load of each kind succeeds and the other fails, so the next return of the connection has
    // to tell them apart.
    forecasts->network.back().fulfill(forecastsFor({"1"}));
    stations->loads.back().reject(Error::make("test", 1, "timed out"));
    pump();
    ASSERT_EQ(forecasts->networkAsked.size(), 1u);
    ASSERT_EQ(stations->asked.size(), 1u);
    ASSERT_TRUE(interactor->canRefreshMeteostationsData());

    // The stations' readings, which failed, are asked again; the spots' forecasts are not.
    connectionReturns();
    // Waits for the request itself, as the news of the connection may need more than one pump to
    // arrive. Asserting it also ensures that the last promise fulfilled below is the new one.
    ASSERT_TRUE(RunLoop::runUntil([&] { return stations->asked.size() == 2u; }));
    EXPECT_EQ(forecasts->networkAsked.size(), 1u);
    stations->loads.back().fulfill(StubStations::packOf({"m1"}));
    pump();
    EXPECT_FALSE(last().canRefresh);

    // Everything has loaded: the next return asks nothing.
    connectionReturns();
    // The condition is never true, so the loop runs for the whole 0.3 seconds. That gives an
    // unwanted request time to appear before the counts are checked.
    RunLoop::runUntil([] { return false; }, 0.3);
    EXPECT_EQ(stations->asked.size(), 2u);
    EXPECT_EQ(forecasts->networkAsked.size(), 1u);
}

// A load of the spots whose forecasts are on their way sends nothing: their answer fills the
// state. Once it has come, a load asks again.
TEST_F(FavoritesWidgetInteractorTest, TheSameSpotsAreNotAskedForTwiceWhileOnTheirWay) {
    favorites = {favorite("1"), favorite("2")};
    auto interactor = makeInteractor();
    interactor->setQuery(KLVSpotsWidgetFavQuery::favoriteQueryWithSearchType(0));
    pump();
    // The first promise is still open here, so the count must stay at 1.
    interactor->loadForecastsAnimated(false);
    pump();
    ASSERT_EQ(forecasts->networkAsked.size(), 1u);
    forecasts->network.back().fulfill(forecastsFor({"1", "2"}));
    pump();
    EXPECT_EQ(last().forecastsBySpotID->size(), 2u);
    EXPECT_FALSE(last().isLoadingSpotsForecasts);

    // Asks again even though both forecasts are in the state: only an open request holds a load
    // back, not data already present. The cache is empty, so each load let through shows up as a
    // network request.
    interactor->loadForecastsAnimated(false);
    pump();
    EXPECT_EQ(forecasts->networkAsked.size(), 2u);
    forecasts->network.back().reject(Error::make("test", 1, "offline"));
    pump();
    interactor->loadForecastsAnimated(false);
    pump();
    EXPECT_EQ(forecasts->networkAsked.size(), 3u) << "a failed load is over too";
}

TEST_F(FavoritesWidgetInteractorTest, BarTypeOffLoadsNothingAndSettingsRepublishTheData) {
    favorites = {favorite("1"), favorite("m1", 1)};
    barType = 0;
    // Both favourites must still be listed; only the requests for their data are left out.
    loaded({});
    EXPECT_TRUE(forecasts->networkAsked.empty());
    EXPECT_TRUE(stations->loads.empty());
    EXPECT_EQ(last().spots.size(), 2u);

    barType = 1;
    auto interactor = loaded({"1"}, {"m1"});
    // Without this the notification posted below would not reach the interactor.
    interactor->subscribeToUpdates();
    // Counted over both services and compared after the setting changes, so a new request of
    // either kind would show.
    const std::size_t requests = forecasts->networkAsked.size() + stations->loads.size();
    barType = 0;
    center.post(KLVFavoritesWidgetInteractor::kFavoritesWidgetDidChange);
    pump();
    EXPECT_EQ(last().forecastsBySpotID->size(), 1u) << "the data stay for when the bar comes back";
    EXPECT_EQ(forecasts->networkAsked.size() + stations->loads.size(), requests);
}

TEST_F(FavoritesWidgetInteractorTest, DeletingTheLastPinnedItemClearsItsPinAndRemovesItByKind) {
    favorites = {favorite("1"), favorite("m1", 1)};
    auto interactor = loaded({"1"}, {"m1"});
    // The prefix selects the station; a bare id means a spot. It is taken off before the service
    // is called, so the log reads "pin station m1".
    interactor->setSpotWithID("meteostation:m1", true);
    // An empty id must do nothing, which shows in the expected log having no entry for it.
    interactor->deleteFromFavoritesSpotWithID("");
    // The pin is cleared before the favourite is removed, and the order of the log checks this.
    interactor->deleteFromFavoritesSpotWithID("meteostation:m1");
    EXPECT_FALSE(interactor->lastPinnedSpot());
    EXPECT_EQ(calls, (std::vector<std::string>{"pin station m1", "unpin station m1", "toggle station m1"}));
    interactor->deleteFromFavoritesSpotWithID("1");
    EXPECT_EQ(calls.back(), "toggle spot 1");
    EXPECT_FALSE(interactor->isPinnedSpotWithID("unknown"));
}

// Spot 1 and station 1, both favourites, are two items: both listed and loaded, and each pinned
// and removed as itself.
TEST_F(FavoritesWidgetInteractorTest, ASpotAndAStationOfOneIdAreTwoItems) {
    // Only the kind tells these two apart by identity, as both carry the id 1.
    favorites = {favorite("1"), favorite("1", KLVSpotViewModelTypeMeteostation, 10, 37)};
    auto interactor = loaded({"1"}, {"1"});
    ASSERT_EQ(last().spots.size(), 2u);
    // A spot counts 0 and a station 1, so a sum of 1 means one of each. The order is left open
    // because the two tie on favourite count and there is no position.
    EXPECT_EQ(last().spots[0].type + last().spots[1].type, KLVSpotViewModelTypeMeteostation);
    // Each service must be asked once, with the bare id of its own kind.
    EXPECT_EQ(forecasts->networkAsked, (std::vector<std::vector<std::string>>{{"1"}}));
    EXPECT_EQ(stations->asked, (std::vector<std::vector<std::string>>{{"1"}}));

    interactor->setSpotWithID("meteostation:1", true);
    // Index 1 is the station, so the pin lands on it and not on the spot with the same id.
    favorites[1] = pinnedAt(favorites[1], 300);
    interactor->reloadSpots();
    pump();
    EXPECT_TRUE(interactor->isPinnedSpotWithID("meteostation:1"));
    EXPECT_FALSE(interactor->isPinnedSpotWithID("1"));
    EXPECT_EQ(last().spots.front().type, KLVSpotViewModelTypeMeteostation) << "the pinned station comes first";
    // Removes the spot while its namesake is pinned. The log must name the spot in both calls, and
    // it shows that the unpin is sent even for an item that was not pinned.
    interactor->deleteFromFavoritesSpotWithID("1");
    EXPECT_EQ(calls, (std::vector<std::string>{"pin station 1", "unpin spot 1", "toggle spot 1"}));
}

}  // namespace
}  // namespace kelvra
