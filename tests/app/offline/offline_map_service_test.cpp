// The offline map service against the development backend: asking for a tile set, downloading and
// unpacking it into the offline root directory, and refusing replies it cannot trust.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/categories/localized_string.h"
#include "app/data/klv_api.h"
#include "app/data/klv_api_instance_config.h"
#include "app/data/klv_api_request_builder.h"
#include "app/offline/klv_offline_map_service.h"
#include "platform/foundation/run_loop.h"
#include "platform/store/mbtiles.h"
#include "devbackend_fixture.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

namespace fs = std::filesystem;

const KLVBBox kServiceBox = KLVBBoxMake({41.3, 2.1}, {41.5, 2.3});

// The newest record of each region the service reported.
class RegionRecorder final : public KLVOfflineMapServiceDelegate {
public:
    void offlineMapServiceDidUpdateRegion(KLVOfflineMapServiceInterface&, const KLVOfflineRegion& region) override {
        std::lock_guard lock(mutex_);
        latest_.insert_or_assign(region.identifier(), region);
    }
    std::optional<KLVOfflineRegion> latest(const std::string& id) {
        std::lock_guard lock(mutex_);
        auto it = latest_.find(id);
        return it == latest_.end() ? std::nullopt : std::optional<KLVOfflineRegion>(it->second);
    }
    // Waits until the region is ready or has failed.
    std::optional<KLVOfflineRegion> settled(const std::string& id) {
        RunLoop::runUntil(
            [&] {
                auto r = latest(id);
                return r && (r->state() == KLVOfflineRegionStateDownloaded || r->lastError());
            },
            30);
        return latest(id);
    }

private:
    std::mutex mutex_;
    std::map<std::string, KLVOfflineRegion> latest_;
};

class OfflineMapServiceTest : public ::testing::Test {
protected:
    std::shared_ptr<KLVOfflineMapService> startService() {
        auto builder = std::make_shared<KLVAPIRequestBuilder>(
            std::make_shared<const KLVAPIInstanceConfig>(backend.baseURL(), backend.baseURL() + "/apiV9.php"));
        KLVOfflineMapService::Options options;
        options.rootDir = root;
        options.sessionConfiguration = net::URLSessionConfiguration::background("offline-map-test");
        options.sessionConfiguration.storageDirectory = dir.path() / "session";
        options.apiService = std::make_shared<KLVOfflineMapAPIService>(builder, api.get());
        auto service = KLVOfflineMapService::create(options);
        if (service) service->addDelegate(recorder);
        return service;
    }
    // Sets the backend's tile-set faults; answers its transfer counts.
    nlohmann::json configureBackend(const nlohmann::json& body) {
        httplib::Client client(backend.host(), backend.port());
        auto res = client.Put("/_devbackend/offline-maps", body.dump(), "application/json");
        EXPECT_TRUE(res && res->status == 200);
        return res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
    }
    // Everything in the root directory but the region database.
    std::set<std::string> filesBesideTheDatabase() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(root))
            if (entry.path().filename().string().rfind("offline.realm", 0) != 0)
                names.insert(entry.path().filename().string());
        return names;
    }

    kelvra::testing::DevBackendProcess backend;
    kelvra::testing::TempDir dir{"offline-map-service"};
    fs::path root = dir.path() / "offline";
    std::shared_ptr<KLVAPI> api = KLVAPI::create();
    std::shared_ptr<RegionRecorder> recorder = std::make_shared<RegionRecorder>();
};

TEST_F(OfflineMapServiceTest, ARegionIsDownloadedAndUnpackedOverAStaleFile) {
    const std::string name = KLVAPIRequestBuilder::offlineMapSetKey(KLVBBoxString(kServiceBox), 10) + ".mbtiles";
    fs::create_directories(root);
    std::ofstream(root / name) << "left by an earlier run";

    auto service = startService();
    ASSERT_TRUE(service);
    std::atomic<int> endCalls{0};
    service->setEndDownloadingCompletionBlock([&](const std::optional<Error>& e) { endCalls += e ? 100 : 1; });
    ASSERT_TRUE(RunLoop::runUntil([&] { return endCalls == 1; }));  // nothing in flight: at once

    const auto added = service->addRegionWithBBox(kServiceBox);
    EXPECT_EQ(added.identifier().size(), 36u);
    service->setEndDownloadingCompletionBlock([&](const std::optional<Error>& e) { endCalls += e ? 100 : 1; });
    const auto region = recorder->settled(added.identifier());
    ASSERT_TRUE(region);
    ASSERT_EQ(region->state(), KLVOfflineRegionStateDownloaded) << region->lastError().value_or("");
    EXPECT_EQ(region->localFileURL(), root / name);
    EXPECT_EQ(region->remoteFileURL(), backend.baseURL() + "/api/mbtiles-file/" + name + ".zip");
    EXPECT_EQ(region->mapVersion(), "devbackend-1");
    EXPECT_GT(region->zipExpectedBytes(), 0u);
    EXPECT_EQ(region->expectedBytes(), fs::file_size(root / name));
    EXPECT_EQ(filesBesideTheDatabase(), (std::set<std::string>{name}));  // zip copy and folder gone

    auto tiles = store::MBTilesReader::open(root / name);
    ASSERT_TRUE(tiles) << tiles.error().description;
    for (const auto& [zoom, column, row] : {std::tuple{0u, 0u, 0u}, std::tuple{10u, 517u, 1023u - 382u}}) {
        auto tile = tiles->tileTMS(zoom, column, row);
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->state, store::TileLookup::State::data) << zoom;
    }
    RunLoop::runUntil([&] { return endCalls == 2; }, 5);
    EXPECT_EQ(endCalls, 2);  // once after the download, then forgotten
    EXPECT_EQ(service->regions().size(), 1u);

    service->removeRegionWithIdentifier(added.identifier());
    EXPECT_FALSE(fs::exists(root / name));
    EXPECT_TRUE(service->regions().empty());
}

TEST_F(OfflineMapServiceTest, RepliesItCannotTrustFailTheRegionAndWriteNothing) {
    const std::vector<std::pair<const char*, nlohmann::json>> replies = {
        {"a list", {{"response", nlohmann::json::array({1, 2})}}},
        {"a string", {{"response", "ready"}}},
        {"no response", nlohmann::json::object()},
        {"no mbtiles-set", {{"response", {{"map-version", "1"}}}}},
        {"parent directory", {{"response", {{"mbtiles-set", ".."}}}}},
        {"hidden file", {{"response", {{"mbtiles-set", ".x.mbtiles.zip"}}}}},
        {"the region database", {{"response", {{"mbtiles-set", "offline.realm.zip"}}}}},
        {"a backslash", {{"response", {{"mbtiles-set", "a\\b.mbtiles.zip"}}}}},
    };
    nlohmann::json bodies = nlohmann::json::array();
    for (const auto& [what, body] : replies) bodies.push_back(body);
    configureBackend({{"nextReplies", bodies}});
    auto service = startService();
    ASSERT_TRUE(service);
    const std::string unknown = YQLocalizedString::stringForKey("unknown_error");
    for (const auto& [what, body] : replies) {
        SCOPED_TRACE(what);
        const auto region = recorder->settled(service->addRegionWithBBox(kServiceBox).identifier());
        ASSERT_TRUE(region);
        EXPECT_EQ(region->lastError(), unknown);
        EXPECT_FALSE(region->remoteFileURL());
    }
    EXPECT_TRUE(filesBesideTheDatabase().empty());
}

TEST_F(OfflineMapServiceTest, ACutTransferCarriesOnByRangeWithinTheRun) {
    configureBackend({{"cutNext", 1}});
    auto service = startService();
    ASSERT_TRUE(service);
    const auto region = recorder->settled(service->addRegionWithBBox(kServiceBox).identifier());
    ASSERT_TRUE(region);
    EXPECT_EQ(region->state(), KLVOfflineRegionStateDownloaded) << region->lastError().value_or("");
    EXPECT_TRUE(store::MBTilesReader::open(*region->localFileURL())) << "the file is whole";
    const auto counts = configureBackend(nlohmann::json::object());
    EXPECT_EQ(counts.value("wholeTransfers", -1), 1);
    EXPECT_EQ(counts.value("rangedTransfers", -1), 1);
}

TEST_F(OfflineMapServiceTest, AnErrorReplyOrATileSetLargerThanAnnouncedIsNotKept) {
    auto service = startService();
    ASSERT_TRUE(service);
    // A first region makes the backend's tile set of the box; the replies below point at it.
    const auto first = recorder->settled(service->addRegionWithBBox(kServiceBox).identifier());
    ASSERT_TRUE(first && first->state() == KLVOfflineRegionStateDownloaded);
    const std::string file = first->remoteFileURL()->substr(backend.baseURL().size() + 1);
    const auto reply = [&](const std::string& set, std::uint64_t announced) {
        return nlohmann::json{{"response",
                               {{"mbtiles-set", set},
                                {"map-version", "devbackend-1"},
                                {"filesize-bytes", announced},
                                {"zip-filesize-bytes", first->zipExpectedBytes()}}}};
    };
    struct Case {
        const char* what;
        nlohmann::json reply;
        std::string error;
    };
    const Case cases[] = {
        {"an error page", reply("api/mbtiles-file/" + std::string(32, 'a') + ".mbtiles.zip", first->expectedBytes()), "404"},
        {"far larger than announced", reply(file, 1000), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        configureBackend({{"nextReplies", {c.reply}}});
        const auto region = recorder->settled(service->addRegionWithBBox(kServiceBox).identifier());
        ASSERT_TRUE(region);
        EXPECT_NE(region->state(), KLVOfflineRegionStateDownloaded);
        ASSERT_TRUE(region->lastError());
        EXPECT_NE(region->lastError()->find(c.error), std::string::npos) << *region->lastError();
        EXPECT_FALSE(region->localFileURL());
    }
    EXPECT_TRUE(store::MBTilesReader::open(*first->localFileURL())) << "the first region's file is untouched";
}

}  // namespace
}  // namespace kelvra
