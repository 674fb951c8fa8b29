// The forecast table: building it for ten days of hourly steps in the default profile (target
// under 10 ms), one frame of scrolling it sideways (target under 2 ms at p95, the speed guard's
// "forecast table scroll frame p95"): the program's scroll path of the spot screen's table, tide
// strip included: the scroll view's offset moves by a few points, KLVWindTableView's scroll
// handling runs (the legend edge handed to the tide strip, the visible columns drawn) and the
// window is drawn at scale 2; its "p95_ms" counter is the 95th percentile of the frames' wall
// times, "cpu_p95_ms" that of the process's CPU time over all its threads (on a pinned core what
// a frame costs, without the time other programs took the core); and one frame of scrolling a spot-screen list over it (target under 8 ms): spot cards
// above and below the table cell in a form list, the list moved a few points down or up, laid out
// and drawn.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/table/tide/klv_tide_view.h"
#include "app/table/view/klv_forecast_table_builder.h"
#include "app/table/view/klv_wind_table_view.h"
#include "host/catalogue/form_page.h"
#include "host/catalogue/table_page.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/engine.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/window.h"
#include "program_wiring.h"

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

double processCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The nearest-rank 95th percentile.
double percentile95(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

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
    const auto tideDraws = [&] {
        int draws = 0;
        if (table.tideView())
            for (const auto& tile : table.tideView()->tileViews) draws += tile->drawCount();
        return draws;
    };
    const int tideDrawsBefore = tideDraws();
    std::vector<double> frames;
    std::vector<double> cpuFrames;
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        const double cpuBegan = processCpuMilliseconds();
        x += step;
        if (x > start + 24 * 32 || x < start) step = -step;
        table.setContentOffset(Point(x, 0));
        window->layoutIfNeeded();
        auto image = window->snapshotImage(2);
        benchmark::DoNotOptimize(image);
        cpuFrames.push_back(processCpuMilliseconds() - cpuBegan);
        frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
    }
    state.counters["p95_ms"] = percentile95(std::move(frames));
    state.counters["cpu_p95_ms"] = percentile95(std::move(cpuFrames));
    // The tide strip's curve is drawn once; a scroll only moves its labels.
    state.counters["tideDraws/frame"] = (tideDraws() - tideDrawsBefore) / std::max(1.0, static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMillisecond);

void runPendingWork() {
    while (RunLoop::runPending() > 0) {
    }
}

void BM_SpotListScrollFrameOverTable(benchmark::State& state) {
    graphics::ensureInitialized();
    auto clock = std::make_shared<VirtualClock>(1'700'000'000.0);
    Clock::install(clock);
    testing::wireAsTheProgram();
    auto window = std::make_shared<Window>(Rect(0, 0, 375, 812));
    auto screen = std::make_shared<catalogue::FormDemoViewController>();
    window->setRootViewController(screen);
    window->makeKeyAndVisible();

    // As on the spot screen: a few cards over the table, the table, more cards under it.
    auto table = KLVForecastTableBuilder().forecastTableViewModelForForecast(
        catalogue::tableCatalogueForecast(), catalogue::tableCatalogueLocation(), catalogue::tableCatalogueTimeZone(),
        *catalogue::tableCatalogueProfile(), KLVForecastModelTypeGFS27);
    table->setIdentifier("forecastTable");
    table->period = 3600;
    table->availableChangePeriod = true;
    std::vector<KLVBaseViewModelPtr> rows;
    auto card = [](int i) {
        return std::make_shared<catalogue::FormDemoRowViewModel>("Spot " + std::to_string(i), "Wind " + std::to_string(12 + i) + " kn",
                                                                 12 + i);
    };
    for (int i = 0; i < 3; ++i) rows.push_back(card(i));
    rows.push_back(table);
    for (int i = 3; i < 8; ++i) rows.push_back(card(i));
    screen->ddm()->setViewModels(KLVMakeViewModelArray(rows));
    runPendingWork();
    for (int i = 0; i < 40; ++i) {
        clock->advance(1.0 / 60);
        runPendingWork();
    }
    window->layoutIfNeeded();
    (void)window->snapshotImage(2);

    // Down and back over the table, 12 points a frame, as a finger drag would move the list.
    auto& list = *screen->collectionView();
    const double bottom = std::max(0.0, list.contentSize().height - list.bounds().height());
    const auto columnWork = [&] {
        std::pair<int, int> drawsAndRequests;
        for (const auto& column : table->columns) {
            drawsAndRequests.first += column->drawCount();
            drawsAndRequests.second += column->drawRequestCount();
        }
        return drawsAndRequests;
    };
    const auto workBefore = columnWork();
    double y = 0;
    double step = 12;
    for (auto _ : state) {
        y += step;
        if (y > bottom || y < 0) {
            step = -step;
            y += 2 * step;
        }
        list.setContentOffset(Point(0, y));
        window->layoutIfNeeded();
        auto image = window->snapshotImage(2);
        benchmark::DoNotOptimize(image);
    }
    const auto workAfter = columnWork();
    const double frames = static_cast<double>(state.iterations());
    state.counters["scrollable"] = bottom;
    state.counters["columnsShown"] = workBefore.first;  // drawn by the first frame
    state.counters["columnDraws/frame"] = (workAfter.first - workBefore.first) / frames;
    state.counters["drawRequests/frame"] = (workAfter.second - workBefore.second) / frames;
    Clock::install(nullptr);
}
BENCHMARK(BM_SpotListScrollFrameOverTable)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvra
