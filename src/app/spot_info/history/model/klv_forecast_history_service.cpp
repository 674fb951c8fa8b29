/*
 * Turns a place into a backend request and the reply into wind statistics or a month series. The
 * three loads of the API service work alike: take the coordinate, let the request builder make the
 * URL request, and hand it to one send helper with the parser that fits the result type. The
 * helper queues the request on the API client and runs the parser on the background queue once the
 * reply is in. The outer service only forwards to the inner one, which its second constructor lets
 * a caller replace.
 */
#include "app/spot_info/history/model/klv_forecast_history_service.h"

#include <nlohmann/json.hpp>

#include "app/data/klv_api.h"
#include "app/data/klv_api_request_builder.h"
#include "platform/foundation/dispatch.h"

namespace kelvra {
namespace {

// The result points into `response` and owns nothing, so it may be used only while that response
// lives. Both parsers finish with it before they return.
const nlohmann::json* historyObjectUnder(const std::optional<nlohmann::json>& response, const char* key) {
    if (!response || !response->is_object()) return nullptr;
    const auto it = response->find(key);
    return it != response->end() && it->is_object() ? &*it : nullptr;
}

// T follows from the parser passed in: `statFromResponse` makes this a promise of statistics,
// `histDataFromResponse` one of a month series. The continuation captures just the plain function
// pointer, so it does not need the service to stay alive until the reply comes.
template <typename T>
Promise<T> historySend(KLVAPI& api, net::URLRequest request, T (*parse)(const std::optional<nlohmann::json>&)) {
    return api.asyncSendRequestWithParsingError(KLVAPIRequest(std::move(request)),
                                                KLVForecastHistoryAPIService::kRequestPriority)
        .then(globalQueue(QualityOfService::Background),
              [parse](const std::optional<nlohmann::json>& response) { return parse(response); });
}

}  // namespace

KLVForecastHistoryAPIService::KLVForecastHistoryAPIService(std::shared_ptr<KLVAPIRequestBuilder> requestBuilder,
                                                           std::shared_ptr<KLVAPI> api)
    : requestBuilder_(std::move(requestBuilder)), api_(std::move(api)) {}

KLVStatPtr KLVForecastHistoryAPIService::statFromResponse(const std::optional<nlohmann::json>& response) {
    const nlohmann::json* windStat = historyObjectUnder(response, "windStat");
    return windStat ? KLVStat::initWithDict(*windStat) : nullptr;
}

// An empty "stat" object still gives a series, one with no steps and both stamps 0. Callers
// therefore have to tell null (no such object) from a series that is empty.
KlvHistDataJsonPtr KLVForecastHistoryAPIService::histDataFromResponse(const std::optional<nlohmann::json>& response) {
    const nlohmann::json* stat = historyObjectUnder(response, "stat");
    return stat ? std::make_shared<const KlvHistDataJson>(*stat) : nullptr;
}

Promise<KLVStatPtr> KLVForecastHistoryAPIService::loadYearHistoryForLocation(const Location& location) {
    const auto& c = location.coordinate();
    return historySend(*api_, requestBuilder_->loadYearHistoryForCoordinate(c.latitude, c.longitude), &statFromResponse);
}

// The month goes to the request builder as given, with no range check here. The reply has the same
// "windStat" form as the whole-year one, hence the shared parser.
Promise<KLVStatPtr> KLVForecastHistoryAPIService::loadMonthHistoryForAllYearsForLocation(const Location& location,
                                                                                        int month) {
    const auto& c = location.coordinate();
    return historySend(*api_, requestBuilder_->loadYearHistoryForAllYearsForCoordinate(c.latitude, c.longitude, month),
                       &statFromResponse);
}

// An absent date is passed on as absent; no default range is filled in here.
Promise<KlvHistDataJsonPtr> KLVForecastHistoryAPIService::loadMonthHistoryForLocation(const Location& location,
                                                                                     std::optional<Date> fromDate,
                                                                                     std::optional<Date> toDate) {
    const auto& c = location.coordinate();
    return historySend(*api_, requestBuilder_->loadMonthHistoryForCoordinate(c.latitude, c.longitude, fromDate, toDate),
                       &histDataFromResponse);
}

// --- Entry ---------------------------------------------------------------------------------------

KLVForecastHistoryService::KLVForecastHistoryService()
    : apiService_(std::make_shared<KLVForecastHistoryAPIService>(KLVAPIRequestBuilder::sharedInstance(),
                                                                 KLVAPI::sharedApi().shared_from_this())) {}

// A function-local static is initialised once even when several threads arrive together, so no
// lock is needed.
std::shared_ptr<KLVForecastHistoryService> KLVForecastHistoryService::sharedInstance() {
    static const auto instance = std::make_shared<KLVForecastHistoryService>();
    return instance;
}

Promise<KLVStatPtr> KLVForecastHistoryService::loadYearHistoryForLocation(const Location& location) {
    return apiService_->loadYearHistoryForLocation(location);
}

Promise<KLVStatPtr> KLVForecastHistoryService::loadMontHistoryForAllYearsForLocation(const Location& location,
                                                                                    int month) {
    return apiService_->loadMonthHistoryForAllYearsForLocation(location, month);
}

Promise<KlvHistDataJsonPtr> KLVForecastHistoryService::loadMonthHistoryForLocation(const Location& location,
                                                                                  std::optional<Date> fromDate,
                                                                                  std::optional<Date> toDate) {
    return apiService_->loadMonthHistoryForLocation(location, fromDate, toDate);
}

}  // namespace kelvra
