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

namespace kelvra {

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

}  // namespace kelvra
