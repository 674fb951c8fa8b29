// The offline spot forecasts: the favourites limit, which spots a run fetches, what is stored and
// counted, and which completions a run answers.

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/analytics/klv_log.h"
#include "app/core/yq_session.h"
#include "app/data/klv_forecast_query.h"
#include "app/offline/klv_offline_spot_service.h"
#include "app/search/klv_favorite_manager.h"
#include "event_names.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "recorder.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// Answers every forecast query with `reply` (or the spot's failure), or holds the answers back.
class FakeSpotAPI final : public KLVOfflineSpotAPIServiceInterface {
public:
    // What one query carried, kept so that tests can check which spots were asked for and with
    // which step.
    struct Asked {
        std::string spotID;
        KLVForecastCoordinate coord;
        std::uint64_t step;
    };

    // The lock lets queries arrive on another thread while the test polls the counts. The
    // reference cast throws on any other kind of query, so a wrong type cannot pass unnoticed.
    KLVForecastPromise loadForecastForQuery(const KLVForecastQueryRef& query) override {
        const auto& q = dynamic_cast<const KLVForecastByCoordinateQuery&>(*query);
        std::lock_guard lock(mutex_);
        // Recorded before the answer is chosen, so held and failing queries count as asked too.
        asked_.push_back({q.spotId.value_or(""), q.coord, q.step});
        // Holding comes before failures, so a held query is later fulfilled even if its spot is
        // listed to fail. The promise kept here and the one returned share their result, which is
        // how releaseHeld reaches the caller.
        if (hold) return held_.emplace_back();
        if (auto it = failures.find(q.spotId.value_or("")); it != failures.end())
            return KLVForecastPromise::rejected(it->second);
        return KLVForecastPromise::resolved(std::make_shared<KLVForecastByCoordinateResponse>(nullptr, reply));
    }
    std::vector<Asked> asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }
    // Sorted because the order in which spots are asked is not part of what is tested; the
    // expected list has to be sorted as well.
    std::vector<std::string> askedIDs() const {
        std::vector<std::string> ids;
        for (const auto& a : asked()) ids.push_back(a.spotID);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    std::size_t heldCount() const {
        std::lock_guard lock(mutex_);
        return held_.size();
    }
    // The promises are taken out under the lock but fulfilled after it is released. A handler that
    // asks for another forecast would otherwise lock the same mutex again and hang. The answer is
    // `reply` as it stands now, not as it was when the query came.
    void releaseHeld() {
        std::vector<KLVForecastPromise> held;
        {
            std::lock_guard lock(mutex_);
            held.swap(held_);
        }
        for (auto& p : held) p.fulfill(std::make_shared<KLVForecastByCoordinateResponse>(nullptr, reply));
    }

    nlohmann::json reply = {{"forecastTimestamp", 1700000000}, {"models", nlohmann::json::array()}};
    std::map<std::string, Error> failures;
    bool hold = false;

private:
    mutable std::mutex mutex_;
    std::vector<Asked> asked_;
    std::vector<KLVForecastPromise> held_;
};

KLVSpotViewModel spotAt(const std::string& id, double lat, double lon) {
    KLVSpotViewModel spot;
    spot.ID = id;
    spot.lat = lat;
    spot.lon = lon;
    return spot;
}

// The step and the updated date are what decide whether a run fetches the spot again, so tests
// choose both; the dictionary is just a marker.
KLVOfflineSpotForecast storedForecast(double lat, double lon, bool everyHour, Date updated) {
    KLVOfflineSpotForecast forecast;
    forecast.coord = {lat, lon};
    forecast.everyHour = everyHour;
    forecast.updatedDate = updated;
    forecast.gfsDict = {{"stored", true}};
    return forecast;
}

class OfflineSpotServiceTest : public ::testing::Test {
protected:
    // The two lambdas read the fixture's fields at each call, so a test can change `favourites` or
    // `everyHour` after the service exists and the next run sees it.
    void SetUp() override {
        KlvLog::setDefault(std::make_shared<KlvLog>(log));
        KLVOfflineSpotService::Options options;
        options.rootDir = dir.path();
        options.apiService = api;
        options.favoriteSpots = [this] { return favourites; };
        options.everyHour = [this] { return everyHour; };
        service = KLVOfflineSpotService::create(options);
    }
    // The service goes first, while the log it writes to is still installed and the fields its
    // lambdas read are still alive.
    void TearDown() override {
        service = nullptr;
        KlvLog::setDefault(nullptr);
    }
    // Runs an update and waits for its completion.
    std::optional<Error> update() {
        testing::Recorder<std::optional<Error>> ends;
        service->updateForecastWithCompletionBlock([&](const std::optional<Error>& e) { ends.add(e); });
        EXPECT_TRUE(RunLoop::runUntil([&] { return ends.size() > 0; }, 10));
        // The completion can come before the worker is empty, so the store is looked at only after
        // this wait.
        settle();
        // A run that never ends comes back as the error "no end", so it cannot be mistaken for
        // success, which is nullopt.
        return ends.size() ? ends.values()[0] : std::optional<Error>(Error::make("test", 0, "no end"));
    }
    // Pumps the main queue until the worker has nothing left (its loads end there).
    void settle() { EXPECT_TRUE(RunLoop::runUntil([&] { return service->worker().operationCount() == 0; }, 10)); }
    bool logged(const std::string& message) const {
        for (const auto& r : log->records())
            if (r.message == message) return true;
        return false;
    }
    KLVOfflineSpotDBServiceInterface& db() { return *service->dbService(); }

    testing::TempDir dir{"offline-spot"};
    std::shared_ptr<KlgMemoryLog> log = std::make_shared<KlgMemoryLog>();
    testing::ScopedEventNames events;
    std::shared_ptr<FakeSpotAPI> api = std::make_shared<FakeSpotAPI>();
    std::vector<KLVSpotViewModel> favourites;
    bool everyHour = true;
    std::shared_ptr<KLVOfflineSpotService> service;
};

TEST_F(OfflineSpotServiceTest, AFavouritesChangeUpdatesUpToFiftySpotsAndSwitchesSyncOffBeyond) {
    // 50 must come first: the recorded events and log lines are not cleared between passes, so
    // those from the pass with 51 would break the zero expected for 50.
    for (const std::size_t count : {50u, 51u}) {
        SCOPED_TRACE(count);
        favourites.clear();
        // Each spot gets its own latitude, 40, 40.01 and so on, since forecasts are looked up by
        // coordinate. Spot 0 at {40, 3} is the one probed below.
        for (std::size_t i = 0; i < count; ++i) favourites.push_back(spotAt(std::to_string(i), 40 + i * 0.01, 3));
        // Enabling starts a run of its own, and the assert below wants its forecast stored for 51
        // favourites too: the limit takes effect at the favourites change, not here.
        service->enableSync();
        settle();
        RunLoop::runUntil([&] { return db().forecastMetaForCoordinate({40, 3}).has_value(); }, 10);
        ASSERT_TRUE(db().forecastMetaForCoordinate({40, 3}));

        // Enabling has already asked for forecasts, so only the queries after this point are
        // counted.
        const std::size_t askedBefore = api->asked().size();
        everyHour = !everyHour;  // so that an update fetches every spot again
        NotificationCenter::defaultCenter().post(KLVFavoriteManager::kEventFavoriteChanged);
        settle();
        const bool overLimit = count > service->maxFavSpotsCount();
        EXPECT_EQ(api->asked().size() - askedBefore, overLimit ? 0 : count);
        EXPECT_EQ(service->syncEnabled(), !overLimit);
        EXPECT_EQ(db().forecastMetaForCoordinate({40, 3}).has_value(), !overLimit) << "the store is wiped";
        EXPECT_EQ(logged("[OFFLINE_SPOT] Spot limits(51,50), disabling sync"), overLimit);
        const auto names = events.names();
        EXPECT_EQ(std::count(names.begin(), names.end(), "offline_spot_spots_limit"), overLimit ? 1 : 0);
        // Leaves the pass with 50 switched off, as the limit does for 51, so the next pass enables
        // sync afresh.
        if (!overLimit) service->disabledSync();
    }
}

TEST_F(OfflineSpotServiceTest, ARunFetchesMissingStaleAndOtherStepSpotsOnly) {
    // With real time running, the forecast aged exactly 21600 seconds could pass the six-hour
    // limit before the run reads it.
    testing::ScopedVirtualClock clock;  // ages to the second
    const Date now = Date::now();
    // A stored forecast is good up to and including six hours, 21600 seconds, and stale one second
    // later. A recent one is fetched all the same if its step differs from the current setting.
    const struct {
        const char* id;
        double ageSeconds;  // of the stored forecast; negative: none stored
        bool storedEveryHour;
        bool fetched;
    } cases[] = {
        {"fresh", 60, true, false},     {"six-hours", 21600, true, false},
        {"stale", 21601, true, true},   {"other-step", 60, false, true},
        {"missing", -1, true, true},
    };
    // The latitude goes up by one per spot, from 11 to 15, so no two share a stored forecast.
    double lat = 10;
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        favourites.push_back(spotAt(c.id, ++lat, 5));
        if (c.ageSeconds >= 0) {
            ASSERT_TRUE(db().saveSpotForecast(storedForecast(lat, 5, c.storedEveryHour, now - c.ageSeconds)));
        }
        if (c.fetched) expected.push_back(c.id);
    }
    std::sort(expected.begin(), expected.end());
    // Sets the flag in the store directly. Calling enableSync would start a run of its own and mix
    // its queries with those checked here.
    db().setSyncEnabled(true);
    EXPECT_FALSE(update());
    EXPECT_EQ(api->askedIDs(), expected);
    // One-hour steps are asked for as 3600 seconds.
    for (const auto& a : api->asked()) EXPECT_EQ(a.step, 3600u);

    // Switching to three-hour steps makes every spot other-step.
    everyHour = false;
    // The first run left all five spots with fresh hourly forecasts, so the change asks for five
    // more on top of its three: eight in all.
    NotificationCenter::defaultCenter().post(kEventForecastTypeChangedNotification);
    RunLoop::runUntil([&] { return api->asked().size() == expected.size() + favourites.size(); }, 10);
    EXPECT_EQ(api->asked().size(), expected.size() + favourites.size());
}

TEST_F(OfflineSpotServiceTest, ARunStoresAllButTheNullIslandAndCountsOnlyWhatItStored) {
    // Only a coordinate with both parts zero is left out. A zero in one part is a real place, so
    // the spots on the equator and on the meridian are stored.
    favourites = {spotAt("equator", 0, 10), spotAt("meridian", 51.5, 0), spotAt("null-island", 0, 0)};
    db().setSyncEnabled(true);
    testing::Recorder<std::optional<Date>> dates;
    struct Listener : KLVOfflineFavSpotServiceDelegate {
        testing::Recorder<std::optional<Date>>* dates;
        void offlineSpotForecastServiceDidUpdateForecast(KLVOfflineSpotService&, const std::optional<Date>& d) override {
            dates->add(d);
        }
    };
    auto listener = std::make_shared<Listener>();
    listener->dates = &dates;
    service->addDelegate(listener);
    // Without the timestamp the forecast must be dated by the clock, so its date cannot lie before
    // `before`, taken just ahead of the run.
    api->reply.erase("forecastTimestamp");
    const Date before = Date::now();

    EXPECT_FALSE(update());
    const auto equator = service->forecastForCoordinate({0, 10});
    ASSERT_TRUE(equator);
    EXPECT_GE(equator->updatedDate, before) << "no forecastTimestamp: stored as made now";
    ASSERT_TRUE(equator->gfsText);
    // Compared as parsed JSON, so spacing in the stored text does not matter.
    EXPECT_EQ(nlohmann::json::parse(*equator->gfsText), api->reply) << "read back as the stored text";
    EXPECT_TRUE(service->forecastForCoordinate({51.5, 0}));
    EXPECT_FALSE(service->forecastForCoordinate({0, 0}));
    EXPECT_FALSE(service->forecastForCoordinate({0, 10.000000001})) << "only the exact coordinate";
    // Three spots were answered but two were stored, and the count follows the store.
    EXPECT_TRUE(logged("[OFFLINE_SPOT] Did finish update operation, updatedCount=2, errors ()"));
    // The delegate hears once per run, not once per spot, and gets the same date the service then
    // reports.
    ASSERT_EQ(dates.size(), 1u);
    EXPECT_EQ(dates.values()[0], service->lastSyncDate());
}

TEST_F(OfflineSpotServiceTest, ARunWithNothingToFetchKeepsTheLastSyncDateAndAFailureReachesTheCompletion) {
    // A minute old and hourly like the setting, so neither spot needs fetching.
    const Date fresh = Date::now() - 60;
    favourites = {spotAt("a", 1, 1), spotAt("b", 2, 2)};
    ASSERT_TRUE(db().saveSpotForecast(storedForecast(1, 1, true, fresh)));
    ASSERT_TRUE(db().saveSpotForecast(storedForecast(2, 2, true, fresh)));
    db().setSyncEnabled(true);
    // A date far in the past, so that any write of the current time would show. A run that fetches
    // nothing still completes without an error and leaves this date alone.
    db().setLastSyncDate(Date(1600000000));
    EXPECT_FALSE(update());
    EXPECT_TRUE(api->asked().empty());
    EXPECT_EQ(service->lastSyncDate(), Date(1600000000));

    // The first two spots are still fresh, so the second run asks only for "c", which fails, and
    // "d", which succeeds.
    favourites.push_back(spotAt("c", 3, 3));
    favourites.push_back(spotAt("d", 4, 4));
    api->failures.emplace("c", Error::make("NSURLErrorDomain", -1001, "timed out"));
    const auto error = update();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description, "timed out");
    EXPECT_TRUE(service->forecastForCoordinate({4, 4})) << "the other spots go on";
    // One stored spot is enough to move the date forward, even though the run ends with an error.
    EXPECT_GT(*service->lastSyncDate(), Date(1600000000));
}

TEST_F(OfflineSpotServiceTest, AReplacedRunIsAnsweredWhenTheNewerEndsAndDisablingAnswersAtOnce) {
    favourites = {spotAt("a", 1, 1)};
    db().setSyncEnabled(true);
    // With the answers held back, a run stays under way until the test releases it.
    api->hold = true;
    testing::Recorder<std::string> ends;
    service->updateForecastWithCompletionBlock([&](const std::optional<Error>& e) { ends.add(e ? "first error" : "first"); });
    // Waiting for the first run's query makes sure it has really started before the second
    // replaces it.
    ASSERT_TRUE(RunLoop::runUntil([&] { return api->heldCount() == 1; }, 10));
    service->updateForecastWithCompletionBlock([&](const std::optional<Error>& e) { ends.add(e ? "second error" : "second"); });
    // The newer run asks for the same spot again instead of sharing the older query, hence two
    // held. Replacing the first run does not yet answer its completion.
    ASSERT_TRUE(RunLoop::runUntil([&] { return api->heldCount() == 2; }, 10));
    EXPECT_EQ(ends.size(), 0u);

    api->releaseHeld();
    ASSERT_TRUE(RunLoop::runUntil([&] { return ends.size() == 2; }, 10));
    settle();
    // The condition is never true, so this pumps the loop for the full 0.1 seconds and gives a
    // second call to either completion time to show up.
    RunLoop::runUntil([] { return false; }, 0.1);
    EXPECT_EQ(ends.values(), (std::vector<std::string>{"first", "second"})) << "each once, with the newer run's result";
    EXPECT_TRUE(service->forecastForCoordinate({1, 1}));

    // Off while a run waits: its completion hears at once; off, an update never answers.
    db().setLastSyncDate(std::nullopt);
    // A spot with nothing stored, so the run has to ask. Answers are still held and the earlier
    // ones are gone, so one held query means this run is waiting.
    favourites = {spotAt("b", 2, 2)};
    testing::Recorder<Error> disabled;
    service->updateForecastWithCompletionBlock([&](const std::optional<Error>& e) { if (e) disabled.add(*e); });
    ASSERT_TRUE(RunLoop::runUntil([&] { return api->heldCount() == 1; }, 10));
    service->disabledSync();
    // The loop is not pumped between the two lines, so the waiting completion must be called
    // inside disabledSync itself.
    ASSERT_EQ(disabled.size(), 1u);
    EXPECT_EQ(disabled.values()[0].code, 2147483647);
    EXPECT_FALSE(service->syncEnabled());
    // Switching off also wipes what earlier runs stored.
    EXPECT_FALSE(service->forecastForCoordinate({1, 1}));

    bool called = false;
    service->updateForecastWithCompletionBlock([&](const std::optional<Error>&) { called = true; });
    // Answers the query left over from the run that was cut off. The pump after it gives both that
    // load and the refused update time to do something wrong.
    api->releaseHeld();
    RunLoop::runUntil([] { return false; }, 0.2);
    EXPECT_FALSE(called);
    EXPECT_FALSE(service->forecastForCoordinate({2, 2})) << "a load in flight stores nothing after the wipe";
}

// A timestamp counts as a number or as text, with spaces around it and a fraction allowed. Zero,
// text that is no number, a missing key and a null reply fall back to `now`, which differs from
// all the timestamps used, so the two outcomes cannot be confused.
TEST(KLVOfflineSpotSyncOperation, TheForecastDateIsThePositiveTimestampOfTheReplyElseNow) {
    const Date now(1800000000);
    const struct {
        nlohmann::json reply;
        double expected;
    } cases[] = {
        {{{"forecastTimestamp", 1700000000}}, 1700000000}, {{{"forecastTimestamp", "1700000000"}}, 1700000000},
        {{{"forecastTimestamp", " 1700000000.5 "}}, 1700000000.5},
        {{{"forecastTimestamp", 0}}, 1800000000},          {{{"forecastTimestamp", "soon"}}, 1800000000},
        {nlohmann::json::object(), 1800000000},            {nullptr, 1800000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KLVOfflineSpotSyncOperation::forecastDateOfReply(c.reply, now).seconds, c.expected) << c.reply.dump();
}

}  // namespace
}  // namespace kelvra
