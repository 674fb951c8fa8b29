/*
 * Checks how a background fetch joins several refreshes into one answer. Each source has a switch
 * and a start function that receives a completion; the tests keep those completions and fire them
 * later from threads of their own. The handler must stay silent until the last completion arrives,
 * then run once with a result that reflects any error.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "app/entry/klv_background_fetch.h"

namespace kelvra {
namespace {

TEST(BackgroundFetch, WithNothingSwitchedOnReportsNewDataAtOnce) {
    std::vector<BackgroundFetchResult> results;
    KLVPerformBackgroundFetch({}, [&](BackgroundFetchResult r) { results.push_back(r); });
    // The check follows the call with no wait, so the handler must have run before the call
    // returned; the vector shows both the count and the value.
    EXPECT_EQ(results, std::vector<BackgroundFetchResult>{BackgroundFetchResult::NewData});
}

TEST(BackgroundFetch, ReportsOnceAfterTheLastRefreshWithTheFirstFailure) {
    // Two refreshes that end later, on other threads: the widget fails, the spots succeed.
    KLVBackgroundFetchSources::Done spotsDone;
    std::function<void(const Error&)> widgetFailed;
    KLVBackgroundFetchSources sources;
    sources.spotSyncEnabled = [] { return true; };
    sources.updateSpotForecast = [&](KLVBackgroundFetchSources::Done done) { spotsDone = std::move(done); };
    sources.mapForecastEnabled = [] { return false; };
    sources.startUpdateMapForecast = [](KLVBackgroundFetchSources::Done) { FAIL() << "switched off"; };
    sources.weatherWidgetEnabled = [] { return true; };
    sources.loadWeatherWidget = [&](std::function<void()>, std::function<void(const Error&)> failure) {
        widgetFailed = std::move(failure);
    };
    // Atomic because the handler may run on whichever thread delivers the last completion.
    std::atomic<int> calls{0};
    std::atomic<BackgroundFetchResult> result{BackgroundFetchResult::NoData};
    KLVPerformBackgroundFetch(sources, [&](BackgroundFetchResult r) {
        result = r;
        ++calls;
    });
    ASSERT_TRUE(spotsDone && widgetFailed);
    EXPECT_EQ(calls, 0);

    std::thread a([&] { widgetFailed(Error::make("test", 1, "offline")); });
    a.join();
    EXPECT_EQ(calls, 0) << "one refresh still runs";
    // The last refresh ends without an error, yet the result must still be Failed: the widget's
    // earlier error is remembered, not overwritten.
    std::thread b([&] { spotsDone(std::nullopt); });
    b.join();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(result, BackgroundFetchResult::Failed);
}

TEST(BackgroundFetch, ManyRefreshesEndingTogetherCallTheHandlerExactlyOnce) {
    std::vector<KLVBackgroundFetchSources::Done> dones;
    KLVBackgroundFetchSources sources;
    // Both switched-on refreshes store their completion in the same vector, which gives two
    // threads below.
    sources.mapForecastEnabled = sources.spotSyncEnabled = [] { return true; };
    sources.startUpdateMapForecast = sources.updateSpotForecast = [&](KLVBackgroundFetchSources::Done done) {
        dones.push_back(std::move(done));
    };
    std::atomic<int> calls{0};
    KLVPerformBackgroundFetch(sources, [&](BackgroundFetchResult r) {
        EXPECT_EQ(r, BackgroundFetchResult::NewData);
        ++calls;
    });
    std::vector<std::thread> threads;
    // Each thread holds its own copy of a completion. If counting down and testing for the last
    // one were separate steps, two threads could both report or neither could.
    for (auto& done : dones) threads.emplace_back([done] { done(std::nullopt); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace kelvra
