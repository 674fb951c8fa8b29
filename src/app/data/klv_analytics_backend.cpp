/*
 * Connects the analytics library to the backend client by handing it callbacks. Installation runs
 * once and sets four hooks: two identity senders, the origin of the batched event upload and the
 * reader of A/B values. An uploaded batch becomes a query that builds its own POST request and
 * parses its own reply, run by an executor on a background queue. The call-time delegate is
 * installed separately, for one given client.
 */
#include "app/data/klv_analytics_backend.h"

#include <algorithm>
#include <mutex>

#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_event_logger_new.h"
#include "app/data/klv_api_instance_config.h"
#include "app/data/klv_api_request_builder.h"
#include "app/data/klv_app_config_service.h"
#include "app/data/kqs_executors.h"

namespace kelvra {

KwsRequestRef KqsKelvraEventsBatchQuery::request() const {
    // Each step wraps the previous request in another object: first the operation's address, then
    // the POST method, the JSON body and finally the injected parameters. Each wrapper takes over
    // the pointer, so only the outermost one is returned.
    KwsRequestRef request = std::make_shared<KwsKelvraAPIRequest>(
        KLVAPIInstanceConfig::defaultConfig()->kelvraBaseURL(), KqsZipEventsQueryExecutor::kOperation,
        KwsParams::object());
    request = std::make_shared<KwsRequestMethod>(std::move(request), "POST");
    request = std::make_shared<KwsRequestJsonBody>(std::move(request), KwsParams(KLVEventsBatchBody(events_)));
    return std::make_shared<KwsRequestInjectKelvraParams>(std::move(request));
}

Result<KqsObjectRef> KqsKelvraEventsBatchQuery::parseResponse(const net::Data& data) const {
    // A failed envelope is passed on as the query's error; only a good one has its content moved
    // into the response object.
    auto result = KqsKelvraAPIResponseFromData(data).result();
    if (!result) return result.error();
    return KqsObjectRef(std::make_shared<KqsKelvraEventsBatchQueryResponse>(std::move(*result)));
}

std::string KqsKelvraEventsBatchQuery::description() const {
    return "KqsKelvraEventsBatchQuery (" + std::to_string(events_.size()) + " events)";
}

KqsExecutorRef KLVMakeEventsUploadExecutor(std::shared_ptr<KwsWebService> webService) {
    if (!webService) webService = KwsWebServiceOnUrlSession::shared();
    return std::make_shared<KqsWebQueryExecutor>(std::make_shared<KqsQueryFailExecutor>(), std::move(webService),
                                                 globalQueue(QualityOfService::Background),
                                                 std::make_shared<KlgNullLog>());
}

KqsZipEventsQueryExecutor::Origin KLVEventsBatchOrigin(KqsExecutorRef executor) {
    // The lambda owns a reference to the executor, so the chain lives as long as the origin. The
    // empty continuation drops the response and leaves only completion or failure to the caller.
    return [executor = std::move(executor)](const std::vector<KqsKelvraEventQuery>& events) {
        return executor->execute(std::make_shared<KqsKelvraEventsBatchQuery>(events))
            .then(globalQueue(QualityOfService::Background), [](const KqsObjectRef&) {});
    };
}

int64_t KLVAppConfigValueForKey(const KLVAppConfig& config, std::string_view key) {
    if (key == KLVAppConfig::kAbTipsKey) return config.abTips();
    const auto& keys = KLVAppConfig::booleanKeys();
    const auto found = std::find(keys.begin(), keys.end(), key);
    if (found == keys.end()) return 0;
    // The position in booleanKeys() serves as the index for booleanAt(), so both must keep the
    // same order: the third key reads flag 2.
    return config.booleanAt(static_cast<std::size_t>(found - keys.begin())) ? 1 : 0;
}

void KLVAPITimeInfoHandlerDelegate::didFinishRequest(const net::URLRequest& request, long statusCode,
                                                     double timeMs) {
    // An empty address is passed as none, so the handler can tell it from a real one.
    handler_->didFinishRequest(request.url.empty() ? std::nullopt : std::optional<std::string>(request.url),
                               statusCode, timeMs);
}

std::shared_ptr<KLVAPITimeInfoHandlerDelegate> KLVInstallAPITimeInfoHandler(
    KLVAPI& api, std::shared_ptr<KlvAPITimeInfoKelvraHandler> handler) {
    auto delegate = std::make_shared<KLVAPITimeInfoHandlerDelegate>(std::move(handler));
    // The client keeps only a weak reference, so dropping the returned pointer ends the timing.
    api.setTimeInfoDelegate(delegate);
    return delegate;
}

void KLVInstallAnalyticsBackendHooks() {
    static std::once_flag once;
    std::call_once(once, [] {
        KLVEventLoggerNew::setIdentitySender(
            [](const std::string& operation, const std::string& name, const std::string& value) {
                // No blocks are passed, so the outcome of a single identity is not reported back.
                KLVAPI::sharedApi().p_analyticsIdentity(operation, name, value, {}, {});
            });
        KLVEventLoggerNew::setIdentitiesSender([](const nlohmann::ordered_json& identities, const std::string& userID,
                                                  std::function<void(std::optional<Error>)> done) {
            auto request = KLVAPIRequestBuilder::sharedInstance()->setIdentities(identities, userID);
            if (!request) {
                // A request that can't be built reports its error at once, and nothing is sent.
                done(request.error());
                return;
            }
            // Both outcome blocks need the same callback, so it is moved into a shared object that
            // either can call.
            auto shared = std::make_shared<std::function<void(std::optional<Error>)>>(std::move(done));
            KLVAPI::sharedApi().sendRequest(
                *request, KLVAPI::kBackgroundPriority,
                [shared](const std::optional<nlohmann::json>&) { (*shared)(std::nullopt); },
                [shared](const Error& error) { (*shared)(error); });
        });
        KqsZipEventsQueryExecutor::setSharedOrigin(KLVEventsBatchOrigin(KLVMakeEventsUploadExecutor()));
        KLVABTestingService::setConfigValueReader([](std::string_view key) -> int64_t {
            // The configuration is fetched at each read, so a newer one takes effect without
            // installing the hook again; with none loaded the value is 0.
            const auto config = KLVAppConfigService::sharedInstance()->appConfig();
            return config ? KLVAppConfigValueForKey(*config, key) : 0;
        });
    });
}

}  // namespace kelvra
