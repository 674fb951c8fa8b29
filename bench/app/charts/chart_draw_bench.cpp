// Drawing one station wind chart 375 × 220 points of 240 readings (filled average, dashed gusts,
// arrows, hour and speed legends) at scale 2.
// - BM_DrawStationChart: every layer's drawing code run into one image of the visible window
//   (the chart opened at its right end), as a compositor that draws layers in place would; the
//   layers draw their kept pictures (made once before the timing; BM_DrawStationChartAfresh shows
//   what making them costs at most).
// - BM_DrawStationChartAfresh: the same with the layers' pictures switched off (every shape drawn
//   at every frame).
// - BM_ScrollStationChart: as BM_DrawStationChart at a new scroll offset each time.
// - BM_RenderStationChartView: the whole view tree redrawn and snapshotted, each layer first
//   drawn into a backing image of the full canvas (1500 points wide) and then composited.

#include <benchmark/benchmark.h>

#include <cmath>

#include "app/charts/station_wind_chart.h"
#include "program_wiring.h"
#include "platform/graphics/engine.h"
#include "platform/graphics/graphics_context.h"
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

std::shared_ptr<YQChartView> chart() {
    graphics::setScreenScale(2);
    testing::wireAsTheProgram();
    auto canvas = makeStationWindChart(readings());
    canvas->setFrame(Rect(0, 0, 375, 220));
    canvas->layoutIfNeeded();
    return canvas;
}

void drawInPlace(YQChartView& canvas) {
    const Point offset = canvas.contentOffset();
    ImageContext image(Size(375, 220), false, 2);
    GraphicsContext& context = image.context();
    pushGraphicsContext(context);
    for (const auto& layer : canvas.chartSubviews()) {
        context.save();
        const Point origin = layer->frame().origin;
        context.translate(origin.x - offset.x, origin.y - offset.y);
        layer->drawRect(layer->bounds());
        context.restore();
    }
    popGraphicsContext();
    benchmark::DoNotOptimize(image.image());
}

void BM_DrawStationChart(benchmark::State& state) {
    auto canvas = chart();
    drawInPlace(*canvas);  // the pictures are made once, outside the timing
    for (auto _ : state) drawInPlace(*canvas);
}
BENCHMARK(BM_DrawStationChart)->Unit(benchmark::kMillisecond);

void BM_DrawStationChartAfresh(benchmark::State& state) {
    auto canvas = chart();
    for (const auto& layer : canvas->chartSubviews()) layer->cachesDrawing = false;
    for (auto _ : state) drawInPlace(*canvas);
}
BENCHMARK(BM_DrawStationChartAfresh)->Unit(benchmark::kMillisecond);

void BM_ScrollStationChart(benchmark::State& state) {
    auto canvas = chart();
    drawInPlace(*canvas);
    double x = 0;
    for (auto _ : state) {
        x = x >= 1100 ? 0 : x + 7.5;
        canvas->setContentOffset(Point(x, 0));
        canvas->layoutIfNeeded();
        drawInPlace(*canvas);
    }
}
BENCHMARK(BM_ScrollStationChart)->Unit(benchmark::kMillisecond);

void BM_RenderStationChartView(benchmark::State& state) {
    auto canvas = chart();
    auto holder = View::create(Rect(0, 0, 375, 220));
    holder->addSubview(canvas);
    for (auto _ : state) {
        for (const auto& layer : canvas->chartSubviews()) layer->setNeedsDisplay();
        Image image = renderViewToImage(*holder, 2);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_RenderStationChartView)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvra
