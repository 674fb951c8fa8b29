// The colour profile methods. Every user id (none counts as one user) has its own list, seeded
// from the application's "default_profiles.json"; lists are kept in memory.
//
//   getColorProfilesList   -                                 {"colorProfiles": the user's list}
//   syncUserColorProfiles  form "colorProfiles" (JSON list)  {"colorProfiles": the list as sent,
//                          each profile with the id "-1" (or none) given a new id from 900001};
//                          the list becomes the user's. Anything but a list answers an error.
//   setUserDefaultColorProfileFromActivity "activityIDs" ("1,2")  {"colorProfiles": the seed
//                          list with the current mark on the profile of the first known activity
//                          (ids of "activitiesList": 2 kitesurfing "Kite", 1 windsurfing
//                          "Sailing", else the main profile)}; the list becomes the user's.
//
// GET /gradients/NAME serves the colour scale description NAME of the application's resources
// ("gradient_prate.json", "gradient_prate_hour.json", "kelvraBar_prate.json",
// "global_current_colors.json", "uvi_colors.json"); any other name is 404.
//
// For tests: PUT /_devbackend/color-profiles/reply {"response": ...} makes the next of these calls
// answer that "response" instead (once); DELETE /_devbackend/color-profiles forgets every list and
// the pending reply.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "devbackend/backend.h"
#include "devbackend/map_frames.h"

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
        // The ids of "activitiesList" (sports_methods.cpp): 2 kitesurfing, 1 windsurfing.
        const std::map<std::string, std::string> profileOfActivity{{"2", "165405"}, {"1", "171394"}};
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

// The profiles' icons are this server's (/images/color_profiles/NAME.png, as the client reached
// it), whatever address the seed or a client gave them.
void ownIcons(nlohmann::json& profiles, const std::string& host) {
    if (!profiles.is_array()) return;
    for (auto& profile : profiles) {
        const auto icon = profile.find("iconURL");
        if (icon == profile.end() || !icon->is_string()) continue;
        const std::string url = icon->get<std::string>();
        const auto slash = url.find_last_of('/');
        *icon = "http://" + host + "/images/color_profiles/" + (slash == std::string::npos ? url : url.substr(slash + 1));
    }
}

// A round icon of one colour (from the name), 64 pixels on a clear ground.
std::string profileIcon(const std::string& name) {
    constexpr std::uint32_t kSide = 64;
    const std::size_t hash = std::hash<std::string>{}(name);
    const std::uint8_t red = static_cast<std::uint8_t>(60 + hash % 160), green = static_cast<std::uint8_t>(60 + (hash >> 8) % 160),
                       blue = static_cast<std::uint8_t>(60 + (hash >> 16) % 160);
    std::vector<std::uint8_t> rgba(kSide * kSide * 4, 0);
    for (std::uint32_t y = 0; y < kSide; ++y) {
        for (std::uint32_t x = 0; x < kSide; ++x) {
            const double dx = x + 0.5 - kSide / 2.0, dy = y + 0.5 - kSide / 2.0;
            if (dx * dx + dy * dy > (kSide / 2.0 - 1) * (kSide / 2.0 - 1)) continue;
            std::uint8_t* pixel = &rgba[(y * kSide + x) * 4];
            pixel[0] = red;
            pixel[1] = green;
            pixel[2] = blue;
            pixel[3] = 255;
        }
    }
    return encodePng(kSide, kSide, rgba);
}

// Answers the reply a test set, else the list that `make` gives.
template <typename Make>
RpcReply profilesReply(const RpcCall& call, Make make) {
    auto& state = call.backend().state<ColorProfileState>();
    if (auto reply = state.takeReply()) return RpcReply::success(std::move(*reply));
    RpcReply reply = make(state);
    if (reply.envelope.contains("response") && reply.envelope["response"].contains("colorProfiles")) {
        ownIcons(reply.envelope["response"]["colorProfiles"], call.request().get_header_value("Host"));
    }
    return reply;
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
    r.get(R"(/images/color_profiles/([A-Za-z0-9_-]{1,64})\.png)", [](Backend&, const httplib::Request& req, httplib::Response& res) {
        res.set_header("Cache-Control", "public, max-age=86400");
        // The built-in profiles' pictograms, as the real server has them (line pictures on a clear
        // ground, which the client tints); any other name gets a round icon of its own colour.
        std::string name = req.matches[1].str();
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        std::ifstream in(colorResourcesDir() / "images" / ("spot_details_select_profile_" + name + ".svg"), std::ios::binary);
        if (in) {
            std::ostringstream picture;
            picture << in.rdbuf();
            return res.set_content(picture.str(), "image/svg+xml");
        }
        res.set_content(profileIcon(req.matches[1].str()), "image/png");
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
