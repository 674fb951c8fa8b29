/*
 * Keeps one configuration record in force and replaces it as better sources answer: the packaged
 * file, then the stored copy, then the backend. updateAppConfig() is the common entry for
 * start-up, activation and a regained connection; it holds the local records at once and then
 * sends the request. The reply or error comes back through weak references and ends the refresh by
 * clearing updating_. An accepted reply is held and then stored for the next launch. The mutex
 * guards the record and the reply time, while two atomics carry the state of the refresh.
 */
#include "app/data/klv_app_config_service.h"

#include <fstream>
#include <iterator>

#include "app/analytics/klv_event_logger_new.h"
#include "app/analytics/klv_log.h"
#include "app/core/yq_session.h"
#include "app/data/klv_api.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/json_value.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"
#include "platform/services/analytics_clients.h"

namespace kelvra {

// --- Request builder -----------------------------------------------------------------------------

net::URLRequest KLVAppConfigRequestBuilder::requestForAppConfig() const {
    // The base must have no query of its own, because "?method=" is appended directly. A short
    // version "2.1 b" is sent as "2.1%20b", and without a user the parameter stays in the URL as
    // "&userID=".
    const auto& bundle = Bundle::main();
    const auto userID = YQSession::session()->userID();
    std::string url = baseURL_ + "?method=appConfigIOS";
    url += "&version=" + KLVEscapedString(bundle.shortVersion());
    url += "&build=" + KLVEscapedString(bundle.build());
    url += "&userID=" + KLVEscapedString(userID.value_or(std::string()));
    return net::URLRequest(std::move(url));
}

// --- API service ---------------------------------------------------------------------------------

KLVAppConfigAPIService::KLVAppConfigAPIService() : KLVAppConfigAPIService(KLVAPI::kelvraBaseURLString(), nullptr) {}

KLVAppConfigAPIService::KLVAppConfigAPIService(std::string baseURL, std::shared_ptr<KLVAPI> api)
    : builder_(std::move(baseURL)), api_(std::move(api)) {}

void KLVAppConfigAPIService::loadAppConfigWithCompletionBlock(CompletionBlock completion, ErrorBlock error) {
    KLVAPI& api = api_ ? *api_ : KLVAPI::sharedApi();
    api.sendRequest(
        builder_.requestForAppConfig(),
        [completion](const std::optional<nlohmann::json>& reply) {
            if (!completion) return;
            const nlohmann::json* response = reply ? jsonMember(*reply, "response") : nullptr;
            // A missing reply, a missing "response" and one that is not an object all end as a
            // null record, not as a call of the error block. The caller must therefore treat null
            // as a failure.
            if (response && response->is_object()) completion(std::make_shared<const KLVAppConfig>(*response));
            else completion(nullptr);
        },
        std::move(error));
}

// --- DB service ----------------------------------------------------------------------------------

KLVAppConfigDBService::KLVAppConfigDBService(UserDefaults* defaults) : defaults_(defaults) {}

UserDefaults& KLVAppConfigDBService::userDefaults() const { return defaults_ ? *defaults_ : UserDefaults::standard(); }

void KLVAppConfigDBService::loadAppConfigWithCompletionBlock(const std::function<void(KLVAppConfigPtr)>& completion) {
    if (!completion) return;
    const auto stored = userDefaults().dictionary(kUserDefaultsKey);
    completion(stored ? std::make_shared<const KLVAppConfig>(*stored) : nullptr);
}

void KLVAppConfigDBService::saveAppConfig(const KLVAppConfig& config, const std::function<void()>& completion) {
    // A failed write is only logged, and the completion still runs, so it tells that the attempt
    // is over, not that the record was stored.
    if (auto written = userDefaults().setDictionary(kUserDefaultsKey, config.dictionaryRepresentation()); !written)
        KLVLogMessage(KlgLogLevel::error, __func__, "", "Can't store the app config: %@", written.error().description);
    if (completion) completion();
}

// --- Service -------------------------------------------------------------------------------------

std::shared_ptr<KLVAppConfigService> KLVAppConfigService::sharedInstance() {
    static const auto shared = create(std::make_shared<KLVAppConfigAPIService>(),
                                      std::make_shared<KLVAppConfigDBService>());
    return shared;
}

std::shared_ptr<KLVAppConfigService> KLVAppConfigService::create(
    std::shared_ptr<KLVAppConfigAPIServiceInterface> apiService,
    std::shared_ptr<KLVAppConfigDBServiceInterface> dbService, std::shared_ptr<net::ReachabilityMonitor> reachability) {
    if (!reachability) reachability = net::ReachabilityMonitor::forInternetConnection();
    auto service = std::make_shared<KLVAppConfigService>(Key{}, std::move(apiService), std::move(dbService),
                                                         std::move(reachability));
    // start() cannot move into the constructor: weak_from_this() gives an empty pointer until a
    // shared_ptr owns the object, and the handlers would then do nothing.
    service->start();
    return service;
}

KLVAppConfigService::KLVAppConfigService(Key, std::shared_ptr<KLVAppConfigAPIServiceInterface> apiService,
                                         std::shared_ptr<KLVAppConfigDBServiceInterface> dbService,
                                         std::shared_ptr<net::ReachabilityMonitor> reachability)
    : apiService_(std::move(apiService)), dbService_(std::move(dbService)), reachability_(std::move(reachability)) {}

KLVAppConfigService::~KLVAppConfigService() {
    if (reachability_) reachability_->stopNotifier();
    if (activeObserver_) NotificationCenter::defaultCenter().removeObserver(activeObserver_);
}

void KLVAppConfigService::start() {
    // The handlers hold the service weakly, so that being registered does not keep it alive; once
    // it is gone, lock() fails and the event is dropped.
    std::weak_ptr<KLVAppConfigService> weak = weak_from_this();
    reachability_->setReachableHandler([weak] {
        if (auto self = weak.lock()) self->p_connectionRegained();
    });
    reachability_->startNotifier();
    activeObserver_ = NotificationCenter::defaultCenter().addObserverForName(
        kApplicationDidBecomeActiveNotification, nullptr, nullptr, [weak](const Notification&) {
            if (auto self = weak.lock()) self->updateAppConfig();
        });
    updateAppConfig();
}

KLVAppConfigPtr KLVAppConfigService::appConfig() const {
    std::lock_guard lock(mutex_);
    return appConfig_;
}

// Records are compared by pointer, not by value: a new record with equal contents still replaces
// the old one and posts the notification. The post comes after the lock is released, so the mutex
// is not held during the call.
void KLVAppConfigService::hold(KLVAppConfigPtr config) {
    {
        std::lock_guard lock(mutex_);
        if (appConfig_ == config) return;
        appConfig_ = std::move(config);
    }
    NotificationCenter::defaultCenter().postAsync(KLVAppConfigServiceDidUpdateAppConfigNotification);
}

void KLVAppConfigService::p_connectionRegained() {
    if (lastRefreshFailed_.load()) updateAppConfig();
}

// The API service must call one of its two blocks for each request. Until then updating_ stays set
// and further calls return without asking.
void KLVAppConfigService::updateAppConfig() {
    {
        std::lock_guard lock(mutex_);
        // With a reply at 100 s, a call at 159 s returns here (59 < 60) and one at 160 s goes on.
        // Before the first accepted reply there is no time to compare, so the call passes.
        if (lastReplyAt_ && Clock::current().monotonic() - *lastReplyAt_ < kReplyFreshness) return;
    }
    // The test and the set are one step: one request at a time.
    if (updating_.exchange(true)) return;
    // Gives readers a record before the stored copy is read; later refreshes skip this because one
    // is already held.
    if (!appConfig()) hold(p_loadDefaultAppConfig());
    std::weak_ptr<KLVAppConfigService> weak = weak_from_this();
    // A plain this is enough because the interface requires the block to run before the call
    // returns. The request below may answer much later and so needs the weak pointer.
    dbService_->loadAppConfigWithCompletionBlock([this](KLVAppConfigPtr stored) {
        hold(stored ? std::move(stored) : p_loadDefaultAppConfig());
    });
    apiService_->loadAppConfigWithCompletionBlock(
        [weak](KLVAppConfigPtr config) {
            if (auto self = weak.lock()) self->p_didReceiveAppConfig(std::move(config));
        },
        [weak](const Error& error) {
            auto self = weak.lock();
            if (!self) return;
            // A failed refresh changes nothing, and the next trigger may ask again.
            KLVLogMessage(KlgLogLevel::error, __func__, "", "App config request failed: %@", error.description);
            self->p_refreshFailed();
        });
}

void KLVAppConfigService::p_refreshFailed() {
    // The failure is noted before updating_ is cleared. The other way round, a new refresh could
    // start and succeed in between, and its result would be overwritten by this late true.
    lastRefreshFailed_.store(true);
    updating_.store(false);
}

void KLVAppConfigService::p_didReceiveAppConfig(KLVAppConfigPtr config) {
    if (!config) {
        // A reply without a configuration object: keep what is in force and what is stored.
        KLVLogMessage(KlgLogLevel::error, __func__, "", "App config reply without a configuration");
        p_refreshFailed();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // The time is set before updating_ is cleared, so a trigger that comes in between the two
        // finds a fresh reply and sends no second request.
        lastReplyAt_ = Clock::current().monotonic();
    }
    lastRefreshFailed_.store(false);
    updating_.store(false);
    p_sendNotificationsIfNeededForAppConfig(*config);
    // Passes a copy of the pointer, not a move, because the record is still needed for saving.
    // Observers are notified whether or not the save succeeds.
    hold(config);
    dbService_->saveAppConfig(*config, nullptr);
}

void KLVAppConfigService::p_sendNotificationsIfNeededForAppConfig(const KLVAppConfig& config) {
    // Only the off state is reported from here, as "0", and again for each accepted reply with the
    // flag off.
    if (config.showSignUpOnSecondDayEnabled()) return;
    static constexpr const char* kKey = "ab_test_registration_pop_up_second_day";
    ProductAnalyticsClient::shared()->identifySet(kKey, "0");
    KLVEventLoggerNew::logger()->setIdentityOnce(kKey, "0");
}

KLVAppConfigPtr KLVAppConfigService::p_loadDefaultAppConfig() { return p_loadAppConfigFromFileName(kPackageFileName); }

// The result is never null. A file that cannot be opened reads as empty text, which is not valid
// JSON, and so ends in the all-off record like a missing file.
KLVAppConfigPtr KLVAppConfigService::p_loadAppConfigFromFileName(const std::string& fileName) {
    const auto path = Bundle::main().pathForResource(fileName);
    if (!path.empty()) {
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (auto parsed = parseJson(text); parsed) return std::make_shared<const KLVAppConfig>(parsed.value());
    }
    return std::make_shared<const KLVAppConfig>();
}

}  // namespace kelvra
