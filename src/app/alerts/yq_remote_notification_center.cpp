/*
 * Keeps the push permission status, registers the device for pushes, passes tokens on and routes
 * incoming pushes. Registration leads to a fresh status query, and observers are notified when the
 * status differs from before. Tokens take two paths: the device token goes to the session, the
 * push service's subscription ID to the registration call. An incoming payload is turned into
 * navigation notifications when the application is not active, and into a banner whose tap posts
 * them when it is. Everything reached through the environment is a replaceable function. Objects
 * must come from create(), because init() needs a shared owner for its weak callbacks.
 */
#include "app/alerts/yq_remote_notification_center.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/alerts/yq_push_view.h"
#include "app/analytics/klv_analytic_events.h"
#include "app/analytics/klv_event_logger.h"
#include "app/analytics/klv_event_logger_new.h"
#include "app/categories/safe_values.h"
#include "app/core/klv_chat_room_ref.h"
#include "app/core/klv_push_open_web_context.h"
#include "app/core/yq_session.h"
#include "app/data/klv_api_features.h"
#include "app/ui_foundation/ztm_view_controller.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/diagnostic_log.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"
#include "platform/services/app_sdks.h"
#include "platform/services/crash_reporter.h"
#include "platform/services/location_source.h"
#include "platform/services/user_notifications.h"
#include "platform/ui/application.h"

namespace kelvra {

namespace {

constexpr int kNotificationOptionsAll = kNotificationOptionBadge | kNotificationOptionSound | kNotificationOptionAlert;
constexpr const char* kChatMessageType = "ChatMessage";

// Not asked and not determined are both reported as "unknown"; only a clear answer gives "yes" or
// "no".
const char* pushEnabledValue(std::int32_t status) {
    switch (status) {
        case YQRemoteNotificationCenter::kStatusAllowed: return "yes";
        case YQRemoteNotificationCenter::kStatusDenied: return "no";
        default: return "unknown";
    }
}

// Payload values read as text: a missing key gives none; the tolerant conversion does the rest.
std::optional<std::string> pushTextValue(const nlohmann::json* object, std::string_view key) {
    // Accepting null lets callers pass the result of pushDataObject() on without checking it
    // first.
    if (!object) return std::nullopt;
    const auto* value = klvValueForKey(*object, key);
    if (!value) return std::nullopt;
    return stringValueSafe(*value);
}

// "custom" -> "a" when both are dictionaries.
const nlohmann::json* pushDataObject(const nlohmann::json& payload) {
    // Both levels must be objects. From {"custom": {"a": {"type": "Map"}}} this returns {"type":
    // "Map"}; if "a" were a text, the result would be null.
    const auto* custom = klvValueForKey(payload, "custom");
    if (!custom || !custom->is_object()) return nullptr;
    const auto* data = klvValueForKey(*custom, "a");
    return data && data->is_object() ? data : nullptr;
}

// The payload's type, "new_chat_message" read as "ChatMessage".
std::optional<std::string> pushTypeOf(const nlohmann::json* data) {
    // A missing type stays empty, matches none of the known names and so ends in the branch for
    // other pushes.
    auto type = pushTextValue(data, "type");
    if (type == "new_chat_message") type = kChatMessageType;
    return type;
}

bool hasAps(const nlohmann::json& payload) { return payload.is_object() && payload.contains("aps"); }

std::optional<std::string> currentScreen(const YQRemoteNotificationCenter::Environment& env) {
    return env.currentScreenID ? env.currentScreenID() : std::nullopt;
}

}  // namespace

// The functions look up the logger or the session at each call, not once here, so a logger set up
// later is used and an absent one just drops the event. The user ID and nickname are likewise the
// ones current at the time of the call.
YQRemoteNotificationCenter::Environment YQRemoteNotificationCenter::Environment::defaults() {
    Environment env;
    env.logEvent = [](const std::string& name) {
        if (auto logger = KLVEventLogger::logger()) logger->logEvent(name);
    };
    env.logEventNew = [](const std::string& name, const nlohmann::json& params) {
        if (auto logger = KLVEventLoggerNew::logger()) logger->logEvent(name, params);
    };
    env.setIdentity = [](const std::string& name, const std::string& value) {
        if (auto logger = KLVEventLogger::logger()) logger->setIdentity(name, value);
    };
    env.setIdentityNew = [](const std::string& name, const std::string& value) {
        if (auto logger = KLVEventLoggerNew::logger()) logger->setIdentity(name, value);
    };
    env.registerPushToken = [](const Text& user, const Text& displayName, const Text& token) {
        KLVAPIFeatures::shared().registerPushTokenForUserID(user, displayName, token.value_or(""));
    };
    env.currentScreenID = [] { return ZTMViewController::currentViewControllerID(); };
    env.showBanner = [](const Text& title, const Text& body, std::function<void()> tap) {
        YQPushView::showPushWithTitle(title, body, std::move(tap));
    };
    env.userID = [] { return YQSession::session()->userID(); };
    env.chatNickname = [] { return YQSession::session()->chatNickname(); };
    env.setPushToken = [](const Text& token) { YQSession::session()->setPushToken(token); };
    env.setLastMapZoom = [](double zoom) { YQSession::session()->setLastMapZoom(zoom); };
    return env;
}

YQRemoteNotificationCenter& YQRemoteNotificationCenter::sharedCenter() {
    static std::shared_ptr<YQRemoteNotificationCenter> center;
    static std::once_flag once;
    // The center is made once, even if the first calls come from several threads.
    std::call_once(once, [] { center = create(Environment::defaults()); });
    return *center;
}

std::shared_ptr<YQRemoteNotificationCenter> YQRemoteNotificationCenter::create(Environment environment) {
    auto center = std::make_shared<YQRemoteNotificationCenter>(std::move(environment));
    // init() is separate from the constructor because weak_from_this() is still empty there, and
    // callbacks registered with it would find no center.
    center->init();
    return center;
}

YQRemoteNotificationCenter::YQRemoteNotificationCenter(Environment environment) : env_(std::move(environment)) {}

YQRemoteNotificationCenter::~YQRemoteNotificationCenter() {
    // Observers are registered under this address, so they are removed before it becomes invalid.
    // Callbacks already under way find their weak pointer expired.
    NotificationCenter::defaultCenter().removeObserver(this);
    PushServiceClient::shared()->removeSubscriptionObserver(this);
}

void YQRemoteNotificationCenter::init() {
    std::weak_ptr<YQRemoteNotificationCenter> weak = weak_from_this();
    NotificationCenter::defaultCenter().addObserver(this, KLVEventLogger::kAuthStateChangedNotification,
                                                    [weak](const Notification&) {
                                                        if (auto self = weak.lock()) self->didAuthStateChanged();
                                                    });
    // Gives the status a defined value before the query, whose answer on newer systems arrives
    // later.
    setStatus(kStatusNotAsked);
    requestCurrentNotificationStatus();
    PushServiceClient::shared()->addSubscriptionObserver(this, [weak] {
        if (auto self = weak.lock()) self->pushServiceUserDidUpdate();
    });
}

// --- Permission and registration

void YQRemoteNotificationCenter::setStatus(std::int32_t status) {
    status_ = status;
    // Sent on every call, also when the status has not changed.
    if (env_.setIdentityNew) env_.setIdentityNew("pushEnabled", pushEnabledValue(status));
}

bool YQRemoteNotificationCenter::isRegisteredBefore() const {
    // A key that was never written reads as not registered.
    return UserDefaults::standard().boolValue(kIsRegisteredBeforeKey).value_or(false);
}

void YQRemoteNotificationCenter::setIsRegisteredBefore(bool registered) {
    (void)UserDefaults::standard().setBool(kIsRegisteredBeforeKey, registered);
}

void YQRemoteNotificationCenter::requestCurrentNotificationStatus() { requestCurrentNotificationStatusWithCompletion(nullptr); }

void YQRemoteNotificationCenter::applyPlatformStatus(int authorization) {
    // The platform's value arrives as an int and is turned back into the enumeration; a value
    // outside these three cases leaves the status as it was.
    switch (static_cast<NotificationAuthorizationStatus>(authorization)) {
        case NotificationAuthorizationStatus::NotDetermined: setStatus(kStatusNotDetermined); break;
        case NotificationAuthorizationStatus::Denied: setStatus(kStatusDenied); break;
        case NotificationAuthorizationStatus::Authorized:
            setStatus(kStatusAllowed);
            // Remembers that permission was once given. A later denial changes the status but does
            // not clear this, so registration without force still goes ahead.
            setIsRegisteredBefore(true);
            break;
    }
}

void YQRemoteNotificationCenter::requestCurrentNotificationStatusWithCompletion(
    std::function<void(std::int32_t status)> completion) {
    // Before major version 10 there is no query: the status follows from whether registration was
    // started here, and the completion runs before this method returns. From 10 on it runs later,
    // so callers must not rely on either order.
    if (DeviceProfile::current().systemMajorVersion() < 10) {
        if (registeredWithApplication_) {
            setStatus(kStatusAllowed);
            setIsRegisteredBefore(true);
        } else {
            setStatus(kStatusNotDetermined);
        }
        if (completion) completion(status_);
        return;
    }
    // The platform answers on its own queue; the answer is applied on the main queue.
    std::weak_ptr<YQRemoteNotificationCenter> weak = weak_from_this();
    UserNotificationCenter::shared()->getNotificationSettings(
        [weak, completion = std::move(completion)](NotificationAuthorizationStatus authorization) {
            MainQueue::shared().async([weak, completion, authorization] {
                auto self = weak.lock();
                // If the center is gone by now, the completion is dropped without being called.
                if (!self) return;
                self->applyPlatformStatus(static_cast<int>(authorization));
                if (completion) completion(self->status_);
            });
        });
}

void YQRemoteNotificationCenter::registerForRemoteNotificationForce(bool force) {
    // Recorded before the check below, so requests that go no further are in the list too.
    requests_.push_back(force);
    // Without force, registration goes on only if permission was given before. A change of the
    // signed-in state therefore does not bring up a permission request for a user who has not yet
    // allowed pushes.
    if (!force && !isRegisteredBefore()) return;
    auto platform = UserNotificationCenter::shared();
    if (DeviceProfile::current().systemMajorVersion() >= 10) {
        std::weak_ptr<YQRemoteNotificationCenter> weak = weak_from_this();
        // The grant and the error in the answer are ignored; the status is read anew from the
        // platform, so it has a single source.
        platform->requestAuthorization(kNotificationOptionsAll, [weak](bool, const std::optional<Error>&) {
            MainQueue::shared().async([weak] {
                if (auto self = weak.lock()) self->p_updateRegisterStatusAndNotifyIfNeeded();
            });
        });
        platform->setDelegate(this);
        CloudMessagingClient::shared()->setDelegate(this);
    }
    // On systems before 10 the status query takes this flag for permission, so it is set before
    // the platform can answer the registration.
    registeredWithApplication_ = true;
    platform->registerForRemoteNotifications();
    // The answer is only logged; the subscription ID arrives through the observer added in init().
    PushServiceClient::shared()->promptForPushNotifications([](bool accepted) {
        diagnosticLog(DiagnosticLevel::info, std::string("User accepted notifications: ") + (accepted ? "1" : "0"));
    });
}

void YQRemoteNotificationCenter::p_updateRegisterStatusAndNotifyIfNeeded() {
    // The old status is taken before the query, because the query overwrites it. Going from not
    // determined to allowed posts the notification; allowed to allowed posts nothing.
    const auto before = status_;
    requestCurrentNotificationStatusWithCompletion([before](std::int32_t now) {
        if (now != before) NotificationCenter::defaultCenter().post(kYQRemoteNotificationCenterDidChangeAuthStatusNotification);
    });
}

// Strips angle brackets and spaces from a printed token: "<1a2b 3c4d>" becomes "1a2b3c4d". Other
// characters stay.
std::string YQRemoteNotificationCenter::tokenText(const std::string& printed) {
    std::string text;
    for (char c : printed) {
        if (c != '<' && c != '>' && c != ' ') text += c;
    }
    return text;
}

void YQRemoteNotificationCenter::didRegisterForRemoteNotificationWithToken(const std::optional<std::string>& token) {
    p_updateRegisterStatusAndNotifyIfNeeded();
    // No token at all clears the session's token, registers an empty one and stops here, so the
    // external user ID is not touched.
    if (!token) {
        if (env_.setPushToken) env_.setPushToken(std::nullopt);
        p_updatePushToken(std::nullopt);
        return;
    }
    const auto text = tokenText(*token);
    // A token with nothing left after stripping clears the session's token and is logged, but the
    // steps below still run, since the subscription ID does not depend on it.
    if (text.empty()) {
        if (env_.setPushToken) env_.setPushToken(std::nullopt);
        CrashReporter::shared()->log(std::string("-[YQRemoteNotificationCenter didRegisterForRemoteNotificationWithToken:] line ") +
                                     std::to_string(__LINE__) + " $ Push token is empty");
    } else if (env_.setPushToken) {
        env_.setPushToken(text);
    }
    auto push = PushServiceClient::shared();
    // The ID may not exist yet; pushServiceUserDidUpdate() then passes it on once the service
    // reports it.
    if (auto pushID = push->subscriptionUserID()) p_updatePushToken(pushID);
    push->setExternalUserID(sessionUserID().value_or(""));
}

void YQRemoteNotificationCenter::didFailToRegisterForRemoteNotificationWithError(const Error&) {
    // A failure only refreshes the status; the tokens stored earlier stay as they are.
    p_updateRegisterStatusAndNotifyIfNeeded();
}

void YQRemoteNotificationCenter::pushServiceUserDidUpdate() {
    if (auto pushID = PushServiceClient::shared()->subscriptionUserID()) p_updatePushToken(pushID);
}

// Takes the push service's subscription ID, not the device token. Without one, both loggers get
// "true" for the empty token and the registration is still sent with an empty text, so the earlier
// value does not simply stay in place.
void YQRemoteNotificationCenter::p_updatePushToken(const Text& pushID) {
    const std::string empty = pushID ? "false" : "true";
    if (env_.setIdentity) env_.setIdentity("empty_token", empty);
    if (env_.setIdentityNew) env_.setIdentityNew("empty_token", empty);
    if (env_.registerPushToken) {
        env_.registerPushToken(sessionUserID(), env_.chatNickname ? env_.chatNickname() : std::nullopt,
                               pushID.value_or(""));
    }
}

YQRemoteNotificationCenter::Text YQRemoteNotificationCenter::sessionUserID() const {
    return env_.userID ? env_.userID() : std::nullopt;
}

// Registering again gives the token steps a chance to run with the user who is current now, as
// they read the user ID when they run.
void YQRemoteNotificationCenter::didAuthStateChanged() { registerForRemoteNotificationForce(false); }

// --- Routing

void YQRemoteNotificationCenter::proccessRemoteNotificationForApplication(Application& application,
                                                                          const nlohmann::json& payload) {
    CloudMessagingClient::shared()->appDidReceiveMessage(payload);
    // Only the active state leads to a banner; the inactive and background states both go straight
    // to navigation.
    if (application.applicationState() == ApplicationState::Active) {
        processInAppRemoteNotificationData(payload);
    } else {
        processRemoteNotificationData(payload);
    }
}

// Routes a push by its type and leaves the opening of screens to whoever observes the posted
// notifications. A payload without "aps" is dropped before anything is logged.
void YQRemoteNotificationCenter::processRemoteNotificationData(const nlohmann::json& payload) {
    if (!hasAps(payload)) return;
    const auto* data = pushDataObject(payload);
    const auto type = pushTypeOf(data);
    auto& center = NotificationCenter::defaultCenter();
    auto logBoth = [this](const std::string& name) {
        if (env_.logEvent) env_.logEvent(name);
        if (env_.logEventNew) env_.logEventNew(name, nullptr);
    };
    if (type == kChatMessageType) {
        processChatNotificationCustomData(data ? *data : nlohmann::json::object());
    } else if (type == "WindAlert") {
        // Without a spot ID nothing is opened and only the common events at the end are logged.
        // With one, the opening is logged even if that spot is already on screen; just the
        // navigation is skipped.
        if (auto spotID = pushTextValue(data, "spotID")) {
            if (env_.logEvent) env_.logEvent(KLVAnalyticEventsPush::windAlertPushOpen());
            if (currentScreen(env_) != spotID) center.post(kEventShouldShowSpot, std::make_shared<std::string>(*spotID));
        }
    } else if (type == "UrlPush") {
        const auto* url = data ? klvValueForKey(*data, "url") : nullptr;
        const auto* title = data ? klvValueForKey(*data, "title") : nullptr;
        // Unlike the other values, the address and the title are taken only if they are JSON
        // strings; a number is treated as missing, not converted.
        auto context = std::make_shared<KLVPushOpenWebContext>(KLVPushOpenWebContext::withURL(
            url && url->is_string() ? std::optional(url->get<std::string>()) : std::nullopt,
            title && title->is_string() ? std::optional(title->get<std::string>()) : std::nullopt));
        // Delivery happens later, so the notification carries the shared pointer as well; it keeps
        // the context alive for the raw pointer beside it.
        center.postAsync(Notification{kEventShouldOpenWeb, std::any(context), context.get(), nullptr});
    } else if (type == "Map") {
        logBoth(KLVAnalyticEventsPush::mapPushOpen());
        const double lat = doubleValueSafe(data ? klvValueForKey(*data, "lat") : nullptr);
        const double lon = doubleValueSafe(data ? klvValueForKey(*data, "lon") : nullptr);
        const double zoom = doubleValueSafe(data ? klvValueForKey(*data, "zoom") : nullptr);
        // Stored before the map notification is posted, so a map opened by that notification can
        // already use the new zoom. Zero counts as not given and leaves the earlier zoom.
        if (zoom != 0 && env_.setLastMapZoom) env_.setLastMapZoom(zoom);
        // Both coordinates must be nonzero for a location to be passed: lat 36.0 and lon -5.6 give
        // one. Otherwise the map is opened without a location.
        if (lat != 0 && lon != 0) {
            center.post(kEventShouldOpenMap, std::make_shared<Location>(lat, lon));
        } else {
            center.post(Notification{kEventShouldOpenMap, {}, nullptr, nullptr});
        }
    } else {
        logBoth(KLVAnalyticEventsPush::otherPushOpen());
    }
    if (env_.logEvent) env_.logEvent("push_received");
    if (env_.logEventNew) {
        // A missing type is logged as "unknown" for the receipt but as an empty text for the
        // opening.
        env_.logEventNew("push_received", {{"pushType", type.value_or("unknown")}, {"notificationID", ""}});
        env_.logEventNew("push_open", {{"pushType", type.value_or("")}, {"notificationID", ""}});
    }
}

void YQRemoteNotificationCenter::processChatNotificationCustomData(const nlohmann::json& data) {
    const auto chatID = pushTextValue(&data, "chatID");
    const auto spotID = pushTextValue(&data, "spotID");
    const auto chatName = pushTextValue(&data, "chatName");
    // The chat's name is required but not passed on; the room is described by its spot and chat
    // IDs alone.
    if (!chatID || !spotID || !chatName) return;
    auto room = std::make_shared<KLVChatRoomRef>();
    room->spotID = *spotID;
    room->roomID = *chatID;
    // The screen ID is compared with the chat ID, so a chat already in front is not opened a
    // second time.
    if (currentScreen(env_) != chatID) NotificationCenter::defaultCenter().post(kEventShouldShowChat, room);
}

// The counterpart for an active application: it does not navigate by itself but offers a banner
// for chat messages and wind alerts. Pushes of other types are only logged.
void YQRemoteNotificationCenter::processInAppRemoteNotificationData(const nlohmann::json& payload) {
    if (!hasAps(payload)) return;
    const auto* data = pushDataObject(payload);
    const auto type = pushTypeOf(data);
    const auto notificationID = pushTextValue(&payload, "notificationID");
    // Indexing a constant JSON object requires the key to exist; the check at the top of the
    // method guarantees that.
    const auto* alert = klvValueForKey(payload["aps"], "alert");
    // Title and body are read only from an alert that is an object. If it is a plain text both
    // stay empty, and a chat message, which needs a title, gets no banner.
    const auto* alertObject = alert && alert->is_object() ? alert : nullptr;
    const auto title = pushTextValue(alertObject, "title");
    const auto body = pushTextValue(alertObject, "body");
    const auto screen = currentScreen(env_);
    if (type == kChatMessageType) {
        const auto chatID = pushTextValue(data, "chatID");
        const auto spotID = pushTextValue(data, "spotID");
        if (title && chatID && spotID && screen != chatID && env_.showBanner) {
            auto room = std::make_shared<KLVChatRoomRef>();
            room->spotID = *spotID;
            room->roomID = *chatID;
            // The block shares ownership of the room, so it is still there if the tap comes after
            // this method has returned.
            env_.showBanner(title, body, [room] { NotificationCenter::defaultCenter().post(kEventShouldShowChat, room); });
        }
    } else if (type == "WindAlert") {
        const auto spotID = pushTextValue(data, "spotID");
        if (spotID && screen != spotID && env_.showBanner) {
            // Copies the spot ID into the block, because the local value is gone by the time of a
            // tap.
            env_.showBanner(title, body, [spot = *spotID] {
                NotificationCenter::defaultCenter().post(kEventShouldShowSpot, std::make_shared<std::string>(spot));
            });
        }
    }
    if (env_.logEvent) env_.logEvent("push_received");
    if (env_.logEventNew) {
        // Here the notification ID is read from the top level of the payload; a missing one is
        // logged as "none" for the receipt and as an empty text for the opening.
        env_.logEventNew("push_received",
                         {{"pushType", type.value_or("unknown")}, {"notificationID", notificationID.value_or("none")}});
        env_.logEventNew("push_open", {{"pushType", type.value_or("")}, {"notificationID", notificationID.value_or("")}});
    }
}

void YQRemoteNotificationCenter::userNotificationCenterDidReceiveNotificationResponse(
    const nlohmann::json& userInfo, const std::function<void()>& completionHandler) {
    proccessRemoteNotificationForApplication(Application::shared(), userInfo);
    // Called after routing, whether or not the payload led anywhere, so the platform learns that
    // the response has been handled.
    if (completionHandler) completionHandler();
}

void YQRemoteNotificationCenter::proccessLocalNotificationForApplication(Application& application,
                                                                         const nlohmann::json& notification) {
    const auto* userInfo = klvValueForKey(notification, "userInfo");
    // Local notifications of another type, or without one, are left alone: neither logged nor
    // allowed to reset the badge.
    if (pushTextValue(userInfo, "type") != kReactivateLocalPushType) return;
    if (env_.logEventNew) env_.logEventNew("push_open", {{"pushType", kReactivateLocalPushType}});
    // Clears the badge that scheduleLocalNotificationWithTitle() set to 1.
    application.setApplicationIconBadgeNumber(0);
}

void YQRemoteNotificationCenter::scheduleLocalNotificationWithTitle(const Text& title, const Text& body,
                                                                    const nlohmann::json& userInfo, Date date) {
    LocalNotification notification;
    notification.title = title;
    notification.body = body;
    notification.userInfo = userInfo;
    notification.fireDate = date.seconds;
    notification.sound = "default";
    // A fixed value, not an increment: several delivered notifications still show 1.
    notification.badge = 1;
    UserNotificationCenter::shared()->scheduleLocalNotification(std::move(notification));
}

void YQRemoteNotificationCenter::removeLocalNotificationsWithType(const std::string& type) {
    auto platform = UserNotificationCenter::shared();
    for (const auto& notification : platform->scheduledLocalNotifications()) {
        // A notification without a type gives an empty optional, which differs from every text, so
        // it stays scheduled whatever type is asked for.
        if (pushTextValue(&notification.userInfo, "type") != type) continue;
        diagnosticLog(DiagnosticLevel::info, "Cancel local notification: " + notification.toJSON().dump());
        platform->cancelLocalNotification(notification.identifier);
    }
}

}  // namespace kelvra
