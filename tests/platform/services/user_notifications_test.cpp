#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <vector>

#include "platform/foundation/run_loop.h"
#include "platform/services/app_sdks.h"
#include "platform/services/user_notifications.h"
#include "pump.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

// Eight bytes fill two groups; with five, the last group holds the single byte left over.
TEST(UserNotificationStandInTest, TokenIsPrintedInGroupsOfFourBytes) {
    EXPECT_EQ(RecordingUserNotificationCenter::printedToken({0xa1, 0xb2, 0xc3, 0xd4, 0xe5, 0xf6, 0xa7, 0xb8}),
              "<a1b2c3d4 e5f6a7b8>");
    EXPECT_EQ(RecordingUserNotificationCenter::printedToken({0x01, 0x02, 0x03, 0x04, 0x05}), "<01020304 05>");
}

TEST(UserNotificationStandInTest, RemoteRegistrationGivesTheSameTokenOfThirtyTwoBytesEachTime) {
    // With nullopt in place of a path the center has no file to keep its notifications in.
    auto platform = std::make_shared<RecordingUserNotificationCenter>(std::nullopt);
    std::vector<std::string> tokens;
    platform->setRegistrationHandler([&](const std::optional<std::string>& token, const std::optional<Error>&) {
        if (token) tokens.push_back(*token);
    });
    platform->registerForRemoteNotifications();
    platform->registerForRemoteNotifications();
    pump();
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0], tokens[1]);
    EXPECT_EQ(tokens[0].size(), 1 + 8 * 8 + 7 + 1);  // "<", 8 groups of 8 digits, 7 spaces, ">"
}

TEST(UserNotificationStandInTest, LocalNotificationsOutliveTheProcessAndAreDeliveredOnceWhenDue) {
    testing::TempDir dir;
    const auto file = dir.path() / "local_notifications.json";
    {
        // The inner scope destroys this center, so its writes are finished before the second one
        // opens the file, as after a restart.
        RecordingUserNotificationCenter first(file);
        LocalNotification soon;
        soon.title = "Soon";
        soon.userInfo = {{"type", "A"}};
        soon.fireDate = 100;
        LocalNotification later = soon;
        later.fireDate = 200;
        first.scheduleLocalNotification(soon);
        first.scheduleLocalNotification(later);
    }
    auto second = std::make_shared<RecordingUserNotificationCenter>(file);
    ASSERT_EQ(second->scheduledLocalNotifications().size(), 2u);
    EXPECT_EQ(second->scheduledLocalNotifications()[0].title, std::optional<std::string>("Soon"));

    std::vector<double> delivered;
    second->setDeliveryHandler([&](const LocalNotification& n) { delivered.push_back(n.fireDate); });
    // At time 150 the notification for 100 is due and the one for 200 is not. The repeated call
    // shows that a delivered one is no longer scheduled.
    second->deliverDueNotifications(150);
    second->deliverDueNotifications(150);
    pump();
    EXPECT_EQ(delivered, std::vector<double>{100});
    // The handler refers to the local `delivered`, so it is taken off before the center goes.
    second->setDeliveryHandler(nullptr);
    second.reset();  // what is still to write is written as it goes
    EXPECT_EQ(RecordingUserNotificationCenter(file).scheduledLocalNotifications().size(), 1u);
}

// Changes reach the file off the caller's thread, the last one included, without waiting for the
// center to go.
TEST(UserNotificationStandInTest, ChangesInARowReachTheFileOnItsQueue) {
    testing::TempDir dir;
    const auto file = dir.path() / "local_notifications.json";
    RecordingUserNotificationCenter center(file);
    for (int i = 0; i < 5; ++i) {
        LocalNotification n;
        // Each needs an identifier of its own, so that cancelling "n0" removes one and leaves n1
        // to n4.
        n.identifier = "n" + std::to_string(i);
        n.fireDate = 1000 + i;
        center.scheduleLocalNotification(n);
    }
    center.cancelLocalNotification("n0");
    // An earlier write may also hold four (n0 to n3): wait for the last state itself.
    const auto written = [&] {
        // A new center reads the file on each try, so the answer comes from the disk and not from
        // the memory of `center`.
        const auto kept = RecordingUserNotificationCenter(file).scheduledLocalNotifications();
        return kept.size() == 4 && kept.front().identifier == "n1";
    };
    // At most 500 waits of 10 ms, about 5 seconds. If they run out, the assertions below report
    // what the file holds.
    for (int wait = 0; wait < 500 && !written(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto kept = RecordingUserNotificationCenter(file).scheduledLocalNotifications();
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept.front().identifier, "n1");
}

TEST(PushServiceStandInTest, FirstPromptGivesASubscriptionAnnouncedToObservers) {
    auto push = std::make_shared<RecordingPushServiceClient>();
    int announced = 0;
    // Just its address is used, as the key under which the observer is added and removed.
    int owner = 0;
    push->addSubscriptionObserver(&owner, [&] { ++announced; });
    std::optional<bool> accepted;
    push->promptForPushNotifications([&](bool yes) { accepted = yes; });
    // A prompt without a callback is allowed, and since a subscription exists by then it must not
    // be announced again.
    push->promptForPushNotifications(nullptr);
    pump();
    EXPECT_EQ(accepted, std::optional<bool>(true));
    ASSERT_TRUE(push->subscriptionUserID());
    EXPECT_EQ(push->subscriptionUserID()->size(), 36u);
    EXPECT_EQ(announced, 1);
    push->removeSubscriptionObserver(&owner);
    // The id changes after the observer has been removed, so the count must stay at 1.
    push->setSubscriptionUserID("other");
    EXPECT_EQ(announced, 1);
}

}  // namespace
}  // namespace kelvra
