/*
 * Passes application events and the user id on to several analytics services, one worker per
 * service. Each worker resolves its client at the moment of the call, then forwards the event as
 * it is, renames it, reduces it to a token or drops it, using fixed tables or name checks. The
 * filter worker is different: it wraps another worker and holds back chosen events. The end of the
 * code builds the standard set of workers and keeps usage counters on the product-analytics
 * profile, where the launch counter also drives the session's own count.
 */
#include "app/analytics/klv_analytics_workers.h"

#include "app/analytics/klv_analytics_session.h"
#include "app/analytics/klv_event_logger.h"

namespace kelvra {

namespace {

// The result is not stored in the worker, so the shared client is looked up again on every call
// when none was given. `C` needs a static `shared()` that yields a shared pointer.
template <typename C>
std::shared_ptr<C> clientOr(const std::shared_ptr<C>& client) {
    return client ? client : C::shared();
}

}  // namespace

// ---- product analytics

std::shared_ptr<ProductAnalyticsClient> KLVAnalyticsProductWorker::client() const { return clientOr(client_); }

void KLVAnalyticsProductWorker::setUserID(const std::optional<std::string>& userID) { client()->setUserId(userID); }

void KLVAnalyticsProductWorker::sendEvent(const KLVAnalyticsEventPtr& event) {
    client()->logEvent(event->eventName(), event->parameters());
}

std::set<std::string> KLVAnalyticsProductWithFilterWorker::defaultStopEvents() { return {"screen_spot"}; }

// The user id is never filtered; the stop list concerns events only.
void KLVAnalyticsProductWithFilterWorker::setUserID(const std::optional<std::string>& userID) {
    if (origin_) origin_->setUserID(userID);
}

void KLVAnalyticsProductWithFilterWorker::sendEvent(const KLVAnalyticsEventPtr& event) {
    // Names are compared whole and case-sensitively: "screen_spot" is held back, while
    // "screen_spot_map" would pass. A null origin drops every event.
    if (!origin_ || stopEvents_.contains(event->eventName())) return;
    origin_->sendEvent(event);
}

// ---- link attribution, reporter

void KLVAnalyticsLinkWorker::setUserID(const std::optional<std::string>& userID) {
    clientOr(client_)->setIdentity(userID);
}

void KLVAnalyticsReporterWorker::sendEvent(const KLVAnalyticsEventPtr& event) {
    clientOr(client_)->logCustomEvent(event->eventName(), event->parameters());
}

// ---- social network

std::shared_ptr<SocialAppEventsClient> KLVAnalyticsSocialWorker::client() const { return clientOr(client_); }

void KLVAnalyticsSocialWorker::setUserID(const std::optional<std::string>& userID) { client()->setUserID(userID); }

void KLVAnalyticsSocialWorker::sendEvent(const KLVAnalyticsEventPtr& event) {
    const std::string name = event->eventName();
    // Other names leave `method` null, which ends the call before a client is looked up.
    const char* method = name == "signin_fb" ? "facebook" : name == "sign_up" ? "custom" : nullptr;
    if (!method) return;
    client()->logEvent(SocialAppEventsClient::kEventNameCompletedRegistration,
                       {{SocialAppEventsClient::kParameterRegistrationMethod, method}});
}

// ---- cloud analytics

std::shared_ptr<CloudAnalyticsClient> KLVAnalyticsCloudWorker::client() const { return clientOr(client_); }

void KLVAnalyticsCloudWorker::setUserID(const std::optional<std::string>& userID) { client()->setUserID(userID); }

void KLVAnalyticsCloudWorker::sendEvent(const KLVAnalyticsEventPtr& event) {
    client()->logEvent(event->eventName(), event->parameters());
}

// ---- install attribution by token

const std::map<std::string, std::string>& KLVAnalyticsAttributionWorker::eventTokens() {
    // A local static is initialised once even when threads race, and the returned reference stays
    // valid for later calls. Both sign-in events share one token, so the service can't tell them
    // apart by it.
    static const std::map<std::string, std::string> tokens{
        {"tutorial_start", "h5rk2w"}, {"tutorial_complete", "m8ud3q"}, {"home_shown", "t7wy9f"},
        {"signin_email", "e4zn6k"},   {"signin_fb", "e4zn6k"},         {"signup_email", "r2vj8c"},
        {"share_spot", "w6pf1n"},
    };
    return tokens;
}

std::shared_ptr<TokenAttributionClient> KLVAnalyticsAttributionWorker::client() const { return clientOr(client_); }

void KLVAnalyticsAttributionWorker::setUserID(const std::optional<std::string>& userID) {
    if (userID) client()->addSessionCallbackParameter("userID", *userID);
}

void KLVAnalyticsAttributionWorker::sendEvent(const KLVAnalyticsEventPtr& event) {
    const auto& tokens = eventTokens();
    const auto found = tokens.find(event->eventName());
    // The table is also the filter: "signup_email" is tracked, but "sign_up" has no entry and goes
    // no further.
    if (found == tokens.end()) return;
    client()->trackEvent(found->second);
}

// ---- install attribution by name

const std::map<std::string, std::string>& KLVAnalyticsInstallWorker::eventNames() {
    // Both sign-in events become "login". "signup_email" has a token in the table above but no
    // entry here, so it keeps its own name.
    static const std::map<std::string, std::string> names{
        {"tutorial_start", "onboarding_start"}, {"tutorial_complete", "onboarding_complete"},
        {"home_shown", "home_screen"},          {"signin_email", "login"},
        {"signin_fb", "login"},                 {"share_spot", "share_forecast"},
    };
    return names;
}

std::shared_ptr<InstallAttributionClient> KLVAnalyticsInstallWorker::client() const { return clientOr(client_); }

void KLVAnalyticsInstallWorker::setUserID(const std::optional<std::string>& userID) {
    client()->setCustomerUserID(userID);
}

void KLVAnalyticsInstallWorker::sendEvent(const KLVAnalyticsEventPtr& event) {
    nlohmann::json values = event->parameters();  // a copy of its own
    std::string name = event->eventName();
    const auto& names = eventNames();
    // The table only renames and never filters: "share_spot" goes out as "share_forecast", while
    // "sign_up" stays as it is. An empty table value would also keep the original name.
    if (const auto found = names.find(name); found != names.end() && !found->second.empty()) name = found->second;
    client()->trackEvent(name, values);
}

// ---- the application's worker list

KLVAnalyticsWorkerList KLVDefaultAnalyticsWorkers() {
    // Each call creates new workers without a client, so they use the shared ones. The filter
    // takes the product worker as its origin, which is why that worker isn't listed separately.
    return {
        std::make_shared<KLVAnalyticsProductWithFilterWorker>(std::make_shared<KLVAnalyticsProductWorker>()),
        std::make_shared<KLVAnalyticsLinkWorker>(),
        std::make_shared<KLVAnalyticsReporterWorker>(),
        std::make_shared<KLVAnalyticsSocialWorker>(),
        std::make_shared<KLVAnalyticsCloudWorker>(),
        std::make_shared<KLVAnalyticsAttributionWorker>(),
        std::make_shared<KLVAnalyticsInstallWorker>(),
    };
}

void KLVAddDefaultWorkers(KLVAnalytics& analytics) {
    // The loop keeps the temporary list alive, and nothing else uses its pointers, so they can be
    // moved out.
    for (auto& worker : KLVDefaultAnalyticsWorkers()) analytics.addWorker(std::move(worker));
}

// ---- product-analytics user profile

void ProductAnalyticsHelper::increaseNumberOfLaunches() {
    ProductAnalyticsClient::shared()->identifyAdd("Number of launches", 1);
    // The count is read before it is raised, and the checks below use the old value. From 0, the
    // session is set to 1 and then initialised; on the next launch 1 is read, 2 is stored and
    // "Second launch" is logged. Storing first means the initialising callback already finds the
    // raised count. Call this once per launch, since every call counts as one.
    const std::int64_t launches = KLVAnalyticsSession::numberOfLaunches();
    KLVAnalyticsSession::setNumberOfLaunches(launches + 1);
    if (launches == 1) KLVEventLogger::logger()->logEvent("Second launch");
    if (launches == 0) KLVAnalyticsSession::initLikeFirstLaunch();
}

// Unlike launches, this count isn't kept in the session; only an increment of 1 goes to the
// client. The two counters below work the same way.
void ProductAnalyticsHelper::increaseNumberOfSharing() {
    ProductAnalyticsClient::shared()->identifyAdd("Number of sharing", 1);
}

void ProductAnalyticsHelper::increaseNumberOfSpotsSeen() {
    ProductAnalyticsClient::shared()->identifyAdd("Number of spots viewed", 1);
}

void ProductAnalyticsHelper::increaseNumberOfMapsSeen() {
    ProductAnalyticsClient::shared()->identifyAdd("Number of maps viewed", 1);
}

}  // namespace kelvra
