// The backend calls that features make by name. Each answers the success envelope with a small
// plausible "response"; what clients sent can be read back from the request journal.
//
//   addNewSpot            "name", "lat", "lon"          {"ID": a new spot id from 1000001}; the
//                                                       spot joins the public spots, so that the
//                                                       next spot synchronisation brings it
//   setFavoriteToSpot / removeFavoriteToSpot             "spotID"          {"spotID", "favoriteCount"}
//   setFavoriteToMeteostation / removeFavoriteToMeteostation  "meteostationID"  {"meteostationID", "favoriteCount"}
//   getMenulistByPosition "lat", "lon", "lang"          {"items": [...]}
//   saveUserFavorites     form "favorites" (JSON list)  the user's list merged per "itemID" by the
//                                                       newer "modificationTimestamp"; a list
//                                                       starts with $KELVRA_DEVBACKEND_FAVORITES
//                                                       (favorite_fixtures.h)
//   registerPushToken     form fields                   {}
//   analyticsLogEvent     form "eventData" (JSON)       {}
//   saveUserGDPRagreement "userID"                      {}
//
// The identity methods live in identities.cpp, the account methods in account_methods.cpp, the
// wind alerts in wind_alert_methods.cpp, picture uploads in uploads.cpp, the sports in
// sports_methods.cpp.
//
// For tests: GET /_devbackend/favorite-counts  {"spots": {id: count}, "meteostations": {id: count}},
// the changes made by the favourite counters since the backend started.

#include <map>
#include <mutex>

#include "devbackend/backend.h"
#include "devbackend/favorite_fixtures.h"
#include "devbackend/spot_sync.h"

namespace kelvra::devbackend {

namespace {

class FeatureState {
public:
    explicit FeatureState(Backend&) {}

    int nextSpotID() {
        std::lock_guard lock(mutex_);
        return nextSpotID_++;
    }
    int changeFavorite(bool station, const std::string& id, int delta) {
        std::lock_guard lock(mutex_);
        return (station ? stations_ : spots_)[id] += delta;
    }
    nlohmann::json counts() const {
        std::lock_guard lock(mutex_);
        return {{"spots", spots_}, {"meteostations", stations_}};
    }

private:
    mutable std::mutex mutex_;
    int nextSpotID_ = 1000001;
    std::map<std::string, int> spots_;
    std::map<std::string, int> stations_;
};

// A form field holding JSON text, parsed; null when absent or not JSON.
nlohmann::json jsonParam(const RpcCall& call, const std::string& name) {
    if (!call.has(name)) return nullptr;
    auto parsed = nlohmann::json::parse(call.param(name), nullptr, false);
    return parsed.is_discarded() ? nlohmann::json() : parsed;
}

RpcHandler favoriteCounter(bool station, int delta) {
    return [station, delta](const RpcCall& call) {
        const char* key = station ? "meteostationID" : "spotID";
        const std::string id = call.param(key);
        if (id.empty()) return RpcReply::failure(std::string("No ") + key);
        const int count = call.backend().state<FeatureState>().changeFavorite(station, id, delta);
        return RpcReply::success({{key, id}, {"favoriteCount", count}});
    };
}

RpcReply ok() { return RpcReply::success(nlohmann::json::object()); }

const Family kFeatureMethods("feature_methods", [](Registry& r) {
    r.method("addNewSpot", [](const RpcCall& call) {
        if (call.param("name").empty()) return RpcReply::failure("No name");
        const auto lat = call.number("lat");
        const auto lon = call.number("lon");
        if (!lat || !lon || *lat < -90 || *lat > 90 || *lon < -180 || *lon > 180)
            return RpcReply::failure("No position");
        const int id = call.backend().state<FeatureState>().nextSpotID();
        publishAddedSpot(call.backend(), {{"id", id},
                                          {"name", call.param("name")},
                                          {"lat", *lat},
                                          {"lon", *lon},
                                          {"types", nlohmann::json::array()},
                                          {"favoriteCount", 0},
                                          {"deleted", false}});
        return RpcReply::success({{"ID", id}});
    });
    r.method("setFavoriteToSpot", favoriteCounter(false, +1));
    r.method("removeFavoriteToSpot", favoriteCounter(false, -1));
    r.method("setFavoriteToMeteostation", favoriteCounter(true, +1));
    r.method("removeFavoriteToMeteostation", favoriteCounter(true, -1));
    r.method("getMenulistByPosition", [](const RpcCall& call) {
        return RpcReply::success(
            {{"items", {{{"title", "Local kite schools"}, {"lang", call.param("lang")}, {"url", "http://" + call.request().get_header_value("Host") + "/pages/menu/kite-schools"}}}}});
    });
    r.method("saveUserFavorites", [](const RpcCall& call) {
        // One list per user: each sent record replaces the kept one of its "itemID" when its
        // "modificationTimestamp" is newer; the answer is the user's whole list, tombstones kept.
        struct UserFavorites {
            explicit UserFavorites(Backend&) {}
            std::mutex mutex;
            std::map<std::string, std::map<std::string, nlohmann::json>> lists;
        };
        const auto sent = jsonParam(call, "favorites");
        if (!sent.is_array()) return RpcReply::failure("No favorites");
        const auto stamp = [](const nlohmann::json& record) {
            const auto it = record.find("modificationTimestamp");
            return it != record.end() && it->is_number() ? it->get<double>() : 0.0;
        };
        auto& state = call.backend().state<UserFavorites>();
        std::lock_guard lock(state.mutex);
        const bool firstCall = !state.lists.contains(call.userID());
        auto& list = state.lists[call.userID()];
        if (firstCall) {
            for (const auto& record : startingFavorites()) list[record["itemID"].get<std::string>()] = record;
        }
        for (const auto& record : sent) {
            if (!record.is_object() || !record.contains("itemID") || !record["itemID"].is_string()) continue;
            const auto id = record["itemID"].get<std::string>();
            const auto kept = list.find(id);
            if (kept == list.end() || stamp(record) > stamp(kept->second)) list[id] = record;
        }
        nlohmann::json merged = nlohmann::json::array();
        for (const auto& [id, record] : list) merged.push_back(record);
        return RpcReply::success(merged);
    });
    r.method("registerPushToken", [](const RpcCall&) { return ok(); });
    r.method("analyticsLogEvent", [](const RpcCall&) { return ok(); });
    r.method("saveUserGDPRagreement", [](const RpcCall&) { return ok(); });
    r.get("/_devbackend/favorite-counts", [](Backend& b, const httplib::Request&, httplib::Response& res) {
        sendJson(res, b.state<FeatureState>().counts());
    });
});

}  // namespace

}  // namespace kelvra::devbackend
