// The online map forecast service against the development backend: what goes on the wire, what the
// persistent cache keeps and for how long.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/data/klv_persistent_cache.h"
#include "app/data/kws_request.h"
#include "app/data/kws_web_service.h"
#include "app/map/online/klv_online_map_forecast_constants.h"
#include "app/map/online/klv_online_map_forecast_service.h"
#include "devbackend_fixture.h"
#include "platform/net/url_session.h"
#include "pump.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// Runs the forecast service against a live backend process and checks it from three sides: the
// parameters the backend received, the priorities handed to the transport, and the bytes left in
// the persistent cache. SetUp points the shared URL and user id getters at this test's backend
// before any load, and TearDown clears them. Each promise is settled before the backend's record
// is read. A cache hit shows as a request count that does not grow, so the counts matter as much
// as the returned values.
constexpr double kNow = 1718000000;  // the backend's and the test's clock
constexpr const char* kUserID = "u-7";

// The transport over a URL session, recording the priority of every request.
class RecordingWebService final : public KwsWebService {
public:
    RecordingWebService() : origin_(net::URLSession::create(net::URLSessionConfiguration()), 20, nullptr) {}

    // The lock covers only the push and is released before the request is forwarded, so no request
    // runs while mutex_ is held.
    Promise<KwsWebResponse> execute(const KwsRequestRef& request, ProgressBlock progress, double priority) override {
        {
            std::lock_guard lock(mutex_);
            priorities_.push_back(priority);
        }
        return origin_.execute(request, std::move(progress), priority);
    }
    // Returns a copy made under the lock, so a test can compare it without holding mutex_.
    std::vector<double> priorities() const {
        std::lock_guard lock(mutex_);
        return priorities_;
    }
private:
    KwsWebServiceOnUrlSession origin_;
    mutable std::mutex mutex_;
    std::vector<double> priorities_;
};

class OnlineMapForecastNet : public ::testing::Test {
protected:
    // Static because it feeds the initializer of the backend member, which runs while the fixture
    // is still being constructed.
    static testing::DevBackendOptions options() {
        testing::DevBackendOptions o;
        o.now = kNow;
        return o;
    }
    void SetUp() override {
        const std::string rpc = backend.baseURL() + "/apiV9.php";
        KlvOnlineMapForecastConstants::setSharedKelvraUrl([rpc] { return rpc; });
        KwsRequestInjectKelvraParams::setSharedGetUserId([] { return std::string(kUserID); });
    }
    // The getters are shared by the whole process, and the URL one carries the address of this
    // test's backend, so neither may outlive the test.
    void TearDown() override {
        KlvOnlineMapForecastConstants::setSharedKelvraUrl(nullptr);
        KwsRequestInjectKelvraParams::setSharedGetUserId(nullptr);
    }

    std::vector<nlohmann::json> received(const std::string& method) {
        return backend.receivedParams(method);
    }
    // A rejected load is recorded as a failure and gives an empty list, so the size assertions in
    // the tests stop before any date is indexed.
    std::vector<Date> datesAt(LocationCoordinate2D coordinate) {
        auto dates = awaitSettled(service.loadMapForecastDatesForCoordinate(coordinate, KLVForecastModelTypeGFS27));
        EXPECT_TRUE(dates.isFulfilled()) << (dates.error() ? dates.error()->description : "");
        return dates.value().value_or(std::vector<Date>{});
    }

    // Declaration order matters: the service is built last from web and cache, and the cache needs
    // the directory's path. Destruction runs backwards, so the service goes first and the
    // directory outlives the fixture's hold on the cache.
    testing::ScopedVirtualClock clock{kNow};
    testing::DevBackendProcess backend{options()};
    testing::TempDir cacheDir{"kelvra-map-cache"};
    std::shared_ptr<KLVPersistentCache> cache = std::make_shared<KLVPersistentCache>(cacheDir.path());
    std::shared_ptr<RecordingWebService> web = std::make_shared<RecordingWebService>();
    KlvOnlineMapForecastService service{web, cache};
};

TEST_F(OnlineMapForecastNet, DatesAreAskedOnceAnHour) {
    const auto dates = datesAt({43, 5});
    ASSERT_GT(dates.size(), 50u);  // a week of 3-hour steps
    EXPECT_EQ(std::fmod(dates[0].seconds, 3600), 0);  // the current hour, then every 3 hours
    // Measured between the second and third dates, so the check does not depend on where the
    // hour-aligned first date falls.
    EXPECT_EQ(dates[2].seconds - dates[1].seconds, 10800);
    auto asked = received("getTimePeriod");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].value("model", ""), "gfs27");
    EXPECT_EQ(asked[0].value("userID", ""), kUserID);
    // Comparing the whole vector also proves that exactly one request reached the transport.
    EXPECT_EQ(web->priorities(), std::vector<double>{1.0});

    EXPECT_EQ(datesAt({-33, 151}), dates);  // another place, the same model: the cache
    EXPECT_EQ(received("getTimePeriod").size(), 1u);

    // One second past the hour is enough to expire the stored dates. The dates come back equal, so
    // only the request count, going from 1 to 2, shows the reload.
    clock.advance(3601);
    EXPECT_EQ(datesAt({43, 5}), dates);
    EXPECT_EQ(received("getTimePeriod").size(), 2u);
}

TEST_F(OnlineMapForecastNet, FramesByDateAndByPeriod) {
    const auto dates = datesAt({0, 0});
    ASSERT_GT(dates.size(), 10u);
    std::atomic<int> progressCalls{0};
    const auto progress = [&progressCalls](float, std::uint64_t) { ++progressCalls; };

    // A moment off the backend's frame times, with a fraction: the whole seconds go out, and the
    // backend's error envelope is the unknown error.
    auto refused = awaitSettled(service.loadMapForLayer(KLVMapForecastLayerWind, KLVForecastModelTypeGFS27,
                                                        Date(1718000000.7), GFSMapDataResolutionMid, progress));
    ASSERT_TRUE(refused.isRejected());
    EXPECT_EQ(refused.error()->domain, "KLVAPIErrorDomain");
    EXPECT_EQ(refused.error()->code, 2147483647);
    auto frames = received("mapDataPng");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].value("ts", ""), "1718000000");
    EXPECT_EQ(frames[0].value("parameter", ""), "wind");
    EXPECT_EQ(frames[0].value("type", ""), "mid");

    // Taken from the backend's own list, so a frame exists for it. The size assertion above makes
    // index 10 valid.
    const Date moment = dates[10];
    const std::string seconds = std::to_string(static_cast<long long>(moment.seconds));
    auto wind = awaitSettled(service.loadMapForLayer(KLVMapForecastLayerWind, KLVForecastModelTypeGFS27,
                                                     Date(moment.seconds + 0.7), GFSMapDataResolutionMid, progress));
    ASSERT_TRUE(wind.isFulfilled());
    EXPECT_EQ((*wind.value())->width(), 720u);
    EXPECT_EQ(received("mapDataPng").back().value("ts", ""), seconds);
    // The key spells the enums as numbers: layer 0 is wind, model 1 is gfs27 and resolution 1 is
    // mid. The load asked for moment + 0.7, yet the entry sits under whole seconds.
    const auto stored = cache->dataForKey("mapPng-layer:0-model:1-resolution:1-period:" + seconds);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, (*wind.value())->pngData());

    auto rain = awaitSettled(service.loadMapForLayer(KLVMapForecastLayerPrate, KLVForecastModelTypeGFS27,
                                                     std::int64_t(24), GFSMapDataResolutionLow, progress));
    ASSERT_TRUE(rain.isFulfilled());
    const auto byPeriod = received("mapDataPng").back();
    EXPECT_EQ(byPeriod.value("period", ""), "24");
    EXPECT_FALSE(byPeriod.contains("ts"));
    // The last part of the key holds the period as given, 24, where a load by date holds epoch
    // seconds.
    EXPECT_TRUE(cache->dataForKey("mapPng-layer:1-model:1-resolution:0-period:24"));

    // Both again: from the cache.
    const auto sent = received("mapDataPng").size();
    // Asked without the 0.7 this time. It still hits, because both moments reduce to the same
    // whole second in the key.
    EXPECT_TRUE(awaitSettled(service.loadMapForLayer(KLVMapForecastLayerWind, KLVForecastModelTypeGFS27, moment,
                                                     GFSMapDataResolutionMid, progress))
                    .isFulfilled());
    EXPECT_TRUE(awaitSettled(service.loadMapForLayer(KLVMapForecastLayerPrate, KLVForecastModelTypeGFS27,
                                                     std::int64_t(24), GFSMapDataResolutionLow, progress))
                    .isFulfilled());
    EXPECT_EQ(received("mapDataPng").size(), sent);
    // The same block went into all five loads, the refused one, the two fetched and the two
    // cached, and none of them called it.
    EXPECT_EQ(progressCalls.load(), 0);
}

}  // namespace
}  // namespace kelvra
