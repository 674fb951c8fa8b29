// One camera-change frame of the full-screen map at zoom 10: 25 spot markers in view and a pinned
// spot's popup; the camera moves a few points, the screen's camera report lays out the popup and
// keeps the zoom, and the window is drawn. Target: under 8 ms.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "app/core/yq_session.h"
#include "app/map/klv_map_view_controller.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/engine.h"
#include "platform/graphics/image.h"
#include "platform/map/marker.h"
#include "platform/map/view/map_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"

namespace kelvra {
namespace {

void runPendingWork() {
    while (RunLoop::runPending() > 0) {
    }
}

void BM_CameraChangeFrame(benchmark::State& state) {
    graphics::ensureInitialized();
    auto clock = std::make_shared<VirtualClock>(1'700'000'000.0);
    Clock::install(clock);
    YQSession::session()->setLastMapZoom(10);

    const LocationCoordinate2D centre{36.0, -5.6};
    KLVSpotViewModel spot;
    spot.ID = "1";
    spot.lat = centre.latitude;
    spot.lon = centre.longitude;
    auto map = std::make_shared<KLVMapViewController>();
    map->spot = spot;
    auto window = std::make_shared<Window>(Rect(0, 0, 375, 812));
    window->setRootViewController(std::make_shared<NavigationController>(map));
    window->makeKeyAndVisible();
    runPendingWork();

    auto& mapView = *map->mapViewView();
    // 25 markers on a 5 x 5 grid around the centre, all within the view at zoom 10.
    const auto icon = Image::namedOrPlaceholder("kite-pin");
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 5; ++column) {
            auto marker = map::Marker::markerWithPosition(
                {centre.latitude + (row - 2) * 0.08, centre.longitude + (column - 2) * 0.1});
            marker->setIcon(icon);
            marker->setMap(&mapView);
        }
    }
    KLVMapSpotDetailViewModel details;
    details.coordinate = centre;
    details.spotId = spot.ID;
    details.spotTitle = "Tarifa";
    details.coordinates = "36.0, -5.6";
    details.dataType = KLVMapSpotDetailViewModel::kDataTypeWind;
    details.windSpeed = 9;
    details.hintString = "Tap for the detailed forecast";
    map->setPinDetails(details);
    for (int i = 0; i < 40; ++i) {
        clock->advance(1.0 / 60);
        runPendingWork();
    }
    window->layoutIfNeeded();
    (void)window->snapshotImage(2);

    double step = 0;
    for (auto _ : state) {
        step += 1;
        const double dx = 0.002 * std::sin(step / 10);
        mapView.setCamera(map::CameraPosition::cameraWithTarget({centre.latitude, centre.longitude + dx}, 10));
        runPendingWork();
        window->layoutIfNeeded();
        auto image = window->snapshotImage(2);
        benchmark::DoNotOptimize(image);
    }
    state.counters["markers"] = static_cast<double>(mapView.markers().size());
    state.counters["popup"] = map->isMapDetailViewOnScreen ? 1 : 0;
    window->setRootViewController(nullptr);
    runPendingWork();
    Clock::install(nullptr);
}
BENCHMARK(BM_CameraChangeFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvra
