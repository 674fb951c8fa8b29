// A then-chain of 10 hops between queues, from fulfilment to the last step.

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>

#include "platform/foundation/promise.h"
#include "platform/foundation/run_loop.h"

namespace {

using namespace kelvra;

// The chain is built while the source is still pending, so each iteration times the ten then()
// calls as well as the hops. Even hops run on the global queue and odd ones on the serial queue,
// so each step changes queue; the value climbs from 0 to 10.
void BM_ThenChainOfTenHops(benchmark::State& state) {
    auto serial = SerialQueue::create("bench.serial");
    auto& global = globalQueue(QualityOfService::UserInitiated);
    std::mutex m;
    std::condition_variable cv;
    for (auto _ : state) {
        bool done = false;
        Promise<int> source;
        Promise<int> tail = source;
        for (int hop = 0; hop < 10; ++hop) {
            DispatchQueue& queue = hop % 2 ? static_cast<DispatchQueue&>(*serial) : global;
            tail = tail.then(queue, [](int v) { return v + 1; });
        }
        tail.then(global, [&](int) {
            // Setting done under the mutex keeps the wake-up from falling between the waiter's
            // check and its sleep.
            std::lock_guard lock(m);
            done = true;
            cv.notify_one();
        });
        source.fulfill(0);
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return done; });
    }
}
BENCHMARK(BM_ThenChainOfTenHops)->UseRealTime();

void BM_ThenChainOfTenHopsEndingOnMain(benchmark::State& state) {
    auto& global = globalQueue(QualityOfService::UserInitiated);
    for (auto _ : state) {
        bool done = false;
        Promise<int> source;
        Promise<int> tail = source;
        for (int hop = 0; hop < 9; ++hop) tail = tail.then(global, [](int v) { return v + 1; });
        // No lock guards done: this step runs in the main queue's tasks, which this same thread
        // runs inside runUntil. Blocking on a condition variable here would stall the chain.
        tail.then([&](int) { done = true; });  // the tenth hop: the main queue
        source.fulfill(0);
        RunLoop::runUntil([&] { return done; });
    }
}
BENCHMARK(BM_ThenChainOfTenHopsEndingOnMain)->UseRealTime();

}  // namespace
