// The offline world map forecast: frame file names, the archive floor, which dates an update asks
// the development backend for, what an untrusted archive may write, restoring at launch, and
// disabling while an update runs.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/data/klv_api_instance_config.h"
#include "app/data/klv_api_request_builder.h"
#include "app/map/online/klv_online_map_forecast_service.h"
#include "app/offline/klv_offline_map_forecast_db_service.h"
#include "app/offline/klv_offline_map_forecast_service.h"
#include "app/offline/klv_offline_settings_map_info.h"
#include "devbackend/map_frames.h"
#include "devbackend/weather.h"
#include "devbackend_fixture.h"
#include "event_names.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/run_loop.h"
#include "recorder.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

namespace fs = std::filesystem;

// An exact multiple of the 10800-second step between frames: 143176 * 10800.
constexpr double kFrameTime = 1546300800;

// The outcome of one frame read: either bytes or an error, with the thread it arrived on. The flag
// starts as true so that a result which never set it would fail the tests' off-main-thread checks.
struct Read {
    std::optional<net::Data> bytes;
    std::optional<Error> error;
    bool onMainThread = true;
};

// Turns the two-block read into a plain return value. The blocks write to a local recorder, so the
// function has to wait for an answer before it returns; with none recorded, at(0) throws.
Read readFrame(KLVOfflineMapForecastService& service, Date date) {
    testing::Recorder<Read> reads;
    service.loadMapForecastForDate(
        date, [&](const net::Data& bytes) { reads.add({bytes, std::nullopt, MainQueue::shared().isCurrent()}); },
        [&](const Error& error) { reads.add({std::nullopt, error, MainQueue::shared().isCurrent()}); });
    EXPECT_TRUE(reads.waitForCount(1));
    return reads.values().at(0);
}

// Creates the parent directories first, so a test can place a frame in a directory that does not
// exist yet. The temporary stream closes at the end of its statement, so the content is written by
// the time this returns.
void writeFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// A set, because directory iteration has no fixed order. The iterator throws when the directory is
// missing, so comparing with an empty set also requires the directory itself to exist.
std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// A tar of one regular file, padded with its data to exactly `total` bytes (a multiple of 512).
std::string tarOfSize(const std::string& name, std::size_t total) {
    // For 51200 bytes this is 100 - 3 = 97 blocks, or 49664 bytes of data, written in the size
    // field as 00000141000 in octal. A total below 1536 would wrap around, since the type is
    // unsigned.
    const std::size_t dataBlocks = total / 512 - 3;  // header and two end blocks
    std::string header(512, '\0');
    name.copy(header.data(), name.size());
    // Seven octal digits and the terminating NUL fill the 8-byte field exactly. A wider format
    // would be cut short by the size argument.
    std::snprintf(header.data() + 100, 8, "%07o", 0644u);
    std::snprintf(header.data() + 108, 8, "%07o", 0u);
    std::snprintf(header.data() + 116, 8, "%07o", 0u);
    // The size field holds 11 octal digits.
    std::snprintf(header.data() + 124, 12, "%011llo", static_cast<unsigned long long>(dataBlocks * 512) & 077777777777ull);
    std::snprintf(header.data() + 136, 12, "%011llo", 0ull);
    // The checksum is taken with its own field full of spaces, so this fill comes before the sum
    // and the digits are written after it. Any header byte changed after the sum would make the
    // archive invalid.
    std::fill(header.begin() + 148, header.begin() + 156, ' ');
    header[156] = '0';
    // The explicit length keeps the NUL that belongs to the field; building the string from the
    // literal alone would stop before it.
    header.replace(257, 6, std::string("ustar\0", 6));
    header.replace(263, 2, "00");
    unsigned sum = 0;
    // Read as unsigned char, so a byte above 127 adds to the sum instead of lowering it.
    for (unsigned char c : header) sum += c;
    // Six digits and a NUL take seven of the eight bytes and leave the last space from the fill in
    // place.
    std::snprintf(header.data() + 148, 8, "%06o", sum);
    // 512 of header, 49664 of data and 1024 of end blocks make 51200 again.
    return header + std::string(dataBlocks * 512, 'p') + std::string(1024, '\0');
}

// The map server's dates: a fixed list, a failure, or a promise the test settles itself.
class FakeOnlineMapService final : public KLVOnlineMapForecastServiceInterface {
public:
    Promise<std::vector<Date>> loadMapForecastDatesForCoordinate(LocationCoordinate2D coordinate,
                                                                 KLVForecastModelType model) override {
        // Recorded before an answer is chosen, so a test can check the position whatever the
        // outcome.
        askedAt.push_back(coordinate);
        EXPECT_EQ(model, KLVForecastModelType(1));
        // A pending promise takes precedence over a failure, and a failure over the fixed dates.
        // The copy returned shares its state with the member, so a test that fulfils the member
        // settles the promise the service is waiting on.
        if (pending) return *pending;
        if (failure) return Promise<std::vector<Date>>::rejected(*failure);
        return Promise<std::vector<Date>>::resolved(dates);
    }
    // These tests need only dates from the map server; frames come in archives from the backend.
    // Both overloads therefore reject.
    Promise<GFSMapDataRef> loadMapForLayer(KLVMapForecastLayer, KLVForecastModelType, Date, GFSMapDataResolution,
                                           KLVMapForecastProgressBlock) override {
        return Promise<GFSMapDataRef>::rejected(Error::make("test", 1, "unused"));
    }
    Promise<GFSMapDataRef> loadMapForLayer(KLVMapForecastLayer, KLVForecastModelType, std::int64_t,
                                           GFSMapDataResolution, KLVMapForecastProgressBlock) override {
        return Promise<GFSMapDataRef>::rejected(Error::make("test", 1, "unused"));
    }

    std::vector<Date> dates;
    std::optional<Error> failure;
    std::optional<Promise<std::vector<Date>>> pending;
    std::vector<LocationCoordinate2D> askedAt;
};

// Gives each test its own temporary directory, backend process and fake date source. root is
// initialised from dir, so dir has to stay declared above it.
class MapForecastServiceTest : public ::testing::Test {
protected:
    // Builds a service over the fixture's root, so a second call restores what the first service
    // left on disk. The session name is fixed, which means the earlier service must be gone before
    // another is made.
    std::shared_ptr<KLVOfflineMapForecastService> makeService() {
        KLVOfflineMapForecastService::Options options;
        options.rootDir = root;
        options.sessionConfiguration = net::URLSessionConfiguration::background("offline-map-forecast-test");
        options.sessionConfiguration.storageDirectory = dir.path() / "session";
        options.requestBuilder = std::make_shared<KLVAPIRequestBuilder>(
            std::make_shared<const KLVAPIInstanceConfig>(backend().baseURL(), backend().baseURL() + "/apiV9.php"));
        options.onlineMapService = online;
        // With no last position the service falls back to (0, 0), which the update test checks.
        options.lastCoordinate = [] { return std::nullopt; };
        return std::make_shared<KLVOfflineMapForecastService>(options);
    }
    // Starts the process on first use and keeps it until the test ends. makeService needs its URL,
    // so making a service starts it too.
    testing::DevBackendProcess& backend() {
        if (!backend_) backend_.emplace();
        return *backend_;
    }
    // Sets the backend's archive faults; answers the timestamps of every archive asked for.
    nlohmann::json configureBackend(const nlohmann::json& body) {
        httplib::Client client(backend().host(), backend().port());
        auto res = client.Put("/_devbackend/map-bulk", body.dump(), "application/json");
        EXPECT_TRUE(res && res->status == 200);
        return res ? nlohmann::json::parse(res->body, nullptr, false)["asked"] : nlohmann::json();
    }
    // Runs an update and waits for its end block.
    std::optional<Error> update(KLVOfflineMapForecastService& service, bool rewrite) {
        testing::Recorder<std::optional<Error>> ends;
        service.startUpdateMapForecastWithRewrite(rewrite, [&](const std::optional<Error>& e) { ends.add(e); });
        EXPECT_TRUE(RunLoop::runUntil([&] { return ends.size() > 0; }, 30));
        // If no end block ran, a made-up error is returned, so a caller expecting success fails
        // instead of reading an empty list.
        return ends.size() ? ends.values().front() : std::optional<Error>(Error::make("test", 0, "no end"));
    }
    fs::path frames() const { return root / "worldforecast"; }
    // The cast drops fractions of a second, so 1546300800.9 gives 1546300800.png.
    static std::string frameName(double seconds) { return std::to_string(static_cast<long long>(seconds)) + ".png"; }

    testing::TempDir dir{"offline-map-forecast"};
    fs::path root = dir.path() / "offline-forecast";
    std::shared_ptr<FakeOnlineMapService> online = std::make_shared<FakeOnlineMapService>();
    testing::ScopedEventNames analytics;

private:
    std::optional<testing::DevBackendProcess> backend_;
};

TEST(KLVOfflineMapForecastFiles, OnlyPositiveDigitNamesWithAPngExtensionAreDates) {
    // The extension matches in either case, but the rest must be digits throughout: "123abc" is
    // not read as 123. Zero and negative numbers are refused, and the twenty nines do not fit a
    // 64-bit integer.
    const struct {
        const char* name;
        std::optional<double> date;
    } cases[] = {
        {"1546300800.png", 1546300800}, {"1546300800.PNG", 1546300800}, {"123abc.png", std::nullopt},
        {"0.png", std::nullopt},        {"1546300800.jpg", std::nullopt}, {".png", std::nullopt},
        {"-5.png", std::nullopt},       {"99999999999999999999.png", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto date = KLVOfflineMapForecastDateFromFileName(c.name);
        EXPECT_EQ(date ? std::optional<double>(date->seconds) : std::nullopt, c.date) << c.name;
    }
}

TEST(KLVOfflineMapForecastService, ReadsTheStoredFrameOfADateFromTheDocuments) {
    KLVOfflineMapForecastService service;
    EXPECT_EQ(service.rootDir(), Paths::documentsDirectory() / "offline-forecast");
    // The fraction is dropped, not rounded up to 1546300801. Reading relies on the same rule
    // below, where a date 0.9 seconds later still finds the file.
    EXPECT_EQ(service.p_filePathForDate(Date(kFrameTime + 0.9)).filename(), "1546300800.png");

    devbackend::MapFrameRequest request;
    request.grid = *devbackend::mapGridForResolution("mid");
    request.time = kFrameTime;
    const std::string frame = devbackend::mapFrame(devbackend::WeatherModel(1), request);
    writeFile(service.forecastRootDir() / "1546300800.png", frame);

    const Read found = readFrame(service, Date(kFrameTime + 0.9));
    ASSERT_TRUE(found.bytes);
    EXPECT_EQ(std::string(found.bytes->begin(), found.bytes->end()), frame);
    EXPECT_FALSE(found.onMainThread);

    // One step later there is no file. The failure must arrive through the error block, off the
    // main thread like the successful read.
    const Read missing = readFrame(service, Date(kFrameTime + 10800));
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->domain, "NSCocoaErrorDomain");
    EXPECT_EQ(missing.error->code, 2147483647);
    EXPECT_EQ(missing.error->description, "File not found");
    EXPECT_FALSE(missing.onMainThread);
}

TEST_F(MapForecastServiceTest, AnArchiveUnderTheFloorIsAnErrorForTheEndBlockAndOneAtItIsUnpacked) {
    online->pending.emplace();  // the dates never come: only the downloaded file ends the update
    auto service = makeService();
    // An empty record makes the service count as enabled without the download that
    // enableMapForecast would begin.
    service->p_updateWorldForecastPack(std::make_shared<const KLVOfflineMapForecast>());
    const struct {
        std::size_t size;
        bool unpacked;
    } cases[] = {{51199, false}, {51200, true}};
    // The small archive goes first: its checks need the frame to be absent, and the second case
    // then shows that a good archive clears the recorded error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::string archive = tarOfSize(frameName(kFrameTime), 51200);
        // Cuts a single zero byte from the end padding for 51199 and changes nothing for 51200, so
        // the two archives differ only in size.
        archive.resize(c.size);
        writeFile(dir.path() / "download", archive);
        testing::Recorder<std::optional<Error>> ends;
        service->startUpdateMapForecastWithRewrite(false, [&](const std::optional<Error>& e) { ends.add(e); });
        service->p_handleDownloadedFile(dir.path() / "download");
        // Checked without running the loop: the end block has been called by the time
        // p_handleDownloadedFile returns.
        ASSERT_EQ(ends.size(), 1u);
        const auto pack = service->mapForecastPack();
        if (c.unpacked) {
            EXPECT_FALSE(ends.values()[0]);
            EXPECT_EQ(pack->dates, std::vector<Date>{Date(kFrameTime)});
            EXPECT_EQ(pack->state, 1u);
            EXPECT_FALSE(pack->lastError);
            EXPECT_TRUE(pack->updatedDate);
        } else {
            ASSERT_TRUE(ends.values()[0]);
            EXPECT_EQ(ends.values()[0]->description, "Forecast downloading undefined error");
            EXPECT_EQ(ends.values()[0]->code, 2147483647);
            EXPECT_EQ(pack->lastError, "Forecast downloading undefined error");
            EXPECT_FALSE(fs::exists(frames() / frameName(kFrameTime)));
            EXPECT_EQ(analytics.names(), std::vector<std::string>{"offline_map_tar_small_size_error"});
        }
    }
}

TEST_F(MapForecastServiceTest, AnUpdateAsksTheBackendOnlyForTheMissingDatesAndEnablingForAll) {
    // Rounds down to a 10800-second step and adds one, so the first date is always ahead of now:
    // at 25000 it gives 21600 + 10800 = 32400. Future dates are needed because a new service drops
    // past frames when it restores.
    const Date a(std::floor(Date::now().seconds / 10800) * 10800 + 10800), b = a + 10800, c = b + 10800;
    // Given out of order, while the record and the archive request are both expected in ascending
    // order.
    online->dates = {c, a, b};
    auto service = makeService();
    service->enableMapForecast();
    ASSERT_TRUE(service->mapForecastPack());
    EXPECT_EQ(service->mapForecastPack()->state, 0u) << "enabled at once, before the download";
    ASSERT_TRUE(RunLoop::runUntil([&] { return service->mapForecastPack()->state == 1; }, 30));
    EXPECT_EQ(service->mapForecastPack()->dates, (std::vector<Date>{a, b, c}));
    EXPECT_GE(service->mapForecastPack()->receivedSize, KLVOfflineMapForecastService::kMinimumArchiveSize);
    EXPECT_EQ(online->askedAt.at(0).latitude, 0) << "no known position: asked at (0, 0)";

    // Only the file goes, not the saved record. The restored service then lists just A and B, so
    // its dates follow the files on disk.
    fs::remove(frames() / frameName(c.seconds));
    // The transfer session's name is free once the first service is gone; a reply's last steps
    // may still hold it for a moment on a loaded machine.
    const std::weak_ptr<KLVOfflineMapForecastService> first = service;
    service = nullptr;
    ASSERT_TRUE(RunLoop::runUntil([&] { return first.expired(); }, 10));
    service = makeService();  // restored from disk: A and B
    ASSERT_EQ(service->mapForecastPack()->dates, (std::vector<Date>{a, b}));
    EXPECT_FALSE(update(*service, false));
    EXPECT_TRUE(fs::exists(frames() / frameName(c.seconds)));

    EXPECT_FALSE(update(*service, false)) << "nothing missing: ended at once";
    const auto asked = configureBackend(nlohmann::json::object());
    // Three updates ran but only two asked for an archive: enabling asked for all three dates and
    // the next run for C alone. The run with nothing missing sent no request.
    ASSERT_EQ(asked.size(), 2u) << asked.dump();
    EXPECT_EQ(asked[0], nlohmann::json({a.seconds, b.seconds, c.seconds}));
    EXPECT_EQ(asked[1], nlohmann::json({c.seconds}));
}

// Every record the service announced.
class PackRecorder final : public KLVOfflineForecastServiceDelegate {
public:
    void offlineForecastServiceDidUpdateWorldForecast(KLVOfflineMapForecastServiceInterface&,
                                                      const KLVOfflineMapForecastRef& pack) override {
        // A null record has nothing to copy and is skipped. The others are stored by value, so
        // each keeps the figures it was announced with.
        if (pack) packs.add(*pack);
    }
    testing::Recorder<KLVOfflineMapForecast> packs;
};

// An archive sent without its length: the records count the bytes received and leave the total
// unknown, so the settings screen's status has the bytes and no total.
TEST_F(MapForecastServiceTest, AnArchiveWithoutALengthCountsTheBytesReceived) {
    const Date first(std::floor(Date::now().seconds / 10800) * 10800 + 10800);
    // Three frames: the archive comes in many pieces, each one a record.
    for (int i = 0; i < 3; ++i) online->dates.push_back(first + i * 10800.0);
    // Set before enabling, because enabling starts the download that should meet this fault.
    configureBackend({{"unsizedNext", 1}});
    auto service = makeService();
    auto recorder = std::make_shared<PackRecorder>();
    // Added before enabling so that the earliest records are caught as well.
    service->addDelegate(recorder);
    service->enableMapForecast();
    ASSERT_TRUE(RunLoop::runUntil([&] { return service->mapForecastPack()->state == 1; }, 30));
    const std::int64_t archive = service->mapForecastPack()->receivedSize;
    EXPECT_GE(archive, KLVOfflineMapForecastService::kMinimumArchiveSize);
    std::vector<std::int64_t> received;
    for (const auto& pack : recorder->packs.values()) {
        // Keeps the records of a running download that already has bytes: state 0 and a size above
        // nothing. The ready record and those before the first bytes are passed over.
        if (pack.state != 0 || pack.receivedSize == 0) continue;
        received.push_back(pack.receivedSize);
        // Below 1 covers zero and negative totals alike; the status made from the record must show
        // 0 for either.
        EXPECT_LT(pack.expectedSize, 1) << "no total is known";
        const auto status = KLVOfflineSettingsMapInfo::make(std::nullopt, std::make_shared<const KLVOfflineMapForecast>(pack));
        EXPECT_EQ(status.receivedBytes, pack.receivedSize);
        EXPECT_EQ(status.expectedBytes, 0);
    }
    // Without this, the checks in the loop would pass even if no record had qualified.
    ASSERT_FALSE(received.empty());
    EXPECT_TRUE(std::is_sorted(received.begin(), received.end()));
    // The last record of the running download already has the full size, so the ready record adds
    // no bytes to it.
    EXPECT_EQ(received.back(), archive);
}

TEST_F(MapForecastServiceTest, AnUntrustedArchiveWritesOnlyTopLevelDigitPngs) {
    const Date a(std::floor(Date::now().seconds / 10800) * 10800 + 10800);
    online->dates = {a};
    configureBackend({{"unsafeNext", 1}});
    auto service = makeService();
    service->p_updateWorldForecastPack(std::make_shared<const KLVOfflineMapForecast>());
    // The update reports an error for the refused entry, yet the valid frame from the same archive
    // is still written.
    const auto error = update(*service, true);
    ASSERT_TRUE(error) << "the refused entry is reported";
    // Compares the full set of names, so an extra file in the frames directory fails the test as
    // surely as a missing frame.
    EXPECT_EQ(namesIn(frames()), std::set<std::string>{frameName(a.seconds)});
    // The directory above the frames, where an entry whose path climbs one level would land.
    EXPECT_FALSE(fs::exists(root / "x.png"));
    EXPECT_EQ(service->mapForecastPack()->lastError, error->description);
}

TEST_F(MapForecastServiceTest, ALaunchDropsPastFramesAndRestoresTheRecordAsReady) {
    // One hour back and, after adding 7200, one hour ahead. Rounding to whole seconds lets the
    // dates match those read back from the file names.
    const Date past(std::floor(Date::now().seconds) - 3600), future = past + 7200;
    // A record saved in the middle of an update, with state 0 and an error. It and the files below
    // must be on disk before makeService, since the service restores as it is made. State 0 must
    // come back as 1, while the error is kept.
    KLVOfflineMapForecastDBService(root).saveMapForecast(
        std::make_shared<const KLVOfflineMapForecast>(std::nullopt, std::nullopt, 0, "was failing", 10, 5));
    writeFile(frames() / frameName(past.seconds), "old");
    writeFile(frames() / frameName(future.seconds), "new");
    writeFile(frames() / "notes.txt", "kept, not a frame");

    auto service = makeService();
    const auto pack = service->mapForecastPack();
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->state, 1u);
    // The saved record had no dates, so this one can only come from the file names.
    EXPECT_EQ(pack->dates, std::vector<Date>{future});
    EXPECT_EQ(pack->lastError, "was failing");
    // Dropping past frames must leave files alone whose names are not dates.
    EXPECT_EQ(namesIn(frames()), (std::set<std::string>{frameName(future.seconds), "notes.txt"}));
}

TEST_F(MapForecastServiceTest, DisablingDuringAnUpdateEndsItWithAnErrorAndDeletesEverything) {
    // Unsettled dates hold the update at its first step, so the disabling below is sure to
    // interrupt it.
    online->pending.emplace();
    auto service = makeService();
    // Written after the service is made, so the clean-up at launch does not see it and disabling
    // has a file to delete.
    writeFile(frames() / frameName(kFrameTime), "frame");
    service->p_updateWorldForecastPack(
        std::make_shared<const KLVOfflineMapForecast>(KLVOfflineMapForecast().mutateWithDates({Date(kFrameTime)})));
    testing::Recorder<std::optional<Error>> ends;
    service->startUpdateMapForecastWithRewrite(false, [&](const std::optional<Error>& e) { ends.add(e); });

    service->disableMapForecast();
    // The end block runs inside disableMapForecast, so it is checked without running the loop.
    ASSERT_EQ(ends.size(), 1u);
    ASSERT_TRUE(ends.values()[0]);
    EXPECT_EQ(ends.values()[0]->code, 2147483647);
    // Disabling has to clear three places: the record in memory, the frame files and the record on
    // disk. A stored record left behind would be restored at the next launch.
    EXPECT_FALSE(service->isMapForecastEnabled());
    EXPECT_TRUE(namesIn(frames()).empty());
    EXPECT_FALSE(KLVOfflineMapForecastDBService(root).mapForecast());

    online->pending->fulfill({Date(kFrameTime + 10800)});  // the late dates reply changes nothing
    // Gives the late reply time to be delivered. The end block must still have run just once, and
    // the service must stay disabled.
    RunLoop::runUntil([] { return false; }, 0.2);
    EXPECT_FALSE(service->isMapForecastEnabled());
    EXPECT_EQ(ends.size(), 1u);
}

}  // namespace
}  // namespace kelvra
