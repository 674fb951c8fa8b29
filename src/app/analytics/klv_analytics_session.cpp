/*
 * Lets analytics read and change the application session through callbacks installed at run time,
 * and sends a new-user report that depends on the launch count. Installing swaps one shared set of
 * callbacks under a mutex. Each accessor works on its own copy of that set, calls the matching
 * entry if it is filled, and otherwise falls back to an in-memory counter, to no user id, or to
 * doing nothing. The report reads the launch count the same way before it hands the tags to the
 * caller's functions.
 */
#include "app/analytics/klv_analytics_session.h"

#include <atomic>
#include <mutex>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "platform/foundation/user_defaults.h"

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

// Returns a copy so that the lock is released before a callback runs; a callback may then use this
// class again, even `install`, without deadlocking on the non-recursive mutex.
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

void KLVReportNewUserOnce(UserDefaults& store, const char* sentKey, const KLVNewUserTags& tags,
                          const std::function<void(const std::string& name, const std::optional<std::string>& value)>& setIdentity,
                          const std::function<void(const nlohmann::json& parameters)>& send) {
    if (store.contains(sentKey)) return;
    // Counts 0 to 4 pass and 5 returns, without storing the sent mark.
    if (KLVAnalyticsSession::numberOfLaunches() > 4) return;

    // Absent tags are passed on as empty optionals, so `setIdentity` must accept them.
    setIdentity("branch_tags", tags.tags);
    setIdentity("branch_channel", tags.channel);
    setIdentity("branch_campaign", tags.campaign);
    setIdentity("branch_feature", tags.feature);
    setIdentity("branch_creation_source", tags.creationSource);
    setIdentity("device_resolution", tags.screenResolution);
    setIdentity("device_model", tags.deviceType);

    // An absent value is left out rather than sent as a null property.
    nlohmann::json parameters = nlohmann::json::object();
    if (tags.screenResolution) parameters["resolution"] = *tags.screenResolution;
    if (tags.deviceType) parameters["device_model"] = *tags.deviceType;
    send(parameters);

    // User defaults write through at once, before a delayed event is logged.
    if (auto written = store.setInteger(sentKey, 1); !written) {
        // The event has already gone out, so a failed write is only logged; without a stored key a
        // later call reports again.
        KLVLogMessage(KlgLogLevel::error, __func__, "", "Can't store %@: %@", sentKey, written.error().description);
    }
}

}  // namespace kelvra
