// The offline mode detector: the flag and its two events, as reachability reports arrive.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/offline/klv_offline_mode_detector.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "pump.h"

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

class OfflineModeDetectorTest : public ::testing::Test {
protected:
    void start(bool initiallyOffline) {
        detector = std::make_shared<KLVOfflineModeDetector>(initiallyOffline);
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

}  // namespace
}  // namespace kelvra
