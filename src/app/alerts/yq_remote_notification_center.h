#pragma once
// The process's push client: the user's notification permission, the registration with the
// platform and the push service, the device token and the push identifier the backend keeps for
// the current user; and the routing of received remote and local notifications (screens open
// through the root container's events, a push in the foreground shows the in-app banner), with
// the scheduling of local notifications.
//
// Main thread only. The platform answers permission questions on a background queue; the answer
// is applied on the main queue, so observers of the change event may touch views.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/foundation/date.h"
#include "platform/foundation/error.h"

namespace kelvra {

class Application;

inline constexpr const char* kYQRemoteNotificationCenterDidChangeAuthStatusNotification =
    "YQRemoteNotificationCenterDidChangeAuthStatusNotification";
inline constexpr const char* kIsRegisteredBeforeKey = "kIsRegisteredBeforeKey";
inline constexpr const char* kReactivateLocalPushType = "ReactivateLocal";

class YQRemoteNotificationCenter : public std::enable_shared_from_this<YQRemoteNotificationCenter> {
public:
    // Permission status.
    static constexpr std::int32_t kStatusNotAsked = 0;
    static constexpr std::int32_t kStatusAllowed = 1;
    static constexpr std::int32_t kStatusDenied = 2;
    static constexpr std::int32_t kStatusNotDetermined = 3;

    using Text = std::optional<std::string>;
    // What the centre reaches outside itself; the defaults use the shared loggers, the backend
    // client, the session, the screen now shown and the in-app banner. Any may be empty.
    struct Environment {
        std::function<void(const std::string& name)> logEvent;  // the older logger
        std::function<void(const std::string& name, const nlohmann::json& params)> logEventNew;
        std::function<void(const std::string& name, const std::string& value)> setIdentity;  // older
        std::function<void(const std::string& name, const std::string& value)> setIdentityNew;
        std::function<void(const Text& userID, const Text& displayName, const Text& pushToken)> registerPushToken;
        std::function<std::optional<std::string>()> currentScreenID;
        std::function<void(const Text& title, const Text& body, std::function<void()> tap)> showBanner;
        // The session's values.
        std::function<Text()> userID;
        std::function<Text()> chatNickname;
        std::function<void(const Text& token)> setPushToken;
        std::function<void(double zoom)> setLastMapZoom;
        static Environment defaults();
    };

    static YQRemoteNotificationCenter& sharedCenter();
    // A centre of its own (tests): observes and refreshes as the shared one does.
    static std::shared_ptr<YQRemoteNotificationCenter> create(Environment environment);
    ~YQRemoteNotificationCenter();

    // --- Permission and registration

    std::int32_t status() const { return status_; }
    // Also sets the user property "pushEnabled" ("yes", "no" or "unknown").
    void setStatus(std::int32_t status);
    bool isRegisteredBefore() const;
    void setIsRegisteredBefore(bool registered);
    bool isRemoteNotificationEnabled() const { return status_ == kStatusAllowed; }

    void requestCurrentNotificationStatus();
    void requestCurrentNotificationStatusWithCompletion(std::function<void(std::int32_t status)> completion);
    // With `force` false, only when notifications were allowed once.
    void registerForRemoteNotificationForce(bool force);
    // The token as the platform prints it ("<a1b2c3d4 e5f6a7b8>"); none when it gave none.
    void didRegisterForRemoteNotificationWithToken(const std::optional<std::string>& token);
    void didFailToRegisterForRemoteNotificationWithError(const Error& error);
    void p_updateRegisterStatusAndNotifyIfNeeded();
    void pushServiceUserDidUpdate();
    void p_updatePushToken(const Text& pushID);
    void didAuthStateChanged();
    // The `force` flag of every registration request so far.
    const std::vector<bool>& registrationRequests() const { return requests_; }

    // --- Routing

    void proccessRemoteNotificationForApplication(Application& application, const nlohmann::json& payload);
    void processRemoteNotificationData(const nlohmann::json& payload);
    void processChatNotificationCustomData(const nlohmann::json& data);
    void processInAppRemoteNotificationData(const nlohmann::json& payload);
    // A response to a notification (its user info), from the platform's notification centre.
    void userNotificationCenterDidReceiveNotificationResponse(const nlohmann::json& userInfo,
                                                             const std::function<void()>& completionHandler);
    // `notification`: {"userInfo": {...}, ...} as the platform hands it.
    void proccessLocalNotificationForApplication(Application& application, const nlohmann::json& notification);
    void scheduleLocalNotificationWithTitle(const Text& title, const Text& body, const nlohmann::json& userInfo,
                                            Date date);
    void removeLocalNotificationsWithType(const std::string& type);

    // The token text as the backend and the session keep it: the printed form without "<", ">"
    // and spaces.
    static std::string tokenText(const std::string& printed);

    explicit YQRemoteNotificationCenter(Environment environment);

private:
    void init();
    void applyPlatformStatus(int authorization);
    Text sessionUserID() const;

    Environment env_;
    std::int32_t status_ = kStatusNotAsked;
    bool registeredWithApplication_ = false;
    std::vector<bool> requests_;
};

}  // namespace kelvra
