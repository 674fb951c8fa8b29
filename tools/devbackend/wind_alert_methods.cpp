// The users' wind alerts.
//
//   syncNotificationSettings  form "notificationSettings" (JSON list of alerts)
//       Upserts the caller's alerts (by "userID" of the request), one per "spotID": an alert of a
//       spot not yet kept is added, a device number (0 or negative "notificationID") replaced by
//       a new positive one; an alert of a kept spot replaces it when its "modificationTimestamp"
//       is newer, keeping the kept number. Nothing is ever deleted (an empty list changes nothing).
//       Answers {"notificationSettings": [the caller's whole list]}. The object {"reject": true}
//       answers an error envelope, as does anything that is not a list.

#include <map>
#include <mutex>

#include "devbackend/backend.h"

namespace kelvra::devbackend {

namespace {

struct WindAlertStore {
    explicit WindAlertStore(Backend&) {}
    std::mutex mutex;
    long long nextID = 1;
    std::map<std::string, std::map<std::string, nlohmann::json>> users;  // user -> spot -> alert
};

nlohmann::json windAlertsParam(const RpcCall& call) {
    if (!call.has("notificationSettings")) return nullptr;
    auto parsed = nlohmann::json::parse(call.param("notificationSettings"), nullptr, false);
    return parsed.is_discarded() ? nlohmann::json() : parsed;
}

double windAlertNumber(const nlohmann::json& alert, const char* key) {
    const auto it = alert.find(key);
    return it != alert.end() && it->is_number() ? it->get<double>() : 0.0;
}

// The spot id as text; a number counts by its decimal text.
std::string windAlertSpot(const nlohmann::json& alert) {
    const auto it = alert.find("spotID");
    if (it == alert.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<long long>());
    return {};
}

const Family kWindAlertMethods("wind_alert_methods", [](Registry& r) {
    r.method("syncNotificationSettings", [](const RpcCall& call) {
        const auto sent = windAlertsParam(call);
        if (sent.is_object() && sent.value("reject", false)) return RpcReply::failure("Settings rejected");
        if (!sent.is_array()) return RpcReply::failure("No notification settings");
        auto& store = call.backend().state<WindAlertStore>();
        std::lock_guard lock(store.mutex);
        auto& kept = store.users[call.userID()];
        for (const auto& alert : sent) {
            if (!alert.is_object()) continue;
            const auto spot = windAlertSpot(alert);
            if (spot.empty()) continue;
            const auto found = kept.find(spot);
            if (found == kept.end()) {
                auto added = alert;
                if (windAlertNumber(alert, "notificationID") <= 0) added["notificationID"] = store.nextID++;
                kept[spot] = std::move(added);
            } else if (windAlertNumber(alert, "modificationTimestamp") >
                       windAlertNumber(found->second, "modificationTimestamp")) {
                auto replaced = alert;
                replaced["notificationID"] = found->second["notificationID"];
                found->second = std::move(replaced);
            }
        }
        nlohmann::json list = nlohmann::json::array();
        for (const auto& [spot, alert] : kept) list.push_back(alert);
        return RpcReply::success({{"notificationSettings", list}});
    });
});

}  // namespace

}  // namespace kelvra::devbackend
