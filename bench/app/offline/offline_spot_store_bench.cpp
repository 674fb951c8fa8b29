// The main-thread cost of one spot's offline forecast: handling a 10-day hourly reply of all base
// models with every optional field, as the sync operation does when its load returns (the
// forecast date, the record lookup, the JSON serialisation and the write), in a store of 50 spots.
// Reports the mean time per reply in ms (counter "ms"); the aim is under 8 ms.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "app/offline/klv_offline_spot_service.h"
#include "devbackend/forecasts.h"
#include "devbackend/weather.h"

namespace {

using namespace kelvra;

void BM_StoreOneSpotReply(benchmark::State& state) {
    const double lat = 36.01, lon = -5.6, now = 1'700'000'000;
    devbackend::ForecastRequest request;
    request.lat = lat;
    request.lon = lon;
    request.models = devbackend::availableModelsAt(lat, lon);
    request.forecastFields = {"waves", "tides", "uvi", "solunar", "spot_attributes", "currents", "snow_report"};
    request.step = 3600;
    request.fromTs = now - 86400;
    const nlohmann::json reply = devbackend::forecastReply(devbackend::WeatherModel(1), request, now);

    const auto dir = std::filesystem::temp_directory_path() / "kelvra-bench-offline-spots";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto db = std::make_shared<KLVOfflineSpotDBService>(dir);
    std::vector<std::shared_ptr<KLVOfflineSpotSyncOperation>> operations;
    for (int i = 0; i < 50; ++i)
        operations.push_back(std::make_shared<KLVOfflineSpotSyncOperation>(
            nullptr, db, [](bool, const std::optional<Error>&) {}, KLVForecastCoordinate{lat + i * 0.01, lon}, true));

    double totalMs = 0;
    std::size_t steps = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        operations[steps % operations.size()]->p_handleGFSDictionary(reply);
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++steps;
    }
    state.counters["ms"] = steps ? totalMs / static_cast<double>(steps) : 0;
    state.counters["replyKB"] = static_cast<double>(reply.dump().size()) / 1024;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StoreOneSpotReply)->Unit(benchmark::kMillisecond);

}  // namespace

