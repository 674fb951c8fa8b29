#include "app/offline/klv_offline_mode_detector.h"

#include "platform/foundation/notification_center.h"

namespace kelvra {

std::shared_ptr<KLVOfflineModeDetector> KLVOfflineModeDetector::sharedInstance() {
    static const auto instance = std::make_shared<KLVOfflineModeDetector>();
    return instance;
}

void KLVOfflineModeDetector::p_reachable() {
    offlineModeActive_.store(false);
    postOnMainQueue(KLVOfflineModeDetectorDisableOfflineModeNotification);
}

void KLVOfflineModeDetector::p_unreachable() {
    if (offlineModeActive_.exchange(true)) return;
    postOnMainQueue(KLVOfflineModeDetectorEnableOfflineModeNotification);
}

void KLVOfflineModeDetector::postOnMainQueue(const char* name) {
    // The object is the detector itself, kept alive until the event is delivered.
    Notification notification{name, std::any(shared_from_this()), this, nullptr};
    NotificationCenter::defaultCenter().postAsync(std::move(notification));
}

}  // namespace kelvra
