#pragma once
// The product-analytics event logger: the entry point through which feature code logs analytics
// events to the external analytics services (through the shared fan-out), keeps their user id in
// step with the signed-in user, writes user properties ("identities") to the product-analytics
// service and logs the once-only new-user event.
//
// Threads: everything runs on the caller's thread except the delayed new-user event, which runs
// on the main queue. The "auth_state_changed" handler runs on the posting thread.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_analytics.h"
#include "platform/foundation/user_defaults.h"

namespace kelvra {

class KLVEventLogger {
public:
    // Set once the new-user event has been logged (the number 1).
    static constexpr const char* kIsNewUserEventSentKey = "isNewUserEventSentKey";
    // Posted by the authentication manager when the user signs in or out.
    static constexpr const char* kAuthStateChangedNotification = "auth_state_changed";

    // The shared logger over the shared analytics instance and the standard user defaults.
    static std::shared_ptr<KLVEventLogger> logger();

    // Registers for "auth_state_changed"; the registration ends with the logger. `defaults`
    // nullptr: the standard user defaults.
    explicit KLVEventLogger(std::shared_ptr<KLVAnalytics> analyticsManager = KLVAnalytics::sharedInstance(),
                            UserDefaults* defaults = nullptr);
    ~KLVEventLogger();
    KLVEventLogger(const KLVEventLogger&) = delete;
    KLVEventLogger& operator=(const KLVEventLogger&) = delete;

    const std::shared_ptr<KLVAnalytics>& analyticsManager() const { return analyticsManager_; }

    // Passes the session's user id (absent after log-out) to every worker.
    void didAuthStateChanged();
    void setUserID(const std::optional<std::string>& userID);
    void logEvent(const std::string& name);
    void logEvent(const std::string& name, const nlohmann::json& parameters);
    void logEventObj(const KLVAnalyticsEventPtr& event);
    // Logs "set identity <name> = <value>" at info level and sends a "set" change of the user
    // property to product analytics; nothing when either is absent.
    void setIdentity(const std::optional<std::string>& name, const std::optional<std::string>& value);
    // Logs "launch".
    void logLaunch();
    // The new-user event, once per installation and only within the first four launches: sets
    // the link and device identities, logs "newUser" 2 s later on the main queue, and stores the
    // flag at once.
    void logNewUserWithTags(const std::optional<std::string>& tags, const std::optional<std::string>& channel,
                            const std::optional<std::string>& campaign, const std::optional<std::string>& feature,
                            const std::optional<std::string>& creationSource,
                            const std::optional<std::string>& screenResolution,
                            const std::optional<std::string>& deviceType);

private:
    UserDefaults& defaults() const;

    const std::shared_ptr<KLVAnalytics> analyticsManager_;
    UserDefaults* const defaults_;
};

}  // namespace kelvra
