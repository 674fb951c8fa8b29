// The map forecast adapter: which source answers dates and frames, for every combination of
// offline mode, world forecast pack and network.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "app/map/klv_map_forecast_adapter.h"
#include "app/offline/klv_offline_map_forecast_service.h"
#include "app/offline/klv_offline_mode_detector.h"
#include "map_frame_bytes.h"
#include "platform/foundation/run_loop.h"
#include "pump.h"
#include "recorder.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

constexpr double kPackDate = 1718010000;
constexpr double kSecondPackDate = kPackDate + 10800;  // listed, but without a file
// These lie 10800 and 21600 seconds after kPackDate, so the first equals kSecondPackDate. The
// sources are told apart by comparing whole lists, never by a single date.
const std::vector<Date> kOnlineDates = {Date(1718020800), Date(1718031600)};

// The online service with the network up or down; counts what it is asked.
class StubOnlineService final : public KLVOnlineMapForecastServiceInterface {
public:
    bool networkUp = true;
    // When set, the dates request fails with it (whatever networkUp says).
    std::optional<Error> datesFailure;
    std::atomic<int> frameCalls{0};
    // The stub ignores the progress blocks it is given. This is raised by the block that the test
    // passes with its wind request.
    std::atomic<int> progressCalls{0};

    Promise<std::vector<Date>> loadMapForecastDatesForCoordinate(LocationCoordinate2D, KLVForecastModelType) override {
        if (datesFailure) return Promise<std::vector<Date>>::rejected(*datesFailure);
        if (!networkUp) return Promise<std::vector<Date>>::rejected(Error::make(Error::kURLDomain, -1009, "offline"));
        return Promise<std::vector<Date>>::resolved(kOnlineDates);
    }
    Promise<GFSMapDataRef> loadMapForLayer(KLVMapForecastLayer, KLVForecastModelType, Date, GFSMapDataResolution,
                                           KLVMapForecastProgressBlock) override {
        return frame();
    }
    // Both overloads end in frame(), so a request is counted the same whether the adapter asks by
    // Date or by integer.
    Promise<GFSMapDataRef> loadMapForLayer(KLVMapForecastLayer, KLVForecastModelType, std::int64_t,
                                           GFSMapDataResolution, KLVMapForecastProgressBlock) override {
        return frame();
    }

    // Built once and shared, so a test can compare a frame's bytes with exactly what the stub
    // served.
    static const net::Data& onlineBytes() {
        static const net::Data bytes = testing::decodableFrameOfSize(640);
        return bytes;
    }

private:
    Promise<GFSMapDataRef> frame() {
        // Counted before the network check, so refused requests count too.
        ++frameCalls;
        if (!networkUp) return Promise<GFSMapDataRef>::rejected(Error::make(Error::kURLDomain, -1009, "offline"));
        return Promise<GFSMapDataRef>::resolved(*GFSMapData::initWithPNGData(onlineBytes()));
    }
};

// Puts a real offline service on a temporary folder next to the stubbed online one. The folder
// holds one frame file, for kPackDate, while setPack changes just the list of dates, so a date can
// be listed without having a file.
class MapForecastAdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder has to exist first, because opening a file stream does not create it. The
        // temporary stream closes at the end of its statement, so the bytes are on disk before a
        // test reads them.
        std::filesystem::create_directories(offline->forecastRootDir());
        std::ofstream(offline->p_filePathForDate(Date(kPackDate)), std::ios::binary)
            .write(reinterpret_cast<const char*>(packBytes.data()), static_cast<std::streamsize>(packBytes.size()));
    }

    // No value removes the pack, while an empty list installs a pack without dates. The adapter
    // treats the two differently.
    void setPack(std::optional<std::vector<Date>> dates) {
        if (!dates) return offline->p_updateWorldForecastPack(nullptr);
        offline->p_updateWorldForecastPack(
            std::make_shared<const KLVOfflineMapForecast>(KLVOfflineMapForecast().mutateWithDates(*dates)));
    }

    testing::TempDir root{"kelvra-adapter"};
    std::shared_ptr<KLVOfflineMapForecastService> offline =
        std::make_shared<KLVOfflineMapForecastService>(root.path() / "offline-forecast");
    std::shared_ptr<StubOnlineService> online = std::make_shared<StubOnlineService>();
    const net::Data packBytes = testing::devBackendWindFrame(kPackDate);
};

// For each combination it first asks for the dates and then passes the reported origin on with the
// frame requests, as the adapter expects the caller to do.
TEST_F(MapForecastAdapterTest, SourceOfDatesAndFrames) {
    enum class Source { pack, network, error };
    struct Case {
        bool offlineMode;
        bool pack;
        bool networkUp;
        Source dates;
    };
    // The columns are offline mode, pack, network and the expected source. Offline mode takes the
    // pack and falls back to the network; otherwise the network comes first and the pack is the
    // fallback. With neither there is an error.
    const Case cases[] = {
        {true, true, true, Source::pack},      {true, true, false, Source::pack},
        {true, false, true, Source::network},  {true, false, false, Source::error},
        {false, true, true, Source::network},  {false, true, false, Source::pack},
        {false, false, true, Source::network}, {false, false, false, Source::error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "offline " << c.offlineMode << ", pack " << c.pack << ", network "
                                          << c.networkUp);
        // The dates go in with the later one first, and the check below expects them in ascending
        // order.
        setPack(c.pack ? std::optional<std::vector<Date>>({Date(kSecondPackDate), Date(kPackDate)}) : std::nullopt);
        online->networkUp = c.networkUp;
        auto detector = std::make_shared<KLVOfflineModeDetector>(c.offlineMode);
        auto adapter = std::make_shared<KLVMapForecastAdapter>(detector, offline, online);

        bool answered = false;
        bool fromOffline = false;
        std::vector<Date> dates;
        std::optional<Error> error;
        adapter->loadAvailableDatesForCoordinate(
            {43, 5}, KLVForecastModelTypeGFS27,
            [&](bool fromPack, const std::vector<Date>& list) {
                answered = true;
                fromOffline = fromPack;
                dates = list;
            },
            [&](const Error& e) {
                answered = true;
                error = e;
            });
        // The pack answers before the call returns.
        const bool synchronous = answered;
        ASSERT_TRUE(RunLoop::runUntil([&] { return answered; }));
        switch (c.dates) {
        case Source::pack:
            EXPECT_TRUE(fromOffline);
            EXPECT_EQ(dates, (std::vector<Date>{Date(kPackDate), Date(kSecondPackDate)}));
            // In offline mode the pack is asked first and answers at once. With the mode off it is
            // reached after the network request has failed, so its answer comes later, from the
            // run loop.
            EXPECT_EQ(synchronous, c.offlineMode);
            break;
        case Source::network:
            EXPECT_FALSE(fromOffline);
            EXPECT_EQ(dates, kOnlineDates);
            break;
        // With no source for the dates there is no origin to pass on, so the frame checks are
        // skipped.
        case Source::error: EXPECT_EQ(error->code, -1009); continue;
        }

        // Layer 0 follows the dates; layer 4 is always online.
        online->networkUp = true;
        online->frameCalls = 0;
        // Half a second past kPackDate must still find the pack's file, so a small fraction in the
        // date does no harm.
        auto wind = awaitSettled(adapter->loadMapForLayer(KLVMapForecastLayerWind, KLVForecastModelTypeGFS27,
                                                          Date(kPackDate + 0.5), GFSMapDataResolutionMid, fromOffline,
                                                          [&](float, std::uint64_t) { ++online->progressCalls; }));
        ASSERT_TRUE(wind.isFulfilled());
        EXPECT_EQ((*wind.value())->pngData(), fromOffline ? packBytes : StubOnlineService::onlineBytes());
        auto gust = awaitSettled(adapter->loadMapForLayer(KLVMapForecastLayerGust, KLVForecastModelTypeGFS27,
                                                          Date(kPackDate), GFSMapDataResolutionMid, fromOffline, {}));
        ASSERT_TRUE(gust.isFulfilled());
        // With dates from the pack the wind frame is read from the file and the gust frame is the
        // one online call. With dates from the network both are online, which makes two.
        EXPECT_EQ(online->frameCalls.load(), fromOffline ? 1 : 2);
    }
    // As the stub never reports progress, a count above zero would mean that reading from the pack
    // had called the block.
    EXPECT_EQ(online->progressCalls.load(), 0);
}

TEST_F(MapForecastAdapterTest, OnlyAFailedNetworkTurnsToThePackForDates) {
    // A downloaded pack, offline mode off: a server that answers with an error is not offline.
    setPack(std::vector<Date>{Date(kPackDate)});
    struct Case {
        Error failure;
        bool fromPack;
    };
    // Domain and code both matter. The code -1011 shares the URL domain with the first three, but
    // it stands for an answer from a server, so the pack is not used.
    const Case cases[] = {
        {Error::make(Error::kURLDomain, -1009, "offline"), true},
        {Error::make(Error::kURLDomain, -1001, "timed out"), true},
        {Error::make(Error::kURLDomain, -1004, "cannot connect"), true},
        {Error::make("KLVAPIErrorDomain", 500, "Internal error"), false},
        {Error::make("KwsErrorDomain", 1, "Unknown model"), false},
        {Error::make(Error::kURLDomain, -1011, "bad server response"), false},
    };
    // One adapter serves the whole table, so a failure in one case must leave nothing behind that
    // changes the next.
    auto adapter =
        std::make_shared<KLVMapForecastAdapter>(std::make_shared<KLVOfflineModeDetector>(false), offline, online);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure.description);
        online->datesFailure = c.failure;
        std::optional<bool> fromOffline;
        std::optional<Error> error;
        adapter->loadAvailableDatesForCoordinate(
            {43, 5}, KLVForecastModelTypeGFS27, [&](bool fromPack, const std::vector<Date>&) { fromOffline = fromPack; },
            [&](const Error& e) { error = e; });
        ASSERT_TRUE(RunLoop::runUntil([&] { return fromOffline || error; }));
        if (c.fromPack) {
            EXPECT_EQ(fromOffline, true);
        } else {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code, c.failure.code) << "the failure itself reaches the map";
        }
    }
}

// An empty pack still counts as a pack: offline mode answers with an empty list although the
// stub's network is up. No run loop is needed, since this answer comes before the call returns.
TEST_F(MapForecastAdapterTest, EmptyPackGivesNoDates) {
    setPack(std::vector<Date>{});
    auto adapter = std::make_shared<KLVMapForecastAdapter>(std::make_shared<KLVOfflineModeDetector>(true), offline, online);
    std::optional<std::vector<Date>> dates;
    adapter->loadAvailableDatesForCoordinate({0, 0}, KLVForecastModelTypeGFS27,
                                             [&](bool, const std::vector<Date>& list) { dates = list; }, {});
    ASSERT_TRUE(dates.has_value());
    EXPECT_TRUE(dates->empty());
}

TEST_F(MapForecastAdapterTest, PackFramesThatAreMissingOrDoNotDecodeFail) {
    setPack(std::vector<Date>{Date(kPackDate), Date(kSecondPackDate)});
    auto adapter = std::make_shared<KLVMapForecastAdapter>(std::make_shared<KLVOfflineModeDetector>(true), offline, online);

    // The date is listed but has no file. The request fails with the file error and does not turn
    // to the online service, which would have answered.
    auto missing = awaitSettled(adapter->loadMapForLayer(KLVMapForecastLayerWind, KLVForecastModelTypeGFS27,
                                                         Date(kSecondPackDate), GFSMapDataResolutionMid, true, {}));
    ASSERT_TRUE(missing.isRejected());
    EXPECT_EQ(*missing.error(), KLVOfflineMapForecastService::fileNotFoundError());

    // Now the file exists for the same date, so the failure moves on from finding it to decoding
    // it, and the error comes from the frame's own domain.
    std::ofstream(offline->p_filePathForDate(Date(kSecondPackDate))) << "not a frame";
    auto broken = awaitSettled(adapter->loadMapForLayer(KLVMapForecastLayerWind, KLVForecastModelTypeGFS27,
                                                        Date(kSecondPackDate), GFSMapDataResolutionMid, true, {}));
    ASSERT_TRUE(broken.isRejected());
    EXPECT_EQ(broken.error()->domain, "GFSMapData");

    // The home screen's widget: the frame on the main thread, a missing one to the error block
    // off it.
    testing::Recorder<bool> frames;
    adapter->loadForecastFromOffline(true, Date(kPackDate), GFSMapDataResolutionLow,
                                     [&](const GFSMapDataRef& frame) { frames.add(frame && MainQueue::shared().isCurrent()); },
                                     {});
    // The frame is delivered on the main queue, so the loop has to run here for the block to be
    // called.
    ASSERT_TRUE(RunLoop::runUntil([&] { return frames.size() == 1; }));
    EXPECT_TRUE(frames.values()[0]);
    testing::Recorder<bool> errors;
    // Three seconds past the second date matches neither the good file nor the broken one just
    // written, so this request meets a missing file.
    adapter->loadForecastFromOffline(true, Date(kSecondPackDate + 3), GFSMapDataResolutionLow, {},
                                     [&](const Error&) { errors.add(MainQueue::shared().isCurrent()); });
    // Waits on the recorder and not on the run loop, because this block is called off the main
    // thread.
    ASSERT_TRUE(errors.waitForCount(1));
    EXPECT_FALSE(errors.values()[0]);
}

}  // namespace
}  // namespace kelvra
