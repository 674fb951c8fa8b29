#include "platform/services/app_sdks.h"

#include <mutex>

#include "platform/foundation/percent_decoding.h"

namespace kelvra {

KELVRA_SERVICE_SLOT(DeepLinkAttributionSDK, RecordingDeepLinkAttributionSDK)
KELVRA_SERVICE_SLOT(InstallTrackingClient, RecordingInstallTrackingClient)
KELVRA_SERVICE_SLOT(PushServiceClient, RecordingPushServiceClient)
KELVRA_SERVICE_SLOT(CloudMessagingClient, RecordingCloudMessagingClient)
KELVRA_SERVICE_SLOT(SocialNetworkSDK, RecordingSocialNetworkSDK)
KELVRA_SERVICE_SLOT(ServicePackages, RecordingServicePackages)


// --- Deep-link attribution

std::optional<nlohmann::json> DeepLinkAttributionSDK::parametersFromURL(const std::string& url) {
    const std::string prefix = std::string(kScheme) + ":";
    if (url.size() < prefix.size()) return std::nullopt;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char c = url[i];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != prefix[i]) return std::nullopt;
    }
    nlohmann::json params = nlohmann::json::object();
    auto query = url.find('?');
    if (query == std::string::npos) return params;
    std::string_view rest(url);
    rest = rest.substr(query + 1);
    if (auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const auto piece = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        if (piece.empty()) continue;
        const auto eq = piece.find('=');
        const auto key = percentDecoded(piece.substr(0, eq));
        const auto value = eq == std::string_view::npos ? std::string() : percentDecoded(piece.substr(eq + 1));
        if (key.empty()) continue;
        // Untrusted text: only valid UTF-8 goes into the dictionary.
        try {
            (void)nlohmann::json(key).dump();
            (void)nlohmann::json(value).dump();
        } catch (const nlohmann::json::exception&) {
            continue;
        }
        params[key] = value;
    }
    return params;
}

void RecordingDeepLinkAttributionSDK::delayInitToCheckForSearchAds() { record("delayInitToCheckForSearchAds"); }

void RecordingDeepLinkAttributionSDK::initSession(const nlohmann::json& options, Handler handler) {
    record("initSession", {{"options", options}});
    std::lock_guard lock(handlerMutex_);
    handler_ = std::move(handler);
}

bool RecordingDeepLinkAttributionSDK::deliver(const std::string& url) {
    auto params = parametersFromURL(url);
    if (!params) return false;
    Handler handler;
    {
        std::lock_guard lock(handlerMutex_);
        handler = handler_;
    }
    if (handler) handler(params, std::nullopt);
    return true;
}

bool RecordingDeepLinkAttributionSDK::openURL(const std::string& url, const nlohmann::json& options) {
    record("openURL", {{"options", options}});
    return deliver(url);
}

bool RecordingDeepLinkAttributionSDK::handleDeepLink(const std::string& url) {
    record("handleDeepLink");
    return deliver(url);
}

bool RecordingDeepLinkAttributionSDK::continueUserActivity(const nlohmann::json& activity) {
    if (!activity.is_object()) {
        record("continueUserActivity", {{"activityType", nullptr}});
        return false;
    }
    record("continueUserActivity", {{"activityType", activity.value("activityType", nlohmann::json())}});
    auto it = activity.find("webpageURL");
    if (it == activity.end() || !it->is_string()) return false;
    return deliver(it->get<std::string>());
}

void RecordingDeepLinkAttributionSDK::handlePushNotification(const nlohmann::json&) {
    record("handlePushNotification");
}

// --- Install tracking

void RecordingInstallTrackingClient::setDeveloperKey(const std::string& key) {
    record("setDeveloperKey", {{"given", !key.empty()}});
}
void RecordingInstallTrackingClient::setAppID(const std::string& appID) { record("setAppID", {{"appID", appID}}); }
void RecordingInstallTrackingClient::trackAppLaunch() { record("trackAppLaunch"); }
void RecordingInstallTrackingClient::registerUninstall(const std::string& deviceToken) {
    record("registerUninstall", {{"given", !deviceToken.empty()}});
}
std::string RecordingInstallTrackingClient::deviceIdentifier() const {
    std::lock_guard lock(mutex_);
    return deviceIdentifier_;
}
void RecordingInstallTrackingClient::setDeviceIdentifier(std::string identifier) {
    std::lock_guard lock(mutex_);
    deviceIdentifier_ = std::move(identifier);
}

// --- Push service

void RecordingPushServiceClient::start(const nlohmann::json& launchOptions, const std::string& appID, bool autoPrompt) {
    record("start", {{"launchOptions", launchOptions}, {"appID", !appID.empty()}, {"autoPrompt", autoPrompt}});
}
void RecordingPushServiceClient::setInFocusDisplayType(int type) { record("setInFocusDisplayType", {{"type", type}}); }

// --- Cloud messaging

void RecordingCloudMessagingClient::setShouldEstablishDirectChannel(bool establish) {
    record("setShouldEstablishDirectChannel", {{"establish", establish}});
}
nlohmann::json RecordingCloudMessagingClient::defaultOptions() const {
    return {{"bundleID", "com.kelvrapro.desktop"}, {"isAnalyticsCollectionEnabled", false}};
}
void RecordingCloudMessagingClient::configure() { record("configure"); }

// --- Social network

void RecordingSocialNetworkSDK::didFinishLaunching(const nlohmann::json& launchOptions) {
    record("didFinishLaunching", {{"launchOptions", launchOptions}});
}
void RecordingSocialNetworkSDK::activateApp() { record("activateApp"); }
bool RecordingSocialNetworkSDK::openURL(const std::string&, const std::string& sourceApplication,
                                        const nlohmann::json&) {
    record("openURL", {{"sourceApplication", sourceApplication}});
    return false;
}

// --- Packages

void RecordingServicePackages::startCrashReporting() { record("startCrashReporting"); }
void RecordingServicePackages::startProductAnalytics(const std::string& apiKey,
                                                     const std::optional<std::string>& userID) {
    record("startProductAnalytics", {{"apiKey", !apiKey.empty()}, {"userID", userID.has_value()}});
}
void RecordingServicePackages::provideMapKitAPIKey(const std::string& apiKey) {
    record("provideMapKitAPIKey", {{"given", !apiKey.empty()}});
}

// --- Advertising identifier

namespace {
std::mutex& advertisingMutex() {
    static std::mutex m;
    return m;
}
AdvertisingIdentifier& advertisingValue() {
    static AdvertisingIdentifier value;
    return value;
}
}  // namespace

AdvertisingIdentifier AdvertisingIdentifier::current() {
    std::lock_guard lock(advertisingMutex());
    return advertisingValue();
}

void AdvertisingIdentifier::setCurrent(AdvertisingIdentifier value) {
    std::lock_guard lock(advertisingMutex());
    advertisingValue() = std::move(value);
}

}  // namespace kelvra
