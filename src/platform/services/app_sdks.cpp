#include "platform/services/app_sdks.h"

#include <mutex>
#include <tuple>

#include "platform/foundation/digest.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/percent_encoding.h"

namespace kelvra {

KELVRA_SERVICE_SLOT(DeepLinkAttributionSDK, RecordingDeepLinkAttributionSDK)
KELVRA_SERVICE_SLOT(InstallTrackingClient, RecordingInstallTrackingClient)
KELVRA_SERVICE_SLOT(PushServiceClient, RecordingPushServiceClient)
KELVRA_SERVICE_SLOT(CloudMessagingClient, RecordingCloudMessagingClient)
KELVRA_SERVICE_SLOT(SocialNetworkSDK, RecordingSocialNetworkSDK)
KELVRA_SERVICE_SLOT(ServicePackages, RecordingServicePackages)


// --- Deep-link attribution

std::optional<nlohmann::json> DeepLinkAttributionSDK::parametersFromURL(const std::string& url) {
    // The colon is part of the prefix, so a longer scheme that merely begins with the same letters
    // is refused.
    const std::string prefix = std::string(kScheme) + ":";
    if (url.size() < prefix.size()) return std::nullopt;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char c = url[i];
        // Only the URL's side is lowered, and only for A to Z, so kScheme itself has to be lower
        // case for any link to match.
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != prefix[i]) return std::nullopt;
    }
    nlohmann::json params = nlohmann::json::object();
    auto query = url.find('?');
    // The right scheme without a query gives an empty object, not nullopt: the link is ours but
    // carries no parameters.
    if (query == std::string::npos) return params;
    std::string_view rest(url);
    rest = rest.substr(query + 1);
    // The fragment is cut before splitting, otherwise it would end up in the last value. For
    // "?a=1&b#top" the loop sees "a=1&b" and yields a = "1" and b = "".
    if (auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const auto piece = rest.substr(0, amp);
        // Moves past this piece before any continue below, which is what lets the loop end when
        // pieces are skipped.
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        if (piece.empty()) continue;
        // Splits at the first equals sign, so "a=b=c" gives the value "b=c". Splitting comes
        // before decoding, so an encoded "&" or "=" stays inside its key or value.
        const auto eq = piece.find('=');
        const auto key = percentDecoded(piece.substr(0, eq));
        const auto value = eq == std::string_view::npos ? std::string() : percentDecoded(piece.substr(eq + 1));
        if (key.empty()) continue;
        // Untrusted text: only valid UTF-8 goes into the dictionary.
        try {
            (void)nlohmann::json(key).dump();
            (void)nlohmann::json(value).dump();
        } catch (const nlohmann::json::exception&) {
            // dump throws on invalid UTF-8, and percent-decoding can produce such bytes. Only this
            // pair is dropped; the others still count.
            continue;
        }
        // When a key is repeated, the last value wins.
        params[key] = value;
    }
    return params;
}

void RecordingDeepLinkAttributionSDK::delayInitToCheckForSearchAds() { record("delayInitToCheckForSearchAds"); }

void RecordingDeepLinkAttributionSDK::initSession(const nlohmann::json& options, Handler handler) {
    // The handler is only stored here and first runs when a link is delivered. A second call
    // replaces the earlier handler.
    record("initSession", {{"options", options}});
    std::lock_guard lock(handlerMutex_);
    handler_ = std::move(handler);
}

// Common end of the three link entry points. The result says whether the URL has our scheme, so it
// is true even when no handler has been set.
bool RecordingDeepLinkAttributionSDK::deliver(const std::string& url) {
    auto params = parametersFromURL(url);
    if (!params) return false;
    Handler handler;
    {
        // Copies the handler so that it runs without the lock; a handler that calls initSession
        // again would otherwise deadlock.
        std::lock_guard lock(handlerMutex_);
        handler = handler_;
    }
    if (handler) handler(params, std::nullopt);
    return true;
}

bool RecordingDeepLinkAttributionSDK::openURL(const std::string& url, const nlohmann::json& options) {
    // The URL itself is left out of the record; only the options are kept.
    record("openURL", {{"options", options}});
    return deliver(url);
}

bool RecordingDeepLinkAttributionSDK::handleDeepLink(const std::string& url) {
    record("handleDeepLink");
    return deliver(url);
}

bool RecordingDeepLinkAttributionSDK::continueUserActivity(const nlohmann::json& activity) {
    // Checked first because value() throws on JSON that is not an object.
    if (!activity.is_object()) {
        record("continueUserActivity", {{"activityType", nullptr}});
        return false;
    }
    // Recorded before the URL is examined, so activities that carry no web link show up too. A
    // missing type is recorded as null.
    record("continueUserActivity", {{"activityType", activity.value("activityType", nlohmann::json())}});
    auto it = activity.find("webpageURL");
    if (it == activity.end() || !it->is_string()) return false;
    return deliver(it->get<std::string>());
}

void RecordingDeepLinkAttributionSDK::handlePushNotification(const nlohmann::json&) {
    record("handlePushNotification");
}

void DeepLinkContent::addMetadata(const std::string& key, const std::string& value) {
    // A linear search keeps keys unique and in the order they were first added; setting a key
    // again changes its value in place.
    for (auto& entry : metadata) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    metadata.emplace_back(key, value);
}

std::optional<std::string> DeepLinkContent::metadataValue(const std::string& key) const {
    for (const auto& entry : metadata) {
        if (entry.first == key) return entry.second;
    }
    return std::nullopt;
}

std::string DeepLinkAttributionSDK::linkForContent(const DeepLinkContent& content) {
    std::string link = std::string(kScheme) + "://open?";
    bool first = true;
    for (const auto& [key, value] : content.metadata) {
        // Skips empty keys, keys starting with "$" and the two user fields, so these never reach a
        // shared link. Metadata of room = 42, $x = 1, userId = 7, tab = 2 ends as
        // "://open?room=42&tab=2" after the scheme.
        if (key.empty() || key.front() == '$' || key == "userId" || key == "userName") continue;
        // Uses a flag, not the loop position, because leading entries may be skipped.
        if (!first) link += '&';
        link += percentEncoded(key) + '=' + percentEncoded(value);
        first = false;
    }
    return link;
}

void RecordingDeepLinkAttributionSDK::getShortURL(const DeepLinkContent& content, const DeepLinkProperties& properties,
                                                  ShortURLHandler handler) {
    // The record holds all the metadata, including the keys that linkForContent leaves out of the
    // link.
    nlohmann::json metadata = nlohmann::json::object();
    for (const auto& [key, value] : content.metadata) metadata[key] = value;
    record("getShortURL", {{"canonicalIdentifier", content.canonicalIdentifier},
                           {"title", content.title},
                           {"contentDescription", content.contentDescription},
                           {"imageURL", content.imageURL ? nlohmann::json(*content.imageURL) : nlohmann::json()},
                           {"metadata", std::move(metadata)},
                           {"channel", properties.channel},
                           {"feature", properties.feature}});
    if (!handler) return;
    // The link is built in the capture, on the caller's thread, so content need not outlive this
    // call. The handler then runs on a background queue and has to switch threads itself if it
    // touches main-queue state.
    globalQueue(QualityOfService::Background).async([handler = std::move(handler), link = linkForContent(content)] {
        handler(link, std::nullopt);
    });
}

// --- Install tracking

void RecordingInstallTrackingClient::setDeveloperKey(const std::string& key) {
    // Records only whether a key was given, which keeps its text out of the records.
    record("setDeveloperKey", {{"given", !key.empty()}});
}
void RecordingInstallTrackingClient::setAppID(const std::string& appID) { record("setAppID", {{"appID", appID}}); }
void RecordingInstallTrackingClient::trackAppLaunch() { record("trackAppLaunch"); }
void RecordingInstallTrackingClient::registerUninstall(const std::string& deviceToken) {
    // As with the developer key, the token is reduced to given or not given.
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
    // The "appID" entry is a boolean here, true when the id is not empty, unlike setAppID above,
    // which records the text.
    record("start", {{"launchOptions", launchOptions}, {"appID", !appID.empty()}, {"autoPrompt", autoPrompt}});
}
void RecordingPushServiceClient::setInFocusDisplayType(int type) { record("setInFocusDisplayType", {{"type", type}}); }
// The owner pointer is only a key for removal and is never dereferenced. One owner may add several
// observers.
void RecordingPushServiceClient::addSubscriptionObserver(const void* owner, std::function<void()> onChange) {
    std::lock_guard lock(stateMutex_);
    subscriptionObservers_.emplace_back(owner, std::move(onChange));
}
void RecordingPushServiceClient::removeSubscriptionObserver(const void* owner) {
    std::lock_guard lock(stateMutex_);
    // Removes all of the owner's observers at once; an unknown owner changes nothing.
    std::erase_if(subscriptionObservers_, [owner](const auto& entry) { return entry.first == owner; });
}
void RecordingPushServiceClient::promptForPushNotifications(std::function<void(bool accepted)> answer) {
    record("promptForPushNotifications");
    bool subscribed = false;
    {
        std::lock_guard lock(stateMutex_);
        // Only a prompt without an existing id creates one and counts as a new subscription. Later
        // prompts keep that id and just answer.
        if (!subscriptionUserID_) {
            subscriptionUserID_ = uuidString();
            subscribed = true;
        }
    }
    // The answer is always acceptance, and it is posted, so it does not run inside this call.
    MainQueue::shared().async([answer = std::move(answer)] {
        if (answer) answer(true);
    });
    // Posted after the answer. The weak pointer keeps the task from prolonging the client's life,
    // and it is empty unless a shared_ptr owns the client, in which case no observer is told.
    if (subscribed) MainQueue::shared().async([this, keep = weak_from_this()] {
        if (keep.lock()) announceSubscription();
    });
}
std::optional<std::string> RecordingPushServiceClient::subscriptionUserID() const {
    std::lock_guard lock(stateMutex_);
    return subscriptionUserID_;
}
void RecordingPushServiceClient::setExternalUserID(const std::string& userID) {
    record("setExternalUserID", {{"userID", userID}});
}
void RecordingPushServiceClient::setSubscriptionUserID(std::optional<std::string> userID) {
    {
        std::lock_guard lock(stateMutex_);
        subscriptionUserID_ = std::move(userID);
    }
    // Observers run on the caller's thread before this returns, even when the id is unchanged, in
    // contrast to the posted notice after a prompt.
    announceSubscription();
}
void RecordingPushServiceClient::announceSubscription() {
    std::vector<std::function<void()>> observers;
    {
        std::lock_guard lock(stateMutex_);
        // Observers are called from a copy, outside the lock, because they may read
        // subscriptionUserID or add and remove observers, which take the same mutex. Such changes
        // count from the next round.
        for (const auto& entry : subscriptionObservers_) observers.push_back(entry.second);
    }
    for (const auto& observer : observers) observer();
}

// --- Cloud messaging

void RecordingCloudMessagingClient::setShouldEstablishDirectChannel(bool establish) {
    record("setShouldEstablishDirectChannel", {{"establish", establish}});
}
nlohmann::json RecordingCloudMessagingClient::defaultOptions() const {
    return {{"bundleID", "com.kelvrapro.desktop"}, {"isAnalyticsCollectionEnabled", false}};
}
void RecordingCloudMessagingClient::configure() { record("configure"); }
void RecordingCloudMessagingClient::setDelegate(const void* delegate) {
    // Kept as a bare address: it is not owned, and it is never dereferenced here.
    delegate_ = delegate;
    record("setDelegate", {{"given", delegate != nullptr}});
}
const void* RecordingCloudMessagingClient::delegate() const { return delegate_; }
void RecordingCloudMessagingClient::appDidReceiveMessage(const nlohmann::json& payload) {
    record("appDidReceiveMessage", {{"payload", payload}});
}

// --- Social network

void RecordingSocialNetworkSDK::didFinishLaunching(const nlohmann::json& launchOptions) {
    record("didFinishLaunching", {{"launchOptions", launchOptions}});
}
void RecordingSocialNetworkSDK::activateApp() { record("activateApp"); }
bool RecordingSocialNetworkSDK::openURL(const std::string&, const std::string& sourceApplication,
                                        const nlohmann::json&) {
    record("openURL", {{"sourceApplication", sourceApplication}});
    // False tells the caller that this SDK did not take the URL, so others may be tried.
    return false;
}

std::optional<std::string> RecordingSocialNetworkSDK::currentAccessToken() const {
    std::lock_guard lock(scriptMutex_);
    return accessToken_;
}

void RecordingSocialNetworkSDK::logInWithReadPermissions(const std::vector<std::string>& permissions, const void*,
                                                         LoginHandler handler) {
    record("logInWithReadPermissions", {{"permissions", permissions}});
    // Without a script the log-in ends as cancelled, with no token and no error.
    std::optional<LoginResult> result = LoginResult{true, std::nullopt};
    std::optional<Error> error;
    {
        std::lock_guard lock(scriptMutex_);
        // The script is copied, not used up, so it answers every later log-in until replaced.
        if (loginScript_) std::tie(result, error) = *loginScript_;
        // The token is stored only for a log-in that was not cancelled, has a token and has no
        // error; otherwise the previous token stays.
        if (result && !result->isCancelled && result->accessToken && !error) accessToken_ = result->accessToken;
    }
    // Runs before this method returns, but after the lock is released, so the handler can call
    // currentAccessToken.
    if (handler) handler(result, error);
}

void RecordingSocialNetworkSDK::startGraphRequest(const std::string& graphPath, GraphHandler handler) {
    record("startGraphRequest", {{"graphPath", graphPath}});
    std::optional<nlohmann::json> result;
    std::optional<Error> error = Error::make("SocialNetworkErrorDomain", 1, "The graph request is not available");
    {
        std::lock_guard lock(scriptMutex_);
        // Replaces both halves together, so a script with a result and no error also clears the
        // default error set above.
        if (graphScript_) std::tie(result, error) = *graphScript_;
    }
    if (handler) handler(result, error);
}

void RecordingSocialNetworkSDK::setAccessToken(std::optional<std::string> token) {
    std::lock_guard lock(scriptMutex_);
    accessToken_ = std::move(token);
}

void RecordingSocialNetworkSDK::scriptLogIn(std::optional<LoginResult> result, std::optional<Error> error) {
    std::lock_guard lock(scriptMutex_);
    // Stores both values as a pair and replaces any earlier script.
    loginScript_.emplace(std::move(result), std::move(error));
}

void RecordingSocialNetworkSDK::scriptGraphRequest(std::optional<nlohmann::json> result, std::optional<Error> error) {
    std::lock_guard lock(scriptMutex_);
    graphScript_.emplace(std::move(result), std::move(error));
}

// --- Packages

void RecordingServicePackages::startCrashReporting() { record("startCrashReporting"); }
void RecordingServicePackages::startProductAnalytics(const std::string& apiKey,
                                                     const std::optional<std::string>& userID) {
    // Both arguments are recorded as booleans; an empty but present user id still counts as true.
    record("startProductAnalytics", {{"apiKey", !apiKey.empty()}, {"userID", userID.has_value()}});
}
void RecordingServicePackages::provideMapKitAPIKey(const std::string& apiKey) {
    record("provideMapKitAPIKey", {{"given", !apiKey.empty()}});
}

// --- Advertising identifier

namespace {
// A function-local static is built on first use, so the mutex is ready even if another file's
// static initialiser asks for the identifier.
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
    // Returns a copy made under the lock; a later setCurrent does not alter what the caller holds.
    std::lock_guard lock(advertisingMutex());
    return advertisingValue();
}

void AdvertisingIdentifier::setCurrent(AdvertisingIdentifier value) {
    std::lock_guard lock(advertisingMutex());
    advertisingValue() = std::move(value);
}

}  // namespace kelvra
