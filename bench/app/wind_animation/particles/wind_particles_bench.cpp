// The wind particles on a phone-sized map (375 × 812 points at scale 2; llvmpipe where there is no
// GPU), with 800 and 10,000 particles:
// - the particle step alone (moves with wind look-ups through the map kit's projection in a
//   1440 × 721 frame, respawns, ageing): the tail drawer, its literal reference (the whole store
//   moved and every ribbon rebuilt), and the trail drawer. Target for the tail drawer: under 2 ms
//   a frame at 10,000.
// - the tail drawer's tails of one frame drawn on the CPU into the drawable's pixels, alone (the
//   program's path: ForecastAnimationWindTailDrawer::drawTails, as the overlay's frame calls it).
// - a whole overlay frame (step, drawing, composition): the trail drawer (target under 16.7 ms at
//   800, its particles drawn by GL and read back) and the tail drawer, whose tails are drawn on
//   the CPU; the latter is set against a bare frame of the same overlay that draws the same tails
//   without the step (target: within 1.2×). The two kinds of frame take turns in one run, so that a change in the
//   machine's speed falls on both: "frame_ms" and "bare_ms" their mean times, "ratio" the one to
//   the other.
// - a pan frame of the whole wind layer at zoom 3, 9 and 14 (the camera moves, the overlay follows
//   with new colour-field geometry, draws the field and 800 particles, composes and reads back):
//   target p95 under 16.7 ms on one core (goal 8); its p95 is the "p95_ms" counter.
// - the same pans as the display link draws them, the program's path (the frame drawn and composed
//   on the overlay's render queue; the speed guard's "wind layer pan frame p95" takes its "p95_ms",
//   the worst of the three zooms): "main_p95_ms" the tick's part on the main thread (the camera's move reaching the
//   overlay, the particle step, the frame handed over), "p95_ms" until the frame is presented, and
//   "cpu_ms" the process's CPU time a frame over all threads (on one core, what a frame costs);
//   the direct pan frames report the same counters (all of a direct frame is the main thread's).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/wind_animation/forecast_animation_wind_drawer.h"
#include "app/wind_animation/forecast_animation_wind_tail_drawer.h"
#include "app/wind_animation/klv_forecast_animation_manager.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/dispatch.h"
#include "platform/gl/gl_context.h"
#include "platform/map/view/map_view.h"
#include "platform/ui/screen.h"
#include "tail_drawer_reference.h"
#include "wind_test_support.h"

namespace kelvra {
namespace {

// 0 … 30 m/s across the longitudes: little of it below 2.
std::uint8_t benchWind(std::uint32_t column) { return static_cast<std::uint8_t>(20 + (column * 3) % 236); }

const std::shared_ptr<GFSMapData>& benchWindFrame() {
    static const auto frame = testing::windFrame(1440, 721, 30, benchWind);
    return frame;
}

// A map view on a root view with a manager holding the frame; the overlay drawn at scale 2.
struct BenchMap {
    explicit BenchMap(const char* machine, double zoom = 4) {
        DeviceProfile profile = DeviceProfile::defaultProfile();
        profile.machineIdentifier = machine;
        DeviceProfile::install(profile);
        Screen::mainScreen().setScale(2);
        auto engine = std::make_shared<std::minstd_rand>(5);
        KLVSetWindRandomSource([engine] { return static_cast<int>((*engine)() & 0x7fffffff); });
        root = View::create(Rect(Point(0, 0), size));
        mapView = map::MapView::mapWithFrame(Rect(Point(0, 0), size), map::CameraPosition::cameraWithTarget({30, -10}, zoom));
        root->addSubview(mapView);
        manager = std::make_unique<KLVForecastAnimationManager>(mapView, std::weak_ptr<map::MapViewDelegate>());
        manager->setColorFunctor(testing::rampColors(30));
        manager->setWindAnimationEnabled(true);
        manager->setMapData(benchWindFrame());
        manager->layoutSubviews();
    }
    ~BenchMap() {
        manager.reset();
        KLVSetWindRandomSource(nullptr);
        Screen::mainScreen().setScale(std::nullopt);
        DeviceProfile::install(std::nullopt);
    }
    const EdgeInsets viewport{0, 0, 812, 375};
    const Size size{375, 812};
    std::shared_ptr<View> root;
    std::shared_ptr<map::MapView> mapView;
    std::unique_ptr<KLVForecastAnimationManager> manager;
};

// A tail drawer without GL over the map's viewport, with the benchmark's count of particles made.
std::unique_ptr<ForecastAnimationWindTailDrawer> tailDrawer(const BenchMap& map, const benchmark::State& state) {
    auto drawer = std::make_unique<ForecastAnimationWindTailDrawer>(nullptr);
    drawer->delegate = map.manager.get();
    drawer->setFlightObjectsCount(static_cast<int>(state.range(0)));
    drawer->setMapViewport(map.viewport, {}, 0.25, 0.25, nullptr);
    drawer->createFlightObjectsIfNeeded();
    return drawer;
}

void BM_TailParticleStep(benchmark::State& state) {
    BenchMap map("x86_64");
    const auto drawer = tailDrawer(map, state);
    for (auto _ : state) {
        drawer->moveFOVertexes();
        benchmark::DoNotOptimize(drawer->heads().data());
    }
}
BENCHMARK(BM_TailParticleStep)->Arg(800)->Arg(10000)->Unit(benchmark::kMillisecond);

// The tails of a frame drawn on the CPU into the drawable's pixels (750 × 1624), as the overlay's
// frame draws them, after 40 steps (tails grown); the particles stand still.
void BM_TailDrawPixels(benchmark::State& state) {
    BenchMap map("x86_64");
    const auto drawer = tailDrawer(map, state);
    for (int i = 0; i < 40; ++i) drawer->moveFOVertexes();
    for (auto _ : state) benchmark::DoNotOptimize(drawer->drawTails(750, 1624).data());
    state.counters["segments"] = drawer->drawnSegmentCount();
}
BENCHMARK(BM_TailDrawPixels)->Arg(800)->Arg(10000)->Unit(benchmark::kMillisecond);

// The step as first described: the store moved, every point aged, every ribbon rebuilt.
void BM_TailParticleStepReference(benchmark::State& state) {
    BenchMap map("x86_64");
    testing::TailDrawerReference reference(static_cast<int>(state.range(0)), map.viewport, map.manager.get());
    for (auto _ : state) {
        reference.move();
        const auto ribbons = reference.ribbons();
        benchmark::DoNotOptimize(ribbons.data());
    }
}
BENCHMARK(BM_TailParticleStepReference)->Arg(800)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_TrailParticleStep(benchmark::State& state) {
    BenchMap map("x86_64");
    ForecastAnimationWindDrawer drawer(nullptr);
    drawer.delegate = map.manager.get();
    drawer.setFoCount(static_cast<int>(state.range(0)));
    drawer.setMapViewport(map.viewport, {}, 0.25, 0.25, nullptr);
    drawer.createFOObjectsIfNeeded();
    for (auto _ : state) {
        drawer.moveFOVertexes();
        benchmark::DoNotOptimize(drawer.foVertexes().data());
    }
}
BENCHMARK(BM_TrailParticleStep)->Arg(800)->Arg(10000)->Unit(benchmark::kMillisecond);

// A whole overlay frame. `machine` picks the drawer ("iPad4,6": trail, else tail); `bare`: every
// iteration draws a frame that moves the particles on and then one that only draws the tails.
void overlayFrames(benchmark::State& state, const char* machine, bool bare) {
    const std::shared_ptr<GLContext> context = GLContext::create();
    if (!context) {
        state.SkipWithError(("no EGL: " + GLContext::unavailableReason()).c_str());
        return;
    }
    BenchMap map(machine);
    const auto overlay = map.manager->forecastAnimationView();
    const int count = static_cast<int>(state.range(0));
    if (auto* tail = overlay->windWithTailDrawer()) tail->setFlightObjectsCount(count);
    if (auto* trail = overlay->windDrawer()) trail->setFoCount(count);
    // Tails grown to their full length before timing.
    for (int i = 0; i < 40; ++i) overlay->drawView();
    auto* tail = overlay->windWithTailDrawer();
    if (!bare || tail == nullptr) {
        for (auto _ : state) {
            overlay->drawView();
            benchmark::DoNotOptimize(overlay->presentedImage().data());
        }
        return;
    }
    const auto timed = [&](bool moves) {
        tail->movesParticles = moves;
        const auto start = std::chrono::steady_clock::now();
        overlay->drawView();
        benchmark::DoNotOptimize(overlay->presentedImage().data());
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    double frames = 0, bares = 0;
    for (auto _ : state) {
        frames += timed(true);
        bares += timed(false);
    }
    if (state.iterations() == 0 || bares <= 0) return;
    state.counters["frame_ms"] = frames / static_cast<double>(state.iterations());
    state.counters["bare_ms"] = bares / static_cast<double>(state.iterations());
    state.counters["ratio"] = frames / bares;
}

void BM_OverlayFrameTrail(benchmark::State& state) { overlayFrames(state, "iPad4,6", false); }
void BM_OverlayFrameTail(benchmark::State& state) { overlayFrames(state, "x86_64", false); }
void BM_OverlayFrameTailBesideBare(benchmark::State& state) { overlayFrames(state, "x86_64", true); }
BENCHMARK(BM_OverlayFrameTrail)->Arg(800)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlayFrameTail)->Arg(800)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlayFrameTailBesideBare)->Arg(800)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvra

namespace kelvra {
namespace {

double processCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double percentile95(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * 95 / 100)];
}

// Pan frames: the camera steps 12 points east and west by turns over 20 frames, as a finger drags.
// Each frame drawn directly (`linked` false: all of it on the main thread) or by a display-link
// tick that hands it to the render queue, waited for until presented.
void panFrames(benchmark::State& state, bool linked) {
    const std::shared_ptr<GLContext> context = GLContext::create();
    if (!context) {
        state.SkipWithError(("no EGL: " + GLContext::unavailableReason()).c_str());
        return;
    }
    const auto zoom = static_cast<double>(state.range(0));
    BenchMap map("x86_64", zoom);
    const auto overlay = map.manager->forecastAnimationView();
    for (int i = 0; i < 40; ++i) overlay->drawView();
    if (linked) overlay->startAnimation();
    const double degreesPerStep = 12 * 360.0 / (256 * std::exp2(zoom));
    std::vector<double> mainParts;
    std::vector<double> frames;
    double cpu = 0;
    int step = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = processCpuMilliseconds();
        const int along = step % 40 < 20 ? step % 20 : 20 - step % 20;
        map.mapView->setCamera(map::CameraPosition::cameraWithTarget({30, -10 + along * degreesPerStep}, zoom));
        ++step;
        if (linked) overlay->displayLink()->fire(step / 60.0, 1.0 / 60);
        else overlay->drawView();
        const auto handed = std::chrono::steady_clock::now();
        overlay->waitForRendering();
        benchmark::DoNotOptimize(overlay->presentedImage().data());
        const auto presented = std::chrono::steady_clock::now();
        cpu += processCpuMilliseconds() - cpuStart;
        mainParts.push_back(std::chrono::duration<double, std::milli>(handed - start).count());
        frames.push_back(std::chrono::duration<double, std::milli>(presented - start).count());
        MainQueue::shared().drain();
    }
    overlay->stopAnimation();
    if (frames.empty()) return;
    state.counters["main_p95_ms"] = percentile95(mainParts);
    state.counters["p95_ms"] = percentile95(frames);
    state.counters["cpu_ms"] = cpu / static_cast<double>(frames.size());
}

void BM_WindLayerPanFrame(benchmark::State& state) { panFrames(state, false); }
void BM_WindLayerPanFrameLinked(benchmark::State& state) { panFrames(state, true); }
BENCHMARK(BM_WindLayerPanFrame)->Arg(3)->Arg(9)->Arg(14)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindLayerPanFrameLinked)->Arg(3)->Arg(9)->Arg(14)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvra
