/*
 * Follows forecast queries through a chain of executors, in which the offline, cacheable and
 * online or web ones each answer or pass the query on. Fakes stand at the ends: a scripted origin,
 * a cache in memory, one saved forecast and two multi-spot APIs. A reply can be read straight from
 * its text or through a parsed tree, and the middle tests hold both roads to the same series. The
 * last tests cover the multi-spot service, which caches by spot and sends long spot lists in
 * batches. Promises are settled with awaitSettled() before their results are looked at.
 */
#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>

#include <gtest/gtest.h>

#include "app/analytics/klv_log.h"
#include "app/data/klv_forecast_executors.h"
#include "app/data/klv_forecast_query.h"
#include "app/data/klv_multi_spot_forecast.h"
#include "app/forecast/forecast_model.h"
#include "devbackend/forecasts.h"
#include "devbackend/weather.h"
#include "forecast_series_facts.h"
#include "platform/foundation/run_loop.h"
#include "pump.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

using json = nlohmann::json;
using testing::ScopedVirtualClock;

// Step i has timestamp firstTs + i * step and TMP 290 + i, so (7200, 3600) gives 7200, 10800 and
// 14400. Tests vary the count to tell one reply from another.
json forecastReply(double firstTs, double step, int count = 3) {
    json steps = json::array();
    for (int i = 0; i < count; ++i) steps.push_back({{"timestamp", firstTs + i * step}, {"TMP", 290.0 + i}});
    return {{"forecast", steps}};
}

// A persistent cache in memory that records what was stored.
class MemoryPersistentCache final : public KLVPersistentCacheInterface {
public:
    // Locked because saves can land while a test is polling the entries.
    std::optional<store::Blob> dataForKey(const std::string& key) override {
        std::lock_guard lock(mutex);
        ++reads;
        auto it = entries.find(key);
        if (it == entries.end()) return std::nullopt;
        return it->second.first;
    }
    void saveData(const store::Blob& data, const std::string& key, std::uint64_t ttl) override {
        std::lock_guard lock(mutex);
        // Replaces an earlier entry under the key. The time to live is recorded but not applied:
        // nothing expires in this cache.
        entries[key] = {data, ttl};
    }
    std::mutex mutex;
    // Key to data and time to live; tests read it directly and also spoil or clear entries.
    std::map<std::string, std::pair<store::Blob, std::uint64_t>> entries;
    int reads = 0;
};

// The origin of a chain: answers with a fixed reply or fails, and counts calls.
class ScriptedExecutor final : public KLVForecastQueryExecutorI {
public:
    // Counts the call before looking at the error, so failed calls count too. A response carries
    // both the parsed series and the raw reply, which lets tests compare backendObject() with what
    // was sent.
    KLVForecastPromise executeQuery(const KLVForecastQueryRef&) override {
        ++calls;
        if (error) return KLVForecastPromise::rejected(*error);
        GFSDataStorageParser parser;
        return KLVForecastPromise::resolved(
            std::make_shared<KLVForecastByCoordinateResponse>(parser.gfsStorageFromDictionary(reply), reply));
    }
    json reply = forecastReply(1'700'000'000, 3600);
    std::optional<Error> error;
    std::atomic<int> calls{0};
};

class FakeOfflineService final : public KLVOfflineSpotServiceInterface {
public:
    // The coordinate is ignored: whatever the test put in `saved` is the answer, and an empty one
    // means nothing is saved.
    std::optional<KLVOfflineSpotForecast> forecastForCoordinate(KLVForecastCoordinate) override { return saved; }
    std::optional<KLVOfflineSpotForecast> saved;
};

// Coordinate, spot id and start are fixed, so queries differ only in what a test passes. The start
// has a fraction of .75 to show where fractions are kept and where they are dropped.
std::shared_ptr<KLVForecastByCoordinateQuery> coordinateQuery(std::vector<std::uint64_t> models, std::int64_t fields,
                                                              std::uint64_t step = 3600, bool canUseCache = true,
                                                              std::optional<Date> toDate = std::nullopt) {
    return std::make_shared<KLVForecastByCoordinateQuery>(KLVForecastCoordinate{36.5, -4.25}, step, std::move(models),
                                                          fields, std::string("42"), Date(1'700'000'000.75), toDate,
                                                          canUseCache);
}

TEST(ForecastByCoordinateQuery, BodyAndCacheKey) {
    EXPECT_EQ(KLVForecastByCoordinateQuery::allFields(), 1016);
    // Model 14 is given twice and after 100500. Body and key name it once, and the key sorts by
    // number: as text, 100500 would come before 14.
    const auto query = coordinateQuery({100500, 14, 14}, 66);
    const auto body = query->p_postBody();
    const std::string name14 = *KLVForecastModelBackendString(KLVForecastModelTypeECMWFEns);
    auto models = body["models"].get<std::vector<std::string>>();
    // Both lists are sorted because the order of the models in the body is left open.
    std::sort(models.begin(), models.end());
    std::vector<std::string> expected{"all_base", name14};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(models, expected);
    // 66 is 64 + 2, and the bit 2 lies outside the 1016 of allFields(), so a single name is sent.
    // The cache key still carries the whole 66.
    EXPECT_EQ(body["forecast_fields"], nlohmann::ordered_json::array({"spot_attributes"}));
    EXPECT_EQ(body["period"], "1h");
    EXPECT_EQ(body["lat"], 36.5);
    // The body keeps the fraction of the start, while the key below has 1700000000. A missing end
    // is sent as 0.0 and ends the key as "-0".
    EXPECT_EQ(body["from_ts"], 1'700'000'000.75);
    EXPECT_EQ(body["to_ts"], 0.0);
    EXPECT_EQ(body["spot_id"], "42");
    EXPECT_EQ(query->cacheKey(),
              "forecast-lat:36.500000-lon:-4.250000-model:14,100500-period:3600-fields:66-ts:1700000000-0");

    // 1016 has seven bits set, and seven names are sent. The end 1700086400.9 is cut, not rounded,
    // to 1700086400 in the key.
    const auto all = coordinateQuery({1}, 1016, 10800, false, Date(1'700'086'400.9));
    EXPECT_EQ(all->p_postBody()["forecast_fields"],
              nlohmann::ordered_json::array({"waves", "tides", "uvi", "solunar", "spot_attributes", "currents",
                                             "snow_report"}));
    EXPECT_EQ(all->p_postBody()["period"], "3h");
    EXPECT_EQ(all->cacheKey(), "forecast-lat:36.500000-lon:-4.250000-model:1-period:10800-fields:1016-ts:1700000000-1700086400");

    // The request posts that body as JSON; "nocache" only for a query that may not use the cache.
    auto request = all->webRequestWithBaseURL("http://backend.test/api")->urlRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->httpMethod, "POST");
    EXPECT_NE(request->url.find("method=forecastConstructor"), std::string::npos);
    EXPECT_NE(request->url.find("nocache=1"), std::string::npos);
    // The body is built as ordered_json; going through its text gives a plain json, for which the
    // order of members does not matter.
    EXPECT_EQ(json::parse(request->httpBody.begin(), request->httpBody.end()), json::parse(all->p_postBody().dump()));
    auto cached = query->webRequestWithBaseURL("http://backend.test/api")->urlRequest();
    EXPECT_EQ(cached->url.find("nocache"), std::string::npos);
}

TEST(ForecastByCoordinateQuery, RepliesTheParserRejectsFail) {
    const auto query = coordinateQuery({1}, 0);
    // An array is valid JSON but not a reply the parser takes, so the promise is rejected instead
    // of giving an empty series.
    auto bad = awaitSettled(query->parseBackendResponse(json::array({1, 2})));
    ASSERT_TRUE(bad.isRejected());
    EXPECT_EQ(bad.error()->code, 2147483647L);
    auto good = awaitSettled(query->parseBackendResponse(forecastReply(0, 3600)));
    ASSERT_TRUE(good.isFulfilled());
    EXPECT_EQ((*good.value())->forecast()->gfsDataItems().size(), 3u);
    // The cache road has no error to give: text it cannot read yields a null response.
    EXPECT_FALSE(query->responseFromCacheData("not json"));
}

// --- Reading replies from their text ------------------------------------------------------------

json backendReply(std::vector<std::string> models, int step) {
    // Lets the development backend build the reply and asks for the seven field names a query can
    // send, so the text road meets more than the small hand-written steps.
    const devbackend::WeatherModel weather(3);
    devbackend::ForecastRequest request;
    request.lat = 43.3;
    request.lon = 5.4;
    request.models = std::move(models);
    request.forecastFields = {"waves", "tides", "uvi", "solunar", "spot_attributes", "currents", "snow_report"};
    request.step = step;
    return devbackend::forecastReply(weather, request, 1718000000);
}

// The series of a response as facts; "none" without one.
std::vector<std::string> factsOf(const KLVForecastResponsePtr& response) {
    if (!response || !response->forecast()) return {"none"};
    return testing::seriesFacts(*response->forecast());
}

// The response an offline record gives, stored as text (as the store reads it back) or as a tree.
KLVForecastResponsePtr fromOfflineRecord(const KLVForecastByCoordinateQuery& query, std::optional<std::string> text,
                                         json tree = nullptr) {
    // The executor has nothing behind it because the loading step is called directly. The record
    // is marked hourly, as a 3-hourly one would not answer an hourly query, and its date of 0
    // makes it decades old, which this call accepts.
    auto offline = std::make_shared<FakeOfflineService>();
    offline->saved = KLVOfflineSpotForecast{{36.5, -4.25}, true, std::move(tree), Date(0), std::move(text)};
    return std::make_shared<KLVForecastOfflineExecutor>(nullptr, offline)->p_loadFromOfflineForQuery(query, true);
}

// A reply's text, the cache entry made from it and an offline record of it give the response the
// decoded reply gives; so do a cache entry and an offline record written from a tree.
TEST(ForecastReplyText, EveryTextRoadGivesTheTreeRoadsResponse) {
    // The unusual case spells "forecast" with an escape, puts a bare 3 among the steps and gives
    // numbers as strings or inside an array. The number past 64 bits becomes a double when parsed
    // into a tree, and the text road has to agree.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"hourly, four models, every field", backendReply({"gfs27", "ecmwf", "iconglobal", "ecmwf_ens"}, 3600).dump()},
        {"three-hourly, all base models", backendReply({"all_base"}, 10800).dump()},
        {"indented", forecastReply(1'700'000'000, 3600).dump(2)},
        {"unusual shapes", R"({"fore\u0063ast":[3,{"timestamp":10800,"PRATE":"0.001","TMP":[5]},)"
                           R"({"timestamp":14400,"PRATE":0.001}],"forecastTimestamp":"77","altitude":true})"},
        {"a number past 64 bits", R"({"forecast":[{"timestamp":1,"TMP":123456789012345678901234567890}]})"},
        {"an empty reply", "{}"},
    };
    const auto query = coordinateQuery({1}, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const json tree = json::parse(c.text);
        // The tree road sets the standard: its facts are what the other roads are compared with.
        auto fromTree = awaitSettled(query->parseBackendResponse(tree));
        ASSERT_TRUE(fromTree.isFulfilled());
        const auto expected = factsOf(*fromTree.value());

        const auto fromText = query->responseFromBackendText(c.text);
        // Compared before the null check because factsOf() accepts null, so a failed read shows up
        // as "none" against the expected facts.
        EXPECT_EQ(factsOf(fromText), expected);
        ASSERT_TRUE(fromText);
        // A response read from text still gives the tree when asked for it.
        EXPECT_EQ(fromText->backendObject(), tree);
        const auto entry = query->cacheDataForResponse(fromText);
        ASSERT_TRUE(entry);
        EXPECT_EQ(*entry, c.text) << "a reply read from its text is cached as it came";
        EXPECT_EQ(factsOf(query->responseFromCacheData(*entry)), expected);
        // An entry written from a tree is new text and may differ from the original, in its
        // indentation for one, so only the series is compared.
        EXPECT_EQ(factsOf(query->responseFromCacheData(*query->cacheDataForResponse(*fromTree.value()))), expected);

        EXPECT_EQ(factsOf(fromOfflineRecord(*query, c.text)), expected);
        EXPECT_EQ(factsOf(fromOfflineRecord(*query, std::nullopt, tree)), expected);
    }
}

// Text the text road does not read: the web executor then reads the reply as a tree (the backend
// client decides); a cache entry or an offline record is decided by the tree road here, with the
// cache's message for text that is no JSON.
TEST(ForecastReplyText, WhatTheTextRoadDoesNotReadTheTreeRoadDecides) {
    // The default log is shared by the process. It is replaced by one in memory so that the
    // cache's message can be looked for, and unset again at the end of the test.
    auto log = std::make_shared<KlgMemoryLog>();
    KlvLog::setDefault(std::make_shared<KlvLog>(log));
    // Builds a valid reply with an extra member of `depth` arrays inside each other. A depth of
    // 100 is too much for the text road but not for the tree road; 300 is too much for both.
    const auto nested = [](int depth) {
        return R"({"forecast":[{"timestamp":1,"TMP":1}],"deep":)" + std::string(depth, '[') +
               std::string(depth, ']') + "}";
    };
    // Both flags can be false: an array or null is proper JSON, so the cache does not complain,
    // yet it gives no series.
    const struct {
        const char* name;
        std::string text;
        bool treeReads;  // the tree road gives a series
        bool notJson;    // the cache says it cannot load the entry
    } cases[] = {
        {"no JSON", "not json", false, true},
        {"a fault inside a step", R"({"forecast":[{"timestamp":1,"zz":tru}]})", false, true},
        {"text after the reply", R"({"forecast":[]} x)", false, true},
        {"an array", "[1,2]", false, false},
        {"null", "null", false, false},
        {"nested deeper than the text road reads", nested(100), true, false},
        {"nested deeper than any JSON is read", nested(300), false, true},
        {"an empty text", "", false, true},
    };
    const auto query = coordinateQuery({1}, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a message logged for an earlier case would count for this one.
        log->clear();
        // The text road answers null for these texts; the two calls below have to fall back on the
        // tree road by themselves.
        EXPECT_FALSE(query->responseFromBackendText(c.text));
        const auto cached = query->responseFromCacheData(c.text);
        const auto offline = fromOfflineRecord(*query, c.text);
        EXPECT_EQ(cached != nullptr, c.treeReads);
        EXPECT_EQ(offline != nullptr, c.treeReads);
        if (c.treeReads) {
            // Parsed only in this branch, since json::parse throws on the texts that are no JSON.
            const auto tree = json::parse(c.text);
            const auto expected = factsOf(*awaitSettled(query->parseBackendResponse(tree)).value());
            EXPECT_EQ(factsOf(cached), expected);
            EXPECT_EQ(factsOf(offline), expected);
            EXPECT_EQ(cached->backendObject(), tree);
        }
        bool notJsonLogged = false;
        for (const auto& r : log->records()) {
            if (r.message.find("Can't load data from cache") != std::string::npos) notJsonLogged = true;
        }
        EXPECT_EQ(notJsonLogged, c.notJson);
    }
    KlvLog::setDefault(nullptr);
}

// A cacheable query with its own time to live.
class TtlQuery final : public KLVForecastCachableQueryI {
public:
    explicit TtlQuery(double ttl) : ttl_(ttl) {}
    bool canReadFromCache() const override { return true; }
    std::string cacheKey() const override { return "ttl-key"; }
    std::optional<std::string> cacheDataForResponse(const KLVForecastResponsePtr&) const override { return "{}"; }
    // Never gives a usable answer, so an entry stored under the fixed key cannot stop a later
    // query: each run reaches the origin and stores its own time to live.
    KLVForecastResponsePtr responseFromCacheData(const std::string&) const override { return nullptr; }
    double cacheTtl() const override { return ttl_; }

private:
    double ttl_;
};

// Uses one cache throughout, so the steps depend on each other: the first query fills the entry
// that the later ones read, refresh or must not find.
TEST(ForecastCacheableExecutor, StoresFreshRepliesAndAnswersRepeats) {
    auto origin = std::make_shared<ScriptedExecutor>();
    auto cache = std::make_shared<MemoryPersistentCache>();
    auto executor = std::make_shared<KLVForecastCacheableQueryExecutor>(origin, cache);

    const auto query = coordinateQuery({1}, 0);
    ASSERT_TRUE(awaitSettled(executor->executeQuery(query)).isFulfilled());
    // The entry is there as soon as the promise settles, so no polling is needed, unlike with the
    // multi-spot cache further down.
    ASSERT_EQ(cache->entries.count(query->cacheKey()), 1u);
    EXPECT_EQ(cache->entries[query->cacheKey()].second, 3600u);
    auto repeat = awaitSettled(executor->executeQuery(query));
    ASSERT_TRUE(repeat.isFulfilled());
    // Still 1: the repeat was answered from the stored text.
    EXPECT_EQ(origin->calls, 1);
    EXPECT_EQ((*repeat.value())->backendObject(), origin->reply);

    // A query that may not read the cache goes to the origin and still refreshes the entry.
    origin->reply = forecastReply(1'700'000'000, 3600, 5);
    // The permission to use the cache is not part of the key, so this query refreshes the entry of
    // the first one. The new reply has five steps instead of three, which makes the change
    // visible.
    const auto fresh = coordinateQuery({1}, 0, 3600, false);
    ASSERT_TRUE(awaitSettled(executor->executeQuery(fresh)).isFulfilled());
    EXPECT_EQ(origin->calls, 2);
    EXPECT_EQ(json::parse(cache->entries[query->cacheKey()].first), origin->reply);

    // Time to live: 0 stores for 3600 s, fractions are dropped.
    for (const auto& [ttl, stored] : std::vector<std::pair<double, std::uint64_t>>{{0, 3600}, {600.9, 600}}) {
        ASSERT_TRUE(awaitSettled(executor->executeQuery(std::make_shared<TtlQuery>(ttl))).isFulfilled());
        EXPECT_EQ(cache->entries["ttl-key"].second, stored) << ttl;
    }

    // Failures pass through and store nothing.
    origin->error = Error::make("test", 7, "down");
    // Emptied so that the query cannot be answered from the cache and has to reach the failing
    // origin.
    cache->entries.clear();
    auto failed = awaitSettled(executor->executeQuery(query));
    ASSERT_TRUE(failed.isRejected());
    EXPECT_EQ(failed.error()->code, 7);
    EXPECT_TRUE(cache->entries.empty() || cache->entries.count(query->cacheKey()) == 0);
}

TEST(ForecastOfflineExecutor, SavedForecastRules) {
    // Pins the present so that ages are exact: 13 hours old means a date of 1700100000 - 46800 =
    // 1700053200.
    ScopedVirtualClock clock(1'700'100'000);
    // A saved forecast can be used at two points: before the origin when the query may use the
    // cache, and after the origin has failed. The table covers both.
    struct Case {
        const char* name;
        bool savedHourly;
        double ageHours;
        std::uint64_t step;
        bool canUseCache;
        bool originFails;
        bool expectSaved;   // answered from the saved forecast
        bool expectOrigin;  // the origin was asked
    };
    // The age limit holds only after a failed load, where 11 hours pass and 13 do not; before the
    // origin is asked, 13 hours are accepted. The rule that 3-hourly data does not answer an
    // hourly query holds at both points.
    const Case cases[] = {
        {"13 h old answers a cache-allowed query first", true, 13, 3600, true, false, true, false},
        {"3-hourly never answers an hourly query", false, 1, 3600, true, false, false, true},
        {"3-hourly answers a 3-hourly query", false, 1, 10800, true, false, true, false},
        {"no cache: the origin first", true, 1, 3600, false, false, false, true},
        {"13 h old is refused after a failed load", true, 13, 3600, false, true, false, true},
        {"11 h old answers after a failed load", true, 11, 3600, false, true, true, true},
        {"3-hourly refused after a failed hourly load", false, 1, 3600, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto origin = std::make_shared<ScriptedExecutor>();
        if (c.originFails) origin->error = Error::make("test", 5, "offline");
        auto offline = std::make_shared<FakeOfflineService>();
        // Four steps, against the three of the origin's reply, show which of the two answered.
        const json savedDict = forecastReply(1'700'000'000, c.savedHourly ? 3600 : 10800, 4);
        offline->saved = KLVOfflineSpotForecast{{36.5, -4.25}, c.savedHourly, savedDict,
                                                Date(1'700'100'000 - c.ageHours * 3600)};
        auto executor = std::make_shared<KLVForecastOfflineExecutor>(origin, offline);
        auto result = awaitSettled(executor->executeQuery(coordinateQuery({1}, 0, c.step, c.canUseCache)));
        EXPECT_EQ(origin->calls > 0, c.expectOrigin);
        if (c.expectSaved) {
            ASSERT_TRUE(result.isFulfilled());
            EXPECT_EQ((*result.value())->backendObject(), savedDict);
        } else if (c.originFails) {
            ASSERT_TRUE(result.isRejected());
            EXPECT_EQ(result.error()->code, 5);  // the load's own error
        } else {
            ASSERT_TRUE(result.isFulfilled());
            EXPECT_EQ((*result.value())->backendObject(), origin->reply);
        }
    }
}

TEST(ForecastExecutors, PassingOnAndTheEndOfTheChain) {
    // This is not a coordinate query, so the offline and cacheable executors have to hand it on
    // without using their stores.
    auto query = std::make_shared<KLVForecastMultispotQuery>(std::vector<std::string>{"1"}, 0, 1, Date(0), Date(1));
    // A multi-spot query is answered with no value by the online executor.
    auto online = std::make_shared<KLVForecastOnlineExecutor>(nullptr, nullptr);
    auto cacheable = std::make_shared<KLVForecastCacheableQueryExecutor>(online, std::make_shared<MemoryPersistentCache>());
    auto offline = std::make_shared<KLVForecastOfflineExecutor>(cacheable, std::make_shared<FakeOfflineService>());
    // The query passes from the offline to the cacheable to the online executor, and the empty
    // answer comes back the same way.
    auto none = awaitSettled(offline->executeQuery(query));
    ASSERT_TRUE(none.isFulfilled());
    // The promise is fulfilled with a null response, so callers have to check the value as well as
    // the state.
    EXPECT_EQ(*none.value(), nullptr);
    // A web executor with nothing behind it rejects what it cannot send.
    auto web = std::make_shared<KLVForecastWebQueryExecutor>(nullptr, nullptr, "http://backend.test");
    auto rejected = awaitSettled(web->executeQuery(query));
    ASSERT_TRUE(rejected.isRejected());
    EXPECT_EQ(rejected.error()->domain, KLVForecastExecutorUnhandledQueryError().domain);
}

// --- Multi-spot --------------------------------------------------------------------------------

class FakeMultispotAPI final : public KLVForecastOnlineAPIServiceInterface {
public:
    Promise<KLVMultispotRawForecasts> loadForecastsForMultispots(const KLVForecastMultispotQuery& query,
                                                                 bool noCache) override {
        ++calls;
        // Holds the ids of the latest call only, while `calls` adds up over the test.
        requested = query.spotIDs();
        lastNoCache = noCache;
        KLVMultispotRawForecasts reply;
        // A raw forecast is the bare array of steps, not the reply object around it, hence the
        // ["forecast"]. The spot named by nullSpot gets a JSON null instead.
        for (const auto& id : query.spotIDs()) reply[id] = id == nullSpot ? json(nullptr) : forecastReply(7200, 3600)["forecast"];
        return Promise<KLVMultispotRawForecasts>::resolved(reply);
    }
    int calls = 0;
    std::vector<std::string> requested;
    bool lastNoCache = false;
    std::string nullSpot;
};

TEST(ForecastOnlineService, MultispotCacheAndMerge) {
    auto persistent = std::make_shared<MemoryPersistentCache>();
    auto cacheService = std::make_shared<KLVForecastOnlineCacheService>(persistent);
    auto api = std::make_shared<FakeMultispotAPI>();
    auto service = std::make_shared<KLVForecastOnlineService>(api, cacheService);
    const std::vector<std::string> ids{"1", "2", "3", "4", "5"};
    auto query = std::make_shared<KLVForecastMultispotQuery>(ids, 2, 1, Date(1000.9), Date(2000.2));

    // Four of five cached (the cached ones have a single step so they can be told apart).
    for (const auto& id : {"1", "2", "3", "4"}) {
        // The model (1) comes before the fields (2) here, but after them in the query's
        // constructor. Swapping them would store the entry under a key the query does not look
        // for.
        cacheService->saveForecastData(forecastReply(0, 3600, 1)["forecast"], id, 1, 2, Date(1000.9), Date(2000.2));
    }
    // Saving goes on after saveForecastData() returns, so the entries have to be awaited. The
    // condition takes the cache's lock because it reads a map that may still be written to.
    ASSERT_TRUE(RunLoop::runUntil([&] {
        std::lock_guard lock(persistent->mutex);
        return persistent->entries.size() == 4;
    }));
    // The map is sorted by key, so the first entry is spot 1. The dates lose their fractions:
    // 1000.9 becomes 1000 and 2000.2 becomes 2000.
    EXPECT_EQ(persistent->entries.begin()->first, "forecast-id:1-model:" +
                                                      *KLVForecastModelBackendString(KLVForecastModelTypeGFS27) +
                                                      "-fields:2-ts:1000-2000");
    EXPECT_EQ(persistent->entries.begin()->second.second, 3660u);

    // The stored texts read back as their forecasts; one that is no longer JSON is left out.
    {
        // The block releases the lock before the service is asked: the cache takes the same mutex
        // on reading, and holding on to it would block.
        std::lock_guard lock(persistent->mutex);
        const std::string broken = "[{\"timestamp\":";
        // The last key is that of spot 4, whose text now stops in the middle of a step.
        persistent->entries.rbegin()->second.first.assign(broken.begin(), broken.end());
    }
    auto fromCache = awaitSettled(service->forecastsFromCacheForMultispots(query));
    ASSERT_TRUE(fromCache.isFulfilled() && fromCache.value()->has_value());
    const auto cached = **fromCache.value();
    // Five spots asked for, four stored and one spoiled leave three. The spoiled entry does not
    // make the whole read fail.
    ASSERT_EQ(cached.size(), 3u);
    for (const auto& [id, forecast] : cached) EXPECT_EQ(forecast->gfsDataItems().size(), 1u) << id;

    // With some spots missing from the cache, one request goes out for the full list and its
    // forecasts win over the cached ones.
    auto merged = awaitSettled(service->forecastsForMultispots(query, true));
    ASSERT_TRUE(merged.isFulfilled());
    EXPECT_EQ(api->calls, 1);
    EXPECT_EQ(api->requested, ids);  // all five, not only the missing one
    EXPECT_FALSE(api->lastNoCache);
    const auto result = **merged.value();
    ASSERT_EQ(result.size(), 5u);
    for (const auto& id : ids) EXPECT_EQ(result.at(id)->gfsDataItems().size(), 3u) << id;  // fresh replaced cached
    // The fresh forecasts are stored in the background too. The repeat below counts on finding the
    // five spots in the cache, so it must not start before the fifth entry is there.
    ASSERT_TRUE(RunLoop::runUntil([&] {
        std::lock_guard lock(persistent->mutex);
        return persistent->entries.size() == 5;
    }));

    // All cached: nothing is sent.
    ASSERT_TRUE(awaitSettled(service->forecastsForMultispots(query, true)).isFulfilled());
    EXPECT_EQ(api->calls, 1);

    // No cache: the cache is not read, a null forecast leaves its spot out.
    api->nullSpot = "3";
    // `false` is turned around on its way to the API, where it arrives as noCache = true. The
    // request is sent although the spots are cached.
    auto fresh = awaitSettled(service->forecastsForMultispots(query, false));
    ASSERT_TRUE(fresh.isFulfilled());
    EXPECT_TRUE(api->lastNoCache);
    EXPECT_EQ((*fresh.value())->size(), 4u);
    EXPECT_FALSE((*fresh.value())->contains("3"));

    // No spots: nothing sent, no value.
    auto empty = awaitSettled(service->forecastsForMultispots(
        std::make_shared<KLVForecastMultispotQuery>(std::vector<std::string>{}, 2, 1, Date(0), Date(1)), true));
    ASSERT_TRUE(empty.isFulfilled());
    EXPECT_FALSE(empty.value()->has_value());
    EXPECT_EQ(api->calls, 2);
}

// Holds every request until the test answers it.
class HeldMultispotAPI final : public KLVForecastOnlineAPIServiceInterface {
public:
    struct Call {
        std::vector<std::string> ids;
        // Copies of a promise share one state, so settling the copy taken in answer() settles the
        // promise the service is waiting for.
        Promise<KLVMultispotRawForecasts> reply;
    };
    Promise<KLVMultispotRawForecasts> loadForecastsForMultispots(const KLVForecastMultispotQuery& query,
                                                                 bool) override {
        std::lock_guard lock(mutex);
        calls.push_back({query.spotIDs(), {}});
        // Requests sent minus requests answered are in flight, and the peak is kept: with four
        // sent and one answered the value is 3.
        maxInFlight = std::max(maxInFlight, calls.size() - answered);
        return calls.back().reply;
    }
    // Waits for call `i` and settles it: with a forecast for each of its spots, or as `settle` says.
    void answer(std::size_t i, const std::function<void(Call&)>& settle = nullptr) {
        // Request i may be sent only after earlier ones are answered, hence the wait. A failed
        // assertion leaves just this function, and the calling test goes on.
        ASSERT_TRUE(RunLoop::runUntil([&] {
            std::lock_guard lock(mutex);
            return calls.size() > i;
        }));
        Call call;
        {
            std::lock_guard lock(mutex);
            // Counted before the promise is settled, because settling may send the next request at
            // once, and that one would then be counted as one too many in flight.
            ++answered;
            // Taken as a copy, since a new request may make the vector move its elements. The lock
            // is released before settling because sending the next request takes the same mutex.
            call = calls[i];
        }
        if (settle) return settle(call);
        KLVMultispotRawForecasts reply;
        for (const auto& id : call.ids) reply[id] = forecastReply(7200, 3600)["forecast"];
        call.reply.fulfill(reply);
    }
    std::mutex mutex;
    std::vector<Call> calls;
    std::size_t answered = 0;
    std::size_t maxInFlight = 0;
};

TEST(ForecastOnlineService, ManySpotsAreAskedInBatchesAndAFailedBatchLeavesOnlyItsOwnSpotsOut) {
    auto api = std::make_shared<HeldMultispotAPI>();
    auto service = std::make_shared<KLVForecastOnlineService>(
        api, std::make_shared<KLVForecastOnlineCacheService>(std::make_shared<MemoryPersistentCache>()));
    std::vector<std::string> ids;
    for (int i = 1; i <= 200; ++i) ids.push_back(std::to_string(i));
    auto loading = service->forecastsForMultispots(
        std::make_shared<KLVForecastMultispotQuery>(ids, 0, 1, Date(1000), Date(2000)), false);

    // Relies on 200 being a multiple of the batch size; otherwise a last, shorter batch would stay
    // unanswered and the load would not finish.
    const std::size_t batches = 200 / KLVForecastOnlineService::kSpotsPerRequest;
    for (std::size_t i = 0; i < batches; ++i) {
        // One batch is rejected and one cancelled, as both have to cost nothing but their own
        // spots. Index 5 needs at least six batches.
        if (i == 2) {
            api->answer(i, [](auto& call) { call.reply.reject(Error::make("NSURLErrorDomain", -1001, "timed out")); });
        } else if (i == 5) {
            api->answer(i, [](auto& call) { call.reply.cancel(); });
        } else {
            api->answer(i);
        }
    }
    loading = awaitSettled(loading);
    ASSERT_TRUE(loading.isFulfilled());
    // Equality, not an upper bound: the service has to reach its limit as well as keep to it.
    EXPECT_EQ(api->maxInFlight, KLVForecastOnlineService::kConcurrentRequests);
    std::vector<std::string> asked;
    for (const auto& call : api->calls) {
        EXPECT_EQ(call.ids.size(), KLVForecastOnlineService::kSpotsPerRequest);
        asked.insert(asked.end(), call.ids.begin(), call.ids.end());
    }
    EXPECT_EQ(asked, ids) << "every spot once, in the caller's order";
    const auto forecasts = **loading.value();
    // Two batches are lost, so the result is short by twice the batch size while the promise is
    // still fulfilled.
    EXPECT_EQ(forecasts.size(), 200u - 2 * KLVForecastOnlineService::kSpotsPerRequest);
    for (const auto& failedBatch : {api->calls[2], api->calls[5]}) {
        for (const auto& id : failedBatch.ids) EXPECT_FALSE(forecasts.contains(id)) << id;
    }
}

TEST(ForecastOnlineService, WhenEveryBatchFailsTheFirstBatchsErrorRejects) {
    auto api = std::make_shared<HeldMultispotAPI>();
    auto service = std::make_shared<KLVForecastOnlineService>(
        api, std::make_shared<KLVForecastOnlineCacheService>(std::make_shared<MemoryPersistentCache>()));
    // Two full batches and one spot more make three requests.
    const std::size_t count = 2 * KLVForecastOnlineService::kSpotsPerRequest + 1;  // the last batch holds one spot
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < count; ++i) ids.push_back("s" + std::to_string(i));
    auto loading = service->forecastsForMultispots(
        std::make_shared<KLVForecastMultispotQuery>(ids, 0, 1, Date(1000), Date(2000)), false);
    // Answered from last to first, so the error with code 2 arrives first and the one with code 0
    // last. Expecting 0 shows that batch order decides, not arrival. Request 2 must be sent before
    // any is answered, so the limit on concurrent requests has to be at least three.
    for (long i : {2, 1, 0}) {
        api->answer(static_cast<std::size_t>(i), [i](auto& call) { call.reply.reject(Error::make("test", i, "down")); });
    }
    loading = awaitSettled(loading);
    ASSERT_TRUE(loading.isRejected());
    EXPECT_EQ(loading.error()->code, 0);
    ASSERT_EQ(api->calls.size(), 3u);
    EXPECT_EQ(api->calls[2].ids, std::vector<std::string>{ids.back()});
}

TEST(ForecastOnlineService, RequestAndReplyExtraction) {
    auto builder = std::make_shared<KLVAPIRequestBuilder>(std::make_shared<KLVAPIInstanceConfig>("http://map.test", "http://backend.test/api"));
    // The times go into the body uncut, as the 10.5 below shows, whereas the cache key drops
    // fractions.
    const auto request = KLVLoadForecastsForSpotIDsRequest(*builder, {"7", "3"}, true, true, "gfs27", Date(10.5), Date(20));
    EXPECT_EQ(request.url, "http://backend.test/api?method=forecastForSpots&nocache=1");
    EXPECT_EQ(request.httpMethod, "POST");
    EXPECT_EQ(json::parse(request.httpBody.begin(), request.httpBody.end()),
              (json{{"spot_ids", {"7", "3"}}, {"model", "gfs27"}, {"from_ts", 10.5}, {"to_ts", 20.0}}));

    // Of the four items only the first has both an id and a forecast. Its numeric id 12 becomes
    // the text "12"; the item without a forecast, the bare 5 and the item without an id are
    // skipped, and none of them fails the reply.
    const auto extracted = KLVForecastOnlineAPIService::p_extractForecastsFromResponse(
        json{{"forecast_for_spots", {{{"spot_id", 12}, {"forecast", {1}}}, {{"spot_id", "x"}}, 5, {{"forecast", {2}}}}}});
    ASSERT_EQ(extracted.size(), 1u);
    EXPECT_EQ(extracted.at("12"), json({1}));
    EXPECT_FALSE(KLVForecastOnlineCacheService::p_keyForSpotID("", 1, 0, Date(0), Date(0)));
    // Model 0 gives no key, so there is nothing to store or look up such a forecast under.
    EXPECT_FALSE(KLVForecastOnlineCacheService::p_keyForSpotID("1", 0, 0, Date(0), Date(0)));
}

}  // namespace
}  // namespace kelvra
