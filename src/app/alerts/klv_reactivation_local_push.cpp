/*
 * Schedules the reminders by clearing those of its own type and then adding one per delay, all
 * with the same text.
 */
#include "app/alerts/klv_reactivation_local_push.h"

#include <nlohmann/json.hpp>

#include "app/alerts/yq_remote_notification_center.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/localized_strings.h"

namespace kelvra {

namespace {
constexpr double kReactivationDelays[] = {14 * 86400.0, 30 * 86400.0, 45 * 86400.0};
}

void KLVReactivationLocalPush::createReactivationPushes() {
    createReactivationPushes(YQRemoteNotificationCenter::sharedCenter());
}

void KLVReactivationLocalPush::createReactivationPushes(YQRemoteNotificationCenter& center) {
    // Must come before the scheduling: run afterwards, it would target the new reminders too, as
    // they carry the same type.
    center.removeLocalNotificationsWithType(kReactivateLocalPushType);
    const auto title = localizedString("push_reactivateLocalPush_title");
    const auto body = localizedString("push_reactivateLocalPush_body");
    const nlohmann::json userInfo = {{"type", kReactivateLocalPushType}};
    // Read once, so the reminders stay exactly 16 and 15 days apart.
    const double now = Clock::current().now();
    for (double delay : kReactivationDelays) {
        center.scheduleLocalNotificationWithTitle(title, body, userInfo, Date(now + delay));
    }
}

}  // namespace kelvra
