#pragma once
// The platform's user notifications: the user's permission, the device token of the remote
// registration, and local notifications.
//
// The desktop stand-in: the permission is not determined until it is asked for, and is then
// granted, unless the environment says KELVRA_NOTIFICATIONS=denied (read at each question). Its
// answers come on a background queue, as the platform's do. The device token is 32 random bytes
// made once per installation (kept in the user defaults), handed to the registration handler on
// the main queue in the platform's printed form "<xxxxxxxx xxxxxxxx ...>". Local notifications
// are kept in "local_notifications.json" in the data directory, so they outlive the process; a
// due one is handed to the delivery handler on the main queue (checked every 30 s of the
// foundation clock once a handler is set) and then removed.

#include <cstdint>
#include <functional>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/error.h"
#include "platform/services/service_recorder.h"

namespace kelvra {

class Timer;

enum class NotificationAuthorizationStatus { NotDetermined = 0, Denied = 1, Authorized = 2 };

// Options of an authorisation request (a mask).
inline constexpr int kNotificationOptionBadge = 1;
inline constexpr int kNotificationOptionSound = 2;
inline constexpr int kNotificationOptionAlert = 4;

struct LocalNotification {
    std::string identifier;  // given by the centre when scheduled
    std::optional<std::string> title;
    std::optional<std::string> body;
    nlohmann::json userInfo;  // null without
    double fireDate = 0;      // seconds since 1970
    std::string sound = "default";
    long badge = 1;

    nlohmann::json toJSON() const;
    // None for an entry that is not an object with an identifier and a fire date.
    static std::optional<LocalNotification> fromJSON(const nlohmann::json& value);
};

class UserNotificationCenter {
public:
    using StatusHandler = std::function<void(NotificationAuthorizationStatus status)>;
    using AuthorizationHandler = std::function<void(bool granted, const std::optional<Error>& error)>;
    // The printed token, or an error.
    using RegistrationHandler =
        std::function<void(const std::optional<std::string>& token, const std::optional<Error>& error)>;
    using DeliveryHandler = std::function<void(const LocalNotification& notification)>;

    virtual ~UserNotificationCenter() = default;

    virtual void getNotificationSettings(StatusHandler handler) = 0;
    virtual void requestAuthorization(int options, AuthorizationHandler handler) = 0;
    // The delegate slot (an opaque identity; nullptr: none).
    virtual void setDelegate(const void* delegate) = 0;
    virtual const void* delegate() const = 0;

    virtual void setRegistrationHandler(RegistrationHandler handler) = 0;
    virtual void registerForRemoteNotifications() = 0;

    virtual void scheduleLocalNotification(LocalNotification notification) = 0;
    virtual std::vector<LocalNotification> scheduledLocalNotifications() const = 0;
    virtual void cancelLocalNotification(const std::string& identifier) = 0;
    virtual void setDeliveryHandler(DeliveryHandler handler) = 0;
    // Hands every notification due at `now` to the delivery handler (when set) and removes it.
    virtual void deliverDueNotifications(double now) = 0;

    static std::shared_ptr<UserNotificationCenter> shared();
    static void install(std::shared_ptr<UserNotificationCenter> client);
    static std::shared_ptr<UserNotificationCenter> makeDefault();
};

class RecordingUserNotificationCenter final : public UserNotificationCenter,
                                              public RecordingService,
                                              public std::enable_shared_from_this<RecordingUserNotificationCenter> {
public:
    // `storeFile`: where local notifications are kept (none: only in memory). Changes reach the
    // file on a queue of its own, in order, changes made in a row in one write; what is still to
    // write when the center goes is written then.
    explicit RecordingUserNotificationCenter(std::optional<std::filesystem::path> storeFile);
    ~RecordingUserNotificationCenter() override;

    void getNotificationSettings(StatusHandler handler) override;
    void requestAuthorization(int options, AuthorizationHandler handler) override;
    void setDelegate(const void* delegate) override;
    const void* delegate() const override;
    void setRegistrationHandler(RegistrationHandler handler) override;
    void registerForRemoteNotifications() override;
    void scheduleLocalNotification(LocalNotification notification) override;
    std::vector<LocalNotification> scheduledLocalNotifications() const override;
    void cancelLocalNotification(const std::string& identifier) override;
    void setDeliveryHandler(DeliveryHandler handler) override;
    void deliverDueNotifications(double now) override;

    // The printed form of a token: "<" then groups of 4 bytes in lowercase hexadecimal separated
    // by spaces, then ">".
    static std::string printedToken(const std::vector<std::uint8_t>& bytes);

private:
    NotificationAuthorizationStatus currentStatus() const;
    void load();
    void save();  // with mutex_ held

    // The kept list's file and its writes (none without a file).
    struct Store;
    const std::optional<std::filesystem::path> storeFile_;
    const std::shared_ptr<Store> store_;
    mutable std::mutex mutex_;
    bool asked_ = false;
    const void* delegate_ = nullptr;
    RegistrationHandler registrationHandler_;
    DeliveryHandler deliveryHandler_;
    std::vector<LocalNotification> scheduled_;
    std::shared_ptr<Timer> deliveryTimer_;
};

}  // namespace kelvra
