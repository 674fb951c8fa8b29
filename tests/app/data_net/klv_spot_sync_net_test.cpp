// The spot and station synchronisation against the development backend, on a spots database made
// from the built seed (whose sync dates are the fixture catalogue's time).

#include <gtest/gtest.h>

#include "app/analytics/klv_log.h"
#include "app/data/klv_api.h"
#include "app/data/klv_realm_manager.h"
#include "app/data/klv_spot.h"
#include "app/data/klv_spot_sync.h"
#include "data_net_support.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/run_loop.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra::testing {
namespace {

// Runs the synchronisation service on a temporary database and checks the requests it sends, the
// rows it stores and the dates it keeps. Each test scripts the backend's answers with putJson,
// starts a run and pumps the main queue until the run has ended; sentSyncRequests() then turns the
// backend's request log into records that can be compared. Spots and stations keep separate dates,
// and each date moves on only when its own phase has finished, so a retry asks again from where
// the failed phase stood. The retry tests put a virtual clock in place of real waiting.
constexpr std::int64_t kCatalogueTime = 1704067200;  // the seed's sync dates
// One day after the seed, 1704153600, so a request sent with the old date cannot be mistaken for
// one sent with the new date.
constexpr std::int64_t kChangeTime = kCatalogueTime + 86400;

// One synchronisation request, cut down to what the tests compare. The values stay text, as
// received, and page is left empty for stations.
struct SentSync {
    std::string method;
    std::string timestamp;  // "timestamp", or "modificationTimestamp" for stations
    std::string page;
    friend bool operator==(const SentSync&, const SentSync&) = default;
};

// Lets a failed comparison print readable requests instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const SentSync& s) {
    return os << s.method << " ts=" << s.timestamp << " page=" << s.page;
}

// Keeps the order of the request log, since the tests check the order of the phases. Calls of
// other methods to the same address are left out, so they cannot disturb the comparison.
std::vector<SentSync> sentSyncRequests() {
    std::vector<SentSync> sent;
    for (const auto& r : receivedRequests("/apiV9.php")) {
        const auto& p = r["params"];
        // A parameter that was not sent becomes an empty text, so it shows up as a mismatch in the
        // comparison and does not throw.
        const std::string method = p.value("method", "");
        if (method == "getMeteostations")
            sent.push_back({method, p.value("modificationTimestamp", ""), ""});
        else if (method == "getUserSpots" || method == "getPublicSpots")
            sent.push_back({method, p.value("timestamp", ""), p.value("page", "")});
    }
    return sent;
}

// A complete spot as the backend would send it. The inner braces make "types" an array with one
// text, which the first test expects to find stored as KLVSpotTagKite.
nlohmann::json spot(int id, const std::string& name) {
    return {{"id", id}, {"name", name}, {"lat", 43.5}, {"lon", 16.4}, {"types", {"kite"}}, {"favoriteCount", 3}};
}

class KLVSpotSyncNetTest : public ::testing::Test {
protected:
    void SetUp() override {
        KLVRealmManager::setEnvironment({tmp / "documents", "9.9.9", {}, &defaults});
        // Has to follow setEnvironment(), which points the manager at this test's own directory
        // and defaults.
        KLVRealmManager::initDB();
        KlvLog::setDefault(std::make_shared<KlvLog>(log));
        // Pages of two keep the lists short and still make them span pages: three spots need pages
        // 0 and 1, five need pages 0 to 2.
        putJson("/_devbackend/spot-sync", {{"reset", true}, {"pageSize", 2}});
        clearReceivedRequests();
    }
    // The log and the environment are shared by the whole process. The environment also holds a
    // pointer to the fixture's defaults, so it must be replaced before the fixture is destroyed.
    void TearDown() override {
        KlvLog::setDefault(nullptr);
        KLVRealmManager::setEnvironment({});
    }

    // Starts a run on the main thread and pumps the main queue until it has ended.
    void runSync() {
        service->syncAllNewSpotsAndMeteostations();
        // The flag has to be set as soon as the call returns. Otherwise the wait below would see
        // "not loading" and end before the run had begun.
        ASSERT_TRUE(service->loadingInProgress());
        ASSERT_TRUE(RunLoop::runUntil([&] { return !service->loadingInProgress(); }, 20.0));
    }

    bool logged(const std::string& message) const {
        for (const auto& r : log->records())
            if (r.message == message) return true;
        return false;
    }

    std::int64_t spotDate() const { return KLVSpotLastUpdateTimestamp::lastSpotUpdateTimestamp(); }

    // The order of these members matters: the defaults file lies inside the directory, db takes
    // the address of the defaults, and service takes db. Destruction runs the other way round.
    TempDir tmp{"kelvra-spot-sync"};
    UserDefaults defaults{tmp / "user_defaults.json"};
    std::shared_ptr<KlgMemoryLog> log = std::make_shared<KlgMemoryLog>();
    std::shared_ptr<KLVSpotSyncDBService> db = std::make_shared<KLVSpotSyncDBService>(&defaults);
    std::shared_ptr<KLVSpotSyncService> service = KLVSpotSyncService::create(
        std::make_shared<KLVSpotSyncAPIService>(
            std::make_shared<KLVAPIRequestBuilder>(KLVAPIInstanceConfig::defaultConfig()), KLVAPI::create()),
        db);
};

TEST_F(KLVSpotSyncNetTest, UserPagesThenPublicPagesThenStationsAreStoredWithTheirDates) {
    // The expected requests rest on this starting date. If the seed were built with another one,
    // the test should stop here and not at the long comparison below.
    ASSERT_EQ(spotDate(), kCatalogueTime);
    {
        auto seeded = KLVRealmManager::realm();
        ASSERT_TRUE(seeded);
        ASSERT_TRUE(seeded->object<KLVSpot>(5).value()) << "the seed holds spot 5";
    }
    putJson("/_devbackend/spot-sync",
            {{"timestamp", kChangeTime},
             // Five public changes in pages of two: three pages. Spot 5 is deleted, 90003 has no name.
             {"publicSpots",
              {spot(90001, "Sync Beach"), spot(1, "Renamed One"), spot(90002, "Second Sync Beach"),
               {{"id", 90003}, {"lat", 1.0}, {"lon", 2.0}},
               {{"id", 5}, {"deleted", true}}}},
             {"userSpots", {{kTestUserID, {spot(80001, "My Bay"), spot(80002, "My Reef"), spot(80003, "My Pier")}}}},
             {"stations",
              {{{"meteostationID", "9001"}, {"name", "Sync Station"}, {"lat", 43.0}, {"lon", 16.0}},
               {{"meteostationID", "9002"}, {"lat", 43.0}, {"lon", 16.0}}}}});

    runSync();
    // Skipped and deleted entries do not make a run fail.
    EXPECT_EQ(service->consecutiveFailures(), 0);

    // The user's spots whole (no date), then the public pages from the old date, then stations.
    const std::vector<SentSync> expected{
        {"getUserSpots", "0", "0"},
        {"getUserSpots", "0", "1"},
        {"getPublicSpots", std::to_string(kCatalogueTime), "0"},
        {"getPublicSpots", std::to_string(kCatalogueTime), "1"},
        {"getPublicSpots", std::to_string(kCatalogueTime), "2"},
        {"getMeteostations", std::to_string(kCatalogueTime), ""},
    };
    EXPECT_EQ(sentSyncRequests(), expected);

    auto realm = KLVRealmManager::realm();
    ASSERT_TRUE(realm);
    for (const auto& [id, name] : std::vector<std::pair<int, std::string>>{
             {90001, "Sync Beach"}, {1, "Renamed One"}, {90002, "Second Sync Beach"},
             {80001, "My Bay"}, {80002, "My Reef"}, {80003, "My Pier"}}) {
        const auto stored = realm->object<KLVSpot>(id).value();
        ASSERT_TRUE(stored) << id;
        EXPECT_EQ(stored->name, name);
        EXPECT_EQ(stored->tags, KLVSpotTagKite);
    }
    EXPECT_FALSE(realm->object<KLVSpot>(5).value()) << "deleted";
    EXPECT_FALSE(realm->object<KLVSpot>(90003).value()) << "no name: skipped";
    EXPECT_TRUE(realm->object<KLVMeteostation>(std::string("9001")).value());
    EXPECT_FALSE(realm->object<KLVMeteostation>(std::string("9002")).value()) << "no name: skipped";

    EXPECT_EQ(spotDate(), kChangeTime);
    EXPECT_EQ(KLVMeteostationLastUpdateTimestamp::lastSpotUpdateTimestamp(), kChangeTime);
    // A finished run also records the build of the app that made it.
    EXPECT_EQ(defaults.string("spots_sync_last_app_version"), Bundle::main().build());
    EXPECT_TRUE(logged("Deleting 1 spots"));
    EXPECT_TRUE(logged("Skipping spot 90003 without a name"));

    // Nothing changed since: the user's spots come whole again, the rest from the new dates.
    clearReceivedRequests();
    // The public list now takes a single request, for page 0 from the new date, while the user's
    // three spots again take two pages.
    runSync();
    const std::vector<SentSync> again{
        {"getUserSpots", "0", "0"},
        {"getUserSpots", "0", "1"},
        {"getPublicSpots", std::to_string(kChangeTime), "0"},
        {"getMeteostations", std::to_string(kChangeTime), ""},
    };
    EXPECT_EQ(sentSyncRequests(), again);
}

TEST_F(KLVSpotSyncNetTest, FailedRunRetriesFromTheOldDateAfterThirtySecondsThenBacksOff) {
    // Created before the run, so that the retry is scheduled on virtual time and the test need not
    // really wait 30 seconds.
    ScopedVirtualClock clock;
    putJson("/_devbackend/spot-sync", {{"timestamp", kChangeTime},
                                       {"publicSpots", {spot(90011, "Late Beach")}},
                                       {"failNext", {{"getPublicSpots", 2}}}});

    runSync();
    EXPECT_EQ(spotDate(), kCatalogueTime) << "a failed run keeps the old date";
    EXPECT_TRUE(logged("Updating did fail, schedule updating after 30.000000 sec"));
    EXPECT_EQ(service->consecutiveFailures(), 1);

    // Not before 30 s.
    clearReceivedRequests();
    // Stops a tenth of a second short of the retry. runPending() runs only what is already due, so
    // a retry set too early would show up in the checks below.
    clock.advance(29.9);
    RunLoop::runPending();
    EXPECT_FALSE(service->loadingInProgress());
    EXPECT_TRUE(sentSyncRequests().empty());

    // The retry fails again: the next wait is 60 s.
    clock.advance(0.1);
    // Two waits are needed: the first for the timer to start the run, the second for the run to
    // end. The second alone would return at once, as nothing is loading yet.
    ASSERT_TRUE(RunLoop::runUntil([&] { return service->loadingInProgress(); }));
    ASSERT_TRUE(RunLoop::runUntil([&] { return !service->loadingInProgress(); }, 20.0));
    EXPECT_TRUE(logged("Updating did fail, schedule updating after 60.000000 sec"));
    EXPECT_EQ(service->consecutiveFailures(), 2);

    clearReceivedRequests();
    clock.advance(59.9);
    RunLoop::runPending();
    EXPECT_TRUE(sentSyncRequests().empty());
    // Completes the 60 seconds. Both scripted failures are used up by now, so this third run gets
    // its answer.
    clock.advance(0.1);
    ASSERT_TRUE(RunLoop::runUntil([&] { return service->loadingInProgress(); }));
    ASSERT_TRUE(RunLoop::runUntil([&] { return !service->loadingInProgress(); }, 20.0));

    // The third run asks from the old date again, and succeeds.
    const auto sent = sentSyncRequests();
    // Guards the index below: entry 0 is the request for the user's spots, which opens each run,
    // and entry 1 is the first public page.
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[1], (SentSync{"getPublicSpots", std::to_string(kCatalogueTime), "0"}));
    EXPECT_EQ(spotDate(), kChangeTime);
    // A success sets the count back, so a later failure would start again from the 30 second wait.
    EXPECT_EQ(service->consecutiveFailures(), 0);
    auto realm = KLVRealmManager::realm();
    ASSERT_TRUE(realm);
    EXPECT_TRUE(realm->object<KLVSpot>(90011).value());
}

TEST_F(KLVSpotSyncNetTest, StationFailureKeepsTheSavedSpotDateForTheRetry) {
    ScopedVirtualClock clock;
    putJson("/_devbackend/spot-sync", {{"timestamp", kChangeTime},
                                       {"publicSpots", {spot(90021, "Station Fail Beach")}},
                                       {"failNext", {{"getMeteostations", 1}}}});
    runSync();
    // The spot date is saved as soon as the spots are in, before the stations are asked for, so
    // the station failure cannot undo it.
    EXPECT_EQ(spotDate(), kChangeTime) << "the spot phase had finished";
    EXPECT_EQ(KLVMeteostationLastUpdateTimestamp::lastSpotUpdateTimestamp(), kCatalogueTime);

    clearReceivedRequests();
    clock.advance(30);
    ASSERT_TRUE(RunLoop::runUntil([&] { return service->loadingInProgress(); }));
    ASSERT_TRUE(RunLoop::runUntil([&] { return !service->loadingInProgress(); }, 20.0));
    const auto sent = sentSyncRequests();
    // One request per phase: user spots, public spots from the new date, stations still from the
    // old one.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1], (SentSync{"getPublicSpots", std::to_string(kChangeTime), "0"}));
    EXPECT_EQ(sent[2], (SentSync{"getMeteostations", std::to_string(kCatalogueTime), ""}));
    EXPECT_EQ(KLVMeteostationLastUpdateTimestamp::lastSpotUpdateTimestamp(), kChangeTime);
}

TEST_F(KLVSpotSyncNetTest, SecondStartDuringARunDoesNothing) {
    service->syncAllNewSpotsAndMeteostations();
    // Comes while the first run is still loading. Each run asks for the stations once, so a second
    // run would raise the count below to 2.
    service->syncAllNewSpotsAndMeteostations();
    ASSERT_TRUE(RunLoop::runUntil([&] { return !service->loadingInProgress(); }, 20.0));
    const auto sent = sentSyncRequests();
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const SentSync& s) { return s.method == "getMeteostations"; }),
              1);
}

}  // namespace
}  // namespace kelvra::testing
