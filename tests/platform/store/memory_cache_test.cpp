/*
 * Checks an in-memory cache that is bounded by a number of entries and by a total cost. One test
 * follows the eviction order and the running total step by step on a single thread; the other lets
 * four threads work on the same keys and checks the limits after they have joined.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "platform/store/memory_cache.h"

namespace kelvra::store {
namespace {

TEST(MemoryCache, EvictsLeastRecentlyUsedBeyondCountAndCostLimits) {
    MemoryCache<int> cache;
    cache.setCountLimit(3);
    cache.setObject("a", 1);
    cache.setObject("b", 2);
    cache.setObject("c", 3);
    ASSERT_EQ(cache.object("a"), 1);  // "a" is now the most recently used
    cache.setObject("d", 4);
    EXPECT_FALSE(cache.object("b").has_value()) << "least recently used goes first";
    EXPECT_EQ(cache.count(), 3u);

    MemoryCache<std::string> costly;
    costly.setTotalCostLimit(100);
    costly.setObject("x", "x", 60);
    costly.setObject("y", "y", 30);
    // Replacing also counts as a use: the total goes from 90 to 50 + 30 = 80 and y becomes the
    // oldest. Then z makes it 120, so y goes and 90 is left.
    costly.setObject("x", "x2", 50);  // replacing adjusts the total
    EXPECT_EQ(costly.totalCost(), 80u);
    costly.setObject("z", "z", 40);
    EXPECT_FALSE(costly.object("y").has_value());
    EXPECT_EQ(costly.object("x"), "x2");
    EXPECT_EQ(costly.totalCost(), 90u);
    costly.setObject("huge", "h", 101);
    EXPECT_FALSE(costly.object("huge").has_value()) << "an object costlier than the limit is not kept";

    costly.didReceiveMemoryWarning();
    EXPECT_EQ(costly.count(), 0u);
    EXPECT_EQ(costly.totalCost(), 0u);
}

TEST(MemoryCache, ConcurrentUseKeepsCountAndCostConsistent) {
    MemoryCache<std::shared_ptr<int>> cache;
    cache.setCountLimit(50);
    cache.setTotalCostLimit(400);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                // The threads share 97 possible keys against a limit of 50 entries, so they meet
                // on the same ones and evictions can happen. With costs up to 10, 50 entries could
                // reach 500, so the cost limit of 400 can come into play too.
                const std::string key = std::to_string((i * 7 + t) % 97);
                if (i % 3 == 0) cache.removeObject(key);
                else if (i % 2 == 0) cache.setObject(key, std::make_shared<int>(i), static_cast<std::size_t>(i % 11));
                else (void)cache.object(key);
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_LE(cache.count(), 50u);
    EXPECT_LE(cache.totalCost(), 400u);
}

}  // namespace
}  // namespace kelvra::store
