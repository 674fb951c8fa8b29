#pragma once
// What analytics reads of the application's session: the user id and the launch counter.
//
// The session object belongs to the application core; it installs its accessors here at start-up
// with `KLVAnalyticsSession::install`. Until then (and for every accessor left empty) a stand-in
// answers: no user id, and a launch counter kept in memory that starts at 0.
// Thread-safe.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace kelvra {

class UserDefaults;

struct KLVAnalyticsSessionHooks {
    std::function<std::optional<std::string>()> userID;
    std::function<std::int64_t()> numberOfLaunches;
    std::function<void(std::int64_t)> setNumberOfLaunches;
    std::function<void()> initLikeFirstLaunch;
};

class KLVAnalyticsSession {
public:
    KLVAnalyticsSession() = delete;

    // Installs the session's accessors (empty ones keep the stand-in); `reset` puts the stand-in
    // back and its counter to 0.
    static void install(KLVAnalyticsSessionHooks hooks);
    static void reset();

    static std::optional<std::string> userID();
    static std::int64_t numberOfLaunches();
    static void setNumberOfLaunches(std::int64_t value);
    static void initLikeFirstLaunch();
};

// The install's attribution, as the deep link that opened it gave it.
struct KLVNewUserTags {
    std::optional<std::string> tags, channel, campaign, feature, creationSource, screenResolution, deviceType;
};

// An event logger's new-user report: once per install (`sentKey` in `store` marks it sent) and
// only within the first five launches. Each tag goes to `setIdentity` ("branch_tags",
// "branch_channel", "branch_campaign", "branch_feature", "branch_creation_source",
// "device_resolution", "device_model"), then `send` gets the event's parameters: "resolution" and
// "device_model" where known.
void KLVReportNewUserOnce(UserDefaults& store, const char* sentKey, const KLVNewUserTags& tags,
                          const std::function<void(const std::string& name, const std::optional<std::string>& value)>& setIdentity,
                          const std::function<void(const nlohmann::json& parameters)>& send);

}  // namespace kelvra
