// The picture a press of the report screen's share button takes: the screen (a 750 x 1624 photo,
// every row of a full report) shown in a 375 x 812 window at scale 2, then `generateSnapshot`.

#include <benchmark/benchmark.h>

#include <memory>

#include "app/reports/klv_view_report_assembly.h"
#include "app/ui_foundation/navigation_controller.h"
#include "platform/graphics/graphics_context.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "pump.h"

namespace kelvra {
namespace {

// Times generateSnapshot on a report screen that is already filled and laid out. The report is
// built in memory with a drawn photo, so nothing has to be loaded for it. The main screen's scale
// is set before the screen is made and cleared at the end, since it is shared by the whole
// process. Sharing is enabled and the report handed over before the window shows the screen.
KLVWeatherReportPtr benchReport() {
    auto report = std::make_shared<KLVWeatherReport>();
    report->reportID = "101";
    report->windSpeed = 9.3f;
    report->windDirectionTo = 240;
    report->windGust = KLVWeatherReportWindGustGusty;
    report->kiteSize = 9;
    report->reportDesc = "Side-shore and building, flat water inside the bay.";
    // Each of the 32 bands is 25.375 points high and drawn one point taller, so the next band
    // overlaps it and no seam shows at the fractional edges.
    report->image = renderImage(Size(375, 812), 2, true, [](GraphicsContext& context) {
        for (int i = 0; i < 32; ++i) {
            context.setFillColor(Color(0.2 + i * 0.02, 0.5, 0.8 - i * 0.015, 1));
            context.fillRect(Rect(0, i * 812.0 / 32, 375, 812.0 / 32 + 1));
        }
    });
    auto user = std::make_shared<KLVWeatherReportUserLink>();
    user->firstName = "Marta";
    report->user = user;
    return report;
}

void BM_ViewReportSharePicture(benchmark::State& state) {
    Screen::mainScreen().setScale(2);
    auto screen = KLVViewReportAssembly().viewViewReport();
    screen->moduleInput()->setSharingEnabled(true);
    screen->moduleInput()->configureForReport(benchReport());
    auto window = std::make_shared<Window>(Rect(0, 0, 375, 812));
    window->setRootViewController(YQNavigationController::create(screen));
    window->makeKeyAndVisible();
    // Layout can queue work and that work can call for another layout, hence several rounds before
    // timing.
    for (int i = 0; i < 5; ++i) {
        window->layoutIfNeeded();
        pump();
    }
    for (auto _ : state) benchmark::DoNotOptimize(screen->generateSnapshot());
    // One more picture, outside the timed loop, supplies the pixel sizes for the counters.
    const Image picture = screen->generateSnapshot();
    state.counters["pixel_width"] = picture.pixelWidth();
    state.counters["pixel_height"] = picture.pixelHeight();
    Screen::mainScreen().setScale(std::nullopt);
}
BENCHMARK(BM_ViewReportSharePicture)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvra
