/*
 * Tests promises whose steps run on chosen dispatch queues. A value travels down a chain of steps,
 * an error passes over them to the next catch, and a cancellation runs neither and frees what was
 * waiting. Copies of a promise share one state that settles once, which lets another thread settle
 * the chain a test is watching. Steps without a named queue run on the main queue, so the tests
 * turn the run loop to let them through.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/foundation/promise.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/thread_check.h"

namespace kelvra {
namespace {

// Which queue each step ran on, in order; written by one step at a time.
struct Trail {
    std::vector<std::string> steps;
    // Records the label only if the step really runs on the queue it was meant for; otherwise
    // "elsewhere" makes the comparison fail.
    void mark(const DispatchQueue& queue, const std::string& what) {
        steps.push_back(what + "@" + (queue.isCurrent() ? queue.label() : "elsewhere"));
    }
};

TEST(Promise, ChainHopsToTheQueuesAskedFor) {
    auto serial = SerialQueue::create("serial");
    auto& utility = globalQueue(QualityOfService::Utility);
    auto& main = MainQueue::shared();
    Trail trail;
    bool done = false;
    Promise<int> source;
    // The value 21 becomes "42" on the serial queue, "42!" on the utility queue, and reaches the
    // main queue in that form.
    source.then(*serial, [&](int v) {
              trail.mark(*serial, "a");
              return std::to_string(v * 2);
          })
        .then(utility, [&](const std::string& s) {
            trail.mark(utility, "b");
            // A promise returned from a step is unwrapped: the next step waits for it and receives
            // its string, not the promise.
            return Promise<std::string>::resolved(s + "!");
        })
        .then([&](const std::string& s) {  // the default queue: main
            trail.mark(main, "c:" + s);
            done = true;
        });
    // The thread captures a copy of the promise, and settling that copy starts the chain attached
    // to the original.
    std::thread([source] { source.fulfill(21); }).join();
    ASSERT_TRUE(RunLoop::runUntil([&] { return done; }));
    EXPECT_EQ(trail.steps, (std::vector<std::string>{"a@serial", "b@global.utility", "c:42!@main"}));
}

TEST(Promise, RejectionSkipsThenAndReachesCatchOnItsQueue) {
    struct Case {
        const char* name;
        // A plain function pointer, so each promise is made only when its case runs.
        Promise<int> (*make)();
    };
    const Case cases[] = {
        {"pre-rejected", [] { return Promise<int>::rejected(Error::make("D", 5, "bad")); }},
        {"rejected later",
         [] {
             // The rejection may arrive before or after the continuations are attached; both
             // orders must give the same outcome.
             Promise<int> p;
             globalQueue().async([p] { p.reject(Error::make("D", 5, "bad")); });
             return p;
         }},
        {"rejected by a step",
         [] {
             return Promise<int>::resolved(1).then(globalQueue(), [](int) {
                 return Promise<int>::rejected(Error::make("D", 5, "bad"));
             });
         }},
        {"thrown by a step",
         [] {
             // An exception leaving a step turns into a rejection of the promise that step
             // produces, instead of escaping into the queue.
             return Promise<int>::resolved(1).then(globalQueue(), [](int) -> int {
                 throw std::runtime_error("bad");
             });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto catcher = SerialQueue::create("catcher");
        bool thenRan = false;
        std::optional<Error> caught;
        bool onCatcher = false;
        c.make()
            .then(globalQueue(), [&](int) { thenRan = true; })
            .catchError(*catcher, [&](const Error& e) {
                onCatcher = catcher->isCurrent();
                // The run loop condition reads this variable on the main thread, so it is also
                // written there; assigning it on the catcher queue would be a data race. It comes
                // last, after onCatcher is set.
                MainQueue::shared().async([&, e] { caught = e; });
            });
        ASSERT_TRUE(RunLoop::runUntil([&] { return caught.has_value(); }));
        EXPECT_FALSE(thenRan);
        EXPECT_TRUE(onCatcher);
        // The first three cases carry their own code 5, while the thrown exception arrives as an
        // error in the promise domain.
        EXPECT_TRUE(caught->code == 5 || caught->domain == "kelvra.promise") << *caught;
    }
}

TEST(Promise, CancelledPromiseRunsNeitherAndFreesItsContinuations) {
    // Serves as a lifetime probe: each continuation captures a copy, so the weak pointer expires
    // only when all of them have been destroyed.
    auto tracked = std::make_shared<int>(0);
    std::weak_ptr<int> watch = tracked;
    int calls = 0;
    Promise<int> source;
    auto tail = source.then([&calls, tracked](int) { ++calls; })
                    .then([&calls, tracked] { ++calls; })
                    .catchError([&calls, tracked](const Error&) { ++calls; });
    tracked.reset();
    EXPECT_FALSE(watch.expired());  // held by the waiting continuations

    EXPECT_TRUE(source.cancel());
    EXPECT_TRUE(watch.expired());  // released at once, before any queue runs
    // Cancelling the source reaches the far end of the chain, past the catch, whose handler is not
    // called.
    EXPECT_TRUE(tail.isCancelled());
    EXPECT_FALSE(source.fulfill(1));  // settled once
    // Gives a continuation that was queued by mistake the chance to run before the count is
    // checked.
    RunLoop::runPending();
    EXPECT_EQ(calls, 0);

    // A cancellation error cancels as well, and continuations added afterwards never run.
    Promise<int> other;
    other.reject(Error::cancelled());
    EXPECT_TRUE(other.isCancelled());
    other.then([&](int) { ++calls; }).catchError([&](const Error&) { ++calls; });
    RunLoop::runPending();
    EXPECT_EQ(calls, 0);
}

TEST(Promise, SettlesOnceAndKeepsTheFirstOutcome) {
    Promise<std::string> p;
    EXPECT_TRUE(p.isPending());
    EXPECT_TRUE(p.fulfill("first"));
    EXPECT_FALSE(p.reject(Error::make("D", 1, "late")));
    EXPECT_FALSE(p.fulfill("second"));
    EXPECT_TRUE(p.isFulfilled());
    // The late rejection and the second value were both refused and left the stored value
    // untouched.
    EXPECT_EQ(p.value(), std::optional<std::string>("first"));

    Promise<void> v;
    std::vector<int> seen;
    // The ensure step follows the first one in the chain, so the order 1, 2 is fixed although both
    // run on the main queue.
    v.then([&] { seen.push_back(1); }).ensure(MainQueue::shared(), [&] { seen.push_back(2); });
    v.fulfill();
    ASSERT_TRUE(RunLoop::runUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace kelvra
