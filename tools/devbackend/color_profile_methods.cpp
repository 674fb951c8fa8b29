// The colour profile methods. Every user id (none counts as one user) has its own list, seeded
// from the application's "default_profiles.json"; lists are kept in memory.
//
//   getColorProfilesList   -                                 {"colorProfiles": the user's list}
//   syncUserColorProfiles  form "colorProfiles" (JSON list)  {"colorProfiles": the list as sent,
//                          each profile with the id "-1" (or none) given a new id from 900001};
//                          the list becomes the user's. Anything but a list answers an error.
//   setUserDefaultColorProfileFromActivity "activityIDs" ("1,2")  {"colorProfiles": the seed
//                          list with the current mark on the profile of the first known activity
//                          (1 kitesurfing: "Kite", 2 windsurfing and 3 sailing: "Sailing", else
//                          the main profile)}; the list becomes the user's.
//
// GET /gradients/NAME serves the colour scale description NAME of the application's resources
// ("gradient_prate.json", "gradient_prate_hour.json", "kelvraBar_prate.json",
// "global_current_colors.json", "uvi_colors.json"); any other name is 404.
//
// For tests: PUT /_devbackend/color-profiles/reply {"response": ...} makes the next of these calls
// answer that "response" instead (once); DELETE /_devbackend/color-profiles forgets every list and
// the pending reply.

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

#include "devbackend/backend.h"

namespace kelvra::devbackend {

namespace {

std::filesystem::path colorResourcesDir() {
    std::filesystem::path resources = KELVRA_SOURCE_RESOURCES_DIR;
    if (const char* dir = std::getenv("KELVRA_RESOURCES"); dir && *dir) resources = dir;
    return resources;
}

nlohmann::json seedColorProfiles() {
    std::ifstream in(colorResourcesDir() / "default_profiles.json", std::ios::binary);
    if (!in) return nlohmann::json::array();
    auto parsed = nlohmann::json::parse(in, nullptr, false);
    return parsed.is_array() ? parsed : nlohmann::json::array();
}

class ColorProfileState {
public:
    explicit ColorProfileState(Backend&) : seed_(seedColorProfiles()) {}

    // The reply set for the next call, once.
    std::optional<nlohmann::json> takeReply() {
        std::lock_guard lock(mutex_);
        return std::exchange(nextReply_, std::nullopt);
    }
    void setNextReply(nlohmann::json response) {
        std::lock_guard lock(mutex_);
        nextReply_ = std::move(response);
    }
    void reset() {
        std::lock_guard lock(mutex_);
        lists_.clear();
        nextReply_.reset();
    }

    nlohmann::json listFor(const std::string& userID) {
        std::lock_guard lock(mutex_);
        return listLocked(userID);
    }

    nlohmann::json replace(const std::string& userID, nlohmann::json profiles) {
        std::lock_guard lock(mutex_);
        for (auto& profile : profiles) {
            if (!profile.is_object()) continue;
            const auto id = profile.find("colorProfileID");
            if (id == profile.end() || id->is_null() || *id == "-1" || *id == "")
                profile["colorProfileID"] = std::to_string(nextID_++);
        }
        return lists_[userID] = std::move(profiles);
    }

    nlohmann::json markForActivities(const std::string& userID, const std::string& activityIDs) {
        std::lock_guard lock(mutex_);
        const std::map<std::string, std::string> profileOfActivity{{"1", "165405"}, {"2", "171394"}, {"3", "171394"}};
        std::string chosen;
        std::stringstream ids(activityIDs);
        for (std::string id; chosen.empty() && std::getline(ids, id, ',');)
            if (const auto found = profileOfActivity.find(id); found != profileOfActivity.end()) chosen = found->second;
        nlohmann::json list = seed_;
        for (auto& profile : list) {
            const bool main = profile.value("isMainProfile", false);
            const bool mark = chosen.empty() ? main : profile.value("colorProfileID", "") == chosen;
            profile["defaultProfile"] = mark ? 1 : 0;
        }
        return lists_[userID] = std::move(list);
    }

private:
    nlohmann::json& listLocked(const std::string& userID) {
        auto found = lists_.find(userID);
        if (found == lists_.end()) found = lists_.emplace(userID, seed_).first;
        return found->second;
    }

    std::mutex mutex_;
    const nlohmann::json seed_;
    std::map<std::string, nlohmann::json> lists_;
    long nextID_ = 900001;
    std::optional<nlohmann::json> nextReply_;
};

// Answers the reply a test set, else the list that `make` gives.
template <typename Make>
RpcReply profilesReply(const RpcCall& call, Make make) {
    auto& state = call.backend().state<ColorProfileState>();
    if (auto reply = state.takeReply()) return RpcReply::success(std::move(*reply));
    return make(state);
}

const Family kColorProfileMethods("color_profile_methods", [](Registry& r) {
    r.method("getColorProfilesList", [](const RpcCall& call) {
        return profilesReply(call, [&](ColorProfileState& state) {
            return RpcReply::success({{"colorProfiles", state.listFor(call.userID())}});
        });
    });
    r.method("syncUserColorProfiles", [](const RpcCall& call) {
        return profilesReply(call, [&](ColorProfileState& state) {
            auto sent = nlohmann::json::parse(call.param("colorProfiles"), nullptr, false);
            if (!sent.is_array()) return RpcReply::failure("No colour profiles");
            return RpcReply::success({{"colorProfiles", state.replace(call.userID(), std::move(sent))}});
        });
    });
    r.method("setUserDefaultColorProfileFromActivity", [](const RpcCall& call) {
        return profilesReply(call, [&](ColorProfileState& state) {
            return RpcReply::success({{"colorProfiles", state.markForActivities(call.userID(), call.param("activityIDs"))}});
        });
    });
    r.get("/gradients/([A-Za-z_]+\\.json)", [](Backend&, const httplib::Request& req, httplib::Response& res) {
        static const std::set<std::string> kGradients{"gradient_prate.json", "gradient_prate_hour.json",
                                                      "kelvraBar_prate.json", "global_current_colors.json",
                                                      "uvi_colors.json"};
        const std::string name = req.matches[1];
        std::ifstream in(colorResourcesDir() / name, std::ios::binary);
        if (!kGradients.count(name) || !in) return sendJson(res, failureEnvelope("No such gradient"), 404);
        std::ostringstream text;
        text << in.rdbuf();
        res.set_content(text.str(), "application/json");
    });
    r.put("/_devbackend/color-profiles/reply", [](Backend& b, const httplib::Request& req, httplib::Response& res) {
        const auto body = nlohmann::json::parse(req.body, nullptr, false);
        if (!body.is_object() || !body.contains("response")) return sendJson(res, failureEnvelope("No response"), 400);
        b.state<ColorProfileState>().setNextReply(body["response"]);
        sendJson(res, {{"status", "success"}});
    });
    r.del("/_devbackend/color-profiles", [](Backend& b, const httplib::Request&, httplib::Response& res) {
        b.state<ColorProfileState>().reset();
        sendJson(res, {{"status", "success"}});
    });
});

}  // namespace

}  // namespace kelvra::devbackend
