// One scroll step of the add-report form on a phone screen: the list's offset moves, the list
// lays out its rows and the background map is placed (no drawing, no GL). The aim is under 2 ms.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/forecast/forecast_model.h"
#include "app/forecast/gfs_data_storage.h"
#include "app/reports/klv_add_report_module.h"
#include "app/reports/model/klv_weather_report_service.h"
#include "app/ui_foundation/navigation_controller.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/engine.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/window.h"

namespace kelvra {
namespace {

// Measures how long the add-report form takes to follow a small change of its scroll offset. The
// form is built with an upload service that drops every call and never runs a callback, so no
// report traffic mixes with the layout work. It is given one forecast item and a spot, then put in
// a window, and the clock starts after the wait for its map controller. Each timed step moves the
// list, lays out the window and reads the map's frame.
class AddReportBenchUploads final : public KLVWeatherReportServiceInterface {
public:
    void addDelegate(const std::shared_ptr<KLVWeatherReportServiceDelegate>&) override {}
    void removeDelegate(const KLVWeatherReportServiceDelegate*) override {}
    void uploadReport(const KLVWeatherReportPtr&, ReportBlock, ErrorBlock) override {}
    void loadReportsForSpotID(const std::string&, const KLVPagination&, ReportsBlock, ErrorBlock) override {}
    void loadReportsForSpotIDs(const std::vector<std::string>&, const KLVPagination&, ReportsBlock, ErrorBlock) override {}
    void loadReportForReportID(const std::string&, ReportsBlock, ErrorBlock) override {}
    void loadUserReportsForUserID(const std::string&, ReportsBlock, ErrorBlock) override {}
};

void BM_AddReportScrollStep(benchmark::State& state) {
    graphics::ensureInitialized();
    auto screen = KLVAddReportAssembly().viewAddReport(std::make_shared<AddReportBenchUploads>());
    // A single item stamped with the current time, carrying wind speed and gust from the same
    // model, is all the forecast the form gets.
    std::vector<GFSDataItemPtr> items{std::make_shared<GFSDataItem>(
        Date::now(), std::vector<KLVForecastParameter>{
                         {KLVForecastModelTypeGFS27, KLVForecastParameterTypeWindSpeed, 7.5},
                         {KLVForecastModelTypeGFS27, KLVForecastParameterTypeWindGust, 11.25}})};
    KLVSpotViewModel spot;
    spot.ID = "12";
    screen->moduleInput()->configureWithGFSData(std::make_shared<GFSDataStorage>(Date::now(), items), spot);
    // A short screen, so that the form scrolls.
    auto window = std::make_shared<Window>(Rect(0, 0, 375, 480));
    window->setRootViewController(YQNavigationController::create(screen));
    window->makeKeyAndVisible();
    // The map controller is not expected to exist right after the window is shown, so the run loop
    // turns until it does or the limit of 5 runs out.
    RunLoop::runUntil([&] { return screen->mapVC() != nullptr; }, 5);
    auto list = screen->collectionView();
    double y = 0;
    double step = 7;
    for (auto _ : state) {
        y += step;
        // The offset swings back and forth in sevens: it climbs to 203, the first value above 200,
        // turns, and falls to -42, the first below -40. The turning value itself is still applied,
        // so the list also gets offsets above its top.
        if (y > 200 || y < -40) step = -step;
        list->setContentOffset(Point(0, y));
        window->layoutIfNeeded();
        benchmark::DoNotOptimize(screen->mapFrame());
    }
}
BENCHMARK(BM_AddReportScrollStep)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvra
