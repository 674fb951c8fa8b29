/*
 * Checks two timing helpers. One handler matches the address of a finished request against tracked
 * substrings and sends the duration as an analytics event; the tick manager compares successive
 * frame times and returns a message when the gap is too long.
 */
#include <gtest/gtest.h>

#include "analytics_test_support.h"
#include "app/analytics/klv_api_time_info_handler.h"
#include "app/analytics/klv_debug_tick_manager.h"

namespace kelvra {
namespace {

TEST(KlvAPITimeInfoKelvraHandler, TimesTrackedCallsOnly) {
    auto analytics = std::make_shared<KLVAnalytics>();
    auto worker = std::make_shared<testing::RecordingWorker>();
    analytics->addWorker(worker);
    KlvAPITimeInfoKelvraHandler handler({"method=forecastConstructor", "/messages?"}, analytics);

    // The failed request with status 500 is timed as well. Its 1234.6 ms are rounded and sent as
    // the text "1235".
    handler.didFinishRequest("https://x/api?method=forecastConstructor&id=1", 500, 1234.6);
    handler.didFinishRequest("https://x/api/messages?since=1", 200, 10.2);
    handler.didFinishRequest("https://x/api?method=other", 200, 5);
    handler.didFinishRequest(std::nullopt, 200, 5);

    // The names come from the matching substring, not the address: "=" turns into an underscore,
    // and the slash and question mark of "/messages?" disappear.
    ASSERT_EQ(worker->names(), (std::vector<std::string>{"time_method_forecastConstructor", "time_messages"}));
    EXPECT_EQ(worker->events[0]->parameters(), (nlohmann::json{{"timeMsec", "1235"}}));

    // Method names are stored with "method=" in front, ready to be matched as substrings.
    auto byMethod = KlvAPITimeInfoKelvraHandler::withKelvraMethods({"appConfigIOS"}, analytics);
    EXPECT_EQ(byMethod->trackingSubstrings(), (std::set<std::string>{"method=appConfigIOS"}));
}

TEST(KLVDebugTickManager, ReportsGapsAboveOneFrame) {
    struct Case {
        double gapMs;
        bool reported;
    };
    // The limit lies between 16.75 and 16.8 ms, just above one frame at 60 Hz (16.67 ms), so
    // slight jitter is not reported.
    for (const Case c : {Case{16.7, false}, Case{16.75, false}, Case{16.8, true}, Case{40, true}}) {
        KLVDebugTickManager manager;
        manager.startLog();
        EXPECT_FALSE(manager.tick(100.0)) << "the first frame never reports";
        EXPECT_EQ(manager.tick(100.0 + c.gapMs / 1000).has_value(), c.reported) << c.gapMs;
    }
    KLVDebugTickManager manager;
    // Ticks are measured without startLog too. The gap of 0.05 s is printed in milliseconds.
    manager.tick(100.0);
    EXPECT_EQ(*manager.tick(100.05), "Frame was dropped with elapsed time of 50.000000 ms at 0.050000");
}

}  // namespace
}  // namespace kelvra
