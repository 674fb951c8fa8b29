#pragma once
// Two pieces of work timed by turns in one benchmark loop. Run as two benchmarks, one after the
// other, their ratio takes in whatever the machine's speed did between them; by turns, a change
// falls on both. Each turn is timed by the thread's CPU clock, which on a pinned core leaves out
// the time other programs took from it.
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

namespace kelvra::bench {

inline double threadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Runs `ours` and `reference` once each per iteration and sets the counters "<oursName>_ms",
// "<referenceName>_ms" (the mean of each) and "ratio" (ours' time over the reference's).
template <class Ours, class Reference>
void timeByTurns(benchmark::State& state, const std::string& oursName, Ours&& ours, const std::string& referenceName,
                 Reference&& reference) {
    double oursMs = 0;
    double referenceMs = 0;
    for (auto _ : state) {
        const double start = threadCpuMilliseconds();
        ours();
        const double middle = threadCpuMilliseconds();
        reference();
        referenceMs += threadCpuMilliseconds() - middle;
        oursMs += middle - start;
    }
    if (state.iterations() == 0 || referenceMs <= 0) return;
    const auto n = static_cast<double>(state.iterations());
    state.counters[oursName + "_ms"] = oursMs / n;
    state.counters[referenceName + "_ms"] = referenceMs / n;
    state.counters["ratio"] = oursMs / referenceMs;
}

}  // namespace kelvra::bench
