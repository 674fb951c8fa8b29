/*
 * Keeps the table of wind alerts in memory, writes it to the store and exchanges it with the
 * backend. A change takes the lock, edits the table and raises a generation counter; a
 * synchronisation copies the table together with that counter, sends the copy and lets the reply
 * replace the table if the counter still matches. The user id is read before the lock is taken,
 * and the sender and the notification posts run after it is released, because the mutex is not
 * recursive and such code may call back into the manager.
 */
#include "app/alerts/klv_wind_alerts_manager.h"

#include <limits>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/alerts/yq_remote_notification_center.h"
#include "app/categories/safe_values.h"
#include "app/core/yq_session.h"
#include "app/data/klv_api_features.h"
#include "platform/foundation/diagnostic_log.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/error.h"
#include "platform/foundation/format.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"

namespace kelvra {

namespace {

constexpr const char* kAlertsAuthStateChanged = "auth_state_changed";

// The alerts of a list of alert objects by spot; a later alert of a spot replaces an earlier one,
// elements that are no objects or have no spot are skipped.
std::map<std::string, KLVWindAlert> windAlertTable(const nlohmann::json* list,
                                                   const std::optional<std::string>* onlyUser) {
    std::map<std::string, KLVWindAlert> table;
    // A missing list, or a value that is no array, gives an empty table.
    if (!list || !list->is_array()) return table;
    for (const auto& element : *list) {
        if (!element.is_object()) continue;
        auto alert = KLVWindAlert::withDict(element);
        if (!alert.hasSpotID()) continue;
        if (onlyUser && (!alert.userID || alert.userID != **onlyUser)) continue;
        // The key is copied out of the alert before the assignment moves the alert's contents, so
        // using both in one statement is fine.
        table[*alert.spotID] = std::move(alert);
    }
    return table;
}

}  // namespace

KLVWindAlertsManager::Environment KLVWindAlertsManager::Environment::defaults() {
    Environment env;
    env.store = &UserDefaults::standard();
    env.userID = [] { return YQSession::session()->userID(); };
    env.saveUsersSettings = [] { YQSession::session()->saveUsersSettings(); };
    env.send = [](const nlohmann::json& alerts, SyncSuccess success, SyncFailure failure) {
        KLVAPIFeatures::shared().syncWindAlerts(
            alerts,
            [success = std::move(success)](const std::optional<nlohmann::json>& response) {
                // A reply without a body is passed on as JSON null, which the handler in p_sync
                // ignores because it is not an object.
                success(response.value_or(nlohmann::json()));
            },
            std::move(failure));
    };
    env.registerForRemoteNotificationsWithForce = [] {
        YQRemoteNotificationCenter::sharedCenter().registerForRemoteNotificationForce(true);
    };
    env.replyQueue = &MainQueue::shared();
    return env;
}

namespace {
// The mutex, environment and flag sit in functions so that they are created at first use, whatever
// the order in which other static objects start up. The mutex guards the other two.
std::mutex& sharedAlertsMutex() {
    static std::mutex m;
    return m;
}
std::optional<KLVWindAlertsManager::Environment>& sharedAlertsEnvironment() {
    static std::optional<KLVWindAlertsManager::Environment> environment;
    return environment;
}
bool& sharedAlertsMade() {
    static bool made = false;
    return made;
}
}  // namespace

void KLVWindAlertsManager::setSharedEnvironment(Environment environment) {
    std::lock_guard lock(sharedAlertsMutex());
    // Once the flag is set the environment has already been taken, so a late call is dropped
    // instead of being kept unused.
    if (!sharedAlertsMade()) sharedAlertsEnvironment() = std::move(environment);
}

KLVWindAlertsManager& KLVWindAlertsManager::sharedInstance() {
    // The initialiser runs once, even when several threads arrive together. The flag is set and
    // the environment taken under one lock, which is released before construction, since the
    // constructor calls session and network code that must not run while it is held.
    static auto* manager = [] {
        std::optional<Environment> chosen;
        {
            std::lock_guard lock(sharedAlertsMutex());
            sharedAlertsMade() = true;
            chosen = std::move(sharedAlertsEnvironment());
        }
        return new KLVWindAlertsManager(chosen ? std::move(*chosen) : Environment::defaults());  // never released
    }();
    return *manager;
}

KLVWindAlertsManager::KLVWindAlertsManager() = default;

KLVWindAlertsManager::KLVWindAlertsManager(Environment environment) : env_(std::move(environment)) {
    // Loading comes first so that the opening request carries the stored alerts; the other way
    // round it would send an empty list.
    loadStoredWindAlerts();
    p_sync();
    NotificationCenter::defaultCenter().addObserver(this, kAlertsAuthStateChanged,
                                                    [this](const Notification&) { didAuthStateChanged(); });
}

// Stops the centre from calling a destroyed manager. Replies still waiting are handled separately:
// alive_ goes with the object, and their check of it then fails.
KLVWindAlertsManager::~KLVWindAlertsManager() { NotificationCenter::defaultCenter().removeObserver(this); }

std::optional<std::string> KLVWindAlertsManager::p_userID() const {
    return env_.userID ? env_.userID() : std::nullopt;
}

std::string KLVWindAlertsManager::notificationKeyForSpotID(const std::string& spotID) {
    return stringWithFormat("%@-%@", {"windAlerts-spot", spotID});
}

KLVWindAlert KLVWindAlertsManager::defaultWindAlert() const {
    // The number stays 0, so addWindAlert will give it a local one. The caller has to fill in the
    // spot, without which the alert is not kept, and the user, without which p_store will not
    // write it for a user with a non-empty id.
    KLVWindAlert alert;
    alert.windSpeedFromMS = 5;
    alert.windSpeedToMS = 40;
    alert.daysBefore = {1, 3, 7};
    alert.windBlowsDurationHours = 1;
    alert.windBlowsHoursFrom = 9;
    alert.windBlowsHoursTo = 21;
    alert.windDirections = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
    return alert;
}

std::optional<KLVWindAlert> KLVWindAlertsManager::windAlertForSpotID(const std::string& spotID) const {
    std::lock_guard lock(mutex_);
    const auto found = alerts_.find(spotID);
    if (found == alerts_.end()) return std::nullopt;
    // Returns a copy, since a reference could be changed by another thread once the lock is gone.
    return found->second;
}

std::set<std::string> KLVWindAlertsManager::spotIDs() const {
    std::lock_guard lock(mutex_);
    std::set<std::string> ids;
    for (const auto& [spotID, alert] : alerts_) {
        if (alert.enabled && !spotID.empty()) ids.insert(spotID);
    }
    return ids;
}

std::map<std::string, KLVWindAlert> KLVWindAlertsManager::windAlerts() const {
    std::lock_guard lock(mutex_);
    return alerts_;
}

std::int32_t KLVWindAlertsManager::minNotificationID() const {
    std::lock_guard lock(mutex_);
    // Starting at 0 means backend numbers, which are positive, never win: 12, -1 and -2 give -2,
    // and 12 alone gives 0.
    std::int32_t least = 0;
    for (const auto& [spotID, alert] : alerts_) least = std::min(least, alert.notificationID);
    return least;
}

std::int64_t KLVWindAlertsManager::syncRequestCount() const {
    std::lock_guard lock(mutex_);
    return syncRequests_;
}

KLVWindAlert KLVWindAlertsManager::addWindAlert(KLVWindAlert alert) {
    const auto userID = p_userID();
    {
        std::lock_guard lock(mutex_);
        if (alert.notificationID <= 0) {
            // Repeats the search of minNotificationID because calling it would lock the same mutex
            // twice. With -1 and -2 in the table the new alert gets -3. At the int32 minimum the
            // number is reused, as subtracting one would overflow.
            std::int32_t least = 0;
            for (const auto& [spotID, kept] : alerts_) least = std::min(least, kept.notificationID);
            alert.notificationID = least == std::numeric_limits<std::int32_t>::min() ? least : least - 1;
        }
        // Leaves before the table, the generation, the store or any observer is touched.
        if (!alert.hasSpotID()) return alert;
        alerts_[*alert.spotID] = alert;
        ++generation_;  // a reply to a request sent before this alert would take it back
        p_store(alerts_, userID);
    }
    // An observer may read the table straight away, for instance with windAlertForSpotID, which
    // would deadlock if the lock were still held.
    NotificationCenter::defaultCenter().post(notificationKeyForSpotID(*alert.spotID));
    return alert;
}

void KLVWindAlertsManager::loadStoredWindAlerts() {
    if (!env_.store) return;
    // Without a store or a stored array the table stays as it is; otherwise the loaded alerts
    // replace it whole. Parsing is done before locking.
    const auto stored = env_.store->array(kWindAlertsKey);
    if (!stored) return;
    const auto userID = p_userID();
    auto table = windAlertTable(&*stored, &userID);
    std::lock_guard lock(mutex_);
    alerts_ = std::move(table);
}

void KLVWindAlertsManager::storeWindAlerts() {
    const auto userID = p_userID();
    std::lock_guard lock(mutex_);
    p_store(alerts_, userID);
}

void KLVWindAlertsManager::p_store(const std::map<std::string, KLVWindAlert>& table,
                                   const std::optional<std::string>& userID) {
    if (!env_.store) return;
    auto list = nlohmann::json::array();
    for (const auto& [spotID, alert] : table) {
        // Alerts of another user, or with no user, stay in memory but are not written. When nobody
        // is logged in nothing matches, and an empty list is written.
        if (alert.userID && alert.userID == userID) list.push_back(alert.dictionaryRepresentation());
    }
    // A failed write is logged and goes no further; the table in memory keeps the change.
    if (auto written = env_.store->setArray(kWindAlertsKey, std::move(list)); !written) {
        diagnosticLog(DiagnosticLevel::error, "Wind alerts not stored: " + written.error().description);
    }
}

void KLVWindAlertsManager::didAuthStateChanged() {
    {
        std::lock_guard lock(mutex_);
        // Clears memory and leaves the stored array alone until the next p_store. The
        // synchronisation that follows therefore sends an empty list.
        alerts_.clear();
        ++generation_;  // a reply for the previous identity must not fill the new user's table
    }
    p_sync();
}

void KLVWindAlertsManager::syncWindAlerts() {
    {
        std::lock_guard lock(mutex_);
        // Counted here and not in p_sync, which the constructor and the identity change call
        // directly.
        ++syncRequests_;
    }
    p_sync();
}

void KLVWindAlertsManager::p_sync() {
    // Settings are saved first, and also when there is no sender to make a request.
    if (env_.saveUsersSettings) env_.saveUsersSettings();
    if (!env_.send) return;
    auto list = nlohmann::json::array();
    std::uint64_t generation = 0;
    {
        // The list and the generation are read under one lock, so the number describes exactly the
        // table that is sent.
        std::lock_guard lock(mutex_);
        for (const auto& [spotID, alert] : alerts_) list.push_back(alert.dictionaryRepresentation());
        generation = generation_;
    }
    // The callbacks hold a plain pointer to the manager; this weak pointer tells them whether it
    // still exists, without keeping it alive.
    std::weak_ptr<int> alive = alive_;
    auto success = [this, alive, generation](const nlohmann::json& response) {
        if (!response.is_object()) return;
        // No user filter is applied to the reply; p_store filters when the new table is written.
        auto table = windAlertTable(klvValueForKey(response, "notificationSettings"), nullptr);
        auto apply = [this, alive, generation, table = std::move(table)]() mutable {
            // Checked when the block runs, not when it is queued, since the manager may go away in
            // between.
            if (alive.lock()) p_applyReply(generation, std::move(table));
        };
        if (env_.replyQueue) {
            env_.replyQueue->async(std::move(apply));
        } else {
            apply();
        }
    };
    // A failure leaves the table and its generation untouched, so the next synchronisation sends
    // the same alerts again.
    auto failure = [](const Error& error) {
        diagnosticLog(DiagnosticLevel::error, "Wind alerts not synchronised: " + error.description);
    };
    // Runs without the lock, because a sender that answers at once with no reply queue reaches
    // p_applyReply, which locks, inside this call.
    env_.send(list, std::move(success), std::move(failure));
}

void KLVWindAlertsManager::p_applyReply(std::uint64_t generation, std::map<std::string, KLVWindAlert> table) {
    const auto userID = p_userID();
    // Noted now because the table is moved from below.
    const bool any = !table.empty();
    {
        std::lock_guard lock(mutex_);
        // If a request left at generation 4 and an alert was then added, the counter is 5 and the
        // reply is dropped. Applying a reply does not raise the counter, so of two requests sent
        // at the same generation both replies are applied and the later one stays.
        if (generation != generation_) {
            diagnosticLog(DiagnosticLevel::debug, "Wind alerts reply dropped: the table changed after its request");
            return;
        }
        alerts_ = std::move(table);
        p_store(alerts_, userID);
    }
    // Push permission is requested when the reply contained alerts; the event below is posted for
    // an empty reply too.
    if (any && env_.registerForRemoteNotificationsWithForce) env_.registerForRemoteNotificationsWithForce();
    NotificationCenter::defaultCenter().post(kKLVWindAlertsManagerDidSyncWindAlertsNotification);
}

}  // namespace kelvra
