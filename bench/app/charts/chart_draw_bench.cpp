// Drawing one station wind chart 375 points wide of 240 readings (filled average, dashed gusts,
// arrows, hour and speed legends) at scale 2: every layer drawn afresh into an image.

#include <benchmark/benchmark.h>

#include <cmath>

#include "app/charts/station_wind_chart.h"
#include "app/settings/klv_color_profile_manager.h"
#include "platform/graphics/engine.h"
#include "platform/ui/window.h"

namespace kelvra {
namespace {

std::vector<KLVStationWindReading> readings() {
    std::vector<KLVStationWindReading> out;
    for (int i = 0; i < 240; ++i) {
        const double average = 5 + 3 * std::sin(i / 20.0) + std::sin(i * 0.7);
        out.push_back({1797206400 + i * 600.0, average, average * 1.4 + 1, 180 + 90 * std::sin(i / 30.0)});
    }
    return out;
}

void BM_DrawStationChart(benchmark::State& state) {
    graphics::setScreenScale(2);
    // The fill takes its colours from the colour profile, as in the application.
    KLVColorProfileManager::installForecastColorSources();
    auto canvas = makeStationWindChart(readings());
    canvas->setFrame(Rect(0, 0, 375, 220));
    canvas->layoutIfNeeded();
    auto holder = View::create(Rect(0, 0, 375, 220));
    holder->addSubview(canvas);
    for (auto _ : state) {
        for (const auto& layer : canvas->chartSubviews()) layer->setNeedsDisplay();
        Image image = renderViewToImage(*holder, 2);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_DrawStationChart)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvra
