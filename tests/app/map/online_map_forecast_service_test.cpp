// The map queries and the online map forecast service over a stand-in transport: what is sent, how
// replies and cached bytes are taken, and what is refused before sending.

#include <gtest/gtest.h>

#include <memory>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "app/data/kqs_executors.h"
#include "app/data/kws_web_service.h"
#include "app/map/online/klv_online_map_forecast_constants.h"
#include "app/map/online/klv_online_map_forecast_service.h"
#include "app/map/online/kqs_map_queries.h"
#include "map_frame_bytes.h"
#include "pump.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

// Answers every request with the bytes it is given and records what was sent.
class CannedWebService final : public KwsWebService {
public:
    explicit CannedWebService(net::Data body) : body_(std::move(body)) {}

    // Replies with status 200 whatever is asked, so differences between cases come from the body
    // alone. A request that cannot be built leaves no URL. The lock covers the list because the
    // service may call from another thread than the test reading it.
    Promise<KwsWebResponse> execute(const KwsRequestRef& request, ProgressBlock, double) override {
        auto built = request->urlRequest();
        std::lock_guard lock(mutex_);
        if (built) urls_.push_back(built->url);
        KwsWebResponse response;
        response.data = body_;
        response.urlResponse.statusCode = 200;
        return Promise<KwsWebResponse>::resolved(std::move(response));
    }
    std::vector<std::string> urls() const {
        // Returns a copy made under the lock, so the caller can inspect it while requests go on.
        std::lock_guard lock(mutex_);
        return urls_;
    }

private:
    const net::Data body_;
    mutable std::mutex mutex_;
    std::vector<std::string> urls_;
};

// An in-memory persistent cache.
class MemoryPersistentCache final : public KLVPersistentCacheInterface {
public:
    std::optional<store::Blob> dataForKey(const std::string& key) override {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(key);
        return it == entries_.end() ? std::nullopt : std::optional<store::Blob>(it->second);
    }
    // The last argument is ignored, so an entry stays until it is overwritten or the cache object
    // is dropped.
    void saveData(const store::Blob& data, const std::string& key, std::uint64_t) override {
        std::lock_guard lock(mutex_);
        entries_[key] = data;
    }
    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, store::Blob> entries_;
};

class OnlineMapServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The URL provider is global to the process. TearDown clears it so that it does not carry
        // over into tests outside this fixture.
        KlvOnlineMapForecastConstants::setSharedKelvraUrl([] { return std::string("https://rpc.test/apiV9.php"); });
    }
    void TearDown() override { KlvOnlineMapForecastConstants::setSharedKelvraUrl(nullptr); }

    // Each call replaces the web service, so its list of URLs starts empty, but keeps the current
    // cache. Tests needing a cold cache must replace it before calling this.
    KlvOnlineMapForecastService serviceAnswering(net::Data body) {
        web = std::make_shared<CannedWebService>(std::move(body));
        return KlvOnlineMapForecastService(web, cache);
    }
    static Promise<GFSMapDataRef> frameAt(KlvOnlineMapForecastService& service, double seconds) {
        // Layer, model and resolution are fixed, so two calls with the same seconds share one
        // cache key.
        return awaitSettled(service.loadMapForLayer(KLVMapForecastLayerWind, KLVForecastModelTypeGFS27, Date(seconds),
                                                    GFSMapDataResolutionMid, {}));
    }

    std::shared_ptr<CannedWebService> web;
    std::shared_ptr<MemoryPersistentCache> cache = std::make_shared<MemoryPersistentCache>();
};

TEST_F(OnlineMapServiceTest, DatesFromTimePeriod) {
    struct Case {
        const char* response;
        std::vector<double> dates;
    };
    // Malformed content still fulfils the promise. A timePeriod that is not an array gives no
    // dates; inside an array, unusable entries are skipped one by one: "x" is not a number and "
    // 10800" has a leading space, so only 21600 is left in the last row.
    const Case cases[] = {
        {R"({"other": 1})", {}},
        {R"({"timePeriod": 10800})", {}},
        {R"({"timePeriod": ["10800", "x", "21600"]})", {10800, 21600}},
        {R"({"timePeriod": ["21600", " 10800"]})", {21600}},
    };
    for (const Case& c : cases) {
        // All rows make the same query, so a shared cache could answer a later row with an earlier
        // reply.
        cache = std::make_shared<MemoryPersistentCache>();
        auto service = serviceAnswering(net::dataFromString(std::string(R"({"status":"success","response":)") +
                                                            c.response + "}"));
        auto dates = awaitSettled(service.loadMapForecastDatesForCoordinate({0, 0}, KLVForecastModelTypeGFS27));
        ASSERT_TRUE(dates.isFulfilled()) << c.response;
        std::vector<double> seconds;
        // An absent value is read as an empty list, so the rows do not tell the two apart.
        for (Date d : dates.value().value_or(std::vector<Date>{})) seconds.push_back(d.seconds);
        EXPECT_EQ(seconds, c.dates) << c.response;
    }
}

TEST_F(OnlineMapServiceTest, FrameBodyFloorAndJson) {
    struct Case {
        net::Data body;
        bool taken;
        long code;  // of the refusal
    };
    // The body must be longer than 500 bytes: 500 is refused and 501 taken. The error reply is
    // padded with 600 characters to get past that floor, so it has to be refused for being JSON
    // and not for its size.
    const Case cases[] = {
        {testing::decodableFrameOfSize(500), false, 2147483647},
        {testing::decodableFrameOfSize(501), true, 0},
        {net::dataFromString(R"({"status":"error","description":")" + std::string(600, 'x') + "\"}"), false,
         2147483647},
        {net::dataFromString("[]"), false, 2147483647},
    };
    for (const Case& c : cases) {
        // Guards the test data itself: a frame helper that produced nothing would make a refusal
        // row pass for the wrong reason.
        ASSERT_FALSE(c.body.empty());
        // The frame accepted in the second row would otherwise be served from the cache to the
        // rows after it.
        cache = std::make_shared<MemoryPersistentCache>();
        auto service = serviceAnswering(c.body);
        auto frame = frameAt(service, 1718000000);
        EXPECT_EQ(frame.isFulfilled(), c.taken) << c.body.size();
        if (c.taken) {
            EXPECT_EQ((*frame.value())->pngData(), c.body);
            EXPECT_EQ(cache->count(), 1u);
        } else {
            EXPECT_EQ(frame.error()->domain, "KLVAPIErrorDomain");
            EXPECT_EQ(frame.error()->code, c.code);
            // A refused body must not be stored, or the refusal would outlast the faulty reply.
            EXPECT_EQ(cache->count(), 0u);
        }
    }
}

TEST_F(OnlineMapServiceTest, BodyThatDoesNotDecodeFailsAndCachedBytesThatDoNotDecodeMiss) {
    // A trailer that reads but an image that is not PNG: a 0 x 0 frame.
    net::Data notAnImage = testing::decodableFrameOfSize(900);
    // Overwriting the first 64 bytes destroys the PNG signature but leaves the trailer at the end
    // readable. The size stays at 900, above the floor, so the failure comes from decoding.
    for (std::size_t i = 0; i < 64; ++i) notAnImage[i] = 'x';
    auto service = serviceAnswering(notAnImage);
    auto frame = frameAt(service, 1718000000);
    ASSERT_TRUE(frame.isRejected());
    EXPECT_EQ(frame.error()->description, "The map frame's image cannot be decoded");

    // The same bytes in the cache are a miss: the network is asked and its frame stored.
    const auto good = testing::decodableFrameOfSize(700);
    auto healthy = serviceAnswering(good);
    // Built from the same values as frameAt uses, so its key is the one the service looks up.
    const KqsMapForecastPngForDateQuery query(KLVMapForecastLayerWind, KLVForecastModelTypeGFS27, Date(1718000000),
                                              std::nullopt, GFSMapDataResolutionMid);
    // Stores the bad bytes explicitly, so the test does not depend on whether the failed request
    // above left anything behind.
    cache->saveData(notAnImage, query.cacheKey(), 3600);
    auto refreshed = frameAt(healthy, 1718000000);
    ASSERT_TRUE(refreshed.isFulfilled());
    // One URL proves that the cached entry was passed over. The next check shows the good frame
    // has replaced it, so a later request need not fail on it again.
    EXPECT_EQ(web->urls().size(), 1u);
    EXPECT_EQ(cache->dataForKey(query.cacheKey()), good);
}

TEST_F(OnlineMapServiceTest, InvalidRequestsFailBeforeSending) {
    auto service = serviceAnswering(testing::decodableFrameOfSize(600));
    // Each call breaks one argument: the model, the layer, the resolution, and a NaN date, which
    // has no whole-second value to send.
    std::vector<Promise<GFSMapDataRef>> frames = {
        service.loadMapForLayer(KLVMapForecastLayerWind, KLVForecastModelType(99), Date(1), GFSMapDataResolutionMid, {}),
        service.loadMapForLayer(KLVMapForecastLayer(5), KLVForecastModelTypeGFS27, Date(1), GFSMapDataResolutionMid, {}),
        service.loadMapForLayer(KLVMapForecastLayerWind, KLVForecastModelTypeGFS27, std::int64_t(3),
                                GFSMapDataResolution(-1), {}),
        service.loadMapForLayer(KLVMapForecastLayerWind, KLVForecastModelTypeGFS27, Date(std::nan("")),
                                GFSMapDataResolutionMid, {}),
    };
    for (auto& frame : frames) {
        awaitSettled(frame);
        ASSERT_TRUE(frame.isRejected());
        // The domain shows that the query's own checks refused the request, as a refused reply
        // carries KLVAPIErrorDomain instead.
        EXPECT_EQ(frame.error()->domain, "KqsMapQuery") << frame.error()->description;
    }
    auto dates = awaitSettled(service.loadMapForecastDatesForCoordinate({0, 0}, KLVForecastModelTypeAllBaseModels));
    EXPECT_TRUE(dates.isRejected());
    EXPECT_TRUE(web->urls().empty());
}

TEST(KqsMapQueries, RequestAndKeyOfAFrame) {
    // This test does not use the fixture, so it sets the global URL provider itself and clears it
    // at the end. EXPECT checks let it run on to that line even after a mismatch.
    KlvOnlineMapForecastConstants::setSharedKelvraUrl([] { return std::string("https://rpc.test/apiV9.php"); });
    const KqsMapForecastPngForDateQuery byDate(KLVMapForecastLayerGust, KLVForecastModelTypeECMWF,
                                               Date(1718000000.7), std::nullopt, GFSMapDataResolutionHigh);
    // The fraction of the date is cut, not rounded: 1718000000.7 gives 1718000000 in the key and
    // in the URL, so dates within the same second share an entry.
    EXPECT_EQ(byDate.cacheKey(), "mapPng-layer:4-model:6-resolution:2-period:1718000000");
    const auto url = byDate.request()->urlRequest()->url;
    EXPECT_NE(url.find("model=ecmwf"), std::string::npos) << url;
    EXPECT_NE(url.find("parameter=gust"), std::string::npos) << url;
    EXPECT_NE(url.find("type=high"), std::string::npos) << url;
    // The pattern requires a separator before ts and an end after the digits, so neither a longer
    // parameter name nor a leftover fraction can match.
    EXPECT_TRUE(std::regex_search(url, std::regex("[?&]ts=1718000000(&|$)"))) << url;
    EXPECT_EQ(byDate.priority(), KqsQueryPriority::high);
    // The log line names the query, never the address or the user.
    EXPECT_EQ(byDate.description().find("rpc.test"), std::string::npos);

    const KqsMapForecastPngForDateQuery byPeriod(KLVMapForecastLayerPrate, KLVForecastModelTypeGFS27, std::nullopt,
                                                 -24.0, GFSMapDataResolutionLow);
    // Key and URL write the period -24.0 without decimals. In the key it takes the same place as a
    // date's seconds.
    EXPECT_EQ(byPeriod.cacheKey(), "mapPng-layer:1-model:1-resolution:0-period:-24");
    EXPECT_NE(byPeriod.request()->urlRequest()->url.find("period=-24"), std::string::npos);
    EXPECT_EQ(KqsMapForecastPngForDateQuery(KLVMapForecastLayerWind, KLVForecastModelTypeGFS27, Date(1718000000.7),
                                            std::nullopt, GFSMapDataResolutionMid)
                  .cacheKey(),
              "mapPng-layer:0-model:1-resolution:1-period:1718000000");
    EXPECT_EQ(KqsMapDatesQuery(KLVForecastModelTypeWWRF8, true).cacheKey(), "mapDates-model:10");
    KlvOnlineMapForecastConstants::setSharedKelvraUrl(nullptr);
}

}  // namespace
}  // namespace kelvra
