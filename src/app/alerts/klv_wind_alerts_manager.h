#pragma once
// The user's wind alerts, one per spot. So far the list lives in memory for the life of the
// process and `syncWindAlerts` only counts the requests; storing and sending them are still to
// come.
//
// Every member may be called from any thread. `addWindAlert` posts the spot's notification
// ("windAlerts-spot-<id>", no object) on the calling thread, after the lock is released.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace kelvra {

struct KLVWindAlert {
    bool enabled = true;
    std::string spotID;
    float lat = 0;
    float lon = 0;
    std::string userID;
    double modificationTimestamp = 0;  // seconds since 1970

    // The foundation clock's current time.
    void updateModificationTimestamp();
};

class KLVWindAlertsManager {
public:
    static KLVWindAlertsManager& sharedInstance();

    std::optional<KLVWindAlert> windAlertForSpotID(const std::string& spotID) const;
    // A new alert with the default settings, not stored.
    KLVWindAlert defaultWindAlert() const { return {}; }
    // Replaces the spot's alert and posts its notification; an alert without spot id is ignored.
    void addWindAlert(const KLVWindAlert& alert);
    void syncWindAlerts();
    // The spots of the enabled alerts.
    std::set<std::string> spotIDs() const;
    std::int64_t syncRequestCount() const;

    // "windAlerts-spot-<id>".
    static std::string notificationKeyForSpotID(const std::string& spotID);

private:
    mutable std::mutex mutex_;
    std::map<std::string, KLVWindAlert> alerts_;
    std::int64_t syncRequests_ = 0;
};

}  // namespace kelvra
