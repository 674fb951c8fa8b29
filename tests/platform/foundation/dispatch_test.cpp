#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/diagnostic_log.h"
#include "platform/foundation/first_frame_hold.h"
#include "platform/foundation/main_queue_stalls.h"
#include "platform/foundation/worker_idle.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/thread_check.h"
#include "recorder.h"

namespace kelvra {
namespace {

using testing::Recorder;

TEST(SerialQueue, KeepsEachPostersOrderAndRunsOneTaskAtATime) {
    auto queue = SerialQueue::create("test.serial");
    constexpr int kThreads = 8;
    constexpr int kPerThread = 2000;
    std::vector<std::pair<int, int>> seen;  // touched only by the queue's tasks
    std::atomic<int> running{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> done{0};

    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                queue->async([&, t, i] {
                    if (running.fetch_add(1) != 0) overlaps.fetch_add(1);
                    EXPECT_TRUE(queue->isCurrent());
                    seen.emplace_back(t, i);
                    running.fetch_sub(1);
                    done.fetch_add(1);
                });
            }
        });
    }
    for (auto& p : posters) p.join();
    queue->sync([] {});  // every task posted before this one has run

    EXPECT_EQ(overlaps.load(), 0);
    ASSERT_EQ(seen.size(), static_cast<size_t>(kThreads * kPerThread));
    std::vector<int> next(kThreads, 0);
    for (auto [t, i] : seen) {
        ASSERT_EQ(i, next[t]) << "poster " << t << " out of order";
        ++next[t];
    }
    EXPECT_FALSE(queue->isCurrent());
}

TEST(SerialQueue, SyncFromItsOwnTaskRunsInline) {
    auto queue = SerialQueue::create("test.reentrant");
    std::vector<int> order;
    queue->sync([&] {
        order.push_back(1);
        queue->sync([&] { order.push_back(2); });
        order.push_back(3);
    });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(SerialQueue, StaysAliveWhileTasksWait) {
    Recorder<int> ran;
    {
        auto queue = SerialQueue::create("test.dropped");
        for (int i = 0; i < 100; ++i) queue->async([&ran, i] { ran.add(i); });
    }
    ASSERT_TRUE(ran.waitForCount(100));
    EXPECT_EQ(ran.values().back(), 99);
}

TEST(MainQueue, RunsBackgroundPostsOnTheMainThreadInOrder) {
    ASSERT_TRUE(isMainThread());
    std::vector<int> order;
    std::atomic<bool> offMain{false};
    std::thread poster([&] {
        for (int i = 0; i < 50; ++i) {
            MainQueue::shared().async([&, i] {
                if (!isMainThread()) offMain = true;
                order.push_back(i);
            });
        }
    });
    poster.join();
    EXPECT_TRUE(RunLoop::runUntil([&] { return order.size() == 50; }));
    EXPECT_FALSE(offMain.load());
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
}

TEST(MainQueue, WakesItsPumpOncePerDrainAndLeavesLaterPostsForTheNextDrain) {
    auto& main = MainQueue::shared();
    RunLoop::runPending();
    std::atomic<int> wakes{0};
    main.setWakeHandler([&] { wakes.fetch_add(1); });
    std::vector<int> ran;
    main.async([&] {
        ran.push_back(1);
        main.async([&] { ran.push_back(3); });  // posted during the drain
    });
    main.async([&] { ran.push_back(2); });
    EXPECT_EQ(wakes.load(), 1);  // coalesced
    EXPECT_EQ(main.drain(), 2u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(wakes.load(), 2);  // the task posted meanwhile asked for another drain
    EXPECT_EQ(main.drain(), 1u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    main.setWakeHandler({});
}

void postedFromANamedFunction(std::vector<std::string>& names) {
    MainQueue::shared().async([&names] { names.push_back("ran"); });
}

TEST(MainQueueStalls, EachTaskAtTheThresholdIsHandedOverByTheNameOfWhatPostedIt) {
    std::vector<MainQueueStall> stalls;
    std::vector<std::string> ran;
    // Threshold 0: every task counts, however fast.
    setMainQueueStallHandler(0, [&stalls](const MainQueueStall& stall) { stalls.push_back(stall); });
    postedFromANamedFunction(ran);
    RunLoop::runPending();
    ASSERT_EQ(stalls.size(), 1u);
    EXPECT_NE(stalls[0].name.find("postedFromANamedFunction"), std::string::npos) << stalls[0].name;
    EXPECT_GE(stalls[0].milliseconds, 0);
    // Far above what a task takes: nothing; an empty handler: nothing either.
    setMainQueueStallHandler(60'000, [&stalls](const MainQueueStall& stall) { stalls.push_back(stall); });
    postedFromANamedFunction(ran);
    RunLoop::runPending();
    setMainQueueStallHandler(0, nullptr);
    postedFromANamedFunction(ran);
    RunLoop::runPending();
    EXPECT_EQ(stalls.size(), 1u);
    EXPECT_EQ(ran.size(), 3u);
}

TEST(MainQueueStalls, TheStallLogWritesTheNameAndDuration) {
    std::vector<std::string> lines;
    setDiagnosticLogSink([&lines](DiagnosticLevel, const std::string& line) { lines.push_back(line); });
    setMainQueueStallLogging(true);
    // The log's own threshold is 16 ms: a task that takes longer is logged (real time by design).
    MainQueue::shared().async([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    MainQueue::shared().async([] {});
    RunLoop::runPending();
    setMainQueueStallLogging(false);
    setDiagnosticLogSink(nullptr);
    ASSERT_GE(lines.size(), 1u);  // the empty task too, when the machine stalled it
    EXPECT_EQ(lines[0].rfind("main-queue task ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("TheStallLogWritesTheNameAndDuration"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(" ms"), std::string::npos) << lines[0];
}

TEST(RunLoop, GivesUpAfterTheTimeoutWhenTheConditionNeverHolds) {
    EXPECT_FALSE(RunLoop::runUntil([] { return false; }, 0.01));
}

TEST(GlobalQueue, RunsTasksOffTheMainThreadAndKnowsItIsCurrent) {
    Recorder<bool> results;
    auto& queue = globalQueue(QualityOfService::Utility);
    queue.async([&] { results.add(!isMainThread() && queue.isCurrent() &&
                                   !globalQueue(QualityOfService::Background).isCurrent()); });
    ASSERT_TRUE(results.waitForCount(1));
    EXPECT_TRUE(results.values()[0]);
}

// What the program does before it takes down the toolkit: waiting ends once the last task, also one
// a serial queue hands on, has finished; a task that does not end only holds it up to the limit.
TEST(GlobalQueue, WaitingForIdleWorkersSeesTheLastTaskEndAndGivesUpOnOneThatDoesNot) {
    std::atomic<int> finished{0};
    auto serial = SerialQueue::create("idle.test");
    for (int i = 0; i < 3; ++i) {
        serial->async([&finished] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            ++finished;
        });
    }
    EXPECT_TRUE(waitForWorkersIdle(10.0));
    EXPECT_EQ(finished.load(), 3);

    std::atomic<bool> release{false};
    globalQueue().async([&release] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    EXPECT_FALSE(waitForWorkersIdle(0.05));
    release = true;
    EXPECT_TRUE(waitForWorkersIdle(10.0));
}

// At the process's end: once the workers stop, what is queued later never starts (a download that
// finishes late would decode into a toolkit being taken down), and a `sync` on a queue they serve
// runs on the caller instead of waiting for ever. In a child process, since the stop is for good.
TEST(GlobalQueueDeathTest, StoppedWorkersStartNothingMoreAndSyncRunsOnTheCaller) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atomic<int> ran{0};
            auto serial = SerialQueue::create("stop.test");
            serial->async([&ran] {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                ++ran;
            });
            const bool idle = stopWorkers(10.0);
            globalQueue().async([&ran] { ran += 10; });
            serial->async([&ran] { ran += 100; });
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const auto caller = std::this_thread::get_id();
            bool onCaller = false;
            serial->sync([&] { onCaller = std::this_thread::get_id() == caller; });
            std::fprintf(stderr, "idle %d, ran %d, sync on the caller %d\n", idle, ran.load(), onCaller);
            std::_Exit(idle && ran == 1 && onCaller ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "idle 1, ran 1, sync on the caller 1");
}

// A task still running when the wait for idle runs out ends before the stop returns: it may be
// using the toolkit that the process takes down next. What waits behind it never starts.
TEST(GlobalQueueDeathTest, AStopOutlastsTheTasksAlreadyRunning) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atomic<bool> started{false};
            std::atomic<int> ran{0};
            auto serial = SerialQueue::create("stop.running");
            serial->async([&] {
                started = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(600));
                ++ran;
            });
            serial->async([&ran] { ran += 10; });
            while (!started) std::this_thread::yield();
            const bool stoppedIdle = stopWorkers(0.4);  // runs out while the first task sleeps
            const int ranAtStop = ran.load();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::fprintf(stderr, "idle %d, ran at the stop %d, ran later %d\n", stoppedIdle, ranAtStop, ran.load());
            std::_Exit(stoppedIdle && ranAtStop == 1 && ran == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "idle 1, ran at the stop 1, ran later 1");
}

TEST(DispatchGroup, NotifiesOnceAllWorkHasLeft) {
    DispatchGroup group;
    std::atomic<int> finished{0};
    Recorder<int> notified;
    for (int i = 0; i < 20; ++i) group.async(globalQueue(), [&] { finished.fetch_add(1); });
    group.enter();  // work outside any queue
    group.notify(globalQueue(), [&] { notified.add(finished.load()); });
    group.leave();
    ASSERT_TRUE(notified.waitForCount(1));
    EXPECT_EQ(notified.values()[0], 20);
    EXPECT_TRUE(group.wait(1.0));

    // An empty group notifies at once.
    group.notify(globalQueue(), [&] { notified.add(-1); });
    ASSERT_TRUE(notified.waitForCount(2));
}

TEST(DispatchOnce, RunsTheBlockOnceAcrossThreads) {
    OnceToken token;
    std::atomic<int> runs{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([&] { dispatchOnce(token, [&] { runs.fetch_add(1); }); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(runs.load(), 1);
}

#ifdef KELVRA_DEBUG_CHECKS
TEST(ThreadAffinityDeathTest, MainThreadOnlyCallsStopTheProgramOffTheMainThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::thread t([] { RunLoop::runUntil([] { return true; }); });
            t.join();
        },
        "thread affinity violated: RunLoop::runUntil");
    ThreadAffinity affinity;
    affinity.check("owner");  // fine on its own thread
    EXPECT_DEATH(
        {
            std::thread t([&] { affinity.check("TestView"); });
            t.join();
        },
        "TestView");
}
#endif

// The hold ends on every way out of a test.
struct ScopedFirstFrameHold {
    ScopedFirstFrameHold() { holdUntilFirstFrame(); }
    ~ScopedFirstFrameHold() { releaseFirstFrameHold(); }
};

// Work the first frame does not show runs at once without a hold; during one it waits and comes
// to the main queue, in its order, once the frame is drawn (once: a second release posts nothing).
TEST(FirstFrameHold, WorkWaitsForTheFrameAndComesInItsOrder) {
    std::vector<int> ran;
    runAfterFirstFrame([&] { ran.push_back(0); });
    EXPECT_EQ(ran, std::vector<int>{0});
    {
        ScopedFirstFrameHold hold;
        EXPECT_TRUE(firstFrameAwaited());
        runAfterFirstFrame([&] { ran.push_back(1); });
        runAfterFirstFrame([&] { ran.push_back(2); });
        RunLoop::runPending();
        EXPECT_EQ(ran, std::vector<int>{0});
        const std::size_t waiting = MainQueue::shared().pendingCount();
        releaseFirstFrameHold();
        EXPECT_FALSE(firstFrameAwaited());
        EXPECT_EQ(MainQueue::shared().pendingCount(), waiting + 2);
    }
    RunLoop::runPending();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
}

// During the hold the workers run at the lowest priority, apart from a task the main thread waits
// for; afterwards they run at the main thread's priority again. (Only where the process may raise
// a priority back: elsewhere nothing is lowered.)
TEST(FirstFrameHold, WorkersGiveWayUntilTheFrameButNotToAWaitingMainThread) {
    const int normal = ::getpriority(PRIO_PROCESS, 0);
    const auto workerNice = [](DispatchQueue& queue, bool wait) {
        std::atomic<int> nice{-100};
        const Task read = [&nice] { nice = ::getpriority(PRIO_PROCESS, 0); };
        if (wait) {
            queue.sync(read);
        } else {
            queue.async(read);
            EXPECT_TRUE(waitForWorkersIdle(5.0));
        }
        return nice.load();
    };
    auto serial = SerialQueue::create("first-frame");
    {
        ScopedFirstFrameHold hold;
        if (!firstFrameHoldLowersThreads()) GTEST_SKIP() << "this process may not raise a priority back";
        EXPECT_EQ(workerNice(globalQueue(), false), kFirstFrameHeldNice);
        EXPECT_EQ(workerNice(*serial, true), normal);
        EXPECT_EQ(workerNice(*serial, false), kFirstFrameHeldNice);
        EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), normal);  // the main thread keeps its own
    }
    EXPECT_EQ(workerNice(globalQueue(), false), normal);
    EXPECT_EQ(workerNice(*serial, false), normal);
}

// The hold lowers the program's own background threads, found by their names, and leaves the
// threads that help the main thread draw alone (it waits for them); all are as before afterwards.
TEST(FirstFrameHold, OnlyTheProgramsBackgroundThreadsGiveWay) {
    struct Case {
        const char* name;
        bool lowered;
    };
    for (const Case c : {Case{"kelvra-transfer", true}, Case{"Thread (pooled)", false}}) {
        SCOPED_TRACE(c.name);
        std::atomic<int> asked{0};
        std::atomic<int> nice{-100};
        std::atomic<bool> named{false};
        std::thread thread([&] {
            pthread_setname_np(pthread_self(), c.name);
            named = true;
            for (int seen = 0; seen < 2;) {
                if (asked.load() > seen) {
                    nice = ::getpriority(PRIO_PROCESS, 0);
                    ++seen;
                }
                std::this_thread::yield();
            }
        });
        const auto niceNow = [&](int question) {
            nice = -100;
            asked = question;
            while (nice.load() == -100) std::this_thread::yield();
            return nice.load();
        };
        const int normal = ::getpriority(PRIO_PROCESS, 0);
        while (!named.load()) std::this_thread::yield();
        {
            ScopedFirstFrameHold hold;
            if (!firstFrameHoldLowersThreads()) {
                asked = 2;
                thread.join();
                GTEST_SKIP() << "this process may not raise a priority back";
            }
            EXPECT_EQ(niceNow(1), c.lowered ? kFirstFrameHeldNice : normal);
        }
        EXPECT_EQ(niceNow(2), normal);
        thread.join();
    }
}

}  // namespace
}  // namespace kelvra
