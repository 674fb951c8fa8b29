#pragma once
// The application-level service packages the start-up sequence drives: deep-link attribution,
// the install-attribution client, the push-notification service, cloud messaging, the social
// network's application hooks and the advertising identifier. Each kind is a small interface;
// the default client records every call (service_recorder.h). Keys handed to a client are never
// recorded or logged: a recorded call only says whether one was given.

#include <atomic>
#include <functional>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/error.h"
#include "platform/services/service_recorder.h"

namespace kelvra {

// What a short link of the deep-link attribution service points at: the shared content with its
// metadata, which comes back to the application when the link is opened.
struct DeepLinkContent {
    std::string canonicalIdentifier;
    std::string title;
    std::string contentDescription;
    std::optional<std::string> imageURL;
    // In the order added; adding a key again replaces its value in place.
    std::vector<std::pair<std::string, std::string>> metadata;

    void addMetadata(const std::string& key, const std::string& value);
    std::optional<std::string> metadataValue(const std::string& key) const;
};

// The link's channel and feature (where it was shared, and how).
struct DeepLinkProperties {
    std::string channel;
    std::string feature;
};

// Deep-link attribution. Links of the application's own scheme ("kelvraapp://...") are taken:
// their query becomes the parameter dictionary ({"action": "openSpot", "spotID": "42"}, values
// percent-decoded, a later key wins) handed to the session's handler on the caller's thread.
// Short links for shared content are made by `getShortURL`; the answer comes on a background
// queue, with a link string or an error.
class DeepLinkAttributionSDK {
public:
    static constexpr const char* kScheme = "kelvraapp";
    using Handler = std::function<void(const std::optional<nlohmann::json>& params, const std::optional<Error>& error)>;
    using ShortURLHandler = std::function<void(const std::optional<std::string>& url, const std::optional<Error>& error)>;

    virtual ~DeepLinkAttributionSDK() = default;
    virtual void delayInitToCheckForSearchAds() = 0;
    // `options`: the launch options (null without).
    virtual void initSession(const nlohmann::json& options, Handler handler) = 0;
    // The URL-opening handler and the deep-link handler: whether the URL was taken.
    virtual bool openURL(const std::string& url, const nlohmann::json& options) = 0;
    virtual bool handleDeepLink(const std::string& url) = 0;
    // A user activity {"activityType", "webpageURL", "userInfo"}: taken when its web page URL is a
    // link of the application's scheme.
    virtual bool continueUserActivity(const nlohmann::json& activity) = 0;
    virtual void handlePushNotification(const nlohmann::json& payload) = 0;
    virtual void getShortURL(const DeepLinkContent& content, const DeepLinkProperties& properties,
                             ShortURLHandler handler) = 0;

    // The query of a URL of the application's scheme as a parameter dictionary; none for any
    // other URL.
    static std::optional<nlohmann::json> parametersFromURL(const std::string& url);
    // The link this platform makes for shared content: "kelvraapp://open?" and the metadata
    // entries meant for the application, percent-encoded, in their order. Entries whose key begins
    // with "$" (the service's own) and the sharer's "userId" and "userName" stay out of it.
    static std::string linkForContent(const DeepLinkContent& content);

    static std::shared_ptr<DeepLinkAttributionSDK> shared();
    static void install(std::shared_ptr<DeepLinkAttributionSDK> client);
    static std::shared_ptr<DeepLinkAttributionSDK> makeDefault();
};

class RecordingDeepLinkAttributionSDK final : public DeepLinkAttributionSDK, public RecordingService {
public:
    RecordingDeepLinkAttributionSDK() : RecordingService("deep-link-attribution") {}
    void delayInitToCheckForSearchAds() override;
    void initSession(const nlohmann::json& options, Handler handler) override;
    bool openURL(const std::string& url, const nlohmann::json& options) override;
    bool handleDeepLink(const std::string& url) override;
    bool continueUserActivity(const nlohmann::json& activity) override;
    void handlePushNotification(const nlohmann::json& payload) override;
    // Records the content, the link properties and every metadata entry, then answers
    // linkForContent on a background queue.
    void getShortURL(const DeepLinkContent& content, const DeepLinkProperties& properties,
                     ShortURLHandler handler) override;

private:
    bool deliver(const std::string& url);
    std::mutex handlerMutex_;
    Handler handler_;
};

// The install-attribution client with a developer key and uninstall measurement.
class InstallTrackingClient {
public:
    virtual ~InstallTrackingClient() = default;
    virtual void setDeveloperKey(const std::string& key) = 0;
    virtual void setAppID(const std::string& appID) = 0;
    virtual void trackAppLaunch() = 0;
    virtual void registerUninstall(const std::string& deviceToken) = 0;
    // The client's own device identifier (empty when it has none).
    virtual std::string deviceIdentifier() const = 0;

    static std::shared_ptr<InstallTrackingClient> shared();
    static void install(std::shared_ptr<InstallTrackingClient> client);
    static std::shared_ptr<InstallTrackingClient> makeDefault();
};

class RecordingInstallTrackingClient final : public InstallTrackingClient, public RecordingService {
public:
    RecordingInstallTrackingClient() : RecordingService("install-tracking") {}
    void setDeveloperKey(const std::string& key) override;
    void setAppID(const std::string& appID) override;
    void trackAppLaunch() override;
    void registerUninstall(const std::string& deviceToken) override;
    std::string deviceIdentifier() const override;
    void setDeviceIdentifier(std::string identifier);

private:
    mutable std::mutex mutex_;
    std::string deviceIdentifier_;
};

// The push-notification service client.
class PushServiceClient {
public:
    virtual ~PushServiceClient() = default;
    virtual void start(const nlohmann::json& launchOptions, const std::string& appID, bool autoPrompt) = 0;
    virtual void setInFocusDisplayType(int type) = 0;
    // Subscription observers: `onChange` runs on the main queue whenever this device's
    // subscription changes. `owner` identifies the registration for removal.
    virtual void addSubscriptionObserver(const void* owner, std::function<void()> onChange) = 0;
    virtual void removeSubscriptionObserver(const void* owner) = 0;
    // Asks the user for push permission; `answer` (may be empty) gets whether it was accepted.
    virtual void promptForPushNotifications(std::function<void(bool accepted)> answer) = 0;
    // The subscription user identifier of this device, once the service has one.
    virtual std::optional<std::string> subscriptionUserID() const = 0;
    virtual void setExternalUserID(const std::string& userID) = 0;

    static std::shared_ptr<PushServiceClient> shared();
    static void install(std::shared_ptr<PushServiceClient> client);
    static std::shared_ptr<PushServiceClient> makeDefault();
};

class RecordingPushServiceClient final : public PushServiceClient,
                                         public RecordingService,
                                         public std::enable_shared_from_this<RecordingPushServiceClient> {
public:
    RecordingPushServiceClient() : RecordingService("push-service") {}
    void start(const nlohmann::json& launchOptions, const std::string& appID, bool autoPrompt) override;
    void setInFocusDisplayType(int type) override;
    void addSubscriptionObserver(const void* owner, std::function<void()> onChange) override;
    void removeSubscriptionObserver(const void* owner) override;
    // Answers accepted on the main queue; the first prompt also gives this device a subscription
    // (a new UUID), announced to the observers on the main queue.
    void promptForPushNotifications(std::function<void(bool accepted)> answer) override;
    std::optional<std::string> subscriptionUserID() const override;
    void setExternalUserID(const std::string& userID) override;
    // Sets the subscription and announces it to the observers at once (tests).
    void setSubscriptionUserID(std::optional<std::string> userID);

private:
    void announceSubscription();
    mutable std::mutex stateMutex_;
    std::optional<std::string> subscriptionUserID_;
    std::vector<std::pair<const void*, std::function<void()>>> subscriptionObservers_;
};

// Cloud messaging: the direct channel, and the cloud clients' default options.
class CloudMessagingClient {
public:
    virtual ~CloudMessagingClient() = default;
    virtual void setShouldEstablishDirectChannel(bool establish) = 0;
    // The cloud clients' default options as they describe themselves: no key, identifier or secret.
    virtual nlohmann::json defaultOptions() const = 0;
    // Configures the cloud application and makes its real-time database client.
    virtual void configure() = 0;
    // The delegate slot (an opaque identity; nullptr: none) and the hand-over of a received payload.
    virtual void setDelegate(const void* delegate) = 0;
    virtual const void* delegate() const = 0;
    virtual void appDidReceiveMessage(const nlohmann::json& payload) = 0;

    static std::shared_ptr<CloudMessagingClient> shared();
    static void install(std::shared_ptr<CloudMessagingClient> client);
    static std::shared_ptr<CloudMessagingClient> makeDefault();
};

class RecordingCloudMessagingClient final : public CloudMessagingClient, public RecordingService {
public:
    RecordingCloudMessagingClient() : RecordingService("cloud-messaging") {}
    void setShouldEstablishDirectChannel(bool establish) override;
    nlohmann::json defaultOptions() const override;
    void configure() override;
    void setDelegate(const void* delegate) override;
    const void* delegate() const override;
    void appDidReceiveMessage(const nlohmann::json& payload) override;

private:
    std::atomic<const void*> delegate_{nullptr};
};

// The social network's application hooks, its log-in and its graph requests.
class SocialNetworkSDK {
public:
    // What a finished log-in dialog reports.
    struct LoginResult {
        bool isCancelled = false;
        std::optional<std::string> accessToken;
    };
    // A result or an error (both none: the dialog gave nothing).
    using LoginHandler = std::function<void(const std::optional<LoginResult>& result, const std::optional<Error>& error)>;
    using GraphHandler =
        std::function<void(const std::optional<nlohmann::json>& result, const std::optional<Error>& error)>;

    virtual ~SocialNetworkSDK() = default;
    virtual void didFinishLaunching(const nlohmann::json& launchOptions) = 0;
    virtual void activateApp() = 0;
    // Whether the network's login took the URL (never, on this platform).
    virtual bool openURL(const std::string& url, const std::string& sourceApplication,
                         const nlohmann::json& annotation) = 0;
    // The access token of an earlier log-in, when one is held.
    virtual std::optional<std::string> currentAccessToken() const = 0;
    // Shows the log-in dialog over `presenter` (a screen, opaque here) asking for `permissions`;
    // the handler runs on the caller's thread.
    virtual void logInWithReadPermissions(const std::vector<std::string>& permissions, const void* presenter,
                                          LoginHandler handler) = 0;
    // A graph request for `graphPath` without parameters; the handler runs on the caller's thread.
    virtual void startGraphRequest(const std::string& graphPath, GraphHandler handler) = 0;

    static std::shared_ptr<SocialNetworkSDK> shared();
    static void install(std::shared_ptr<SocialNetworkSDK> client);
    static std::shared_ptr<SocialNetworkSDK> makeDefault();
};

// Nothing leaves the machine: the log-in answers "cancelled" and the graph request an error
// unless a test scripts them. A scripted log-in with a token holds that token afterwards.
class RecordingSocialNetworkSDK final : public SocialNetworkSDK, public RecordingService {
public:
    RecordingSocialNetworkSDK() : RecordingService("social-network") {}
    void didFinishLaunching(const nlohmann::json& launchOptions) override;
    void activateApp() override;
    bool openURL(const std::string& url, const std::string& sourceApplication,
                 const nlohmann::json& annotation) override;
    std::optional<std::string> currentAccessToken() const override;
    void logInWithReadPermissions(const std::vector<std::string>& permissions, const void* presenter,
                                  LoginHandler handler) override;
    void startGraphRequest(const std::string& graphPath, GraphHandler handler) override;

    void setAccessToken(std::optional<std::string> token);
    void scriptLogIn(std::optional<LoginResult> result, std::optional<Error> error);
    void scriptGraphRequest(std::optional<nlohmann::json> result, std::optional<Error> error);

private:
    mutable std::mutex scriptMutex_;
    std::optional<std::string> accessToken_;
    std::optional<std::pair<std::optional<LoginResult>, std::optional<Error>>> loginScript_;
    std::optional<std::pair<std::optional<nlohmann::json>, std::optional<Error>>> graphScript_;
};

// Package starts that take a key: the crash reporter's kit, product analytics, the map kit.
class ServicePackages {
public:
    virtual ~ServicePackages() = default;
    virtual void startCrashReporting() = 0;
    virtual void startProductAnalytics(const std::string& apiKey, const std::optional<std::string>& userID) = 0;
    virtual void provideMapKitAPIKey(const std::string& apiKey) = 0;

    static std::shared_ptr<ServicePackages> shared();
    static void install(std::shared_ptr<ServicePackages> client);
    static std::shared_ptr<ServicePackages> makeDefault();
};

class RecordingServicePackages final : public ServicePackages, public RecordingService {
public:
    RecordingServicePackages() : RecordingService("service-packages") {}
    void startCrashReporting() override;
    void startProductAnalytics(const std::string& apiKey, const std::optional<std::string>& userID) override;
    void provideMapKitAPIKey(const std::string& apiKey) override;
};

// The advertising identifier and its tracking switch. This platform has none: tracking is off
// and the identifier is the zero identifier, unless a test sets them.
struct AdvertisingIdentifier {
    static constexpr const char* kZeroIdentifier = "00000000-0000-0000-0000-000000000000";
    bool trackingEnabled = false;
    std::string identifier = kZeroIdentifier;

    static AdvertisingIdentifier current();
    static void setCurrent(AdvertisingIdentifier value);
};

}  // namespace kelvra
