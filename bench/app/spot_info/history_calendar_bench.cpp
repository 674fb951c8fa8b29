// The wind calendar of a whole month of hourly history (744 steps, July 2019): rebuilding its
// weeks and day cells from the series and drawing it at 350 points wide, scale 2, as the history
// screen does on every reload of full statistics mode.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "program_wiring.h"
#include "app/spot_info/history/klv_wind_stat_calendar_view.h"
#include "platform/graphics/engine.h"
#include "platform/ui/window.h"

namespace kelvra {
namespace {

std::shared_ptr<const KLVHistData> julySeries() {
    nlohmann::json stat = nlohmann::json::object();
    const double start = 1561939200;  // 2019-07-01 00:00 GMT
    for (int h = 0; h < 744; ++h) {
        const double t = start + h * 3600.0;
        stat[std::to_string(static_cast<long long>(t))] = {{"WIND_SPEED", 6 + 5 * std::sin(h * 0.13)}};
    }
    return std::make_shared<KlvHistDataJson>(stat);
}

void BM_HistoryCalendarRebuildAndDraw(benchmark::State& state) {
    graphics::setScreenScale(2);
    testing::wireAsTheProgram();
    const auto series = julySeries();
    auto grid = KLVWindStatCalendarView::create();
    for (auto _ : state) {
        grid->setHistData(series);
        grid->setFrame(Rect(0, 0, 350, grid->sizeThatFits(Size(350, 1e9)).height));
        grid->layoutIfNeeded();
        benchmark::DoNotOptimize(renderViewToImage(*grid, 2));
    }
}
BENCHMARK(BM_HistoryCalendarRebuildAndDraw)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvra
