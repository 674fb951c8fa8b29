// The shared search engine follows a synchronisation of spots against the development backend:
// what the run adds is found and what it deletes is gone at the next query, without the index
// being built again.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>

#include "app/data/klv_api.h"
#include "app/data/klv_realm_manager.h"
#include "app/data/klv_spot.h"
#include "app/data/klv_spot_sync.h"
#include "app/search/klv_search_spot_engine.h"
#include "devbackend_fixture.h"
#include "platform/foundation/run_loop.h"
#include "temp_dir.h"

namespace kelvra::testing {
namespace {

[[maybe_unused]] auto* const kKlvSearchSpotSyncNetBackend = programDevBackend();

constexpr std::int64_t kChangeTime = 1704067200 + 86400;  // a day after the seed's sync dates

void putSpotSync(const nlohmann::json& body) {
    httplib::Client client(DevBackendEnvironment::backend().host(), DevBackendEnvironment::backend().port());
    auto reply = client.Put("/_devbackend/spot-sync", body.dump(), "application/json");
    ASSERT_TRUE(reply && reply->status == 200);
}

bool found(const std::string& query, const std::string& spotID) {
    const auto items = KLVSearchSpotEngine::sharedInstance()->search(query).items;
    return std::any_of(items.begin(), items.end(),
                       [&](const KLVSearchResultsItem& i) { return i.spotType == 0 && i.identifier == spotID; });
}

TEST(KLVSearchSpotSyncNetTest, ASpotAddedAndOneDeletedBySyncAreFoundAndGoneAtTheNextQuery) {
    TempDir tmp{"kelvra-search-sync"};
    UserDefaults defaults{tmp / "user_defaults.json"};
    KLVRealmManager::setEnvironment({tmp / "documents", "9.9.9", {}, &defaults});
    KLVRealmManager::initDB();
    // The seeded index counts as built, so the run's own indexing rebuilds nothing.
    KLVSearchIndexFlag::markBuilt();
    auto db = KLVRealmManager::realm();
    ASSERT_TRUE(db);
    const auto seeded = db->object<KLVSpot>(5);
    ASSERT_TRUE(seeded && *seeded) << "the seed holds spot 5";
    const std::string seededName = (*seeded)->name.value_or("");
    ASSERT_TRUE(found(seededName, "5"));
    ASSERT_FALSE(found("zyxwv", "90001"));

    putSpotSync({{"reset", true}});
    putSpotSync({{"timestamp", kChangeTime},
                 {"publicSpots",
                  {{{"id", 90001}, {"name", "Zyxwv Lagoon"}, {"lat", 43.5}, {"lon", 16.4}, {"favoriteCount", 3}},
                   {{"id", 5}, {"deleted", true}}}}});
    auto service = KLVSpotSyncService::create(
        std::make_shared<KLVSpotSyncAPIService>(
            std::make_shared<KLVAPIRequestBuilder>(KLVAPIInstanceConfig::defaultConfig()), KLVAPI::create()),
        std::make_shared<KLVSpotSyncDBService>(&defaults), [] { return std::optional<std::string>(); });
    service->syncAllNewSpotsAndMeteostations();
    ASSERT_TRUE(RunLoop::runUntil([&] { return !service->loadingInProgress(); }, 20.0));
    ASSERT_EQ(service->consecutiveFailures(), 0);

    EXPECT_TRUE(found("zyxwv", "90001"));
    EXPECT_TRUE(found("zyxwv lag", "90001"));
    EXPECT_FALSE(found(seededName, "5"));
    EXPECT_FALSE(KLVSearchIndexFlag::isCleared());
    KLVRealmManager::setEnvironment({});
}

}  // namespace
}  // namespace kelvra::testing
