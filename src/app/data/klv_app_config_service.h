#pragma once
// The remote application configuration service: fetches the feature switches and A/B variants
// with the backend method "appConfigIOS", keeps the last copy in the user defaults
// ("KLVAppConfigDBUserDetaultsKey"), with which a later launch starts before the backend answers,
// falls back to the packaged "app_config.json", and refreshes whenever the application becomes
// active or the internet connection returns.
//
// Threads: `updateAppConfig` may be called from any thread and returns at once; at most one request
// is in flight. A refresh ends on the backend client's callback queue. `appConfig` may be read
// from any thread: records are never changed, and the one in force is replaced atomically.
// "KLVAppConfigServiceDidUpdateAppConfigNotification" (no object) is posted on the main queue each
// time the service takes a configuration object other than the one it holds.
// A failed request (no reply, a reply that is not JSON, or a reply whose "response" is not an
// object) keeps the configuration in force and the stored copy, and lets the next trigger ask
// again.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/data/klv_app_config.h"
#include "platform/foundation/error.h"
#include "platform/net/reachability.h"
#include "platform/net/url_request.h"

namespace kelvra {

class UserDefaults;
class KLVAPI;

inline constexpr const char* KLVAppConfigServiceDidUpdateAppConfigNotification =
    "KLVAppConfigServiceDidUpdateAppConfigNotification";
inline constexpr const char* KLVAppConfigServiceMapAfterOnboardingNotification =
    "KLVAppConfigServiceMapAfterOnboardingNotification";
inline constexpr const char* KLVAppConfigServiceNeedMainReconfigNotification =
    "KLVAppConfigServiceNeedMainReconfigNotification";
// The platform's notification that the application became active.
inline constexpr const char* kApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";

using KLVAppConfigPtr = std::shared_ptr<const KLVAppConfig>;

class KLVAppConfigRequestBuilder {
public:
    explicit KLVAppConfigRequestBuilder(std::string baseURL) : baseURL_(std::move(baseURL)) {}
    const std::string& baseURL() const { return baseURL_; }
    // GET "<base>?method=appConfigIOS&version=<short version>&build=<build>&userID=<user id>",
    // each value escaped once.
    net::URLRequest requestForAppConfig() const;

private:
    std::string baseURL_;
};

class KLVAppConfigAPIServiceInterface {
public:
    using CompletionBlock = std::function<void(KLVAppConfigPtr config)>;
    using ErrorBlock = std::function<void(const Error& error)>;
    virtual ~KLVAppConfigAPIServiceInterface() = default;
    // Completion with the record of the reply's "response", or with none when that is no object.
    virtual void loadAppConfigWithCompletionBlock(CompletionBlock completion, ErrorBlock error) = 0;
};

class KLVAppConfigDBServiceInterface {
public:
    virtual ~KLVAppConfigDBServiceInterface() = default;
    // Calls the block at once, on the calling thread, with the stored record or none.
    virtual void loadAppConfigWithCompletionBlock(const std::function<void(KLVAppConfigPtr)>& completion) = 0;
    virtual void saveAppConfig(const KLVAppConfig& config, const std::function<void()>& completion) = 0;
};

class KLVAppConfigServiceInterface {
public:
    virtual ~KLVAppConfigServiceInterface() = default;
    virtual void updateAppConfig() = 0;
    virtual KLVAppConfigPtr appConfig() const = 0;
};

class KLVAppConfigAPIService final : public KLVAppConfigAPIServiceInterface {
public:
    // Over the RPC endpoint of the default instance, read now, and the shared backend client.
    KLVAppConfigAPIService();
    KLVAppConfigAPIService(std::string baseURL, std::shared_ptr<KLVAPI> api);

    const KLVAppConfigRequestBuilder& builder() const { return builder_; }
    void loadAppConfigWithCompletionBlock(CompletionBlock completion, ErrorBlock error) override;

private:
    KLVAppConfigRequestBuilder builder_;
    std::shared_ptr<KLVAPI> api_;  // null: the shared client
};

class KLVAppConfigDBService final : public KLVAppConfigDBServiceInterface {
public:
    static constexpr const char* kUserDefaultsKey = "KLVAppConfigDBUserDetaultsKey";

    // `defaults` null: the standard user defaults. It must outlive the service.
    explicit KLVAppConfigDBService(UserDefaults* defaults = nullptr);
    UserDefaults& userDefaults() const;

    void loadAppConfigWithCompletionBlock(const std::function<void(KLVAppConfigPtr)>& completion) override;
    void saveAppConfig(const KLVAppConfig& config, const std::function<void()>& completion) override;

private:
    UserDefaults* defaults_;
};

class KLVAppConfigService final : public KLVAppConfigServiceInterface,
                                  public std::enable_shared_from_this<KLVAppConfigService> {
public:
    static constexpr const char* kPackageFileName = "app_config.json";
    // A reply younger than this (foundation clock, monotonic) is in force without asking again:
    // the start-up, becoming active and the first refresh all fall within it at a launch.
    static constexpr double kReplyFreshness = 60;

    // The shared service over a new API service and a new DB service, made on first use; it
    // starts its first refresh at once.
    static std::shared_ptr<KLVAppConfigService> sharedInstance();

    // Watches the connection (`reachability`; the internet connection's when null) and the
    // application becoming active, then runs the first refresh. A regained connection asks again
    // only when the last refresh failed: a reply that arrived is not asked for again because the
    // connection went away in between.
    static std::shared_ptr<KLVAppConfigService> create(std::shared_ptr<KLVAppConfigAPIServiceInterface> apiService,
                                                       std::shared_ptr<KLVAppConfigDBServiceInterface> dbService,
                                                       std::shared_ptr<net::ReachabilityMonitor> reachability = nullptr);
    ~KLVAppConfigService() override;

    const std::shared_ptr<KLVAppConfigAPIServiceInterface>& apiService() const { return apiService_; }
    const std::shared_ptr<KLVAppConfigDBServiceInterface>& dbService() const { return dbService_; }
    const std::shared_ptr<net::ReachabilityMonitor>& reachability() const { return reachability_; }

    // Starts a refresh unless one is running or a reply arrived within `kReplyFreshness`.
    void updateAppConfig() override;
    KLVAppConfigPtr appConfig() const override;
    bool updating() const { return updating_.load(); }

    // The packaged default: the record of "app_config.json", or the all-off record when the file is
    // missing or not JSON.
    static KLVAppConfigPtr p_loadDefaultAppConfig();
    static KLVAppConfigPtr p_loadAppConfigFromFileName(const std::string& fileName);

    struct Key {};
    KLVAppConfigService(Key, std::shared_ptr<KLVAppConfigAPIServiceInterface> apiService,
                        std::shared_ptr<KLVAppConfigDBServiceInterface> dbService,
                        std::shared_ptr<net::ReachabilityMonitor> reachability);

private:
    void start();
    void hold(KLVAppConfigPtr config);
    void p_didReceiveAppConfig(KLVAppConfigPtr config);
    void p_refreshFailed();
    void p_connectionRegained();
    static void p_sendNotificationsIfNeededForAppConfig(const KLVAppConfig& config);

    const std::shared_ptr<KLVAppConfigAPIServiceInterface> apiService_;
    const std::shared_ptr<KLVAppConfigDBServiceInterface> dbService_;
    const std::shared_ptr<net::ReachabilityMonitor> reachability_;
    mutable std::mutex mutex_;
    KLVAppConfigPtr appConfig_;
    std::atomic<bool> updating_{false};
    // Set when a refresh ends without a configuration; the next regained connection asks again.
    std::atomic<bool> lastRefreshFailed_{false};
    std::optional<double> lastReplyAt_;  // monotonic; under mutex_
    const void* activeObserver_ = nullptr;
};

}  // namespace kelvra
