// A round trip through the main queue: a background queue posts a task to the main queue and the
// main thread runs it.

#include <benchmark/benchmark.h>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/run_loop.h"

namespace {

using namespace kelvra;

void BM_MainQueueRoundTrip(benchmark::State& state) {
    auto& main = MainQueue::shared();
    for (auto _ : state) {
        bool done = false;
        globalQueue().async([&] { main.async([&] { done = true; }); });
        RunLoop::runUntil([&] { return done; });
    }
}
BENCHMARK(BM_MainQueueRoundTrip)->UseRealTime();

void BM_MainQueuePostAndDrain(benchmark::State& state) {
    auto& main = MainQueue::shared();
    int counter = 0;
    for (auto _ : state) {
        main.async([&] { ++counter; });
        main.drain();
    }
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_MainQueuePostAndDrain);

}  // namespace
