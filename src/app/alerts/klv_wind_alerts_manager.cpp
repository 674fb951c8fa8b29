#include "app/alerts/klv_wind_alerts_manager.h"

#include "platform/foundation/clock.h"
#include "platform/foundation/format.h"
#include "platform/foundation/notification_center.h"

namespace kelvra {

void KLVWindAlert::updateModificationTimestamp() { modificationTimestamp = Clock::current().now(); }

KLVWindAlertsManager& KLVWindAlertsManager::sharedInstance() {
    static auto* manager = new KLVWindAlertsManager();  // never released
    return *manager;
}

std::optional<KLVWindAlert> KLVWindAlertsManager::windAlertForSpotID(const std::string& spotID) const {
    std::lock_guard lock(mutex_);
    const auto found = alerts_.find(spotID);
    if (found == alerts_.end()) return std::nullopt;
    return found->second;
}

void KLVWindAlertsManager::addWindAlert(const KLVWindAlert& alert) {
    if (alert.spotID.empty()) return;
    {
        std::lock_guard lock(mutex_);
        alerts_[alert.spotID] = alert;
    }
    NotificationCenter::defaultCenter().post(notificationKeyForSpotID(alert.spotID));
}

void KLVWindAlertsManager::syncWindAlerts() {
    std::lock_guard lock(mutex_);
    ++syncRequests_;
}

std::int64_t KLVWindAlertsManager::syncRequestCount() const {
    std::lock_guard lock(mutex_);
    return syncRequests_;
}

std::string KLVWindAlertsManager::notificationKeyForSpotID(const std::string& spotID) {
    return stringWithFormat("%@-%@", {"windAlerts-spot", spotID});
}

std::set<std::string> KLVWindAlertsManager::spotIDs() const {
    std::lock_guard lock(mutex_);
    std::set<std::string> ids;
    for (const auto& [spotID, alert] : alerts_) {
        if (alert.enabled) ids.insert(spotID);
    }
    return ids;
}

}  // namespace kelvra
