/*
 * Checks how Reachability forms one status from two sources: the system's route tables and the
 * outcome of transfers. The parser of the tables is tested alone on literal text; the other tests
 * put the tables in a temporary directory and rewrite them there. Tests that involve polling use a
 * virtual clock, and a poll comes due every 5 s. Handlers and polls run on other threads, so the
 * tests wait for recorded calls, or for a pipe to be opened, before they go on.
 */
#include "platform/net/reachability.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "platform/net/url_error.h"
#include "recorder.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra::net {
namespace {

using testing::Recorder;
using testing::TempDir;

// The heading of the Linux IPv4 route table, whose columns are separated by tabs; the rows below
// follow its order.
const char* kHeader = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
// The first row is a default route because destination and mask are both zero, and its flags 0003
// contain the bit 0001 for "up". The second is a route to one subnet.
const std::string kDefaultOnEth0 = std::string(kHeader) +
                                   "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                                   "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
// The same subnet row alone. Writing this over the table above takes the default route away and
// leaves the interface in place.
const std::string kSubnetOnly = std::string(kHeader) + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";

TEST(RouteTableTest, ADefaultRouteOnAnInterfaceThatIsUpMeansANetwork) {
    struct Case {
        std::string name;
        std::string text;
        // Chooses the format: the IPv6 table has no heading, gives the prefix length as its own
        // column and names the interface last.
        bool ipv6;
        bool expected;
    };
    // A zero destination is not enough by itself. The route on lo does not count, nor does the one
    // with flags 0002, which lack the "up" bit, and text that is no table gives false. In the IPv6
    // rows a prefix length of 00 marks the default route, while 40 marks an ordinary prefix.
    const Case cases[] = {
        {"default route on eth0", kDefaultOnEth0, false, true},
        {"subnet route only", kSubnetOnly, false, false},
        {"default route on loopback", std::string(kHeader) + "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n", false, false},
        {"default route not up", std::string(kHeader) + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", false, false},
        {"header only", kHeader, false, false},
        {"garbage", "eth0 zz yy\n\n\t\n", false, false},
        {"ipv6 default route", "00000000000000000000000000000000 00 00000000000000000000000000000000 00 fd000000000000000000000000000001 00000400 00000002 00000000 00000003     eth0\n", true, true},
        {"ipv6 unreachable default on lo", "00000000000000000000000000000000 00 00000000000000000000000000000000 00 00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n", true, false},
        {"ipv6 prefix route", "fd000000000000000000000000000000 40 00000000000000000000000000000000 00 00000000000000000000000000000000 00000100 00000001 00000000 00000001     eth0\n", true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(routeTableHasDefaultRoute(c.text, c.ipv6), c.expected) << c.name;
    }
}

class ReachabilityTest : public ::testing::Test {
protected:
    // Replaces the whole table. The stream ends with the statement, so the text is written out
    // before a test asks for a new reading.
    void writeRoutes(const std::string& text) {
        std::ofstream(dir_ / "route") << text;
    }
    // No test writes ipv6_route, so the IPv4 table alone decides here. The tables are read every 5
    // s.
    Reachability::Options options() {
        return Reachability::Options{dir_ / "route", dir_ / "ipv6_route", 5.0};
    }
    TempDir dir_;
};

TEST_F(ReachabilityTest, TheNewestEvidenceDecides) {
    writeRoutes(kDefaultOnEth0);
    Reachability reachability(options());
    // No transfer has been reported yet, so the answer comes from the table.
    EXPECT_TRUE(reachability.isReachable());

    struct Step {
        std::string what;
        std::function<void()> act;
        NetworkStatus expected;
    };
    // The steps share one object and build on each other, so their order matters. A changed table
    // overrules earlier transfers, an unchanged one does not. In the last steps a failed lookup
    // with a URL counts only against a host that has answered before: pics.invalid never did,
    // while api.example.com did and is recognised despite another port, user and path.
    const Step steps[] = {
        {"no route to the network", [&] { reachability.noteTransferFailed(urlError(kURLErrorNotConnectedToInternet)); }, NetworkStatus::NotReachable},
        {"unchanged tables do not overrule it", [&] { reachability.refresh(); }, NetworkStatus::NotReachable},
        {"a transfer got through", [&] { reachability.noteTransferSucceeded(); }, NetworkStatus::Reachable},
        {"a refused connection reached its host", [&] { reachability.noteTransferFailed(urlError(kURLErrorCannotConnectToHost)); }, NetworkStatus::Reachable},
        {"a slow server", [&] { reachability.noteTransferFailed(urlError(kURLErrorTimedOut)); }, NetworkStatus::Reachable},
        {"requests keep timing out", [&] { reachability.noteRequestsTimingOut(); }, NetworkStatus::NotReachable},
        {"unchanged tables do not overrule that either", [&] { reachability.refresh(); }, NetworkStatus::NotReachable},
        {"a transfer got through again", [&] { reachability.noteTransferSucceeded(); }, NetworkStatus::Reachable},
        {"the default route went away", [&] { writeRoutes(kSubnetOnly); reachability.refresh(); }, NetworkStatus::NotReachable},
        {"a transfer got through all the same", [&] { reachability.noteTransferSucceeded(); }, NetworkStatus::Reachable},
        {"names stop resolving", [&] { reachability.noteTransferFailed(urlError(kURLErrorCannotFindHost)); }, NetworkStatus::NotReachable},
        {"the default route came back", [&] { writeRoutes(kDefaultOnEth0); reachability.refresh(); }, NetworkStatus::Reachable},
        {"a picture on a host that never resolved",
         [&] { reachability.noteTransferFailed(urlError(kURLErrorCannotFindHost, "https://pics.invalid/a.jpg")); },
         NetworkStatus::Reachable},
        {"the backend's host answered", [&] { reachability.noteTransferSucceeded("https://api.example.com:8443/apiV9.php?m=1"); }, NetworkStatus::Reachable},
        {"the backend's host stops resolving",
         [&] { reachability.noteTransferFailed(urlError(kURLErrorCannotFindHost, "https://u@api.example.com/other")); },
         NetworkStatus::NotReachable},
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(reachability.status(), step.expected) << step.what;
    }
}

TEST_F(ReachabilityTest, AMonitorHearsRouteChangesOnItsQueue) {
    testing::ScopedVirtualClock clock;
    writeRoutes(kDefaultOnEth0);
    Reachability reachability(options());
    auto queue = SerialQueue::create("test.reachability");
    Recorder<std::string> heard;
    auto monitor = std::make_shared<ReachabilityMonitor>(reachability);
    // Records the wrong queue as its own text, so the comparison at the end checks the place of
    // each call along with its order.
    monitor->setReachableHandler([&] { heard.add(queue->isCurrent() ? "reachable" : "wrong queue"); });
    monitor->setUnreachableHandler([&] { heard.add(queue->isCurrent() ? "unreachable" : "wrong queue"); });
    monitor->startNotifier(*queue);

    writeRoutes(kSubnetOnly);
    clock.advance(5);  // the next reading of the tables
    // The clock jumps at once, but the handler runs on the queue's thread, so the test has to wait
    // for it in real time.
    ASSERT_TRUE(heard.waitForCount(1));
    EXPECT_FALSE(monitor->isReachable());
    writeRoutes(kDefaultOnEth0);
    clock.advance(5);
    ASSERT_TRUE(heard.waitForCount(2));
    // The first entry is the loss of the route: starting the notifier while the network was
    // reachable made no call of its own.
    EXPECT_EQ(heard.values(), (std::vector<std::string>{"unreachable", "reachable"}));

    monitor->stopNotifier();
    // This failure would turn the status to NotReachable, so a monitor still listening would call
    // its handler.
    reachability.noteTransferFailed(urlError(kURLErrorNotConnectedToInternet));
    Recorder<bool> drained;
    // The queue is serial, so once this task has run, a call posted before it would have been
    // recorded.
    queue->async([&] { drained.add(true); });
    ASSERT_TRUE(drained.waitForCount(1));
    EXPECT_EQ(heard.size(), 2u);
}

// A poll that is reading the tables when the object ends finishes before the end returns: the
// table here is a pipe, so the poll waits inside its read until the test has written it.
TEST_F(ReachabilityTest, AnEndWaitsForAPollThatIsReadingTheTables) {
    testing::ScopedVirtualClock clock;
    writeRoutes(kDefaultOnEth0);
    // Held by pointer, so the test can end the object at a chosen moment and from another thread.
    auto reachability = std::make_unique<Reachability>(options());
    reachability->addObserver(globalQueue(), [](NetworkStatus) {});
    // The pipe takes the file's place only now, so a reading made while the object was being set
    // up cannot block on it.
    std::filesystem::remove(dir_ / "route");
    ASSERT_EQ(::mkfifo((dir_ / "route").c_str(), 0600), 0);
    clock.advance(5);  // the poll is posted and opens the pipe

    // Opening the writing end succeeds once the poll has the reading end; it then reads until the
    // writing end closes.
    int fd = -1;
    // A non-blocking open for writing fails as long as nobody has the pipe open for reading. A
    // thousand tries 10 ms apart give the poll about 10 s to get there.
    for (int i = 0; i < 1000 && fd < 0; ++i) {
        fd = ::open((dir_ / "route").c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(fd, 0) << "the poll never read the tables";

    std::atomic<bool> ended{false};
    // The end has to wait for the poll, and the poll waits for this test to write, so the end
    // needs a thread of its own or neither could go on.
    std::thread end([&] {
        reachability.reset();
        ended = true;
    });
    // Real time, which the virtual clock does not touch: it gives an end that fails to wait the
    // chance to show itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(ended) << "the object ended under a running poll";
    // The rows let the poll read on, and closing the descriptor afterwards gives it the end of the
    // file, so its read can finish.
    ASSERT_EQ(::write(fd, kSubnetOnly.data(), kSubnetOnly.size()), static_cast<ssize_t>(kSubnetOnly.size()));
    ::close(fd);
    // Returns only when the object has ended, so the flag is settled before the last check.
    end.join();
    EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace kelvra::net
