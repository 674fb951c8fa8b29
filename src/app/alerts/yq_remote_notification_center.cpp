#include "app/alerts/yq_remote_notification_center.h"

namespace kelvra {

YQRemoteNotificationCenter& YQRemoteNotificationCenter::sharedCenter() {
    static auto* center = new YQRemoteNotificationCenter();  // never released
    return *center;
}

void YQRemoteNotificationCenter::registerForRemoteNotificationForce(bool force) {
    std::lock_guard lock(mutex_);
    requests_.push_back(force);
    if (force) registered_ = true;
}

bool YQRemoteNotificationCenter::isRegistered() const {
    std::lock_guard lock(mutex_);
    return registered_;
}

std::vector<bool> YQRemoteNotificationCenter::registrationRequests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

}  // namespace kelvra
