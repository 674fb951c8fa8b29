#include "app/data/klv_multi_spot_forecast.h"

#include <chrono>
#include <cmath>
#include <set>

#include "app/analytics/klv_log.h"
#include "app/categories/safe_values.h"
#include "app/forecast/forecast_model.h"
#include "platform/foundation/json_value.h"
#include "platform/foundation/format.h"
#include "platform/foundation/numeric.h"

namespace kelvra {

namespace {


long truncatedSeconds(Date date) {
    const double seconds = date.timeIntervalSince1970();
    if (std::isnan(seconds)) return 0;
    return saturatingCast<long>(std::trunc(seconds));
}

std::string backendName(std::uint64_t model) {
    return KLVForecastModelBackendString(static_cast<KLVForecastModelType>(model)).value_or("");
}

}  // namespace

// --- Request ---------------------------------------------------------------------------------

net::URLRequest KLVLoadForecastsForSpotIDsRequest(const KLVAPIRequestBuilder& builder,
                                                 const std::vector<std::string>& spotIDs, bool /*everyHours*/,
                                                 bool noCache, const std::string& model, Date fromDate, Date toDate) {
    std::string url = stringWithFormat("%@?method=%@", {builder.instanceConfig()->kelvraBaseURL(),
                                                        std::string("forecastForSpots")});
    if (noCache) url += "&nocache=1";
    net::URLRequest request(std::move(url));
    request.httpMethod = "POST";
    const nlohmann::json body = {{"spot_ids", spotIDs},
                                 {"model", model},
                                 {"from_ts", fromDate.timeIntervalSince1970()},
                                 {"to_ts", toDate.timeIntervalSince1970()}};
    const std::string text = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    request.httpBody.assign(text.begin(), text.end());
    return request;
}

// --- API service -----------------------------------------------------------------------------

KLVMultispotRawForecasts KLVForecastOnlineAPIService::p_extractForecastsFromResponse(const nlohmann::json& response) {
    KLVMultispotRawForecasts result;
    const auto list = response.find("forecast_for_spots");
    if (list == response.end() || !list->is_array()) return result;
    for (const auto& element : *list) {
        if (!element.is_object()) continue;
        const auto id = element.find("spot_id");
        const auto forecast = element.find("forecast");
        if (id == element.end() || forecast == element.end()) continue;
        result[stringValueSafe(*id)] = *forecast;
    }
    return result;
}

Promise<KLVMultispotRawForecasts> KLVForecastOnlineAPIService::loadForecastsForMultispots(
    const KLVForecastMultispotQuery& query, bool noCache) {
    const auto request = KLVLoadForecastsForSpotIDsRequest(*requestBuilder_, query.spotIDs(), (query.fields() & 2) != 0,
                                                            noCache, backendName(query.model()), query.fromDate(),
                                                            query.toDate());
    return api_->asyncSendRequestWithParsingError(KLVAPIRequest(request), 0.5f)
        .then(globalQueue(QualityOfService::Background), [](const std::optional<nlohmann::json>& response) {
            if (!response || !response->is_object()) {
                return Promise<KLVMultispotRawForecasts>::rejected(klvAPIUnknownError());
            }
            return Promise<KLVMultispotRawForecasts>::resolved(p_extractForecastsFromResponse(*response));
        });
}

// --- Cache service ---------------------------------------------------------------------------

std::optional<std::string> KLVForecastOnlineCacheService::p_keyForSpotID(const std::string& spotID,
                                                                         std::uint64_t model,
                                                                         std::int64_t additionalFields,
                                                                         Date fromDate, Date toDate) {
    if (spotID.empty() || model == 0) return std::nullopt;
    return stringWithFormat("forecast-id:%@-model:%@-fields:%i-ts:%li-%li",
                            {spotID, backendName(model), static_cast<long>(additionalFields),
                             truncatedSeconds(fromDate), truncatedSeconds(toDate)});
}

std::optional<nlohmann::json> KLVForecastOnlineCacheService::forecastDataForSpotID(const std::string& spotID,
                                                                                   std::uint64_t model,
                                                                                   std::int64_t additionalFields,
                                                                                   Date fromDate, Date toDate) {
    const auto key = p_keyForSpotID(spotID, model, additionalFields, fromDate, toDate);
    if (!key) return std::nullopt;
    const auto data = cache_->dataForKey(*key);
    if (!data) return std::nullopt;
    auto parsed = parseJson(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
    if (!parsed) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Can't load data from cache %@", parsed.error().description);
        return std::nullopt;
    }
    return std::move(*parsed);
}

void KLVForecastOnlineCacheService::saveForecastData(const nlohmann::json& data, const std::string& spotID,
                                                     std::uint64_t model, std::int64_t additionalFields,
                                                     Date fromDate, Date toDate) {
    if (!data.is_array()) return;
    const auto key = p_keyForSpotID(spotID, model, additionalFields, fromDate, toDate);
    if (!key) return;
    globalQueue(QualityOfService::Background).async([cache = cache_, data, key = *key] {
        auto text = KLVCompactJSONString(data);
        if (!text) {
            KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Can't save data in cache %@", text.error().description);
            return;
        }
        cache->saveData(store::Blob(text->begin(), text->end()), key, 3660);
    });
}

// --- Service ---------------------------------------------------------------------------------

std::shared_ptr<KLVForecastOnlineService> KLVForecastOnlineService::sharedInstance() {
    static const auto shared = std::make_shared<KLVForecastOnlineService>(
        std::make_shared<KLVForecastOnlineAPIService>(KLVAPIRequestBuilder::sharedInstance(),
                                                      KLVAPI::sharedApi().shared_from_this()),
        std::make_shared<KLVForecastOnlineCacheService>());
    return shared;
}

KLVForecastOnlineService::KLVForecastOnlineService(std::shared_ptr<KLVForecastOnlineAPIServiceInterface> apiService,
                                                   std::shared_ptr<KLVForecastOnlineCacheServiceInterface> cacheService)
    : apiService_(std::move(apiService)), cacheService_(std::move(cacheService)) {
    onlyGFSParser_.setParseOnlyGFS(true);
}

GFSDataStoragePtr KLVForecastOnlineService::p_parse(const KLVForecastMultispotQuery& query, const nlohmann::json& raw) {
    if (query.model() == 1) return onlyGFSParser_.gfsStorageFromForecastArray(raw);
    GFSDataStorageParser parser;
    return parser.gfsStorageFromForecastArray(raw);
}

Promise<KLVMultispotForecasts> KLVForecastOnlineService::forecastsFromCacheForMultispots(
    std::shared_ptr<const KLVForecastMultispotQuery> query) {
    Promise<KLVMultispotForecasts> pending;
    globalQueue(QualityOfService::Background).async([self = shared_from_this(), query, pending] {
        const auto start = std::chrono::steady_clock::now();
        std::map<std::string, GFSDataStoragePtr> result;
        for (const auto& id : query->spotIDs()) {
            const auto raw = self->cacheService_->forecastDataForSpotID(id, query->model(), query->fields(),
                                                                        query->fromDate(), query->toDate());
            if (!raw) continue;
            if (auto forecast = self->p_parse(*query, *raw)) result[id] = std::move(forecast);
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        KLVLogMessage(KlgLogLevel::info, __func__, nullptr, "[MEASURE] %@ %lf", std::string("loading from cache"), ms);
        pending.fulfill(result.empty() ? KLVMultispotForecasts() : KLVMultispotForecasts(std::move(result)));
    });
    return pending;
}

Promise<KLVMultispotForecasts> KLVForecastOnlineService::forecastsForMultispots(
    std::shared_ptr<const KLVForecastMultispotQuery> query, bool canUseCache) {
    auto cached = canUseCache ? forecastsFromCacheForMultispots(query)
                              : Promise<KLVMultispotForecasts>::resolved(KLVMultispotForecasts());
    auto self = shared_from_this();
    return cached.then(globalQueue(QualityOfService::Background), [self, query, canUseCache](const KLVMultispotForecasts& fromCache) {
        bool missing = false;
        for (const auto& id : query->spotIDs()) {
            if (!fromCache || !fromCache->contains(id)) missing = true;
        }
        if (!missing) return Promise<KLVMultispotForecasts>::resolved(fromCache);
        return self->apiService_->loadForecastsForMultispots(*query, !canUseCache)
            .then(globalQueue(QualityOfService::Background), [self, query, fromCache](const KLVMultispotRawForecasts& reply) {
                std::map<std::string, GFSDataStoragePtr> merged = fromCache.value_or(
                    std::map<std::string, GFSDataStoragePtr>{});
                for (const auto& [id, raw] : reply) {
                    if (raw.is_null()) continue;
                    auto forecast = self->p_parse(*query, raw);
                    if (!forecast) continue;
                    merged[id] = std::move(forecast);
                    self->cacheService_->saveForecastData(raw, id, query->model(), query->fields(), query->fromDate(),
                                                          query->toDate());
                }
                return KLVMultispotForecasts(std::move(merged));
            });
    });
}

}  // namespace kelvra
