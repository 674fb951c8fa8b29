// A forecast query answered from the persistent cache, end to end: the cache read, the JSON step
// and the forecast parsing, for a 10-day hourly reply of four models. Reports the mean time per
// query in ms (counter "ms").

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/data/klv_forecast_executors.h"
#include "app/data/klv_forecast_query.h"
#include "app/forecast/forecast_model.h"
#include "devbackend/forecasts.h"
#include "devbackend/weather.h"

namespace {

using namespace kelvra;

// The origin must never be asked: every query is a cache hit.
class NoOrigin final : public KLVForecastQueryExecutorI {
public:
    // Rejecting, rather than producing a forecast, keeps a cache miss from being timed as if it
    // were a hit.
    KLVForecastPromise executeQuery(const KLVForecastQueryRef&) override {
        return KLVForecastPromise::rejected(Error::make("bench", 1, "cache miss"));
    }
};

// The reply is generated and stored once; each round then runs the same query object through the
// caching executor, so the reply's generation is never timed.
void BM_CachedForecastQuery(benchmark::State& state) {
    const double lat = 36.01, lon = -5.6, now = 1'700'000'000;
    devbackend::ForecastRequest request;
    request.lat = lat;
    request.lon = lon;
    auto models = devbackend::availableModelsAt(lat, lon);
    // Only ever shortens the list: with fewer than four models available, the reply holds just
    // those.
    if (models.size() > 4) models.resize(4);
    request.models = models;
    request.forecastFields = {"waves", "tides", "uvi", "solunar"};
    request.step = 3600;
    // One day back and nine ahead make 10 days, or 240 steps of 3600 s.
    request.fromTs = now - 86400;
    request.toTs = now + 9 * 86400;
    const nlohmann::json reply = devbackend::forecastReply(devbackend::WeatherModel(1), request, now);

    const auto dir = std::filesystem::temp_directory_path() / "kelvra-bench-forecast-cache";
    // The folder's name is fixed, so a run that was cut short may have left entries behind.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto cache = std::make_shared<KLVPersistentCache>(dir);
    auto query = std::make_shared<KLVForecastByCoordinateQuery>(
        KLVForecastCoordinate{lat, lon}, 3600, std::vector<std::uint64_t>{1, 2, 3, 4}, 120, std::nullopt,
        Date(request.fromTs), Date(request.toTs), true);
    const std::string text = reply.dump();
    // Stored under the query's own key, which must happen before the first round, as the executor
    // behind the cache has nothing to offer.
    cache->saveData(store::Blob(text.begin(), text.end()), query->cacheKey(), 3600);
    auto executor = std::make_shared<KLVForecastCacheableQueryExecutor>(std::make_shared<NoOrigin>(), cache);

    double totalMs = 0;
    std::size_t steps = 0;
    for (auto _ : state) {
        // Elapsed time from the call until the promise settles, so work done on another thread
        // counts too; the checks below fall outside it.
        const auto start = std::chrono::steady_clock::now();
        auto promise = executor->executeQuery(query);
        while (promise.isPending()) std::this_thread::yield();
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // Must come before the value is read below. SkipWithError does not leave the loop by
        // itself, hence the break.
        if (!promise.isFulfilled()) {
            state.SkipWithError("the cached query failed");
            break;
        }
        steps = (*promise.value())->forecast()->gfsDataItems().size();
    }
    // Reports 0 rather than dividing by zero when no round was counted.
    state.counters["ms"] = state.iterations() ? totalMs / static_cast<double>(state.iterations()) : 0;
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["reply_kb"] = static_cast<double>(text.size()) / 1024.0;
    // Reached after a failed query too, since the break leaves only the loop.
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CachedForecastQuery)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

// Defines main, so this file links into a program of its own.
BENCHMARK_MAIN();
