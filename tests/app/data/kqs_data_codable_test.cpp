// Replies that smart-cacheable queries keep in the persistent cache: each reads back from the
// bytes it wrote, and a query over such a reply is answered from the cache file by a later
// process (new cache objects over the same folder) without asking its origin.
#include <atomic>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/data/klv_map_forecast_dates.h"
#include "app/data/klv_meteostation_data.h"
#include "app/data/kqs_executors.h"
#include "pump.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

using json = nlohmann::json;

// Turns a JSON value into the bytes a cache file would hold.
net::Data jsonBytes(const json& j) { return net::dataFromString(j.dump()); }

// Answers with a fixed reply and counts how often it was asked.
class ReplyOrigin final : public KqsQueryExecutorI {
public:
    explicit ReplyOrigin(KqsObjectRef reply) : reply_(std::move(reply)) {}
    // Hands out the same object on every call, so a test can tell by the pointer whether a reply
    // came from here or was rebuilt from the file.
    Promise<KqsObjectRef> execute(const KqsQueryRef&) override {
        ++calls;
        return Promise<KqsObjectRef>::resolved(reply_);
    }
    // Atomic because the executor is given a background queue, so the call need not happen on the
    // test's thread.
    std::atomic<int> calls{0};

private:
    KqsObjectRef reply_;
};

// A query that keeps its reply under one key, as the map dates and station queries do.
template <typename T>
class CodableQuery final : public KqsDataCodableCacheableQuery<T> {
public:
    explicit CodableQuery(std::string key) : key_(std::move(key)) {}
    // Two query objects with the same key share one cache entry, which is how a new query finds
    // the reply of an earlier one.
    std::string cacheKey() const override { return key_; }
    // One hour; the restart test moves the clock by 3601 seconds to get just past it.
    double cacheTTL() const override { return 3600; }

private:
    std::string key_;
};

// One process's view of the cache: a persistent cache over the folder and the executor over it.
struct Process {
    // Each Process makes its own KLVPersistentCache, so two of them share nothing but the files in
    // the folder. The origin is what the executor falls back on when the cache has no answer.
    Process(const std::filesystem::path& folder, KqsExecutorRef origin)
        : executor(std::make_shared<KqsSmartCacheableExecutor>(
              std::move(origin), std::make_shared<KqsCacheRealm>(std::make_shared<KLVPersistentCache>(folder)),
              globalQueue(QualityOfService::Background))) {}
    std::shared_ptr<KqsSmartCacheableExecutor> executor;
};

// Runs three steps for each kind of reply: store it through one process, read it back through a
// second that cannot reach an origin, then let it expire. If the second step succeeds, the answer
// must have come from the file.
TEST(KqsDataDecodable, AQueryIsAnsweredFromTheCacheFileAfterARestart) {
    struct Case {
        const char* name;
        std::function<KqsObjectRef()> reply;
        std::function<KqsQueryRef()> query;
    };
    // Time moves only when the test advances it, so an hour's expiry needs no waiting.
    testing::ScopedVirtualClock clock;
    const json dates = {{"timePeriod", {"1704067200", "1704078000"}}, {"model", "gfs27"}};
    const json rows = json::array({{{"timestamp", 1704067200}, {"wind_avg", 5.2}, {"wind_max", 0}, {"wind_direction", 350}},
                                   {{"timestamp", 1704067800}, {"temperature", 21}, {"pressure", 1013}}});
    const json rates = json::array({{{"model", "gfs27"}, {"rate", 87}}, {{"model", "icon"}, {"rate", 60}}});
    // Replies and queries are made by functions, so each execution gets a new query object and can
    // match the cached reply by key alone.
    const Case cases[] = {
        {"map dates", [&] { return std::make_shared<KlvMapForecastDatesJson>(dates); },
         [] { return std::make_shared<CodableQuery<KlvMapForecastDatesJson>>("mapDates-model:1"); }},
        {"station rows", [&] { return std::make_shared<KlvMeteostationDataJson>(rows); },
         [] { return std::make_shared<CodableQuery<KlvMeteostationDataJson>>("latest-meteostationID:st1"); }},
        {"station rates", [&] { return std::make_shared<KlvForecastModelRatesJson>(rates); },
         [] { return std::make_shared<CodableQuery<KlvForecastModelRatesJson>>("rates-meteostationId:st1"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so no entry left by another kind of reply can answer.
        testing::TempDir folder;
        const KqsObjectRef reply = c.reply();
        const auto written = std::dynamic_pointer_cast<const KqsDataEncodable>(reply)->encode();
        {
            // This block ends the first process before the second opens the folder, as a real
            // restart would.
            auto origin = std::make_shared<ReplyOrigin>(reply);
            Process first(folder.path(), origin);
            auto fresh = awaitSettled(first.executor->execute(c.query()));
            ASSERT_TRUE(fresh.isFulfilled());
            // The cache was empty, so the origin had to be asked once.
            EXPECT_EQ(origin->calls, 1);
        }
        // The next process: nothing in memory, an origin that fails every query.
        Process second(folder.path(), std::make_shared<KqsQueryFailExecutor>());
        auto cached = awaitSettled(second.executor->execute(c.query()));
        ASSERT_TRUE(cached.isFulfilled()) << cached.error()->description;
        const KqsObjectRef object = *cached.value();
        // Compares pointers, not contents: a different object shows that the reply was decoded
        // anew.
        ASSERT_NE(object, reply) << "built anew from the file";
        EXPECT_TRUE(c.query()->isResponse(object));
        // The rebuilt object must encode to the same bytes, which stands in for comparing the
        // contents member by member.
        EXPECT_EQ(net::stringFromData(std::dynamic_pointer_cast<const KqsDataEncodable>(object)->encode()), net::stringFromData(written));

        // Past its time to live the entry is gone, and the failing origin is asked.
        clock.advance(3601);
        // Again a new cache over the same folder, so what is tested is the expiry of the file and
        // not of a copy in memory.
        Process later(folder.path(), std::make_shared<KqsQueryFailExecutor>());
        EXPECT_TRUE(awaitSettled(later.executor->execute(c.query())).isRejected());
    }
}

TEST(KqsDataDecodable, BytesOfAnotherShapeReadAsNothing) {
    // An empty list inside the right shape is a valid reply. It must not be taken for unreadable
    // bytes.
    EXPECT_TRUE(KlvMapForecastDatesJson::initWithData(jsonBytes({{"timePeriod", json::array()}})));
    EXPECT_TRUE(KlvMeteostationDataJson::initWithData(jsonBytes(json::array())));
    // Covers JSON of the wrong type, text cut off in the middle and no bytes at all. In "[{}, 3]"
    // one entry that is not an object is enough to refuse the whole list.
    for (const char* data : {"[1,2]", "\"text\"", "{\"a\":", "", "[{}, 3]"}) {
        SCOPED_TRACE(data);
        const auto d = net::dataFromString(data);
        EXPECT_FALSE(KlvMapForecastDatesJson::initWithData(d));
        EXPECT_FALSE(KlvMeteostationDataJson::initWithData(d));
        EXPECT_FALSE(KlvForecastModelRatesJson::initWithData(d));
    }
    // Rows must come as a list, so an object is refused here, although the dates reply above is
    // itself an object.
    EXPECT_FALSE(KlvMeteostationDataJson::initWithData(net::dataFromString("{}")));
}

TEST(KlvMapForecastDatesJson, DatesComeFromTimePeriodTexts) {
    // One entry that is not a text empties the whole result, but a text that is not a plain number
    // is dropped alone. Of the seven texts in the last case "1e3" is the one that counts, as 1000;
    // the leading space, hexadecimal and trailing letters are refused.
    struct DatesCase {
        json response;
        std::vector<double> dates;
    } cases[] = {
        {{{"timePeriod", {"1704067200", "1704078000.5"}}}, {1704067200, 1704078000.5}},
        {{{"timePeriod", {"1704067200", 1704078000}}}, {}},  // not only texts
        {{{"timePeriod", "1704067200"}}, {}},
        {json::object(), {}},
        {{{"timePeriod", {" 1", "1e3", "nan", "inf", "0x10", "12abc", ""}}}, {1000}},  // plain numbers only
    };
    for (const auto& c : cases) {
        KlvMapForecastDatesJson reply(c.response);
        std::vector<double> seconds;
        for (const Date& d : reply.dates()) seconds.push_back(d.seconds);
        EXPECT_EQ(seconds, c.dates) << c.response.dump();
    }
}

TEST(KlvMeteostationDataJson, ReadsRowsIntoMeteringsSortedByDate) {
    // Rows are out of order on purpose. The row at 100 has to come out first although it was given
    // second.
    const json rows = json::array({
        {{"timestamp", 200}, {"wind_avg", 5.2}, {"wind_max", 0}, {"wind_direction", 350}, {"temperature", 21}, {"pressure", 1013}},
        {{"timestamp", 100}, {"wind_avg", 0}, {"wind_max", 0}, {"wind_direction", 180}},
        {{"timestamp", "300"}, {"wind_avg", 9}},  // a timestamp that is a text: dropped
        {{"timestamp", 400}, {"wind_direction", 10}, {"temperature", nullptr}},
    });
    KlvMeteostationDataJson data(rows);
    const auto& m = data.meterings();
    // Row 100 gives wind and direction, row 200 gives those plus temperature and pressure, and row
    // 400 gives wind and direction: 2 + 4 + 2 = 8. The null temperature adds nothing.
    ASSERT_EQ(m.size(), 8u);
    EXPECT_EQ(m[0].date().seconds, 100);
    EXPECT_EQ(m[0].max(), 0.0) << "a zero gust stays beside a zero average";
    EXPECT_EQ(m[1].avg(), 0.0) << "180 becomes 0";
    const auto wind = data.meteringsForParameterType(KLVForecastParameterTypeWindSpeed);
    ASSERT_EQ(wind.size(), 3u);
    EXPECT_EQ(wind[1].avg(), 5.2);
    EXPECT_FALSE(wind[1].max()) << "a zero gust beside a non-zero average is no reading";
    EXPECT_FALSE(wind[2].avg()) << "a row without values still gives an empty wind metering";
    const auto directions = data.meteringsForParameterType(KLVForecastParameterTypeWindDirection);
    ASSERT_EQ(directions.size(), 3u);
    // Directions are turned by half a circle: 350 + 180 = 530, less 360, is 170, and 10 becomes
    // 190.
    EXPECT_EQ(directions[1].avg(), 170.0);
    EXPECT_EQ(directions[2].avg(), 190.0);
    // The newest row has a null temperature, so the last reading is the one from the row at 200.
    EXPECT_EQ(data.lastMeteringForParameterType(KLVForecastParameterTypeTemperature)->avg(), 21.0);
    EXPECT_EQ(data.lastMeteringForParameterType(KLVForecastParameterTypePressure)->avg(), 1013.0);
    EXPECT_EQ(data.allParameterTypes().size(), 4u);
    EXPECT_EQ(data.backendObject(), rows) << "the rows are kept as received";
}

TEST(KlvForecastModelRatesJson, LaterRowsReplaceAndUnknownModelsAreDropped) {
    // The second gfs27 row replaces the first. The icon row names a known model, but its rate is a
    // text and is not taken.
    KlvForecastModelRatesJson rates(json::array({{{"model", "gfs27"}, {"rate", 87.9}},
                                                 {{"model", "gfs27"}, {"rate", 60}},
                                                 {{"model", "no-such-model"}, {"rate", 99}},
                                                 {{"model", "icon"}, {"rate", "70"}}}));
    EXPECT_EQ(rates.rateForModel(KLVForecastModelTypeGFS27), 60);
    EXPECT_FALSE(rates.rateForModel(KLVForecastModelTypeIconGlobal));
    EXPECT_TRUE(rates.topModelsForCount(0).empty());
    // Asking for three gives one, because a single model is left with a usable rate.
    ASSERT_EQ(rates.topModelsForCount(3).size(), 1u);
    EXPECT_EQ(rates.topModelsForCount(3)[0].model(), KLVForecastModelTypeGFS27);
    // With no rates there is nothing to keep, so the encoding is empty and not the text of an
    // empty list.
    EXPECT_TRUE(KlvForecastModelRatesJson(json::array()).encode().empty());
}

}  // namespace
}  // namespace kelvra
