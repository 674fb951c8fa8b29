// The offline mode detector: the flag and its two events, as reachability reports and request
// time-outs arrive.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/data/klv_api.h"
#include "app/offline/klv_offline_mode_detector.h"
#include "app/offline/klv_offline_mode_detector_api_error_handler.h"
#include "platform/net/reachability.h"
#include "platform/net/url_error.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "pump.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// What observers saw: the event, the flag at that moment, the sender, and the thread.
struct Seen {
    std::string name;
    bool flag;
    bool fromDetector;
    bool onMainThread;
    friend bool operator==(const Seen&, const Seen&) = default;
};

// A source of reachability whose route tables do not exist, so only transfers decide.
struct FakeNetwork {
    net::Reachability source{{"/nonexistent/route", "/nonexistent/ipv6_route", 3600}};
    void goDown() { source.noteTransferFailed(Error::make(Error::kURLDomain, net::kURLErrorNotConnectedToInternet, "offline")); }
    void comeBack() { source.noteTransferSucceeded(); }
};

class OfflineModeDetectorTest : public ::testing::Test {
protected:
    void start(bool initiallyOffline) { observe(std::make_shared<KLVOfflineModeDetector>(initiallyOffline)); }
    void observe(std::shared_ptr<KLVOfflineModeDetector> made) {
        detector = std::move(made);
        for (const char* name : {KLVOfflineModeDetectorEnableOfflineModeNotification,
                                 KLVOfflineModeDetectorDisableOfflineModeNotification}) {
            NotificationCenter::defaultCenter().addObserver(
                this, name,
                [this](const Notification& n) {
                    seen.push_back({n.name, detector->offlineModeActive(),
                                    n.objectAs<KLVOfflineModeDetector>() == detector,
                                    MainQueue::shared().isCurrent()});
                },
                detector.get());
        }
    }
    void TearDown() override { NotificationCenter::defaultCenter().removeObserver(this); }

    FakeNetwork network;  // outlives the detector that monitors it
    std::shared_ptr<KLVOfflineModeDetector> detector;
    std::vector<Seen> seen;
};

TEST_F(OfflineModeDetectorTest, CreatedOfflineThenTheNetworkReturnsTwice) {
    start(true);
    EXPECT_TRUE(detector->offlineModeActive());
    pump();
    EXPECT_TRUE(seen.empty());  // the first state is not announced
    detector->p_unreachable();  // already on: nothing
    detector->p_reachable();
    detector->p_reachable();
    EXPECT_FALSE(detector->offlineModeActive());
    EXPECT_TRUE(seen.empty());  // posted on the main queue, later
    pump();
    const Seen disabled{KLVOfflineModeDetectorDisableOfflineModeNotification, false, true, true};
    EXPECT_EQ(seen, (std::vector<Seen>{disabled, disabled}));
}

TEST_F(OfflineModeDetectorTest, GoingOfflineFromABackgroundThreadIsAnnouncedOnTheMainThread) {
    start(false);
    EXPECT_FALSE(detector->offlineModeActive());
    globalQueue().sync([this] { detector->p_unreachable(); });
    globalQueue().sync([this] { detector->p_unreachable(); });
    ASSERT_TRUE(RunLoop::runUntil([&] { return !seen.empty(); }));
    pump();
    EXPECT_EQ(seen, (std::vector<Seen>{{KLVOfflineModeDetectorEnableOfflineModeNotification, true, true, true}}));
}

TEST_F(OfflineModeDetectorTest, FollowsTheMonitorAndStartsOnlyWhenAsked) {
    network.goDown();
    auto api = KLVAPI::create();
    observe(KLVOfflineModeDetector::create(std::make_shared<net::ReachabilityMonitor>(network.source), api.get()));
    EXPECT_TRUE(detector->offlineModeActive());  // made while the network is down
    EXPECT_EQ(api->globalErrorHandler(), nullptr);
    network.comeBack();  // not started: not heard
    network.goDown();
    pump();
    EXPECT_TRUE(detector->offlineModeActive());
    EXPECT_TRUE(seen.empty());

    detector->startDetector();
    EXPECT_EQ(api->globalErrorHandler(), detector->apiErrorHandler());
    network.comeBack();
    ASSERT_TRUE(RunLoop::runUntil([&] { return seen.size() == 1; }));
    network.goDown();
    ASSERT_TRUE(RunLoop::runUntil([&] { return seen.size() == 2; }));
    detector->p_didChangeReachableStatus();  // still down: already on, nothing
    network.comeBack();
    ASSERT_TRUE(RunLoop::runUntil([&] { return seen.size() == 3; }));
    // A report is checked against the monitor's answer now, and every reachable one is announced.
    detector->p_didChangeReachableStatus();
    pump();
    const Seen enabled{KLVOfflineModeDetectorEnableOfflineModeNotification, true, true, true};
    const Seen disabled{KLVOfflineModeDetectorDisableOfflineModeNotification, false, true, true};
    EXPECT_EQ(seen, (std::vector<Seen>{disabled, enabled, disabled, disabled}));

    detector->stopDetector();
    EXPECT_EQ(api->globalErrorHandler(), nullptr);
}

struct TimeOutCase {
    const char* name;
    std::vector<std::pair<std::string, Error>> failures;  // URL and error, in order
    std::vector<int> enablesAfter;                          // 1-based indexes whose failure calls the block
};

Error timedOut() { return Error::make(Error::kURLDomain, net::kURLErrorTimedOut, "timed out"); }

TEST(OfflineModeDetectorAPIErrorHandlerTest, CountsWeightedTimeOuts) {
    const std::string plain = "https://api.example/rpc?method=getSpot";
    const std::string dates = "https://maps.example/getTimePeriod?x=1";
    const std::string field = "https://maps.example/mapDataPng/3/4";
    const std::vector<std::pair<std::string, Error>> nine(9, {plain, timedOut()});
    auto tenPlain = nine;
    tenPlain.push_back({plain, timedOut()});
    auto afterThreshold = tenPlain;
    afterThreshold.push_back({plain, timedOut()});
    const std::vector<TimeOutCase> cases = {
        {"two map requests", {{field, timedOut()}, {dates, timedOut()}}, {2}},
        {"nine other requests", nine, {}},
        {"the tenth other request", tenPlain, {10}},
        {"every time-out after the threshold", afterThreshold, {10, 11}},
        {"one map request and five others", {{field, timedOut()}, {plain, timedOut()}, {plain, timedOut()},
                                              {plain, timedOut()}, {plain, timedOut()}, {plain, timedOut()}}, {6}},
        {"no connection, other codes and domains count nothing",
         {{field, Error::make(Error::kURLDomain, net::kURLErrorNotConnectedToInternet, "offline")},
          {field, Error::make(Error::kURLDomain, -1004, "cannot connect")},
          {field, Error::make("KLVAPIErrorDomain", net::kURLErrorTimedOut, "other domain")},
          {field, timedOut()}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int index = 0;
        std::vector<int> calls;
        KLVOfflineModeDetectorAPIErrorHandler handler([&] { calls.push_back(index); });
        for (const auto& [url, error] : c.failures) {
            ++index;
            handler.didFailRequest(net::URLRequest(url), error);
        }
        EXPECT_EQ(calls, c.enablesAfter);
    }
}

TEST_F(OfflineModeDetectorTest, TimeOutsSwitchOnOnceAndAfterTheNetworkReturnedCountAfresh) {
    observe(KLVOfflineModeDetector::create(nullptr, KLVAPI::create().get()));
    auto& handler = *detector->apiErrorHandler();
    // From a background thread, as the backend client reports.
    globalQueue().sync([&] {
        handler.didFailRequest(net::URLRequest("https://maps.example/mapDataPng/1"), timedOut());
        handler.didFailRequest(net::URLRequest("https://maps.example/getTimePeriod"), timedOut());
        handler.didFailRequest(net::URLRequest("https://api.example/rpc"), timedOut());
    });
    ASSERT_TRUE(RunLoop::runUntil([&] { return !seen.empty(); }));
    pump();
    const Seen enabled{KLVOfflineModeDetectorEnableOfflineModeNotification, true, true, true};
    EXPECT_EQ(seen, (std::vector<Seen>{enabled}));
    detector->p_reachable();
    // One slow request after the network came back is not a lost connection.
    handler.didFailRequest(net::URLRequest("https://api.example/rpc"), timedOut());
    pump();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(detector->offlineModeActive());
    EXPECT_EQ(handler.count(), 1u);
    // Two more timed-out map requests are (1 + 5 + 5).
    handler.didFailRequest(net::URLRequest("https://maps.example/mapDataPng/1"), timedOut());
    handler.didFailRequest(net::URLRequest("https://maps.example/mapDataPng/2"), timedOut());
    pump();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].name, KLVOfflineModeDetectorEnableOfflineModeNotification);
    EXPECT_TRUE(detector->offlineModeActive());
}

// Time-outs switch offline mode on while the route tables still show a network. Steady tables,
// read every 5 s, do not end it; the next transfer that gets through does.
TEST_F(OfflineModeDetectorTest, OfflineModeFromTimeOutsLastsUntilATransferGetsThrough) {
    kelvra::testing::ScopedVirtualClock clock;
    kelvra::testing::TempDir tables;
    std::ofstream(tables / "route") << "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n"
                                    << "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
    net::Reachability source{{tables / "route", tables / "ipv6_route", 5.0}};
    ASSERT_TRUE(source.isReachable());
    auto api = KLVAPI::create();
    observe(KLVOfflineModeDetector::create(std::make_shared<net::ReachabilityMonitor>(source), api.get()));
    detector->startDetector();
    // The monitor holds `source`: it stops and goes first, whichever way the test ends.
    const std::shared_ptr<void> stop(nullptr, [this](void*) {
        detector->stopDetector();
        detector.reset();
    });
    auto& handler = *detector->apiErrorHandler();
    globalQueue().sync([&] {
        handler.didFailRequest(net::URLRequest("https://maps.example/mapDataPng/1"), timedOut());
        handler.didFailRequest(net::URLRequest("https://maps.example/getTimePeriod"), timedOut());
    });
    ASSERT_TRUE(RunLoop::runUntil([&] { return !seen.empty(); }));
    EXPECT_TRUE(detector->offlineModeActive());
    EXPECT_FALSE(source.isReachable());

    for (int i = 0; i < 12; ++i) clock.advance(5);
    source.refresh();
    pump();
    EXPECT_TRUE(detector->offlineModeActive()) << "the tables did not change";

    source.noteTransferSucceeded("http://127.0.0.1:8080/apiV9.php?method=getSpot");
    ASSERT_TRUE(RunLoop::runUntil([&] { return seen.size() >= 2; }));
    pump();
    // The monitor's reports reach the detector on a background queue, and the detector reads the
    // network as it stands then: the report of the time-outs, when it comes only after the
    // transfer, reads the network as back and is announced too.
    const Seen enabled{KLVOfflineModeDetectorEnableOfflineModeNotification, true, true, true};
    const Seen disabled{KLVOfflineModeDetectorDisableOfflineModeNotification, false, true, true};
    ASSERT_LE(seen.size(), 3u);
    EXPECT_EQ(seen[0], enabled);
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], disabled) << i;
    EXPECT_FALSE(detector->offlineModeActive());
    EXPECT_EQ(handler.count(), 0u);
}

}  // namespace
}  // namespace kelvra
