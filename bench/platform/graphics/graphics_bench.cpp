// Drawing costs: text runs with shadows on a phone-sized screen at scale 2.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/graphics/graphics_context.h"

namespace kelvra {
namespace {

constexpr int kRuns = 200;

std::vector<AttributedString> shadowedRuns(bool shadowAttribute) {
    std::vector<AttributedString> runs;
    TextAttributes a;
    a.font = Font::named("GraphikLCG-Medium", 13);
    a.foregroundColor = Color::whiteColor();
    if (shadowAttribute) a.shadow = Shadow{Size(0, 1), 3, Color(0, 0, 0, 0.6)};
    for (int i = 0; i < kRuns; ++i) {
        runs.emplace_back("Spot " + std::to_string(i) + "  " + std::to_string(4 + i % 17) + " m/s", a);
    }
    return runs;
}

void drawRuns(GraphicsContext& c, const std::vector<AttributedString>& runs) {
    c.setFillColor(Color::fromHex(0x3E63DD));
    c.fillRect(Rect(0, 0, 375, 812));
    for (int i = 0; i < kRuns; ++i) {
        const Rect r(8 + (i % 4) * 92, 8 + (i / 4) * 16, 90, 16);
        c.drawText(runs[static_cast<std::size_t>(i)], r, {.numberOfLines = 1});
    }
}

// Shadows from the runs' attributes: after the first frame the blurred shadows come from the
// cache, as when a screen is redrawn.
void BM_TextRunsWithShadowsScale2(benchmark::State& state) {
    const auto runs = shadowedRuns(true);
    ImageContext context(Size(375, 812), true, 2);
    for (auto _ : state) {
        drawRuns(context.context(), runs);
    }
    state.SetItemsProcessed(state.iterations() * kRuns);
}
BENCHMARK(BM_TextRunsWithShadowsScale2)->Unit(benchmark::kMillisecond);

// The first frame of new texts: every shadow is blurred.
void BM_TextRunsWithShadowsScale2Uncached(benchmark::State& state) {
    int frame = 0;
    ImageContext context(Size(375, 812), true, 2);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<AttributedString> runs;
        TextAttributes a;
        a.font = Font::named("GraphikLCG-Medium", 13);
        a.foregroundColor = Color::whiteColor();
        a.shadow = Shadow{Size(0, 1), 3, Color(0, 0, 0, 0.6)};
        for (int i = 0; i < kRuns; ++i) runs.emplace_back("Frame " + std::to_string(frame) + " spot " + std::to_string(i), a);
        ++frame;
        state.ResumeTiming();
        drawRuns(context.context(), runs);
    }
    state.SetItemsProcessed(state.iterations() * kRuns);
}
BENCHMARK(BM_TextRunsWithShadowsScale2Uncached)->Unit(benchmark::kMillisecond);

// The same texts without shadows, for comparison.
void BM_TextRunsScale2(benchmark::State& state) {
    const auto runs = shadowedRuns(false);
    ImageContext context(Size(375, 812), true, 2);
    for (auto _ : state) {
        drawRuns(context.context(), runs);
    }
    state.SetItemsProcessed(state.iterations() * kRuns);
}
BENCHMARK(BM_TextRunsScale2)->Unit(benchmark::kMillisecond);

void BM_MeasureMultiLine(benchmark::State& state) {
    TextAttributes a;
    a.font = Font::named("GraphikLCG-Regular", 15);
    int i = 0;
    for (auto _ : state) {
        // A new text each time: no layout comes from the cache.
        const AttributedString s("Strong wind from the north-west with gusts up to " + std::to_string(i++) +
                                     " m/s; waves of two metres are expected by the evening.",
                                 a);
        benchmark::DoNotOptimize(measureText(s, Size(200, kUnlimitedTextExtent)));
    }
}
BENCHMARK(BM_MeasureMultiLine)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelvra

namespace kelvra {
namespace {

// A screen's background: a top-to-bottom gradient, then a radial glow from a corner, both over
// the whole screen (as the gradient background view draws them), at scale 2.
void BM_FullScreenGradients(benchmark::State& state) {
    const Gradient linear{{Color::fromHex(0x0F3A4F), Color::fromHex(0x050B10)}, {0, 1}};
    const Gradient radial{{Color::fromHex(0x2A6F8C), Color::fromHex(0x050B10)}, {0, 1}};
    for (auto _ : state) {
        ImageContext canvas(Size(375, 812), false, 2);
        GraphicsContext& c = canvas.context();
        c.save();
        c.clipToRect(Rect(0, 0, 375, 812));
        c.drawLinearGradient(linear, Point(187.5, 0), Point(187.5, 812),
                             GradientDrawing::DrawsBeforeStart | GradientDrawing::DrawsAfterEnd);
        c.drawRadialGradient(radial, Point(345, 30), 0, Point(345, 30), 450, GradientDrawing::DrawsAfterEnd);
        c.restore();
        benchmark::DoNotOptimize(canvas.image());
    }
}
BENCHMARK(BM_FullScreenGradients)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvra
