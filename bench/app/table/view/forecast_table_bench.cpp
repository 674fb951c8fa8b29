// The forecast table: building it for ten days of hourly steps in the default profile (target
// under 10 ms), and one frame of scrolling it (target under 8 ms): the offset moves by a few points,
// the scroll handling runs and the window is drawn.

#include <benchmark/benchmark.h>

#include <memory>

#include "app/table/view/klv_forecast_table_builder.h"
#include "app/table/view/klv_wind_table_view.h"
#include "host/catalogue/table_page.h"
#include "platform/ui/window.h"

namespace kelvra {
namespace {

void BM_BuildTableTenDaysHourly(benchmark::State& state) {
    const auto forecast = catalogue::tableCatalogueForecast();
    const auto profile = catalogue::tableCatalogueProfile();
    const auto location = catalogue::tableCatalogueLocation();
    const auto zone = catalogue::tableCatalogueTimeZone();
    KLVForecastTableBuilder builder;
    for (auto _ : state) {
        auto viewModel =
            builder.forecastTableViewModelForForecast(forecast, location, zone, *profile, KLVForecastModelTypeGFS27);
        benchmark::DoNotOptimize(viewModel);
    }
    state.counters["columns"] = static_cast<double>(forecast->gfsDataItems().size());
}
BENCHMARK(BM_BuildTableTenDaysHourly)->Unit(benchmark::kMillisecond);

void BM_ScrollFrame(benchmark::State& state) {
    const auto page = catalogue::makeTableCataloguePage(Size(390, 600));
    auto window = std::make_shared<Window>(page.root->frame());
    window->addSubview(page.root);
    window->layoutIfNeeded();
    auto& table = *page.table;
    const double start = table.contentOffset().x;
    // Back and forth over a day, 12 points a frame, as a finger drag would move it.
    double x = start;
    double step = 12;
    for (auto _ : state) {
        x += step;
        if (x > start + 24 * 32 || x < start) step = -step;
        table.setContentOffset(Point(x, 0));
        window->layoutIfNeeded();
        auto image = window->snapshotImage(2);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvra
