// What the station screen does to a series before drawing it: a week of 5-minute readings of wind
// (average, minimum, gust), direction, temperature and pressure (about 8,000 meterings, with one
// pause of 8 hours) combined into 600 s buckets, then null points inserted with the screen's
// threshold of 26100 s up to the end date. Target: under 2 ms for both steps.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/data/klv_meteostation_data.h"
#include "app/stations/klv_meteostation_data_null_inserter.h"

namespace {

using namespace kelvra;

constexpr double kWeekStart = 1'717'400'000;
constexpr double kStep = 300;
constexpr int kReadings = 7 * 24 * 12;

std::shared_ptr<const KLVMeteostationData> aWeekOfReadings() {
    std::vector<KLVMeteosationMetering> meterings;
    meterings.reserve(kReadings * 4);
    for (int i = 0; i < kReadings; ++i) {
        const double t = kWeekStart + i * kStep;
        // The station is silent for 8 hours on the fifth day.
        const double hour = (t - kWeekStart) / 3600;
        if (hour > 100 && hour < 108) continue;
        const double wind = 6 + 4 * std::sin(i / 40.0);
        meterings.emplace_back(Date(t), KLVForecastParameterTypeWindSpeed, wind, wind * 0.7, wind * 1.4);
        meterings.emplace_back(Date(t), KLVForecastParameterTypeWindDirection, std::fmod(200 + 170 * std::sin(i / 90.0) + 360, 360));
        meterings.emplace_back(Date(t), KLVForecastParameterTypeTemperature, 288 + 5 * std::sin(i / 144.0));
        meterings.emplace_back(Date(t), KLVForecastParameterTypePressure, 101300 + 500 * std::cos(i / 300.0));
    }
    return std::make_shared<const KLVMeteostationData>(std::move(meterings));
}

void BM_StationSeriesAggregateAndFillGaps(benchmark::State& state) {
    const auto week = aWeekOfReadings();
    const KlvMeteostationDataNullInserter inserter(26100, Date(kWeekStart + kReadings * kStep + 600));
    for (auto _ : state) {
        auto drawn = inserter.handleWithData(week->aggregateWithInterval(600));
        benchmark::DoNotOptimize(drawn);
    }
    state.counters["meterings"] = static_cast<double>(week->meterings().size());
}
BENCHMARK(BM_StationSeriesAggregateAndFillGaps)->Unit(benchmark::kMicrosecond);

// The two steps apart.
void BM_StationSeriesAggregate(benchmark::State& state) {
    const auto week = aWeekOfReadings();
    for (auto _ : state) benchmark::DoNotOptimize(week->aggregateWithInterval(600));
}
BENCHMARK(BM_StationSeriesAggregate)->Unit(benchmark::kMicrosecond);

void BM_StationSeriesFillGaps(benchmark::State& state) {
    const auto aggregated = aWeekOfReadings()->aggregateWithInterval(600);
    const KlvMeteostationDataNullInserter inserter(26100, Date(kWeekStart + kReadings * kStep + 600));
    for (auto _ : state) benchmark::DoNotOptimize(inserter.handleWithData(aggregated));
}
BENCHMARK(BM_StationSeriesFillGaps)->Unit(benchmark::kMicrosecond);

}  // namespace
