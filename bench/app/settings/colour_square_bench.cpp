// One redraw of the colour picker's saturation-and-brightness square with its image, as every
// touch move on the picker does (target: well under 2 ms).

#include <benchmark/benchmark.h>

#include "app/settings/editor/klv_new_color_view_controller.h"

namespace kelvra {
namespace {

void BM_SquarePixels(benchmark::State& state) {
    float hue = 0;
    for (auto _ : state) {
        auto pixels = KLVSaturationBrightnessSquarePixels(hue);
        benchmark::DoNotOptimize(pixels.data());
        hue = hue >= 1 ? 0 : hue + 0.01f;
    }
}
BENCHMARK(BM_SquarePixels)->Unit(benchmark::kMicrosecond);


void BM_SquareRedrawWithImage(benchmark::State& state) {
    GradientContainerView picker;
    picker.setFrame(Rect(0, 0, 375, 400));
    picker.layoutIfNeeded();
    double hue = 0;
    for (auto _ : state) {
        picker.setHueComponent(hue);  // stores, moves the marker and redraws the square
        benchmark::DoNotOptimize(picker.mainGradientView().image());
        hue = hue >= 1 ? 0 : hue + 0.01;
    }
}
BENCHMARK(BM_SquareRedrawWithImage)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelvra
