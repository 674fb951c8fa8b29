/*
 * Checks how the weather widget service chooses its place and loads a forecast for it. A picked
 * spot that is still stored comes first, then the nearest spot within five kilometres, then the
 * bare position. The service reads status, position and spots through lambdas over the fixture's
 * members, so a test changes a member and then calls `start` or `moveTo`. Both end by running the
 * main loop, because the answer of a search takes effect only there. Loads end in a fake executor,
 * whose promises the tests settle by hand.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/analytics/klv_log.h"
#include "app/core/yq_location_manager.h"
#include "app/widgets/today/klv_weather_widget_service.h"
#include "dates.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "temp_dir.h"

namespace kelvra::testing {
namespace {

// Turns metres into degrees of latitude: 900 m is about 0.0081 degrees. Test points are moved only
// north, because the length of a degree of longitude would change with the latitude.
constexpr double kMetresPerDegreeLat = 111195.08;
// A point `metres` north of (45, 10).
Location northOf(double metres) { return Location(45 + metres / kMetresPerDegreeLat, 10); }

// Only the latitude varies, so `metresNorth` is the distance from (45, 10). The name is never
// empty, which lets a test tell a stored spot from the bare position.
KLVSpotViewModel storedSpot(std::string id, double metresNorth) {
    KLVSpotViewModel spot;
    spot.ID = std::move(id);
    spot.name = "Spot " + spot.ID;
    spot.lat = northOf(metresNorth).coordinate().latitude;
    spot.lon = 10;
    spot.timeZoneName = "Europe/Rome";
    return spot;
}

// Keeps query and promise at the same index, so `promises[i]` answers `queries[i]`. A query of
// another type would be stored as null.
class WidgetForecastExecutor final : public KLVForecastQueryExecutorI {
public:
    KLVForecastPromise executeQuery(const KLVForecastQueryRef& query) override {
        queries.push_back(std::dynamic_pointer_cast<const KLVForecastByCoordinateQuery>(query));
        promises.emplace_back();
        return promises.back();
    }
    std::vector<std::shared_ptr<const KLVForecastByCoordinateQuery>> queries;
    std::vector<KLVForecastPromise> promises;
};

class WeatherWidgetServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::runPending();
        // The block holds `this`, so the token is kept to remove the observer before the fixture
        // goes away.
        changedToken = NotificationCenter::defaultCenter().addObserverForName(
            KLVWeatherWidgetServiceDidUpdateNearbySpotNotification, nullptr, nullptr,
            [this](const Notification&) { ++spotChanges; });
    }
    // The observer goes first, so that nothing the service or the run loop still does can reach
    // the counter.
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(changedToken);
        service.reset();
        RunLoop::runPending();
    }

    // May be called again within a test. The new service is created before the old one is
    // released, and searches, queries and defaults carry over.
    void start() {
        KLVWeatherWidgetService::Dependencies deps;
        deps.forecastExecutor = executor;
        deps.locationStatus = [this] { return status; };
        deps.location = [this] { return location; };
        deps.spotByID = [this](const std::string& id) -> std::optional<KLVSpotViewModel> {
            for (const auto& spot : stored)
                if (spot.ID == id) return spot;
            return std::nullopt;
        };
        // Answers at once, on the caller's thread; the service must still take it to the main queue.
        deps.findNearbySpot = [this](KLVCoordinate2D at, KLVWeatherWidgetService::SpotBlock block) {
            searches.push_back(at);
            // With `answerSearches` off the block is put aside, and the test calls it when the
            // answer should come.
            if (answerSearches) block(nearest);
            else heldSearches.push_back(std::move(block));
        };
        deps.showWeatherWidgetOnMain = [this] { return setting; };
        deps.defaults = &defaults;
        service = KLVWeatherWidgetService::create(std::move(deps));
        RunLoop::runPending();
    }
    // The notification carries no position; the service reads it through `deps.location`, so the
    // member has to be set before the post.
    void moveTo(Location to) {
        location = to;
        NotificationCenter::defaultCenter().post({kEventLocationManagerDidUpdateLocation, {}, nullptr, {}});
        RunLoop::runPending();
    }

    TempDir dir;
    UserDefaults defaults{dir / "defaults.json"};
    std::shared_ptr<WidgetForecastExecutor> executor = std::make_shared<WidgetForecastExecutor>();
    std::int32_t status = 4;
    bool setting = true;
    std::optional<Location> location = northOf(0);
    std::vector<KLVSpotViewModel> stored;
    std::optional<KLVSpotViewModel> nearest;
    bool answerSearches = true;
    std::vector<KLVWeatherWidgetService::SpotBlock> heldSearches;
    std::vector<KLVCoordinate2D> searches;
    int spotChanges = 0;
    const void* changedToken = nullptr;
    std::shared_ptr<KLVWeatherWidgetService> service;
};

// The setting and the status must both allow it: a true setting fails with status 2 or 0, and
// status 4 fails with the setting off.
TEST_F(WeatherWidgetServiceTest, EnabledNeedsTheSettingAndAnAuthorisedStatus) {
    struct Case {
        bool setting;
        std::int32_t status;
        bool enabled;
    };
    for (const Case& c : {Case{true, 3, true}, Case{true, 4, true}, Case{true, 2, false}, Case{true, 0, false},
                          Case{false, 4, false}}) {
        setting = c.setting;
        status = c.status;
        searches.clear();
        start();
        EXPECT_EQ(service->enabled(), c.enabled) << c.setting << " " << c.status;
        // Only an enabled service looks at the position on start.
        EXPECT_EQ(searches.size(), c.enabled ? 1u : 0u);
    }
}

// The limit is tested 100 m to either side. A spot at 5100 m does not leave the service without a
// place: it uses one at the position itself, with empty ID and name.
TEST_F(WeatherWidgetServiceTest, TheNearestSpotCountsWithinFiveKilometres) {
    struct Case {
        double metres;
        bool used;
    };
    for (const Case& c : {Case{4900, true}, Case{5100, false}}) {
        nearest = storedSpot("7", c.metres);
        start();
        ASSERT_TRUE(service->nearbySpot());
        if (c.used) {
            EXPECT_EQ(service->nearbySpot()->ID, "7");
        } else {
            EXPECT_EQ(service->nearbySpot()->ID, "");
            EXPECT_EQ(service->nearbySpot()->name, "");
            EXPECT_EQ(service->nearbySpot()->coordinate(), (KLVCoordinate2D{45, 10}));
        }
    }
    // No spot at all: the position stands in.
    nearest.reset();
    start();
    ASSERT_TRUE(service->nearbySpot());
    EXPECT_EQ(service->nearbySpot()->coordinate(), (KLVCoordinate2D{45, 10}));
}

// The answer is given by hand, so the moment between answer and run loop can be seen: neither the
// spot nor the notification is there yet.
TEST_F(WeatherWidgetServiceTest, TheAnswerReachesTheSpotOnlyOnTheMainQueue) {
    nearest = storedSpot("7", 100);
    answerSearches = false;
    start();
    ASSERT_EQ(heldSearches.size(), 1u);
    heldSearches[0](nearest);
    EXPECT_FALSE(service->nearbySpot());
    EXPECT_EQ(spotChanges, 0);
    RunLoop::runPending();
    ASSERT_TRUE(service->nearbySpot());
    EXPECT_EQ(service->nearbySpot()->ID, "7");
    EXPECT_EQ(spotChanges, 1);
}

// The distance counts from the last search, not from the last position. 900 m does not search, but
// 1100 m does, although it is only 200 m further on.
TEST_F(WeatherWidgetServiceTest, OnlyAMoveOfMoreThanAKilometreSearchesAgain) {
    nearest = storedSpot("7", 100);
    start();
    ASSERT_EQ(searches.size(), 1u);
    moveTo(northOf(900));
    EXPECT_EQ(searches.size(), 1u);
    moveTo(northOf(1100));
    ASSERT_EQ(searches.size(), 2u);
    EXPECT_NEAR(searches[1].latitude, northOf(1100).coordinate().latitude, 1e-9);
    // One notification per answered search, even though both found the same spot.
    EXPECT_EQ(spotChanges, 2);
}

TEST_F(WeatherWidgetServiceTest, PermissionLostAndRegainedAtTheSamePlaceFindsTheSpotAgain) {
    nearest = storedSpot("7", 100);
    start();
    status = 2;
    moveTo(northOf(1100));
    EXPECT_FALSE(service->nearbySpot());
    // Back within a kilometre of the last search, which found nothing.
    status = 4;
    // This point is 500 m from the first search and 600 m from the place where permission was
    // missing, so the distance rule alone would skip the search and leave the widget without a
    // spot.
    moveTo(northOf(500));
    ASSERT_TRUE(service->nearbySpot());
    EXPECT_EQ(service->nearbySpot()->ID, "7");
}

// The picked spot is 50 km away and still wins over one at 100 m, since the five-kilometre limit
// applies only to the nearest spot.
TEST_F(WeatherWidgetServiceTest, APickedSpotWinsWhileItIsStored) {
    stored = {storedSpot("42", 50000)};
    nearest = storedSpot("7", 100);
    defaults.setString("widget_spot_id", "42");
    start();
    EXPECT_TRUE(searches.empty());
    ASSERT_TRUE(service->nearbySpot());
    EXPECT_EQ(service->nearbySpot()->ID, "42");

    // A picked spot that is no longer stored: the position decides.
    service->setForceSpotID("43");
    RunLoop::runPending();
    EXPECT_EQ(defaults.string("widget_spot_id"), "43");
    EXPECT_EQ(service->nearbySpot()->ID, "7");

    // A stored spot is taken at once, with no run of the main loop, because no search is needed.
    service->setForceSpotID("42");
    EXPECT_EQ(service->nearbySpot()->ID, "42");
    service->setForceSpotID(std::nullopt);
    RunLoop::runPending();
    // Clearing the choice removes the key instead of storing an empty value.
    EXPECT_FALSE(defaults.contains("widget_spot_id"));
    EXPECT_EQ(service->nearbySpot()->ID, "7");
}

// The bounds are whole days in the spot's zone, here Tokyo instead of the helper's Rome: from 10
// June, three days back gives the 7th at 00:00:00 and five ahead the 15th at 23:59:59.
TEST_F(WeatherWidgetServiceTest, TheQueryCoversThreeDaysBackToFiveDaysAheadInTheSpotsZone) {
    KLVSpotViewModel spot = storedSpot("42", 0);
    spot.timeZoneName = "Asia/Tokyo";
    const Date now = utcDate(2026, 6, 10, 10, 0, 0, 9);
    auto query = KLVWeatherWidgetService::forecastQueryForSpot(spot, now, false);
    EXPECT_EQ(query->fromDate, utcDate(2026, 6, 7, 0, 0, 0, 9));
    EXPECT_EQ(query->toDate, utcDate(2026, 6, 15, 23, 59, 59, 9));
    EXPECT_EQ(query->step, 3600u);
    EXPECT_EQ(query->models, (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(query->additionalFields, 66);
    EXPECT_EQ(query->spotId, "42");
    EXPECT_FALSE(query->canUseCache());

    // A place that is only a position has an empty ID, and the query then carries no ID at all.
    spot.ID.clear();
    EXPECT_FALSE(KLVWeatherWidgetService::forecastQueryForSpot(spot, now, true)->spotId);
}

TEST_F(WeatherWidgetServiceTest, ALoadCallsExactlyOneBlockAndClearsLoading) {
    nearest = storedSpot("7", 100);
    start();
    // Both blocks write into one list, so a load that called two of them, or none, would show in
    // the final comparison.
    std::vector<std::string> outcomes;
    auto load = [&](bool cache) {
        service->loadForecastCanUseCache(
            cache, [&](const GFSDataStoragePtr&) { outcomes.push_back("ok"); },
            [&](const Error& e) { outcomes.push_back(e.description); });
    };
    load(true);
    EXPECT_TRUE(service->isLoading());
    ASSERT_EQ(executor->queries.size(), 1u);
    EXPECT_TRUE(executor->queries[0]->canUseCache());
    EXPECT_EQ(executor->queries[0]->spotId, "7");
    // A null response still counts as success.
    executor->promises[0].fulfill(nullptr);
    RunLoop::runPending();
    EXPECT_FALSE(service->isLoading());

    load(false);
    EXPECT_FALSE(executor->queries[1]->canUseCache());
    executor->promises[1].reject(Error::make("net", 5, "offline"));
    RunLoop::runPending();
    EXPECT_FALSE(service->isLoading());
    EXPECT_EQ(outcomes, (std::vector<std::string>{"ok", "offline"}));
}

TEST_F(WeatherWidgetServiceTest, ALoadWithoutAPlaceWaitsForTheSearchOrFailsAtOnce) {
    nearest = storedSpot("7", 100);
    answerSearches = false;
    start();
    auto log = std::make_shared<KlgMemoryLog>();
    KlvLog::setDefault(std::make_shared<KlvLog>(log));
    const auto errorLines = [&] {
        int lines = 0;
        for (const auto& record : log->records()) lines += record.level == KlgLogLevel::error;
        return lines;
    };
    int failures = 0;
    // No success block is passed, because no request in this test is ever answered.
    auto load = [&] { service->loadForecastCanUseCache(false, nullptr, [&](const Error& e) {
        EXPECT_EQ(e, KLVWeatherWidgetServiceNoPlaceError());
        ++failures;
    }); };
    // A search is out: the load waits, with no error line, and then runs for the place it sets.
    load();
    EXPECT_TRUE(executor->queries.empty());
    EXPECT_EQ(errorLines(), 0) << "waiting for the first place is no failure";
    heldSearches[0](nearest);
    RunLoop::runPending();
    ASSERT_EQ(executor->queries.size(), 1u);
    EXPECT_EQ(executor->queries[0]->spotId, "7");

    // No permission, no answer yet to the question for it, or no position yet: the load fails at
    // once; only the refused permission is an error.
    struct Case {
        std::int32_t status;
        std::optional<Location> position;
        int errorLines;
    };
    // The last case is authorised but has no position, so no search is out and, unlike the first
    // load, there is nothing to wait for.
    for (const Case& c : {Case{2, northOf(0), 1}, Case{1, northOf(0), 1}, Case{0, northOf(0), 0},
                          Case{4, std::nullopt, 0}}) {
        status = c.status;
        location = c.position;
        failures = 0;
        start();
        // Cleared after `start`, so that only lines written by the load are counted.
        log->clear();
        load();
        EXPECT_EQ(failures, 1) << c.status;
        EXPECT_EQ(errorLines(), c.errorLines) << c.status;
        if (c.errorLines) {
            EXPECT_EQ(log->records().back(), (KlgMemoryLog::Record{KlgLogLevel::error, "Cant load forecast"}));
        }
    }
    // The default log is shared by the whole process, so it is put back for the tests that follow.
    KlvLog::setDefault(nullptr);
    // Still the one query of the first load: none of the failing ones got as far as the executor.
    EXPECT_EQ(executor->queries.size(), 1u);
}

}  // namespace
}  // namespace kelvra::testing
