/*
 * Describes a forecast query for one place and turns its replies into responses. The same query
 * values feed the request body and the cache key. Replies are read straight from their text where
 * the parser can do that, and otherwise through a JSON tree; for stored data one function tries
 * both, while for backend replies the web executor calls a separate method for each. A response
 * made from text keeps that text, which later serves as its cache data, and builds the tree only
 * when asked.
 */
#include "app/data/klv_forecast_query.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "app/analytics/klv_log.h"
#include "app/categories/localized_string.h"
#include "app/data/klv_api_errors.h"
#include "app/forecast/date_utils.h"
#include "app/forecast/forecast_model.h"
#include "app/forecast/gfs_data_storage_parser.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/format.h"
#include "platform/foundation/json_value.h"
#include "platform/foundation/numeric.h"

namespace kelvra {

namespace {

long truncatedSeconds(double seconds) {
    // NaN has no integer value, so it is mapped to 0 before the cast. Fractions are cut toward
    // zero: 1700000000.9 gives 1700000000.
    if (std::isnan(seconds)) return 0;
    return saturatingCast<long>(std::trunc(seconds));
}

// A response from a reply's text on the text road alone; none where that road does not read it.
KLVForecastResponsePtr responseFromText(std::string_view text) {
    // The response keeps the text; the parser reads that copy where it stands.
    std::string kept = GFSDataStorageParser::paddedJsonText(text);
    auto forecast = GFSDataStorageParser::shared().gfsStorageFromPaddedJsonText(kept);
    if (!forecast) return nullptr;
    return std::make_shared<KLVForecastByCoordinateResponse>(std::move(forecast), KLVForecastReplyText{std::move(kept)});
}

}  // namespace

const nlohmann::json& KLVForecastByCoordinateResponse::backendObject() const {
    // A response made from a tree already holds its object, so there is nothing to build.
    if (!backendText_) return backendObject_;
    // Several threads may ask for the object of one shared response. The first call fills it while
    // the others wait, and later calls return the same object without parsing again.
    std::call_once(backendObjectMade_, [this] {
        // The text was read as JSON when the response was made.
        auto parsed = parseJson(*backendText_);
        if (parsed) backendObject_ = std::move(*parsed);
    });
    return backendObject_;
}

KLVForecastResponsePtr KLVForecastResponseFromStoredText(std::string_view text, std::optional<Error>* notJson) {
    if (auto response = responseFromText(text)) return response;
    // What the text road does not read, the tree road decides.
    auto parsed = parseJson(text);
    if (!parsed) {
        // Set only when the text is not JSON at all. Valid JSON of the wrong shape, such as [1],
        // gives null and leaves notJson untouched, so a caller can tell the two apart.
        if (notJson) *notJson = parsed.error();
        return nullptr;
    }
    if (!parsed->is_object()) return nullptr;
    // The parser reads the tree before it is moved into the response below; the order must stay
    // so.
    auto forecast = GFSDataStorageParser::shared().gfsStorageFromDictionary(*parsed);
    if (!forecast) return nullptr;
    return std::make_shared<KLVForecastByCoordinateResponse>(std::move(forecast), std::move(*parsed));
}

Error KLVForecastUnknownError() {
    return Error::make("NSCocoaErrorDomain", 2147483647L, YQLocalizedString::stringForKey("unknown_error"));
}

Error KLVForecastNotAvailableError() {
    // This is the same domain and code as the client's empty-reply error, so a test for one also
    // matches the other; the message here is the localized one.
    return Error::make(kKLVAPIErrorDomain, kKLVAPIEmptyReplyErrorCode,
                       YQLocalizedString::stringForKey("forecast_not_available"));
}

KLVForecastByCoordinateQuery::KLVForecastByCoordinateQuery(KLVForecastCoordinate coord_, std::uint64_t step_,
                                                           std::vector<std::uint64_t> models_,
                                                           std::int64_t additionalFields_,
                                                           std::optional<std::string> spotId_, Date fromDate_,
                                                           std::optional<Date> toDate_, bool canUseCache)
    : coord(coord_), step(step_), additionalFields(additionalFields_), models(std::move(models_)),
      spotId(std::move(spotId_)), fromDate(fromDate_), toDate(toDate_), canUseCache_(canUseCache) {}

std::shared_ptr<KLVForecastByCoordinateQuery> KLVForecastByCoordinateQuery::queryForFuture(
    KLVForecastCoordinate coord, std::uint64_t step, std::vector<std::uint64_t> models,
    std::optional<std::string> spotId, bool canUseCache) {
    const Date now(Clock::current().now());
    // One day before today's start: with a day start of 1700006400 this gives 1699920000. Counting
    // from the day start and not from now keeps the value, and with it the cache key, the same for
    // the whole day.
    const Date from(klv_dayStart(now).timeIntervalSince1970() - 86400);
    return std::make_shared<KLVForecastByCoordinateQuery>(coord, step, std::move(models), allFields(),
                                                          std::move(spotId), from, std::nullopt, canUseCache);
}

std::shared_ptr<KLVForecastByCoordinateQuery> KLVForecastByCoordinateQuery::queryForHistory(
    KLVForecastCoordinate coord, std::uint64_t step, std::vector<std::uint64_t> models,
    std::optional<std::string> spotId, bool canUseCache) {
    const Date now(Clock::current().now());
    // Ten days (864000 s) before today's start. The end is the end of today, so both limits stay
    // fixed during a day and repeated queries share a cache key.
    const Date from(klv_dayStart(now).timeIntervalSince1970() - 864000);
    return std::make_shared<KLVForecastByCoordinateQuery>(coord, step, std::move(models), allFields(),
                                                          std::move(spotId), from, klv_dayEnd(now), canUseCache);
}

std::shared_ptr<KLVForecastByCoordinateQuery> KLVForecastByCoordinateQuery::queryForFutureOffline(
    KLVForecastCoordinate coord, std::uint64_t step, std::optional<std::string> spotId) {
    // The final false makes the offline executor skip its first look at saved data and adds
    // nocache to the web request, so that the load asks for a fresh forecast.
    return queryForFuture(coord, step, {KLVForecastAllBaseModelsMarker}, std::move(spotId), false);
}

nlohmann::ordered_json KLVForecastByCoordinateQuery::p_postBody() const {
    // An ordered object keeps its members in the order they are added below, where a plain
    // nlohmann object would sort them by name.
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    std::set<std::string> seen;
    nlohmann::ordered_json names = nlohmann::ordered_json::array();
    for (const auto model : models) {
        std::optional<std::string> name;
        if (model == KLVForecastAllBaseModelsMarker) {
            name = "all_base";
        } else {
            name = KLVForecastModelBackendString(static_cast<KLVForecastModelType>(model));
        }
        // Models without a backend name are left out. Duplicates are found by name, not by number,
        // so two models that share a name are sent once, at the place of the first.
        if (!name || !seen.insert(*name).second) continue;
        names.push_back(*name);
    }
    body["models"] = std::move(names);
    static const std::pair<std::int64_t, const char*> kFields[] = {
        {KLVForecastFieldWaves, "waves"},     {KLVForecastFieldTides, "tides"},
        {KLVForecastFieldUvi, "uvi"},         {KLVForecastFieldSolunar, "solunar"},
        {KLVForecastFieldSpotAttributes, "spot_attributes"}, {KLVForecastFieldCurrents, "currents"},
        {KLVForecastFieldSnowReport, "snow_report"},
    };
    nlohmann::ordered_json fields = nlohmann::ordered_json::array();
    for (const auto& [bit, word] : kFields) {
        // Words follow the order of the table, whatever the mask, and bits that are not in the
        // table add nothing.
        if (additionalFields & bit) fields.push_back(word);
    }
    body["forecast_fields"] = std::move(fields);
    body["lat"] = coord.latitude;
    body["lon"] = coord.longitude;
    // Only 3600 is sent as hourly; every other step goes out as "3h".
    body["period"] = step == 3600 ? "1h" : "3h";
    body["from_ts"] = fromDate.timeIntervalSince1970();
    // Zero stands for a query with no end date, as it does in the cache key.
    body["to_ts"] = toDate ? toDate->timeIntervalSince1970() : 0.0;
    if (spotId) body["spot_id"] = *spotId;
    return body;
}

std::string KLVForecastByCoordinateQuery::cacheKey() const {
    // The set sorts the models and removes repeats, so {3,1,3} and {1,3} both give "1,3" and share
    // a cache entry.
    std::set<std::uint64_t> unique(models.begin(), models.end());
    std::string modelPart;
    for (const auto model : unique) {
        if (!modelPart.empty()) modelPart += ",";
        modelPart += std::to_string(model);
    }
    // canUseCache_ is not part of the key, so an answer fetched with the cache refused can serve a
    // later query that allows it.
    return stringWithFormat("forecast-lat:%lf-lon:%lf-model:%@-period:%i-fields:%li-ts:%li-%li",
                            {coord.latitude, coord.longitude, modelPart, static_cast<long>(step),
                             static_cast<long>(additionalFields), truncatedSeconds(fromDate.timeIntervalSince1970()),
                             toDate ? truncatedSeconds(toDate->timeIntervalSince1970()) : 0L});
}

std::optional<std::string> KLVForecastByCoordinateQuery::cacheDataForResponse(
    const KLVForecastResponsePtr& response) const {
    // A null answer has nothing to store; the cache executor then skips the save.
    if (!response) return std::nullopt;
    // A reply read from its text is kept as it came.
    if (const auto& text = response->backendText()) return *text;
    auto text = KLVCompactJSONString(response->backendObject());
    // Failing to write the tree as text costs only the cache entry: the executor still delivers
    // the response.
    if (!text) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Can't save data in cache %@", text.error().description);
        return std::nullopt;
    }
    return std::move(*text);
}

KLVForecastResponsePtr KLVForecastByCoordinateQuery::responseFromCacheData(const std::string& data) const {
    const auto start = std::chrono::steady_clock::now();
    std::optional<Error> notJson;
    auto response = KLVForecastResponseFromStoredText(data, &notJson);
    // Only text that is not JSON is logged as an error. Either way a null result makes the cache
    // executor treat the entry as a miss and go on to the next link.
    if (notJson) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Can't load data from cache %@", notJson->description);
        return nullptr;
    }
    // The time covers both roads, and it is logged even when valid JSON gave no forecast.
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    KLVLogMessage(KlgLogLevel::info, __func__, nullptr, "[MEASURE] %@ %lf", std::string("ForecastByCoordinate unpack cached data"), ms);
    return response;
}

KLVWebRequestRef KLVForecastByCoordinateQuery::webRequestWithBaseURL(const std::string& baseURL) const {
    KLVWebRequest::Params params = {{"method", "forecastConstructor"}};
    // Asks for an uncached answer in the request parameters; the JSON body does not change with
    // this flag.
    if (!canUseCache_) params["nocache"] = "1";
    return std::make_shared<KLVWebRequestPOSTJson>(KLVWebRequest::requestWithURL(baseURL, "", std::move(params)),
                                                   p_postBody());
}

KLVForecastPromise KLVForecastByCoordinateQuery::parseBackendResponse(const nlohmann::json& reply) const {
    // The type is tested first, so a reply that is not an object, including the null passed when
    // no tree arrived, ends in the rejection below.
    auto forecast = reply.is_object() ? GFSDataStorageParser::shared().gfsStorageFromDictionary(reply) : nullptr;
    if (!forecast) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Can't parse forecast response %@", reply.dump());
        return KLVForecastPromise::rejected(KLVForecastUnknownError());
    }
    // The reply belongs to the caller and is const here, so the response gets its own copy.
    return KLVForecastPromise::resolved(std::make_shared<KLVForecastByCoordinateResponse>(std::move(forecast), reply));
}

KLVForecastResponsePtr KLVForecastByCoordinateQuery::responseFromBackendText(std::string_view replyText) const {
    // Null is not a failure yet: it makes the web executor take the reply as a tree and give it to
    // parseBackendResponse(), which logs and rejects what it cannot read.
    return responseFromText(replyText);
}

}  // namespace kelvra
