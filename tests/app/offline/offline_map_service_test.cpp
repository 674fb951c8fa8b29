// The offline map service against the development backend: asking for a tile set, downloading and
// unpacking it into the offline root directory, and refusing replies it cannot trust.

#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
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
#include "platform/store/archive.h"
#include "platform/store/mbtiles.h"
#include "child_test.h"
#include "devbackend_fixture.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

namespace fs = std::filesystem;

// Latitude comes first in each corner. At zoom 10 the corner 41.3, 2.1 falls in column 517 ((2.1 +
// 180) / 360 * 1024 = 517.97) and row 382, the tile that the first test looks up, so moving the
// box means changing those numbers too.
const KLVBBox kServiceBox = KLVBBoxMake({41.3, 2.1}, {41.5, 2.3});

// Every record of each region the service reported.
class RegionRecorder final : public KLVOfflineMapServiceDelegate {
public:
    void offlineMapServiceDidUpdateRegion(KLVOfflineMapServiceInterface&, const KLVOfflineRegion& region) override {
        std::lock_guard lock(mutex_);
        // insert_or_assign replaces the earlier record without needing a default constructor,
        // while history_ keeps every report in order of arrival, repeated ones included.
        latest_.insert_or_assign(region.identifier(), region);
        history_[region.identifier()].push_back(region);
    }
    std::vector<KLVOfflineRegion> history(const std::string& id) {
        std::lock_guard lock(mutex_);
        // Looking up an unknown identifier adds an empty list to the map and returns a copy of it,
        // which is why this method is not const.
        return history_[id];
    }
    std::optional<KLVOfflineRegion> latest(const std::string& id) {
        std::lock_guard lock(mutex_);
        auto it = latest_.find(id);
        return it == latest_.end() ? std::nullopt : std::optional<KLVOfflineRegion>(it->second);
    }
    // Waits until the region is ready or has failed.
    std::optional<KLVOfflineRegion> settled(const std::string& id) {
        // No lock is held here: latest() takes the mutex itself on each check, and holding it
        // across the wait would deadlock with that and with the delegate call. The outcome of the
        // wait is ignored, so after a time-out the caller gets the last record as it stands, or
        // nullopt if none came. Callers therefore assert on the result and then on its state or
        // error.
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
    std::map<std::string, std::vector<KLVOfflineRegion>> history_;
};

// A file that cannot be opened gives an empty string, not an error, so the text can go straight
// into a failure message.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The service of a test: its regions under `root`, its transfers kept under `session`.
std::shared_ptr<KLVOfflineMapService> makeService(const std::string& baseURL, const std::shared_ptr<KLVAPI>& api,
                                                  const fs::path& root, const fs::path& session) {
    auto builder = std::make_shared<KLVAPIRequestBuilder>(
        std::make_shared<const KLVAPIInstanceConfig>(baseURL, baseURL + "/apiV9.php"));
    KLVOfflineMapService::Options options;
    options.rootDir = root;
    options.sessionConfiguration = net::URLSessionConfiguration::background("offline-map-test");
    // Transfers are kept in a directory the caller picks, apart from the root. Two processes that
    // pass the same pair of directories share regions and half-finished transfers, which the
    // resume test depends on.
    options.sessionConfiguration.storageDirectory = session;
    // The KLVAPI goes in as a raw pointer. Callers hold the shared_ptr for the service's use: the
    // fixture as a member, the child program as a local declared before the service.
    options.apiService = std::make_shared<KLVOfflineMapAPIService>(builder, api.get());
    return KLVOfflineMapService::create(options);
}

// One backend for the suite: it makes the box's tile set once and keeps it. Each test's faults are
// used up by the test itself, and the transfer counts are read as they change.
class OfflineMapServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { shared = std::make_unique<kelvra::testing::DevBackendProcess>(); }
    static void TearDownTestSuite() { shared.reset(); }

    std::shared_ptr<KLVOfflineMapService> startService() {
        auto service = makeService(backend.baseURL(), api, root, dir.path() / "session");
        // The recorder is attached after creation, so anything reported while the service is being
        // created is not in its history. A null service is passed on for the test's own assertion
        // to catch.
        if (service) service->addDelegate(recorder);
        return service;
    }
    // Sets the backend's tile-set faults; answers its transfer counts.
    nlohmann::json configureBackend(const nlohmann::json& body) {
        httplib::Client client(backend.host(), backend.port());
        auto res = client.Put("/_devbackend/offline-maps", body.dump(), "application/json");
        // EXPECT, since ASSERT cannot be used in a function that returns a value. A body that is
        // not JSON parses to a discarded value instead of throwing, and a missing reply gives a
        // null one.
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

    static inline std::unique_ptr<kelvra::testing::DevBackendProcess> shared;
    // Bound when each test's fixture is constructed, which is after SetUpTestSuite has filled the
    // pointer.
    kelvra::testing::DevBackendProcess& backend = *shared;
    kelvra::testing::TempDir dir{"offline-map-service"};
    // Members are initialised in the order they are declared, so dir has to stay above root.
    fs::path root = dir.path() / "offline";
    std::shared_ptr<KLVAPI> api = KLVAPI::create();
    std::shared_ptr<RegionRecorder> recorder = std::make_shared<RegionRecorder>();
};

TEST_F(OfflineMapServiceTest, ARegionIsDownloadedAndUnpackedOverAStaleFile) {
    const std::string name = KLVAPIRequestBuilder::offlineMapSetKey(KLVBBoxString(kServiceBox), 10) + ".mbtiles";
    fs::create_directories(root);
    // The temporary stream closes at the end of the statement, so the stale text is on disk before
    // the service starts.
    std::ofstream(root / name) << "left by an earlier run";

    auto service = startService();
    ASSERT_TRUE(service);
    std::atomic<int> endCalls{0};
    // Success adds 1 and an error adds 100, so one number tells both how often the blocks ran and
    // whether one got an error: 1 here, 2 after the second block, and 101 if the second had
    // failed.
    service->setEndDownloadingCompletionBlock([&](const std::optional<Error>& e) { endCalls += e ? 100 : 1; });
    ASSERT_TRUE(RunLoop::runUntil([&] { return endCalls == 1; }));  // nothing in flight: at once

    const auto added = service->addRegionWithBBox(kServiceBox);
    EXPECT_EQ(added.identifier().size(), 36u);
    // Set after the region was added, so this block has a download to wait for. Had the first
    // block been kept and run again beside it, the total would pass 2.
    service->setEndDownloadingCompletionBlock([&](const std::optional<Error>& e) { endCalls += e ? 100 : 1; });
    const auto region = recorder->settled(added.identifier());
    ASSERT_TRUE(region);
    ASSERT_EQ(region->state(), KLVOfflineRegionStateDownloaded) << region->lastError().value_or("");
    EXPECT_EQ(region->localFileURL(), root / name);
    EXPECT_EQ(region->remoteFileURL(), backend.baseURL() + "/api/mbtiles-file/" + name + ".zip");
    EXPECT_EQ(region->mapVersion(), "devbackend-1");
    EXPECT_GT(region->zipExpectedBytes(), 0u);
    // Two sizes are tracked: zipExpectedBytes for the archive that is transferred, expectedBytes
    // for the tile file unpacked from it. The match also shows that the stale text was replaced.
    EXPECT_EQ(region->expectedBytes(), fs::file_size(root / name));
    EXPECT_EQ(filesBesideTheDatabase(), (std::set<std::string>{name}));  // zip copy and folder gone

    auto tiles = store::MBTilesReader::open(root / name);
    ASSERT_TRUE(tiles) << tiles.error().description;
    // tileTMS counts rows from the south, while 382 is counted from the north. Zoom 10 has 1024
    // rows, so the row becomes 1023 - 382 = 641.
    for (const auto& [zoom, column, row] : {std::tuple{0u, 0u, 0u}, std::tuple{10u, 517u, 1023u - 382u}}) {
        auto tile = tiles->tileTMS(zoom, column, row);
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->state, store::TileLookup::State::data) << zoom;
    }
    RunLoop::runUntil([&] { return endCalls == 2; }, 5);
    EXPECT_EQ(endCalls, 2);  // once after the download, then forgotten
    EXPECT_EQ(service->regions().size(), 1u);

    service->removeRegionWithIdentifier(added.identifier());
    // Checked without running the loop in between: the file has to be gone by the time the removal
    // returns.
    EXPECT_FALSE(fs::exists(root / name));
    EXPECT_TRUE(service->regions().empty());
}

TEST_F(OfflineMapServiceTest, RepliesItCannotTrustFailTheRegionAndWriteNothing) {
    // The first four bodies have the wrong shape; the other four are well formed but carry names
    // that must not become paths. With its .zip ending dropped, offline.realm.zip would name the
    // database file itself.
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
    // All eight replies are queued at once and used up in order. The loop below waits for one
    // region to settle before adding the next, which keeps each reply paired with its label.
    configureBackend({{"nextReplies", bodies}});
    auto service = startService();
    ASSERT_TRUE(service);
    const std::string unknown = YQLocalizedString::stringForKey("unknown_error");
    for (const auto& [what, body] : replies) {
        SCOPED_TRACE(what);
        const auto region = recorder->settled(service->addRegionWithBBox(kServiceBox).identifier());
        ASSERT_TRUE(region);
        EXPECT_EQ(region->lastError(), unknown);
        // No remote address was recorded, so the reply was turned down before a transfer was set
        // up.
        EXPECT_FALSE(region->remoteFileURL());
    }
    EXPECT_TRUE(filesBesideTheDatabase().empty());
}

TEST_F(OfflineMapServiceTest, ACutTransferCarriesOnByRangeWithinTheRun) {
    // The counters run on through the whole suite, so the values from before the download are kept
    // and the differences compared.
    const auto before = configureBackend({{"cutNext", 1}});
    auto service = startService();
    ASSERT_TRUE(service);
    const auto region = recorder->settled(service->addRegionWithBBox(kServiceBox).identifier());
    ASSERT_TRUE(region);
    EXPECT_EQ(region->state(), KLVOfflineRegionStateDownloaded) << region->lastError().value_or("");
    EXPECT_TRUE(store::MBTilesReader::open(*region->localFileURL())) << "the file is whole";
    const auto counts = configureBackend(nlohmann::json::object());
    // The defaults differ on purpose: a counter missing from both replies gives -1 - 0 = -1, which
    // fails the check, where equal defaults would look like a count of zero.
    EXPECT_EQ(counts.value("wholeTransfers", -1) - before.value("wholeTransfers", 0), 1);
    EXPECT_EQ(counts.value("rangedTransfers", -1) - before.value("rangedTransfers", 0), 1);
}

TEST_F(OfflineMapServiceTest, AnErrorReplyOrATileSetLargerThanAnnouncedIsNotKept) {
    auto service = startService();
    ASSERT_TRUE(service);
    // A first region makes the backend's tile set of the box; the replies below point at it.
    const auto first = recorder->settled(service->addRegionWithBBox(kServiceBox).identifier());
    ASSERT_TRUE(first && first->state() == KLVOfflineRegionStateDownloaded);
    // Cuts the base address and the slash after it, leaving api/mbtiles-file/ and the archive's
    // name, the form in which the replies below pass a path.
    const std::string file = first->remoteFileURL()->substr(backend.baseURL().size() + 1);
    // The archive size is always the true one, so a case that announces a false size is false in
    // filesize-bytes alone.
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
        // Text that the region's last error has to contain, such as the status 404 for a tile set
        // the backend does not have.
        std::string error;
    };
    // The first case announces the right sizes but names an absent archive. The second names the
    // real archive and announces 1000 bytes for a tile file that unpacks to far more, so the
    // transfer itself can succeed and the size check has to stop it.
    const Case cases[] = {
        {"an error page", reply("api/mbtiles-file/" + std::string(32, 'a') + ".mbtiles.zip", first->expectedBytes()), "404"},
        {"far larger than announced", reply(file, 1000), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The inner braces make a JSON array of one element, the same shape as the list of replies
        // in the test above.
        configureBackend({{"nextReplies", {c.reply}}});
        const auto region = recorder->settled(service->addRegionWithBBox(kServiceBox).identifier());
        ASSERT_TRUE(region);
        EXPECT_NE(region->state(), KLVOfflineRegionStateDownloaded);
        ASSERT_TRUE(region->lastError());
        EXPECT_NE(region->lastError()->find(c.error), std::string::npos) << *region->lastError();
        EXPECT_FALSE(region->localFileURL());
    }
    // The second case fetched an archive with the same name as the first region's, so its failure
    // must neither overwrite nor delete the file already in place.
    EXPECT_TRUE(store::MBTilesReader::open(*first->localFileURL())) << "the first region's file is untouched";
}

// Progress notices follow the bytes of the tile file from the first ones to the last: the backend
// pauses half-way, so one notice stands between.
TEST_F(OfflineMapServiceTest, ProgressRisesFromTheFirstBytesToTheWholeFile) {
    configureBackend({{"stallNext", 1}, {"stallSeconds", 0.5}});
    auto service = startService();
    ASSERT_TRUE(service);
    const std::string id = service->addRegionWithBBox(kServiceBox).identifier();
    const auto region = recorder->settled(id);
    ASSERT_TRUE(region);
    ASSERT_EQ(region->state(), KLVOfflineRegionStateDownloaded) << region->lastError().value_or("");
    const std::uint64_t whole = region->zipExpectedBytes();
    ASSERT_GT(whole, 0u);
    std::vector<double> fractions;
    // Takes the records between the backend's answer and the unpacked file: the remote address is
    // known and the local one is not yet. Earlier and later records would not describe the
    // transfer.
    for (const auto& record : recorder->history(id))
        if (record.remoteFileURL() && !record.localFileURL())
            fractions.push_back(static_cast<double>(record.receivedBytes()) / static_cast<double>(whole));
    std::string shown;
    for (double f : fractions) shown += std::to_string(f) + " ";
    SCOPED_TRACE("fractions: " + shown);
    // At least a start, a middle and an end, for example 0, 0.5 and 1. It stops the test before
    // front() and back() could touch an empty vector.
    ASSERT_GE(fractions.size(), 3u);
    EXPECT_EQ(fractions.front(), 0) << "the tile set is known, nothing received yet";
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_TRUE(std::any_of(fractions.begin(), fractions.end(), [](double f) { return f > 0 && f < 1; }))
        << "a notice of the first bytes, before the pause half-way";
    // Exact comparison holds here, because a number divided by itself gives exactly 1 in floating
    // point.
    EXPECT_EQ(fractions.back(), 1) << "the last notice counts every byte";
}

// The program that dies half-way through a download: started by the test below as a copy of this
// test program. It adds the region and waits to be killed once the first half of the tile file,
// which the backend sends before it pauses, has had time to reach the disk.
TEST(OfflineMapDownloadChild, Run) {
    const char* url = std::getenv("KELVRA_OFFLINE_CHILD_URL");
    const char* dir = std::getenv("KELVRA_OFFLINE_CHILD_DIR");
    const char* fd = std::getenv("KELVRA_OFFLINE_CHILD_FD");
    // In an ordinary run of the whole program these variables are unset and the test is skipped.
    if (!url || !dir || !fd) GTEST_SKIP() << "runs only as the child of a resume test";
    auto api = KLVAPI::create();
    // These two paths must match the fixture's root and the session directory in startService, or
    // the restarted service would find neither the region nor its partial transfer.
    auto service = makeService(url, api, fs::path(dir) / "offline", fs::path(dir) / "session");
    ASSERT_TRUE(service);
    auto recorder = std::make_shared<RegionRecorder>();
    service->addDelegate(recorder);
    const std::string id = service->addRegionWithBBox(kServiceBox).identifier();
    ASSERT_TRUE(RunLoop::runUntil(
        [&] {
            const auto r = recorder->latest(id);
            return r && r->receivedBytes() > 0;
        },
        30));
    // A condition that stays false makes this a fixed run of the loop. The second it takes fits
    // well inside the 10 second pause the parent asked for, so the transfer is still incomplete
    // when the parent is told.
    RunLoop::runUntil([] { return false; }, 1);
    (void)::write(std::atoi(fd), "h", 1);
    RunLoop::runUntil([] { return false; }, 30);  // killed long before
}

// A download whose program was killed half-way goes on at the next start from the bytes it had
// kept (a ranged request) and ends with the archive the backend serves, byte for byte.
TEST_F(OfflineMapServiceTest, ADownloadKilledHalfWayResumesByRangeAtTheNextStart) {
    configureBackend({{"stallNext", 1}, {"stallSeconds", 10}});
    httplib::Client client(backend.host(), backend.port());
    // The backend serves the whole suite, so requests from earlier tests have to be cleared before
    // they are counted below.
    client.Delete("/_devbackend/requests");
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // A plain pipe is not closed on exec, so the child can use the write end by the number it gets
    // in its environment.
    const pid_t child = testing::startChildTest("OfflineMapDownloadChild.Run",
                                                {"KELVRA_OFFLINE_CHILD_URL=" + backend.baseURL(),
                                                 "KELVRA_OFFLINE_CHILD_DIR=" + dir.path().string(),
                                                 "KELVRA_OFFLINE_CHILD_FD=" + std::to_string(pipeFds[1])},
                                                dir.path() / "child.log");
    ASSERT_GT(child, 0);
    ::close(pipeFds[1]);
    pollfd half{pipeFds[0], POLLIN, 0};
    // The wait of 60000 ms outlasts the child's own limits of 30 and 1 seconds. The result is
    // asserted after the kill, the waitpid and the close, so a failure leaves no process or
    // descriptor behind.
    const bool halfWay = ::poll(&half, 1, 60000) == 1;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipeFds[0]);
    ASSERT_TRUE(halfWay) << "the child never received a byte: " << readFile(dir.path() / "child.log");

    // Started once the dead program has been reaped, so two processes do not work on the same
    // directories at once.
    auto service = startService();
    ASSERT_TRUE(service);
    // Nothing is added in this process: the region comes from what the child stored, and its
    // download goes on without another request from the test.
    const auto regions = service->regions();
    ASSERT_EQ(regions.size(), 1u) << "the region stays stored";
    const auto region = recorder->settled(regions.front().identifier());
    ASSERT_TRUE(region);
    ASSERT_EQ(region->state(), KLVOfflineRegionStateDownloaded) << region->lastError().value_or("");

    // the backend's journal: the whole request of the dead program, then one from where it stopped
    auto journal = client.Get("/_devbackend/requests");
    ASSERT_TRUE(journal && journal->status == 200);
    std::vector<std::string> ranges;
    const auto requests = nlohmann::json::parse(journal->body)["requests"];
    for (const auto& request : requests)
        if (request.value("path", "").rfind("/api/mbtiles-file/", 0) == 0)
            ranges.push_back(request["headers"].value("Range", ""));
    // The journal was read before the test fetches the archive for itself further down; that fetch
    // would have counted as a third.
    ASSERT_EQ(ranges.size(), 2u) << journal->body.substr(0, 3000);
    EXPECT_EQ(ranges[0], "");
    ASSERT_EQ(ranges[1].rfind("bytes=", 0), 0u) << ranges[1];
    // Skips the six characters of "bytes=", and stoull stops at the dash: "bytes=5000-" gives
    // 5000.
    const std::uint64_t from = std::stoull(ranges[1].substr(6));
    EXPECT_GT(from, 0u);
    // The backend paused half-way, so the child cannot have kept more than half of the archive.
    EXPECT_LE(from, region->zipExpectedBytes() / 2);

    // the tile set unpacked from the archive fetched whole
    auto whole = client.Get(region->remoteFileURL()->substr(backend.baseURL().size()));
    ASSERT_TRUE(whole && whole->status == 200);
    ASSERT_EQ(whole->body.size(), region->zipExpectedBytes());
    const fs::path zip = dir.path() / "whole.zip";
    std::ofstream(zip, std::ios::binary) << whole->body;
    ASSERT_TRUE(store::unpackArchive(zip, dir.path() / "whole"));
    const fs::path name = region->localFileURL()->filename();
    // Compared inside EXPECT_TRUE so that a mismatch prints the short message and not two whole
    // binary files.
    EXPECT_TRUE(readFile(*region->localFileURL()) == readFile(dir.path() / "whole" / name)) << "the tile sets differ";
}

}  // namespace
}  // namespace kelvra
