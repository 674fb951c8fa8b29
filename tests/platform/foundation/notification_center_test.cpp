/*
 * Follows notifications from a post to the observers that match by name and, optionally, by
 * object. A plain post calls its observers before it returns, while an async post or an observer
 * with its own queue is served later. Registrations are keyed by an address or token, and removal
 * has to hold even for deliveries already under way or queued. The tests use local variables as
 * observer keys, and their addresses serve as identity.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/thread_check.h"
#include "recorder.h"

namespace kelvra {
namespace {

struct Spot {
    std::string name;
};

struct Listener {
    std::vector<std::string> heard;
};

TEST(NotificationCenter, SyncPostReachesMatchingObserversOnThePostingThreadWithObjectAndUserInfo) {
    NotificationCenter center;
    auto spot = std::make_shared<Spot>(Spot{"Tarifa"});
    auto otherSpot = std::make_shared<Spot>(Spot{"Dakhla"});
    std::vector<std::string> heard;
    int anyName = 0;
    center.addObserver(&heard, "kEventShouldShowSpot", [&](const Notification& n) {
        auto s = n.objectAs<Spot>();
        heard.push_back((s ? s->name : "?") + ":" + n.userInfo.value("source", ""));
    });
    // Same key and name as the registration above, but limited to one object, so the second post,
    // which carries the other spot, passes it by. Both entries go with a single removal later.
    center.addObserver(&heard, "kEventShouldShowSpot",
                       [&](const Notification&) { heard.push_back("from Tarifa only"); }, spot.get());
    // An empty name matches every name, which is why this counter also sees "somethingElse".
    center.addObserver(&anyName, "", [&](const Notification&) { ++anyName; });

    center.post("kEventShouldShowSpot", spot, {{"source", "map"}});
    center.post("kEventShouldShowSpot", otherSpot, {{"source", "list"}});
    // Posted without object or details; only the observer for all names is called.
    center.post("somethingElse");
    EXPECT_EQ(heard, (std::vector<std::string>{"Tarifa:map", "from Tarifa only", "Dakhla:list"}));
    EXPECT_EQ(anyName, 3);

    center.removeObserver(&heard);  // every registration of that observer
    center.post("kEventShouldShowSpot", spot);
    EXPECT_EQ(heard.size(), 3u);
    EXPECT_EQ(anyName, 4);
}

TEST(NotificationCenter, AsyncPostArrivesLaterOnTheMainThread) {
    NotificationCenter center;
    testing::Recorder<bool> onMain;
    center.addObserver(&onMain, "later", [&](const Notification&) { onMain.add(isMainThread()); });
    std::thread([&] { center.postAsync("later"); }).join();
    // The posting thread has already ended, yet nothing has arrived: delivery needs the main run
    // loop, which turns only in the next step.
    EXPECT_EQ(onMain.size(), 0u);
    ASSERT_TRUE(RunLoop::runUntil([&] { return onMain.size() == 1; }));
    EXPECT_TRUE(onMain.values()[0]);
}

TEST(NotificationCenter, WeakObserversStopWhenTheyDieAndAreDropped) {
    NotificationCenter center;
    auto listener = std::make_shared<Listener>();
    std::weak_ptr<Listener> watch = listener;
    // The handler is handed the listener as a parameter. Capturing the shared pointer in the
    // lambda instead would keep the listener alive and the registration would never expire.
    center.addObserver<Listener>(listener, "tick",
                                 [](Listener& l, const Notification& n) { l.heard.push_back(n.name); });
    center.post("tick");
    EXPECT_EQ(listener->heard.size(), 1u);
    listener.reset();
    EXPECT_TRUE(watch.expired());  // the centre does not keep it alive
    center.post("tick");            // no call, and the dead registration goes
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST(NotificationCenter, RemovalDuringDeliveryStopsLaterCallsAndQueuedDelivery) {
    NotificationCenter center;
    auto queue = SerialQueue::create("observers");
    int first = 0, second = 0;
    bool queuedRan = false;
    const void* token = center.addObserverForName("e", nullptr, queue.get(), [&](const Notification&) {
        queuedRan = true;
    });
    // Runs before the second observer and removes it in the middle of the same post, so the
    // delivery loop must check that a registration still stands before each call.
    center.addObserver(&first, "e", [&](const Notification&) {
        ++first;
        center.removeObserver(&second);
    });
    center.addObserver(&second, "e", [&](const Notification&) { ++second; });

    // Occupying the serial queue makes the outcome certain: the delivery queued by the post cannot
    // start until this block returns, and by then its token has been removed.
    queue->sync([&] {
        center.post("e");            // the queued delivery waits behind this task...
        center.removeObserver(token);  // ...and is called off before it runs
    });
    // An empty task behind everything else on the serial queue; once it returns, a delivery that
    // was going to run would have run.
    queue->sync([] {});
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_FALSE(queuedRan);
}

}  // namespace
}  // namespace kelvra
