/*
 * Builds the backend requests for station readings, turns the replies into series and rate
 * objects, and keeps the multi-station results in a persistent cache. Both queries wrap the same
 * kind of RPC request, and both parsers unwrap the reply envelope first and then check the shape
 * of the JSON before building anything from it. The multi-station query saves one record per
 * station and reads them back one by one, so a batch can be answered from records that different
 * earlier batches wrote.
 */
#include "app/stations/kqs_station_queries.h"

#include <nlohmann/json.hpp>

#include "app/data/kws_request.h"
#include "app/data/kws_web_service.h"
#include "app/map/online/klv_online_map_forecast_constants.h"

namespace kelvra {

namespace {

// An empty array passes, while a single element of another type rejects the whole array.
bool isArrayOfObjects(const nlohmann::json& value) {
    if (!value.is_array()) return false;
    for (const auto& element : value) {
        if (!element.is_object()) return false;
    }
    return true;
}

// The member `key` of `object` when it is an array of objects.
const nlohmann::json* objectsAt(const nlohmann::json& object, const char* key) {
    // Null covers both a missing key and a wrong shape. The pointer leads into `object`, so it
    // must not outlive it.
    auto it = object.find(key);
    return it != object.end() && isArrayOfObjects(*it) ? &*it : nullptr;
}

// `method` is the RPC method name, not the HTTP verb; a POST needs the wrapper that the
// multi-station query adds.
KwsRequestRef stationRpcRequest(const char* method, KwsParams params) {
    return std::make_shared<KwsKelvraAPIRequest>(KlvOnlineMapForecastConstants::kelvraUrl(), method,
                                                 std::move(params));
}

std::string joinedIds(const std::vector<std::string>& ids) {
    std::string out;
    for (const auto& id : ids) out += (out.empty() ? "" : ", ") + id;
    return out;
}

}  // namespace

// Loading and saving share these two functions, so a changed spelling makes the records already
// stored unreachable.
std::string KqsStationRowsCacheKey(const std::string& stationId) { return "latest-meteostationID:" + stationId; }
std::string KqsStationRatesCacheKey(const std::string& stationId) { return "rates-meteostationId:" + stationId; }

// --- one station

KwsRequestRef KqsStationDataQuery::request() const {
    return std::make_shared<KwsRequestInjectKelvraParams>(
        stationRpcRequest("getMeteostationData", KwsParams{{"meteostationID", stationId}}));
}

Result<KqsObjectRef> KqsStationDataQuery::parseResponse(const net::Data& data) const {
    auto response = KqsKelvraAPIResponseFromData(data).result();
    if (!response) return response.error();
    const nlohmann::json* rows = objectsAt(*response, "result");
    // A station with an empty "result" array does not end here: it gives a series without rows.
    if (!rows) return KqsMakeError(KqsError::invalidData);
    return KqsObjectRef(std::make_shared<const KlvMeteostationDataJson>(*rows));
}

std::vector<std::string> KqsStationDataQuery::loadKeys() const { return {"meteostation-" + stationId}; }

std::string KqsStationDataQuery::description() const { return "KqsStationDataQuery(" + stationId + ")"; }

// --- several stations

KwsRequestRef KqsMultiStationsDataQuery::request() const {
    KwsParams body = KwsParams::object();
    body["meteostations_ids"] = stationsIds;
    // Always asked for: the favourites widget, which passes loadRates false, gets them too.
    body["models_match_rate"] = true;
    // Built from the inside out: the RPC call, then the verb, then the JSON body, then the
    // injected parameters. The identifiers travel in the body, so the RPC parameters stay empty.
    auto post = std::make_shared<KwsRequestMethod>(stationRpcRequest("latestDataForMeteostations", {}), "POST");
    return std::make_shared<KwsRequestInjectKelvraParams>(
        std::make_shared<KwsRequestJsonBody>(std::move(post), std::move(body)));
}

Result<KqsObjectRef> KqsMultiStationsDataQuery::parseResponse(const net::Data& data) const {
    auto response = KqsKelvraAPIResponseFromData(data).result();
    if (!response) return response.error();
    auto pack = std::make_shared<KlvMeteostationDataAndRatePack>(KlvMeteostationDataAndRatePack::DataById{},
                                                                 KlvMeteostationDataAndRatePack::RatesById{});
    // One element that is not an object makes the whole list count as absent, and the pack stays
    // empty.
    if (const nlohmann::json* stations = objectsAt(*response, "data_for_meteostations")) {
        for (const auto& station : *stations) {
            auto id = station.find("meteostation_id");
            if (id == station.end() || !id->is_string()) continue;
            const std::string& stationId = id->get_ref<const std::string&>();
            // Rows and rates are taken independently, so a station may end up in only one of the
            // two maps. If an identifier comes twice, the later element replaces the earlier.
            if (const nlohmann::json* rows = objectsAt(station, "data")) {
                pack->dataById[stationId] = std::make_shared<const KlvMeteostationDataJson>(*rows);
            }
            if (const nlohmann::json* rates = objectsAt(station, "model_match_rates")) {
                pack->ratesById[stationId] = std::make_shared<const KlvForecastModelRatesJson>(*rates);
            }
        }
    }
    return KqsObjectRef(std::move(pack));
}

KqsObjectRef KqsMultiStationsDataQuery::load(KqsCache& cache) const {
    if (!canUseCache) return nullptr;
    KlvMeteostationDataAndRatePack::DataById dataById;
    KlvMeteostationDataAndRatePack::RatesById ratesById;
    for (const auto& stationId : stationsIds) {
        bool ratesFound = false;
        // Rates are collected even when `loadRates` is false; their absence then does not
        // disqualify the station.
        if (auto bytes = cache.dataForKey(KqsStationRatesCacheKey(stationId))) {
            if (auto rates = KlvForecastModelRatesJson::initWithData(*bytes)) {
                ratesById[stationId] = std::move(rates);
                ratesFound = true;
            }
        }
        auto bytes = cache.dataForKey(KqsStationRowsCacheKey(stationId));
        if (!bytes) continue;
        auto rows = KlvMeteostationDataJson::initWithData(*bytes);
        if (!rows) continue;
        if (loadRates && !ratesFound) continue;
        dataById[stationId] = std::move(rows);
    }
    // The sizes differ as soon as one station is skipped: for "a" and "b" with no rows for "b" it
    // is 1 against 2. The separate empty test is needed for an empty request, where 0 would equal
    // 0.
    if (dataById.empty() || dataById.size() != stationsIds.size()) return nullptr;
    return std::make_shared<const KlvMeteostationDataAndRatePack>(std::move(dataById), std::move(ratesById));
}

Result<void> KqsMultiStationsDataQuery::save(const KqsObjectRef& response, KqsCache& cache) const {
    // A null response fails this cast as well and is reported as invalid data.
    auto pack = std::dynamic_pointer_cast<const KlvMeteostationDataAndRatePack>(response);
    if (!pack) return KqsMakeError(KqsError::invalidData);
    for (const auto& [stationId, data] : pack->dataById) {
        if (auto rows = std::dynamic_pointer_cast<const KlvMeteostationDataJson>(data)) {
            cache.save(rows->encode(), KqsStationRowsCacheKey(stationId), kKqsStationCacheTTL);
        }
    }
    // A station without rates in the pack gets no rates record here, and one stored earlier is
    // left as it is.
    for (const auto& [stationId, rates] : pack->ratesById) {
        if (auto encodable = std::dynamic_pointer_cast<const KqsDataEncodable>(rates)) {
            cache.save(encodable->encode(), KqsStationRatesCacheKey(stationId), kKqsStationCacheTTL);
        }
    }
    return {};
}

std::string KqsMultiStationsDataQuery::description() const {
    return "KqsMultiStationsDataQuery([" + joinedIds(stationsIds) + "], loadRates: " + (loadRates ? "true" : "false") +
           ", canUseCache: " + (canUseCache ? "true" : "false") + ")";
}

}  // namespace kelvra
