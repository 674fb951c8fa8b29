/*
 * Checks where and when KLVRunOnMainThread runs a block. Called on the main thread, it runs the
 * block before returning; called elsewhere, it leaves the block on the main queue until the run
 * loop turns. The tests therefore drive the run loop by hand and compare the order of results
 * before and after.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/klv_run_on_main_thread.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/thread_check.h"

namespace kelvra::testing {
namespace {

TEST(RunOnMainThread, OnTheMainThreadTheBlockRunsAtOnceAheadOfQueuedWork) {
    std::vector<std::string> order;
    MainQueue::shared().async([&] { order.push_back("queued"); });
    KLVRunOnMainThread([&] { order.push_back("direct"); });
    EXPECT_EQ(order, std::vector<std::string>{"direct"});
    RunLoop::runPending();
    EXPECT_EQ(order, (std::vector<std::string>{"direct", "queued"}));
}

TEST(RunOnMainThread, FromAnotherThreadTheBlockRunsLaterOnTheMainThreadInOrder) {
    std::vector<int> order;
    std::atomic<bool> ranBeforeReturn{false};
    std::atomic<int> offMain{0};
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            // `i` is copied because the block runs after the loop has ended.
            KLVRunOnMainThread([&, i] {
                if (!isMainThread()) ++offMain;
                order.push_back(i);
            });
        }
        ranBeforeReturn = !order.empty();
    });
    // While the main thread waits here it runs no blocks, so the worker can read `order` without a
    // lock.
    worker.join();
    EXPECT_FALSE(ranBeforeReturn);
    RunLoop::runUntil([&] { return order.size() == 3; }, 5);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(offMain, 0);
}

TEST(RunOnMainThread, AnEmptyBlockDoesNothing) {
    // Comparing the count before and after shows that an empty block is not even queued, from
    // either thread.
    const auto pending = MainQueue::shared().pendingCount();
    KLVRunOnMainThread(nullptr);
    std::thread([] { KLVRunOnMainThread({}); }).join();
    EXPECT_EQ(MainQueue::shared().pendingCount(), pending);
}

}  // namespace
}  // namespace kelvra::testing
