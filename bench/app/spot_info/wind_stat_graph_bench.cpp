// One frame of the wind distribution graph's morph: a five-grade year changing to another,
// 375 × 250 points at scale 2, drawn halfway through the morph (every band's samples interpolated
// and filled, the zebra, the month names and the grid).

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "program_wiring.h"
#include "app/spot_info/history/klv_wind_stat_graph_view.h"
#include "platform/graphics/engine.h"
#include "platform/graphics/graphics_context.h"

namespace kelvra {
namespace {

// Five grades; two years whose monthly shares differ.
KLVStatPtr fiveGradeStat() {
    nlohmann::json grades = nlohmann::json::array();
    const double from[] = {0, 4, 7, 10, 13};
    for (int i = 0; i < 5; ++i) grades.push_back({{"from", from[i]}, {"to", i < 4 ? from[i + 1] : 100500}});
    nlohmann::json fullStat = nlohmann::json::object();
    for (int year : {2019, 2020}) {
        nlohmann::json months = nlohmann::json::object();
        for (int m = 1; m <= 12; ++m) {
            const double s = 0.5 + 0.4 * std::sin((m + year) * 0.6);
            months[std::to_string(m)] = {0.4 * s, 0.3 * s, 0.2, 0.1 + 0.1 * (1 - s), 0.05};
        }
        fullStat[std::to_string(year)] = {{"windStat", months}};
    }
    return KLVStat::initWithDict({{"grades", grades}, {"gradesDescription", {grades}}, {"fullStat", fullStat}});
}

void BM_WindStatGraphMorphFrame(benchmark::State& state) {
    graphics::setScreenScale(2);
    testing::wireAsTheProgram();
    auto graph = View::create<KLVWindStatGraphView>(Rect(0, 0, 375, 250));
    const auto stat = fiveGradeStat();
    graph->setStat(stat, 2019);
    graph->setStat(stat, 2020);
    if (graph->displayLink()) graph->displayLink()->invalidate();
    graph->setAnimationProgressValue(0.5);
    for (auto _ : state) {
        ImageContext image(Size(375, 250), false, 2);
        pushGraphicsContext(image.context());
        graph->drawRect(graph->bounds());
        popGraphicsContext();
        benchmark::DoNotOptimize(image.hasDrawn());
    }
}
BENCHMARK(BM_WindStatGraphMorphFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvra
