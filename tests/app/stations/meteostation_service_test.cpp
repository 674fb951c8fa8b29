// The station data service: one station's recent series, cached in memory; several stations'
// latest series and match rates, cached on disk for 600 s, all or nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/data/klv_persistent_cache.h"
#include "app/data/kws_web_service.h"
#include "app/map/online/klv_online_map_forecast_constants.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/stations/klv_forecast_models_rates.h"
#include "app/stations/klv_meteostation_service.h"
#include "app/stations/klv_nearby_meteostations.h"
#include "devbackend_fixture.h"
#include "platform/net/url_session.h"
#include "pump.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

using nlohmann::json;

// This is 300 s past the newest row, so "now" falls between two rows of the 600 s grid and the
// last row is unambiguous.
constexpr double kStationNow = 1718000100;
constexpr double kStationLastRow = 1717999800;  // the newest row: on the 600 s grid

using Pack = KlvMeteostationDataAndRatePackRef;

// Runs the real service over a URL session against a backend process of its own, with a cache in a
// temporary directory. The backend records what it receives, so the tests tell a cache hit from a
// miss by counting requests, and they let records expire by moving the virtual clock.
class MeteostationServiceNet : public ::testing::Test {
protected:
    static testing::DevBackendOptions options() {
        testing::DevBackendOptions o;
        // The backend generates its rows relative to its own time, which therefore has to agree
        // with the clock the service sees.
        o.now = kStationNow;
        return o;
    }
    void SetUp() override {
        const std::string rpc = backend.baseURL() + "/apiV9.php";
        // The address is a process-wide setting and the lambda outlives SetUp, so it holds its own
        // copy of the string. TearDown removes it before the next test starts a backend of its
        // own.
        KlvOnlineMapForecastConstants::setSharedKelvraUrl([rpc] { return rpc; });
    }
    void TearDown() override { KlvOnlineMapForecastConstants::setSharedKelvraUrl(nullptr); }

    // The requests of one RPC method so far, in arrival order, with their parameters and body.
    std::vector<json> requests(const std::string& method) const { return backend.receivedRequests({}, method); }
    // Counts the requests for several stations; an unchanged count after a load means the cache
    // answered.
    std::size_t multiRequests() const { return requests("latestDataForMeteostations").size(); }

    // A rejected load is reported here and comes back as null, so callers check the pack before
    // they look inside. canUseCache governs reading the cache, while loadRates decides whether
    // missing rates count as a miss.
    Pack loadPack(const std::vector<std::string>& ids, bool loadRates, bool canUseCache) {
        auto pack = awaitSettled(service.loadDataForMeteostationIDs(ids, loadRates, canUseCache));
        EXPECT_TRUE(pack.isFulfilled()) << (pack.error() ? pack.error()->description : "");
        return pack.value().value_or(nullptr);
    }

    // Members are built in this order and destroyed in reverse: the cache needs the path of root,
    // and the service needs the cache. The service is therefore gone before the directory is
    // removed.
    testing::ScopedVirtualClock clock{kStationNow};
    testing::DevBackendProcess backend{options()};
    testing::TempDir root{"kelvra-stations"};
    std::shared_ptr<KLVPersistentCache> cache = std::make_shared<KLVPersistentCache>(root.path());
    KlvMeteostationService service{std::make_shared<KwsWebServiceOnUrlSession>(
                                       net::URLSession::create(net::URLSessionConfiguration()), 4, nullptr),
                                   cache};
};

TEST_F(MeteostationServiceNet, OneStationIsAskedForOnceAndKeptInMemory) {
    auto first = awaitSettled(service.loadMeteostationDataForID("1"));
    ASSERT_TRUE(first.isFulfilled()) << first.error()->description;
    // Two dereferences: the first opens the settled value, the second follows the shared reference
    // to the series.
    const auto& data = **first.value();
    ASSERT_TRUE(std::dynamic_pointer_cast<const KlvMeteostationDataJson>(*first.value()));
    const auto wind = data.meteringsForParameterType(KLVForecastParameterTypeWindSpeed);
    // 24 hours of 6 rows each make 144; the request for several stations gives a shorter stretch
    // of the same series.
    ASSERT_EQ(wind.size(), 144u) << "a row every 10 minutes over a day";
    EXPECT_EQ(wind.back().date().seconds, kStationLastRow);
    // The thresholds tell units apart: a temperature in Celsius would be far below 200, and a
    // pressure in hectopascals far below 90000.
    EXPECT_GT(*data.lastMeteringForParameterType(KLVForecastParameterTypeTemperature)->avg(), 200) << "kelvin";
    EXPECT_GT(*data.lastMeteringForParameterType(KLVForecastParameterTypePressure)->avg(), 90000) << "pascal";

    // Hours later the first result still answers, and nothing is sent.
    clock.advance(5 * 3600);
    // Five hours are 18000 s, well past the 600 s of the disk cache, so an answer without a
    // request shows that the memory copy does not follow that limit.
    auto second = awaitSettled(service.loadMeteostationDataForID("1"));
    ASSERT_TRUE(second.isFulfilled());
    // Compares the references, not the contents: both loads must hand out the same object.
    EXPECT_EQ(*second.value(), *first.value());
    ASSERT_EQ(requests("getMeteostationData").size(), 1u);
    EXPECT_EQ(requests("getMeteostationData")[0]["method"], "GET");
    EXPECT_EQ(cache->dataForKey("latest-meteostationID:1"), std::nullopt) << "one station never goes to disk";
}

TEST_F(MeteostationServiceNet, OneStationWithoutRowsAnUnknownOneAndAnIdThatNeedsEscaping) {
    auto empty = awaitSettled(service.loadMeteostationDataForID("3"));
    ASSERT_TRUE(empty.isFulfilled());
    // A known station without readings is a success with an empty series, unlike the unknown ids
    // below, which are rejected.
    EXPECT_TRUE((*empty.value())->meterings().empty());

    // Put into the query unescaped, the second id would end at the ampersand and add another
    // meteostationID parameter, so station 1 or 2 might answer in its place.
    for (const std::string id : {"no-such-station", "1&meteostationID=2"}) {
        auto unknown = awaitSettled(service.loadMeteostationDataForID(id));
        ASSERT_TRUE(unknown.isRejected()) << id;
        EXPECT_EQ(unknown.error()->description, "Meteostation not found");
        // A rejection is not kept: the next load asks again.
        awaitSettled(service.loadMeteostationDataForID(id));
    }
    const auto sent = requests("getMeteostationData");
    // One request for station 3 and two for each of the rejected ids make five. Index 3 is thus
    // the first request with the ampersand.
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[3]["params"]["meteostationID"], "1&meteostationID=2") << "the id arrives as given";
}

TEST_F(MeteostationServiceNet, SeveralStationsFromTheWebThenFromTheCacheFor600Seconds) {
    auto pack = loadPack({"1", "2", "3"}, true, true);
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->dataById.size(), 3u);
    EXPECT_EQ(pack->ratesById.size(), 3u);
    const auto& latest = *pack->dataById.at("1");
    const auto wind = latest.meteringsForParameterType(KLVForecastParameterTypeWindSpeed);
    // Three hours of 6 rows each, against the 144 rows that a single station's own request
    // returns.
    ASSERT_EQ(wind.size(), 18u) << "the last 3 hours";
    EXPECT_EQ(wind.back().date().seconds, kStationLastRow);
    // A station without readings still has its entry, so the pack covers all the ids asked for.
    EXPECT_TRUE(pack->dataById.at("3")->meterings().empty());
    EXPECT_FALSE(pack->ratesById.at("1")->topModelsForCount(3).empty());

    const auto sent = requests("latestDataForMeteostations");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["method"], "POST");
    // Both sides are compared as parsed JSON, so the order of the keys in the body does not
    // matter.
    EXPECT_EQ(json::parse(sent[0]["body"].get<std::string>()),
              json({{"meteostations_ids", {"1", "2", "3"}}, {"models_match_rate", true}}));
    // The rows as received, re-serialised compactly.
    const auto rows = cache->dataForKey("latest-meteostationID:1");
    ASSERT_TRUE(rows);
    // The cached bytes must equal what the parsed series encodes to, since a later hit is rebuilt
    // from them.
    EXPECT_EQ(*rows, std::dynamic_pointer_cast<const KlvMeteostationDataJson>(pack->dataById.at("1"))->encode());
    EXPECT_TRUE(cache->dataForKey("rates-meteostationId:2"));

    // One second short of the limit; together with the advance by 2 below this tests both sides of
    // the 600 s.
    clock.advance(599);
    auto cached = loadPack({"1", "2", "3"}, true, true);
    EXPECT_EQ(multiRequests(), 1u);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->dataById.at("1")->meterings().size(), latest.meterings().size());
    // The pack read from the cache is a new set of objects, so it is checked by row counts and by
    // the best model's rate.
    EXPECT_EQ(cached->ratesById.at("2")->topModelsForCount(3).front().rate(),
              pack->ratesById.at("2")->topModelsForCount(3).front().rate());

    clock.advance(2);
    loadPack({"1", "2", "3"}, true, true);
    EXPECT_EQ(multiRequests(), 2u) << "601 s after the write";
}

TEST_F(MeteostationServiceNet, WithoutTheCacheTheRequestIsSentAndTheRecordsRefreshed) {
    loadPack({"1", "2"}, true, true);
    clock.advance(300);
    // Refusing the cache skips reading it but not writing to it. Without that write the records
    // would be 700 s old at the last load, and a third request would be sent.
    loadPack({"1", "2"}, true, false);
    EXPECT_EQ(multiRequests(), 2u);
    // 700 s after the first write, 400 s after the refresh: still cached.
    clock.advance(400);
    loadPack({"1", "2"}, true, true);
    EXPECT_EQ(multiRequests(), 2u);
}

TEST_F(MeteostationServiceNet, MissingRatesSpoilAHitOnlyWhenRatesAreAskedFor) {
    // Although rates are not asked for, the reply's rates are stored, so there is a record for the
    // next step to shorten.
    loadPack({"1", "2"}, false, true);
    // The rates of station 1 expire; its rows do not.
    cache->saveData(*cache->dataForKey("rates-meteostationId:1"), "rates-meteostationId:1", 1);
    clock.advance(2);

    auto withoutRates = loadPack({"1", "2"}, false, true);
    EXPECT_EQ(multiRequests(), 1u);
    ASSERT_TRUE(withoutRates);
    EXPECT_EQ(withoutRates->dataById.size(), 2u);
    // Without loadRates a hit still carries whatever rates the cache has: none for station 1, and
    // those of station 2.
    EXPECT_EQ(withoutRates->ratesById.count("1"), 0u);
    EXPECT_EQ(withoutRates->ratesById.count("2"), 1u);

    // Now the one missing record counts, and the request goes out again for both stations, not
    // just for station 1.
    loadPack({"1", "2"}, true, true);
    EXPECT_EQ(multiRequests(), 2u);
    // Every request asks for the rates, also without loadRates.
    for (const auto& request : requests("latestDataForMeteostations")) {
        EXPECT_EQ(json::parse(request["body"].get<std::string>())["models_match_rate"], true);
    }
}

TEST_F(MeteostationServiceNet, AStationListedTwiceIsNeverACacheHit) {
    // Leaves fresh records for station 1, so the misses that follow come from the repeated id and
    // not from an empty cache.
    loadPack({"1"}, true, true);
    auto twice = loadPack({"1", "1"}, true, true);
    loadPack({"1", "1"}, true, true);
    // One request for the single id and one for each load of the pair. The second pair load misses
    // too, right after the first has written its records.
    ASSERT_EQ(multiRequests(), 3u);
    EXPECT_EQ(json::parse(requests("latestDataForMeteostations")[2]["body"].get<std::string>())["meteostations_ids"],
              json({"1", "1"}));
    ASSERT_TRUE(twice);
    // The id is sent twice as given, but the pack is keyed by id, so the two answers fall
    // together.
    EXPECT_EQ(twice->dataById.size(), 1u);
}

// Answers every request with one body.
class CannedWebService final : public KwsWebService {
public:
    // The body is fixed for the life of the object, so each reply shape gets its own service.
    // Replies come as already resolved promises with status 200, which leaves the parsing as the
    // thing under test.
    explicit CannedWebService(std::string body) : body_(std::move(body)) {}
    Promise<KwsWebResponse> execute(const KwsRequestRef&, ProgressBlock, double) override {
        KwsWebResponse response;
        response.data = net::dataFromString(body_);
        response.urlResponse.statusCode = 200;
        return Promise<KwsWebResponse>::resolved(std::move(response));
    }

private:
    const std::string body_;
};

// An in-memory persistent cache that remembers every key written.
class RecordingPersistentCache final : public KLVPersistentCacheInterface {
public:
    // Lifetimes are recorded but not applied: an entry stays readable however much time passes.
    std::optional<store::Blob> dataForKey(const std::string& key) override {
        auto it = entries.find(key);
        return it == entries.end() ? std::nullopt : std::optional<store::Blob>(it->second);
    }
    void saveData(const store::Blob& data, const std::string& key, std::uint64_t ttl) override {
        // A repeated key replaces its entry but still adds a lifetime, so ttls has one element per
        // write and may be longer than entries.
        entries[key] = data;
        ttls.push_back(ttl);
    }
    std::map<std::string, store::Blob> entries;
    std::vector<std::uint64_t> ttls;
};

TEST(MeteostationServiceReplies, ReplyShapes) {
    // The service needs an address to build its requests, but the canned service ignores it, so
    // nothing is sent to this host.
    KlvOnlineMapForecastConstants::setSharedKelvraUrl([] { return std::string("https://rpc.test/apiV9.php"); });
    // The vectors hold the ids expected in the pack and the keys expected in the cache. The keys
    // are compared in sorted order, as the recording cache's map yields them.
    struct Case {
        const char* name;
        const char* response;
        std::vector<std::string> data, rates, keys;
    };
    // In the second case a single element that is not an object empties the whole result. In the
    // third, faulty elements are passed over one by one: no id, or a number as id. Station "d"
    // comes twice, and its second element, with two rows, takes the place of the first; its rates
    // are text and are ignored.
    const Case cases[] = {
        {"no data_for_meteostations", R"({"other": []})", {}, {}, {}},
        {"data_for_meteostations not an array of objects", R"({"data_for_meteostations": [{"meteostation_id": "1"}, 2]})",
         {}, {}, {}},
        {"an element without an id, one with rates only, one with rows only, a later one replacing",
         R"({"data_for_meteostations": [
               {"data": [{"timestamp": 1}], "model_match_rates": [{"model": "gfs27", "rate": 1}]},
               {"meteostation_id": 5, "data": []},
               {"meteostation_id": "r", "model_match_rates": [{"model": "gfs27", "rate": 50}]},
               {"meteostation_id": "d", "data": [{"timestamp": 1}], "model_match_rates": "none"},
               {"meteostation_id": "d", "data": [{"timestamp": 2}, {"timestamp": 3}]}]})",
         {"d"}, {"r"}, {"latest-meteostationID:d", "rates-meteostationId:r"}},
    };
    for (const Case& c : cases) {
        auto cache = std::make_shared<RecordingPersistentCache>();
        // The cache starts empty for every case, so reading from it is allowed but the canned
        // reply is what gets parsed.
        KlvMeteostationService service(
            std::make_shared<CannedWebService>(std::string(R"({"status": "success", "response": )") + c.response + "}"),
            cache);
        auto pack = awaitSettled(service.loadDataForMeteostationIDs({"d", "r"}, false, true));
        // An unusable list is not an error here: the promise is fulfilled with an empty pack and
        // nothing is cached. A single station's load, tested further down, is stricter.
        ASSERT_TRUE(pack.isFulfilled()) << c.name;
        std::vector<std::string> data, rates, keys;
        for (const auto& [id, series] : (*pack.value())->dataById) data.push_back(id);
        for (const auto& [id, table] : (*pack.value())->ratesById) rates.push_back(id);
        for (const auto& [key, bytes] : cache->entries) keys.push_back(key);
        EXPECT_EQ(data, c.data) << c.name;
        EXPECT_EQ(rates, c.rates) << c.name;
        EXPECT_EQ(keys, c.keys) << c.name;
        for (auto ttl : cache->ttls) EXPECT_EQ(ttl, 600u) << c.name;
        // Cases without rows have no entry for "d", and at() would throw.
        if (!c.data.empty()) {
            EXPECT_EQ((*pack.value())->dataById.at("d")->meterings().size(), 2u) << "the later element";
        }
    }

    // One station: a response that is not a list of rows is invalid data; an error envelope is the
    // backend's error.
    const std::pair<const char*, const char*> refusals[] = {
        {R"({"status": "success", "response": {"meteostationID": "1", "data": []}})", "KqsError"},
        {R"({"status": "error", "description": "Busy"})", "Busy"},
    };
    for (const auto& [body, error] : refusals) {
        KlvMeteostationService service(std::make_shared<CannedWebService>(body),
                                       std::make_shared<RecordingPersistentCache>());
        auto data = awaitSettled(service.loadMeteostationDataForID("1"));
        ASSERT_TRUE(data.isRejected()) << body;
        // The first refusal is recognised by the error's domain, the second by its description;
        // accepting either lets one table hold both.
        EXPECT_TRUE(data.error()->description == error || data.error()->domain == error) << data.error()->description;
    }
    KlvOnlineMapForecastConstants::setSharedKelvraUrl(nullptr);
}

// The nearby-stations widget over this service: of the fixture's stations 1 (fresh readings),
// 2 (fresh after an 8-hour pause) and 3 (no readings), cards come for 1 and 2 with their rates.
TEST_F(MeteostationServiceNet, NearbyWidgetShowsCardsForStationsWithFreshReadings) {
    KLVNearbyMeteostationsInteractor::Services services;
    // Answers at once and gives the widget three stations with nothing but an id and a type, so
    // the readings and rates can come only from the station service.
    services.findNearbyMeteostations = [](KLVCoordinate2D, KLVNearbyMeteostationsInteractor::StationsBlock block) {
        std::vector<KLVSpotViewModel> stations;
        for (const char* id : {"1", "2", "3"}) {
            KLVSpotViewModel station;
            station.ID = id;
            station.type = KLVSpotViewModelTypeMeteostation;
            stations.push_back(station);
        }
        block(stations);
    };
    // The service is a member of the fixture, so the shared pointer gets a deleter that does
    // nothing. The widget is a local of the test and goes before the fixture does.
    services.meteostationsService = std::shared_ptr<KLVMeteostationsServiceInterface>(&service, [](auto*) {});
    services.isFavorite = [](const KLVSpotViewModel&) { return false; };
    const auto widget = KLVNearbyMeteostationsAssembly().viewNearbyMeteostations(services);
    // Freshness is judged against this time; with the real date, the generated readings would be
    // years old and no card would appear.
    widget->now = [] { return Date(kStationNow); };
    widget->logEvent = [](const std::string&) {};
    widget->configureWithCenter({0, 0});
    widget->start();
    // The widget loads asynchronously after start(), so the run loop turns until the first data
    // arrives. Stopping here on a timeout keeps the checks below from running on an empty state.
    ASSERT_TRUE(RunLoop::runUntil([&] { return !widget->state().dataByID.empty(); }, 30));

    EXPECT_EQ(multiRequests(), 1u);
    // Station 3 was asked for along with the others and has an empty series; the widget drops it
    // when it fills its state.
    EXPECT_EQ(widget->state().dataByID.count("3"), 0u) << "no readings, no data";
    std::size_t cards = 0, rateBlocks = 0;
    for (const auto& row : *widget->viewModels()) {
        // The header uses the same kind of row as the station cards, so the identifier is needed
        // to leave it out of the count.
        if (std::dynamic_pointer_cast<KLVDetailedLabelViewModel>(row) &&
            row->identifier() != KLVNearbyMeteostationsViewModelBuilder::kHeaderIdentifier) {
            ++cards;
        }
        if (std::dynamic_pointer_cast<KlvForecastModelsRatesViewModel>(row)) ++rateBlocks;
    }
    EXPECT_EQ(cards, 2u);
    // Compared with the state and not with a fixed number: each station whose rates were kept must
    // have one block of its own.
    EXPECT_EQ(rateBlocks, widget->state().ratesByID.size());
}

}  // namespace
}  // namespace kelvra
