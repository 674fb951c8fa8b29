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
