// One frame of a cube turn at a phone's full screen (375 x 812 points at scale 2): both faces
// drawn from their snapshots under the perspective, as the container draws every frame of a pan.
// The aim is under 8 ms a frame.

#include <benchmark/benchmark.h>

#include "platform/graphics/engine.h"
#include "platform/graphics/graphics_context.h"
#include "platform/ui/cube_container.h"

namespace kelvra {
namespace {

Image cubeBenchFace(const Color& color) {
    return renderImage(Size(375, 812), 2, true, [&color](GraphicsContext& context) {
        context.setFillColor(color);
        context.fillRect(Rect(0, 0, 375, 812));
        context.setFillColor(Color(1, 1, 1, 1));
        for (int row = 0; row < 40; ++row) context.fillRect(Rect(20, 20 + row * 19, 200 + (row % 5) * 25, 8));
    });
}

void BM_CubeTurnFrame(benchmark::State& state) {
    graphics::ensureInitialized();
    // Taken once when the pan begins, as the container does.
    const Image from = cubeBenchFace(Color(0.1, 0.3, 0.5, 1));
    const Image to = cubeBenchFace(Color(0.5, 0.2, 0.1, 1));
    ImageContext canvas(Size(375, 812), true, 2);
    double progress = 0.05;
    for (auto _ : state) {
        CubeTurnView::drawTurn(canvas.context(), Size(375, 812), from, to, progress, 1);
        progress = progress > 0.9 ? 0.05 : progress + 0.1;
    }
}
BENCHMARK(BM_CubeTurnFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvra

namespace kelvra {
namespace {

// The reference: one flat, unscaled full-screen picture.
void BM_FlatFrame(benchmark::State& state) {
    graphics::ensureInitialized();
    const Image face = cubeBenchFace(Color(0.1, 0.3, 0.5, 1));
    ImageContext canvas(Size(375, 812), true, 2);
    for (auto _ : state) canvas.context().drawImage(face, Rect(0, 0, 375, 812));
}
BENCHMARK(BM_FlatFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvra
