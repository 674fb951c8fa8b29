#pragma once
// The one owner of the user's wind alerts on the device: a table keyed by spot id, stored under
// "kWindAlertsKey" (the current user's alerts only) and synchronised with the backend, whose
// answer replaces the table. Alerts made on the device get negative local numbers (-1, -2, ...)
// until the backend numbers them.
//
// Every member may be called from any thread; one lock guards the table. Replies are applied on
// the main queue. A reply is dropped (with a debug line) when an alert was added or the identity
// changed after its request was built, so that a late answer never takes back an alert added in
// the meantime nor fills the table of the user now logged in with the previous user's alerts.
//
// Events on the default centre, no object, posted with the lock released: the spot's change
// event ("windAlerts-spot-<id>") after `addWindAlert`, on the calling thread, and
// "KLVWindAlertsManagerDidSyncWindAlertsNotification" after a reply was applied.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "app/alerts/klv_wind_alert.h"

namespace kelvra {

class UserDefaults;
class DispatchQueue;
struct Error;

inline constexpr const char* kWindAlertsKey = "kWindAlertsKey";
inline constexpr const char* kKLVWindAlertsManagerDidSyncWindAlertsNotification =
    "KLVWindAlertsManagerDidSyncWindAlertsNotification";

class KLVWindAlertsManager {
public:
    using SyncSuccess = std::function<void(const nlohmann::json& response)>;
    using SyncFailure = std::function<void(const Error& error)>;
    // What the manager reaches outside itself. Any member may be empty: no store keeps nothing,
    // no sender sends nothing, no reply queue applies replies on the replying thread.
    struct Environment {
        UserDefaults* store = nullptr;
        std::function<std::optional<std::string>()> userID;
        std::function<void()> saveUsersSettings;
        // Sends the list of alert objects ("syncNotificationSettings"); the blocks may run on any
        // thread, a cancelled request calls neither.
        std::function<void(const nlohmann::json& alerts, SyncSuccess success, SyncFailure failure)> send;
        // Asks for push permission even when the device never registered.
        std::function<void()> registerForRemoteNotificationsWithForce;
        DispatchQueue* replyQueue = nullptr;
        // The standard store, the session's user and settings, the backend client, the shared
        // notification centre and the main queue.
        static Environment defaults();
    };

    static KLVWindAlertsManager& sharedInstance();
    // What the shared manager is made with, in place of `Environment::defaults()`: for tools that
    // show screens without a backend (an empty environment keeps everything in memory). Only
    // before the shared manager is first used; later calls change nothing.
    static void setSharedEnvironment(Environment environment);

    // A manager with nothing outside it: memory only, and synchronising only counts the calls.
    KLVWindAlertsManager();
    // Loads the stored alerts, synchronises, and empties and synchronises again on every
    // "auth_state_changed".
    explicit KLVWindAlertsManager(Environment environment);
    ~KLVWindAlertsManager();
    KLVWindAlertsManager(const KLVWindAlertsManager&) = delete;
    KLVWindAlertsManager& operator=(const KLVWindAlertsManager&) = delete;

    std::optional<KLVWindAlert> windAlertForSpotID(const std::string& spotID) const;
    // 5 to 40 m/s, days {1, 3, 7}, at least 1 hour, 9 to 21 h, all eight sectors; off, no number,
    // empty user and spot.
    KLVWindAlert defaultWindAlert() const;
    // Numbers an alert without a backend number (0 or below) one below `minNotificationID`, then
    // keeps it under its spot, stores the table and posts the spot's change event. An alert
    // without a spot id is numbered and otherwise ignored. Returns the numbered alert. Callers
    // synchronise right after.
    KLVWindAlert addWindAlert(KLVWindAlert alert);
    void syncWindAlerts();
    // The spots of the enabled alerts.
    std::set<std::string> spotIDs() const;
    // The smallest number in the table, or 0 when that is smaller.
    std::int32_t minNotificationID() const;
    std::map<std::string, KLVWindAlert> windAlerts() const;

    void loadStoredWindAlerts();
    void storeWindAlerts();
    // Empties the table and synchronises for the new identity.
    void didAuthStateChanged();

    // Calls of `syncWindAlerts` (the start-up synchronisation not counted).
    std::int64_t syncRequestCount() const;

    // "windAlerts-spot-<id>".
    static std::string notificationKeyForSpotID(const std::string& spotID);

private:
    void p_sync();
    void p_applyReply(std::uint64_t generation, std::map<std::string, KLVWindAlert> table);
    // Writes the user's alerts of `table`; called with the lock held.
    void p_store(const std::map<std::string, KLVWindAlert>& table, const std::optional<std::string>& userID);
    std::optional<std::string> p_userID() const;

    Environment env_;
    mutable std::mutex mutex_;
    std::map<std::string, KLVWindAlert> alerts_;
    std::uint64_t generation_ = 0;
    std::int64_t syncRequests_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace kelvra
