// The map's colour field on the CPU and on GL (llvmpipe where there is no GPU): the background
// geometry of a phone-sized view (target under 0.5 ms), one pan frame at scale 2 (viewport update,
// the kept field moved and the uncovered strips drawn, read-back; target under 16.7 ms, one screen
// refresh) and one frame that draws the whole field (a zoom: a new map's first frame, a new hour).

#include <benchmark/benchmark.h>

#include "platform/gl/gl_context.h"
#include "platform/ui/screen.h"
#include "wind_test_support.h"

namespace kelvra {
namespace {

std::uint8_t benchRed(std::uint32_t column) { return static_cast<std::uint8_t>((column * 7) % 256); }

const std::shared_ptr<GFSMapData>& benchFrame() {
    static const auto frame = testing::windFrame(360, 181, 30, benchRed);
    return frame;
}

map::Projection panned(Size size, int step, bool zooms = false) {
    const float zoom = zooms && step % 2 == 1 ? 2.5f : 2.0f;
    return map::Projection(map::CameraPosition::cameraWithTarget({30, -10 + (step % 20) * 0.5}, zoom), size);
}

void BM_BackgroundGeometry375x812(benchmark::State& state) {
    const Size size(375, 812);
    ForecastAnimationBackgroundDrawer drawer(nullptr);
    int step = 0;
    for (auto _ : state) {
        drawer.setMapViewport(EdgeInsets{0, 0, size.height, size.width}, EdgeInsets{}, 1, 1, benchFrame(),
                              panned(size, step++));
        benchmark::DoNotOptimize(drawer.backgroundVertices().data());
    }
}
BENCHMARK(BM_BackgroundGeometry375x812)->Unit(benchmark::kMicrosecond);

// range(0): 1 when every frame changes the zoom, so that the field is drawn whole.
void BM_ColourFieldFrameScale2(benchmark::State& state) {
    const bool zooms = state.range(0) == 1;
    const std::shared_ptr<GLContext> context = GLContext::create();
    if (!context) {
        state.SkipWithError(("no EGL: " + GLContext::unavailableReason()).c_str());
        return;
    }
    GLContext::setCurrentContext(context);
    Screen::mainScreen().setScale(2);
    const Size size(375, 812);
    auto view = GLView::initWithFrame<testing::ColourFieldView>(Rect(Point(0, 0), size));
    view->drawer = std::make_unique<ForecastAnimationBackgroundDrawer>(view);
    view->drawer->setBgColorFunctor(testing::rampColors(30));
    view->layoutIfNeeded();
    view->updateViewport(panned(size, 0), benchFrame());
    view->drawView();  // the world texture and colour table, once
    int step = 1;
    for (auto _ : state) {
        view->updateViewport(panned(size, step++, zooms), benchFrame());
        view->drawView();
        benchmark::DoNotOptimize(view->presentedImage().data());
    }
    view.reset();
    Screen::mainScreen().setScale(std::nullopt);
    GLContext::setCurrentContext(nullptr);
}
BENCHMARK(BM_ColourFieldFrameScale2)->ArgName("whole")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvra
