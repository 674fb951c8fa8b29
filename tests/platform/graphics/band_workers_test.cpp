// The threads a large fill is shared out on: every band of a call runs once, and the call
// returns only after all of them, also when several threads call at the same time.

#include "platform/graphics/band_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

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

}  // namespace
}  // namespace kelvra::graphics_detail
