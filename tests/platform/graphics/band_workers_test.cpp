// The threads a large fill is shared out on: every band of a call runs once, and the call
// returns only after all of them, also when several threads call at the same time.

#include "platform/graphics/band_workers.h"

#include <atomic>
#include <cstdlib>
#include <sched.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace kelvra::graphics_detail {
namespace {

struct Tally {
    std::vector<std::atomic<int>> runs;
    explicit Tally(int bands) : runs(static_cast<std::size_t>(bands)) {}
};

void countBand(int band, void* context) {
    static_cast<Tally*>(context)->runs[static_cast<std::size_t>(band)].fetch_add(1, std::memory_order_relaxed);
}

TEST(BandWorkersTest, EveryBandRunsOnceBeforeTheCallReturns) {
    for (const int bands : {1, 2, 3, 17, 64}) {
        Tally tally(bands);
        runBands(bands, countBand, &tally);
        for (int band = 0; band < bands; ++band) EXPECT_EQ(tally.runs[static_cast<std::size_t>(band)].load(), 1) << bands << " bands, band " << band;
    }
    runBands(0, countBand, nullptr);  // nothing to run, nothing touched
    EXPECT_GE(bandThreadCount(), 1);
}

TEST(BandWorkersTest, CallsFromSeveralThreadsAtOnceEachGetAllTheirBands) {
    constexpr int kCallers = 4, kCalls = 200, kBands = 13;
    std::atomic<int> wrong{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i) {
        callers.emplace_back([&wrong] {
            for (int call = 0; call < kCalls; ++call) {
                Tally tally(kBands);
                runBands(kBands, countBand, &tally);
                for (auto& runs : tally.runs) {
                    if (runs.load() != 1) wrong.fetch_add(1);
                }
            }
        });
    }
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A process held to one core (taskset, a container) keeps no workers: they could only take turns
// with the caller. Run in a fresh process, whose workers are made after its affinity is set.
TEST(BandWorkersDeathTest, OneCoreKeepsNoWorkers) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(sched_getcpu(), &one);
            if (sched_setaffinity(0, sizeof one, &one) != 0) std::_Exit(2);
            Tally tally(8);
            runBands(8, countBand, &tally);
            std::_Exit(bandThreadCount() == 1 && tally.runs[7].load() == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kelvra::graphics_detail
