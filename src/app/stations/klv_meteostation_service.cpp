#include "app/stations/klv_meteostation_service.h"

#include <nlohmann/json.hpp>

#include "app/data/klv_api_errors.h"
#include "app/data/kws_request.h"
#include "app/data/kws_web_service.h"
#include "app/map/online/klv_online_map_forecast_constants.h"

namespace kelvra {

std::shared_ptr<KlvMeteostationService> KlvMeteostationService::sharedInstance() {
    static const auto shared = std::make_shared<KlvMeteostationService>(KwsWebServiceOnUrlSession::shared());
    return shared;
}

KlvMeteostationService::KlvMeteostationService(std::shared_ptr<KwsWebService> webService)
    : webService_(std::move(webService)) {}

Promise<std::shared_ptr<const KLVMeteostationData>> KlvMeteostationService::loadMeteostationDataForID(
    const std::string& meteostationID) {
    using Readings = std::shared_ptr<const KLVMeteostationData>;
    auto request = std::make_shared<KwsRequestInjectKelvraParams>(std::make_shared<KwsKelvraAPIRequest>(
        KlvOnlineMapForecastConstants::kelvraUrl(), "getMeteostationData",
        KwsParams{{"meteostationID", meteostationID}}));
    Promise<Readings> result;
    webService_->execute(request, nullptr, 1.0)
        .then([result](const KwsWebResponse& response) {
            const std::string body(response.data.begin(), response.data.end());
            const auto reply = nlohmann::json::parse(body, nullptr, false);
            if (auto error = extractDefaultKelvraError(reply)) return void(result.reject(*error));
            const auto* response_ = reply.is_object() && reply.contains("response") ? &reply["response"] : nullptr;
            if (!response_ || !response_->is_object() || !response_->contains("data") ||
                !(*response_)["data"].is_array()) {
                return void(result.reject(klvAPIUnknownError()));
            }
            result.fulfill(std::make_shared<const KLVMeteostationData>(
                KlvMeteostationDataJson::meteringsFromRows((*response_)["data"])));
        })
        .catchError([result](const Error& error) { result.reject(error); });
    return result;
}

}  // namespace kelvra
