#pragma once
// What analytics needs of this layer, installed into it by KLVInstallAnalyticsBackendHooks (the
// analytics library sits below this one and cannot call the backend client itself):
//  - the batched event upload: each batch becomes a KqsKelvraEventsBatchQuery run on a web query
//    executor over the fail executor, on the shared web service and a background queue, with a
//    null log (the upload writes no log lines);
//  - identities: single identities through KLVAPI's identity operations, dictionaries through
//    the request "analyticsSetArrayUserIdentities" at priority 0.3;
//  - the A/B flags: the values of the remote configuration in force;
//  - the API call-time handler as KLVAPI's time delegate.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_api_time_info_handler.h"
#include "app/analytics/klv_event_batch.h"
#include "app/data/klv_api.h"
#include "app/data/klv_app_config.h"
#include "app/data/kqs_query.h"
#include "app/data/kws_web_service.h"

namespace kelvra {

struct KqsKelvraEventsBatchQueryResponse final : KqsObject {
    explicit KqsKelvraEventsBatchQueryResponse(nlohmann::json response) : json(std::move(response)) {}
    nlohmann::json json;  // the envelope's "response"
};

// One batch of events as a web query: a POST of {"events": [...]} (KLVEventsBatchBody) to the
// operation "analyticsLogEvents" on the default instance's RPC endpoint, with the user id and the
// application headers, at the lowest priority. A "success" envelope gives its "response"; an error
// envelope or unreadable data fails the query.
class KqsKelvraEventsBatchQuery final : public KqsQuery<KqsKelvraEventsBatchQueryResponse>, public KqsWebQuery {
public:
    explicit KqsKelvraEventsBatchQuery(std::vector<KqsKelvraEventQuery> events) : events_(std::move(events)) {}
    const std::vector<KqsKelvraEventQuery>& events() const { return events_; }

    KwsRequestRef request() const override;
    KqsQueryPriority priority() const override { return KqsQueryPriority::low; }
    Result<KqsObjectRef> parseResponse(const net::Data& data) const override;
    std::string description() const override;

private:
    const std::vector<KqsKelvraEventQuery> events_;
};

// The upload chain: a web query executor over the fail executor with `webService` (the shared
// one when null), the background global queue and a null log.
KqsExecutorRef KLVMakeEventsUploadExecutor(std::shared_ptr<KwsWebService> webService = nullptr);
// The zipped executor's origin over `executor`: each batch as a KqsKelvraEventsBatchQuery.
KqsZipEventsQueryExecutor::Origin KLVEventsBatchOrigin(KqsExecutorRef executor);

// The value of a configuration key in `config`: a flag as 0 or 1, "ab_test_tips" as its number;
// an unknown key 0.
int64_t KLVAppConfigValueForKey(const KLVAppConfig& config, std::string_view key);

// KLVAPI's time delegate over the call-time handler: the request's address, status and time.
class KLVAPITimeInfoHandlerDelegate final : public KLVAPITimeDelegate {
public:
    explicit KLVAPITimeInfoHandlerDelegate(std::shared_ptr<KlvAPITimeInfoKelvraHandler> handler)
        : handler_(std::move(handler)) {}
    const std::shared_ptr<KlvAPITimeInfoKelvraHandler>& handler() const { return handler_; }
    void didFinishRequest(const net::URLRequest& request, long statusCode, double timeMs) override;

private:
    const std::shared_ptr<KlvAPITimeInfoKelvraHandler> handler_;
};

// Makes the delegate over `handler` and sets it as `api`'s time delegate, which holds it weakly:
// the caller keeps the returned object for as long as calls are to be timed.
std::shared_ptr<KLVAPITimeInfoHandlerDelegate> KLVInstallAPITimeInfoHandler(
    KLVAPI& api, std::shared_ptr<KlvAPITimeInfoKelvraHandler> handler);

// Installs the analytics hooks above, once (KLVInstallBackendHooks calls it).
void KLVInstallAnalyticsBackendHooks();

}  // namespace kelvra
