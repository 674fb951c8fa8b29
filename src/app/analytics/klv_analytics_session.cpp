#include "app/analytics/klv_analytics_session.h"

#include <atomic>
#include <mutex>

namespace kelvra {

namespace {

std::atomic<std::int64_t> standInLaunches{0};

std::mutex& hooksMutex() {
    static std::mutex m;
    return m;
}

KLVAnalyticsSessionHooks& installedHooks() {
    static KLVAnalyticsSessionHooks hooks;
    return hooks;
}

KLVAnalyticsSessionHooks hooks() {
    std::lock_guard lock(hooksMutex());
    return installedHooks();
}

}  // namespace

void KLVAnalyticsSession::install(KLVAnalyticsSessionHooks newHooks) {
    std::lock_guard lock(hooksMutex());
    installedHooks() = std::move(newHooks);
}

void KLVAnalyticsSession::reset() {
    install({});
    standInLaunches = 0;
}

std::optional<std::string> KLVAnalyticsSession::userID() {
    const auto h = hooks();
    return h.userID ? h.userID() : std::nullopt;
}

std::int64_t KLVAnalyticsSession::numberOfLaunches() {
    const auto h = hooks();
    return h.numberOfLaunches ? h.numberOfLaunches() : standInLaunches.load();
}

void KLVAnalyticsSession::setNumberOfLaunches(std::int64_t value) {
    const auto h = hooks();
    if (h.setNumberOfLaunches) h.setNumberOfLaunches(value);
    else standInLaunches = value;
}

void KLVAnalyticsSession::initLikeFirstLaunch() {
    const auto h = hooks();
    if (h.initLikeFirstLaunch) h.initLikeFirstLaunch();
}

}  // namespace kelvra
