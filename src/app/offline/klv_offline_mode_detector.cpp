#include "app/offline/klv_offline_mode_detector.h"

#include "app/data/klv_api.h"
#include "app/offline/klv_offline_mode_detector_api_error_handler.h"
#include "platform/foundation/notification_center.h"
#include "platform/net/reachability.h"
#include "platform/net/url_error.h"

namespace kelvra {

// ---- time-out counter

void KLVOfflineModeDetectorAPIErrorHandler::didFailRequest(const net::URLRequest& request, const Error& error) {
    if (error.domain != Error::kURLDomain || error.code != net::kURLErrorTimedOut) return;
    const std::string& url = request.url;
    const bool mapRequest =
        url.find("getTimePeriod") != std::string::npos || url.find("mapDataPng") != std::string::npos;
    const std::uint64_t weight = mapRequest ? kMapRequestWeight : 1;
    const std::uint64_t total = count_.fetch_add(weight) + weight;
    if (total >= kThreshold && offlineModeBlock_) offlineModeBlock_();
}

// ---- detector

std::shared_ptr<KLVOfflineModeDetector> KLVOfflineModeDetector::sharedInstance() {
    static const auto instance = create(net::ReachabilityMonitor::forInternetConnection());
    return instance;
}

std::shared_ptr<KLVOfflineModeDetector> KLVOfflineModeDetector::create(
    std::shared_ptr<net::ReachabilityMonitor> reachability, KLVAPI* api) {
    auto detector = std::make_shared<KLVOfflineModeDetector>(reachability && !reachability->isReachable());
    detector->api_ = api;
    std::weak_ptr<KLVOfflineModeDetector> weak = detector;
    if (reachability) {
        auto changed = [weak] {
            if (auto self = weak.lock()) self->p_didChangeReachableStatus();
        };
        reachability->setReachableHandler(changed);
        reachability->setUnreachableHandler(changed);
        detector->reachability_ = std::move(reachability);
    }
    detector->apiErrorHandler_ = std::make_shared<KLVOfflineModeDetectorAPIErrorHandler>([weak] {
        if (auto self = weak.lock()) self->p_requestsTimedOut();
    });
    return detector;
}

KLVOfflineModeDetector::KLVOfflineModeDetector(bool initiallyOffline) : offlineModeActive_(initiallyOffline) {}

KLVOfflineModeDetector::~KLVOfflineModeDetector() {
    if (reachability_) reachability_->stopNotifier();
}

KLVAPI& KLVOfflineModeDetector::api() const { return api_ ? *api_ : KLVAPI::sharedApi(); }

void KLVOfflineModeDetector::startDetector() {
    if (reachability_) reachability_->startNotifier();
    if (apiErrorHandler_) api().setGlobalErrorHandler(apiErrorHandler_);
}

void KLVOfflineModeDetector::stopDetector() {
    if (reachability_) reachability_->stopNotifier();
    api().setGlobalErrorHandler(nullptr);
}

void KLVOfflineModeDetector::p_didChangeReachableStatus() {
    if (!reachability_ || reachability_->isReachable())
        p_reachable();
    else
        p_unreachable();
}

void KLVOfflineModeDetector::p_requestsTimedOut() {
    p_unreachable();
    // The monitor's source learns it too, so that the next transfer that gets through is reported
    // as the connection coming back and ends offline mode.
    if (reachability_) reachability_->source().noteRequestsTimingOut();
}

void KLVOfflineModeDetector::p_reachable() {
    // Time-outs from before the connection came back must not, with one more, switch it off again.
    if (apiErrorHandler_) apiErrorHandler_->reset();
    offlineModeActive_.store(false);
    postOnMainQueue(KLVOfflineModeDetectorDisableOfflineModeNotification);
}

void KLVOfflineModeDetector::p_unreachable() {
    // Only the caller that turns the flag from off to on announces it.
    bool expected = false;
    if (!offlineModeActive_.compare_exchange_strong(expected, true)) return;
    postOnMainQueue(KLVOfflineModeDetectorEnableOfflineModeNotification);
}

void KLVOfflineModeDetector::postOnMainQueue(const char* name) {
    // The object is the detector itself, kept alive until the event is delivered.
    Notification notification{name, std::any(shared_from_this()), this, nullptr};
    NotificationCenter::defaultCenter().postAsync(std::move(notification));
}

}  // namespace kelvra
