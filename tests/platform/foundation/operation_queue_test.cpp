/*
 * Drives operation queues through their scheduling rules: width, cancellation, dependencies,
 * priorities and operations that finish on their own signal. Most tests first stop progress,
 * either with a gate that a running block waits on or by suspending the queue. With the queue held
 * in a known state they check what has not run, then release it and wait for it to drain. The main
 * queue is the exception, since its work runs only while the main run loop turns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/foundation/operation_queue.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/thread_check.h"
#include "recorder.h"

namespace kelvra {
namespace {

using testing::Gate;
using testing::Recorder;

TEST(OperationQueue, WidthThreeNeverRunsAFourth) {
    OperationQueue queue("test.width");
    queue.setMaxConcurrentOperationCount(3);
    Gate gate;
    std::atomic<int> active{0};
    std::atomic<int> most{0};
    Recorder<int> started;
    for (int i = 0; i < 30; ++i) {
        queue.addOperation([&, i] {
            const int now = active.fetch_add(1) + 1;
            int seen = most.load();
            // Raises the recorded maximum without a lock. A failed exchange reloads the current
            // maximum into seen, so the loop ends either when this thread has stored its count or
            // when another has stored one at least as high.
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            started.add(i);
            // Holding every started block here keeps its place taken, so a fourth start would show
            // up as a count above three.
            gate.wait();
            active.fetch_sub(1);
        });
    }
    ASSERT_TRUE(started.waitForCount(3));
    EXPECT_EQ(started.size(), 3u);  // the rest wait for a free place
    // The count includes the three that are running as well as the 27 waiting.
    EXPECT_EQ(queue.operationCount(), 30u);
    gate.open();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(started.size(), 30u);
    EXPECT_EQ(most.load(), 3);
    EXPECT_EQ(queue.operationCount(), 0u);
}

TEST(OperationQueue, CancelledOperationsThatHaveNotStartedNeverRunNorComplete) {
    OperationQueue queue("test.cancel");
    queue.setMaxConcurrentOperationCount(1);
    Gate gate;
    Recorder<std::string> events;
    auto make = [&](const std::string& name) {
        auto op = std::make_shared<BlockOperation>([&events, name] { events.add("main " + name); });
        op->setCompletionBlock([&events, name] { events.add("done " + name); });
        return op;
    };
    // Takes the single place and keeps it, so that the operations added after it are still waiting
    // when one is cancelled.
    auto blocker = std::make_shared<BlockOperation>([&] { gate.wait(); });
    auto a = make("a"), b = make("b"), c = make("c"), early = make("early");
    early->cancel();  // cancelled before it was ever added
    queue.addOperation(blocker);
    for (auto& op : {a, b, c, early}) queue.addOperation(op);
    b->cancel();
    // A waiting operation is finished as soon as it is cancelled, without its block or its
    // completion block having run.
    EXPECT_TRUE(b->isFinished());
    EXPECT_TRUE(early->isFinished());
    gate.open();
    queue.waitUntilAllOperationsAreFinished();
    auto seen = events.values();
    // Sorted because a completion block and the next operation's block may be recorded in either
    // order; only what ran matters here.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"done a", "done c", "main a", "main c"}));

    // cancelAllOperations reaches the waiting ones too.
    Gate second;
    queue.addOperation([&] { second.wait(); });
    auto d = make("d");
    queue.addOperation(d);
    queue.cancelAllOperations();
    // Cancelling does not interrupt a block that is already running, so the gate has to open
    // before the wait below or it could hang.
    second.open();
    queue.waitUntilAllOperationsAreFinished();
    // Still the four events from before: the cancelled operation added neither its block nor its
    // completion.
    EXPECT_EQ(events.size(), 4u);
    EXPECT_TRUE(d->isCancelled());
}

TEST(OperationQueue, DependenciesAcrossQueuesAndCancelledDependenciesRelease) {
    OperationQueue first("test.first"), second("test.second");
    Recorder<std::string> order;
    auto a = std::make_shared<BlockOperation>([&] { order.add("a"); });
    auto b = std::make_shared<BlockOperation>([&] { order.add("b"); });
    auto gone = std::make_shared<BlockOperation>([&] { order.add("gone"); });
    auto c = std::make_shared<BlockOperation>([&] { order.add("c"); });
    b->addDependency(a);
    c->addDependency(gone);
    // Suspending the first queue keeps both dependencies unstarted, so nothing but the
    // cancellation can release c.
    first.setSuspended(true);
    first.addOperation(a);
    first.addOperation(gone);
    second.addOperation(b);
    second.addOperation(c);
    EXPECT_FALSE(b->isReady());
    gone->cancel();  // counts as finished: c may go
    ASSERT_TRUE(order.waitForCount(1));
    EXPECT_EQ(order.values(), (std::vector<std::string>{"c"}));
    first.setSuspended(false);
    // Waiting for the second queue is enough, because b finishes only after a has run on the
    // first.
    second.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(order.values(), (std::vector<std::string>{"c", "a", "b"}));
}

TEST(OperationQueue, StartsHigherPrioritiesFirstThenInOrderAdded) {
    OperationQueue queue("test.priority");
    queue.setMaxConcurrentOperationCount(1);
    // All six must be waiting before one is picked; on a live queue the first added would start at
    // once whatever its priority.
    queue.setSuspended(true);
    std::vector<std::string> order;  // one at a time: no lock needed
    const std::pair<const char*, OperationQueuePriority> ops[] = {
        {"low", OperationQueuePriority::Low},       {"normal1", OperationQueuePriority::Normal},
        {"veryHigh", OperationQueuePriority::VeryHigh}, {"normal2", OperationQueuePriority::Normal},
        {"high", OperationQueuePriority::High},     {"veryLow", OperationQueuePriority::VeryLow},
    };
    for (auto [name, priority] : ops) {
        auto op = std::make_shared<BlockOperation>([&order, name = std::string(name)] { order.push_back(name); });
        op->setQueuePriority(priority);
        queue.addOperation(op);
    }
    EXPECT_TRUE(order.empty());
    queue.setSuspended(false);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(order, (std::vector<std::string>{"veryHigh", "high", "normal1", "normal2", "low", "veryLow"}));
}

// An operation that stays executing until it is told to finish, as a network transfer does.
class PendingTransfer : public Operation {
public:
    // Tells the queue that returning from main() is not the end of the operation; it stays
    // executing until finish() is called.
    bool isAsynchronous() const override { return true; }
    void main() override { started.add(1); }
    // Lets a test decide from outside when the operation ends.
    void complete() { finish(); }
    Recorder<int> started;
};

TEST(OperationQueue, AsynchronousOperationsHoldTheirPlaceUntilTheyFinish) {
    OperationQueue queue("test.async");
    queue.setMaxConcurrentOperationCount(1);
    auto transfer = std::make_shared<PendingTransfer>();
    Recorder<int> next;
    std::atomic<bool> completed{false};
    transfer->setCompletionBlock([&] { completed = true; });
    queue.addOperation(transfer);
    queue.addOperation([&] { next.add(1); });
    ASSERT_TRUE(transfer->started.waitForCount(1));
    EXPECT_TRUE(transfer->isExecuting());
    // The only place is still held although main() has returned.
    EXPECT_EQ(next.size(), 0u);
    transfer->complete();
    ASSERT_TRUE(next.waitForCount(1));
    EXPECT_TRUE(transfer->isFinished());
    // The completion block is expected to have run by the time the next operation has started,
    // which is why this is checked without waiting.
    EXPECT_TRUE(completed.load());
}

TEST(OperationQueue, MainQueueRunsOperationsOnTheMainThread) {
    bool onMain = false;
    auto op = OperationQueue::mainQueue().addOperation([&] { onMain = isMainThread(); });
    // The test itself runs on the main thread, so it has to turn the loop for the operation to get
    // its chance.
    EXPECT_TRUE(RunLoop::runUntil([&] { return op->isFinished(); }));
    EXPECT_TRUE(onMain);
}

}  // namespace
}  // namespace kelvra
