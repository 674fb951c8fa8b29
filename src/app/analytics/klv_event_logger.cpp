/*
 * Forwards events and the user id to the analytics manager, while identities go straight to the
 * product-analytics client. A logger listens for auth-state notifications from construction to
 * destruction and copies the session's user id to the manager on each one. The new-user report is
 * delegated to a shared helper, which gets one callback for identities and one for the event.
 */
#include "app/analytics/klv_event_logger.h"

#include "app/analytics/klv_analytics_session.h"
#include "app/analytics/klv_log.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/timer.h"
#include "platform/services/analytics_clients.h"

namespace kelvra {

std::shared_ptr<KLVEventLogger> KLVEventLogger::logger() {
    static OnceToken once;
    static std::shared_ptr<KLVEventLogger> instance;
    dispatchOnce(once, [] { instance = std::make_shared<KLVEventLogger>(); });
    return instance;
}

// A null manager is replaced by the shared one, because the other methods use the pointer without
// checking it.
KLVEventLogger::KLVEventLogger(std::shared_ptr<KLVAnalytics> analyticsManager, UserDefaults* defaults)
    : analyticsManager_(analyticsManager ? std::move(analyticsManager) : KLVAnalytics::sharedInstance()),
      defaults_(defaults) {
    // The logger's own address is the observer key, and the destructor removes the registration by
    // the same key; the callback captures this and relies on that removal.
    NotificationCenter::defaultCenter().addObserver(
        this, kAuthStateChangedNotification, [this](const Notification&) { didAuthStateChanged(); });
}

KLVEventLogger::~KLVEventLogger() { NotificationCenter::defaultCenter().removeObserver(this); }

UserDefaults& KLVEventLogger::defaults() const { return defaults_ ? *defaults_ : UserDefaults::standard(); }

// The id is read from the session when the handler runs, not from the notification, so the session
// must be up to date before the notification is posted.
void KLVEventLogger::didAuthStateChanged() { setUserID(KLVAnalyticsSession::userID()); }

void KLVEventLogger::setUserID(const std::optional<std::string>& userID) { analyticsManager_->setUserID(userID); }

void KLVEventLogger::logEvent(const std::string& name) { analyticsManager_->logWithName(name); }

void KLVEventLogger::logEvent(const std::string& name, const nlohmann::json& parameters) {
    analyticsManager_->logWithName(name, parameters);
}

void KLVEventLogger::logEventObj(const KLVAnalyticsEventPtr& event) { analyticsManager_->log(event); }

void KLVEventLogger::setIdentity(const std::optional<std::string>& name, const std::optional<std::string>& value) {
    if (!name || !value) return;
    KLVLogMessage(KlgLogLevel::info, __func__, "", "set identity %@ = %@", *name, *value);
    ProductAnalyticsClient::shared()->identifySet(*name, *value);
}

void KLVEventLogger::logLaunch() { logEvent("launch"); }

void KLVEventLogger::logNewUserWithTags(const std::optional<std::string>& tags,
                                        const std::optional<std::string>& channel,
                                        const std::optional<std::string>& campaign,
                                        const std::optional<std::string>& feature,
                                        const std::optional<std::string>& creationSource,
                                        const std::optional<std::string>& screenResolution,
                                        const std::optional<std::string>& deviceType) {
    KLVReportNewUserOnce(
        defaults(), kIsNewUserEventSentKey,
        {tags, channel, campaign, feature, creationSource, screenResolution, deviceType},
        [this](const std::string& name, const std::optional<std::string>& value) { setIdentity(name, value); },
        [analytics = analyticsManager_](const nlohmann::json& parameters) {
            dispatchAfter(2.0, MainQueue::shared(),
                          [analytics, parameters] { analytics->logWithName("newUser", parameters); });
        });
}

}  // namespace kelvra
