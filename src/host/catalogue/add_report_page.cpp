// The add-report page: the form over the spot's map for a report prefilled from a forecast made
// in-process; scene "from-home-map" opens the module as the home screen's weather-map widget does
// (no forecast: it loads one). The latest-report page: the spot screen's widget over reports made
// in-process, with a report and without one; the report-pager page: the pager over five such
// reports, scene "turning" half way through a cube turn.
#include <memory>
#include <vector>

#include "app/forecast/forecast_model.h"
#include "app/forecast/gfs_data_storage.h"
#include "app/form/klv_base_form_view_controller.h"
#include "app/reports/klv_add_report_module.h"
#include "app/reports/klv_cube_reports_module.h"
#include "app/reports/model/klv_weather_report_service.h"
#include "app/reports/screens/klv_report_compact_module.h"
#include "app/ui_foundation/navigation_controller.h"
#include "app/widgets/weather_map/klv_weather_map_widget.h"
#include "host/catalogue/catalogue.h"
#include "host/catalogue/catalogue_reports.h"
#include "platform/foundation/date.h"
#include "platform/foundation/run_loop.h"

namespace kelvra::catalogue {

Page addReportPage();
Page latestReportPage();
Page reportPagerPage();

namespace {

KLVSpotViewModel addReportCatalogueSpot() {
    KLVSpotViewModel spot;
    spot.ID = "catalogue-spot";
    spot.name = "Tarifa";
    spot.lat = 36.0143;
    spot.lon = -5.6044;
    spot.timeZoneName = "Europe/Madrid";
    return spot;
}

// Makes three forecast items, three hours (10,800 seconds) before now, at now and three hours
// after, all with the same wind values. A report prefilled from it therefore shows the same wind
// whichever item is picked.
GFSDataStoragePtr addReportCatalogueForecast() {
    // The time is read once, so the items stand exactly three hours apart and the storage's own
    // date is exactly one hour before the middle one.
    const Date now = Date::now();
    std::vector<GFSDataItemPtr> items;
    for (double offset : {-10'800.0, 0.0, 10'800.0}) {
        items.push_back(std::make_shared<GFSDataItem>(
            now + offset, std::vector<KLVForecastParameter>{
                              {KLVForecastModelTypeGFS27, KLVForecastParameterTypeWindSpeed, 7.5},
                              {KLVForecastModelTypeGFS27, KLVForecastParameterTypeWindGust, 11.25},
                              {KLVForecastModelTypeGFS27, KLVForecastParameterTypeWindDirection, 240}}));
    }
    return std::make_shared<GFSDataStorage>(now - 3600, std::move(items));
}

// Reports of the spot made in-process: `total` of them, answered at once.
class AddReportCatalogueReports final : public CatalogueReportsService {
public:
    explicit AddReportCatalogueReports(long total) : total_(total) {}
    // Answers with the slice of reports that the pagination asks for, calling the success block
    // before it returns and leaving the error block unused. With a total of 5 and a limit of 3,
    // offset 0 gives reports 0 to 2 and offset 3 gives 3 and 4. An offset at or past the total
    // gives an empty list, which is still a success; a total of 0 is how the page shows a spot
    // without reports.
    void loadReportsForSpotID(const std::string&, const KLVPagination& page, ReportsBlock ok, ErrorBlock) override {
        std::vector<KLVWeatherReportPtr> reports;
        for (long i = static_cast<long>(page.offset); i < std::min<long>(total_, page.offset + page.limit); ++i) {
            auto report = std::make_shared<KLVWeatherReport>();
            report->reportID = "catalogue-" + std::to_string(i);
            report->spotID = "catalogue-spot";
            // Report 0 is half an hour old and each later one is another half hour older, so the
            // list runs from newest to oldest across page boundaries too.
            report->createdDate = Date::now() - 1800.0 * (i + 1);
            // The remainders make neighbouring reports differ while keeping the values in a small
            // range: the speed goes 6, 8, 10, 12 and then starts again at 6. The kite size has no
            // such wrap and falls by one per report, from 12 to 8 over five reports.
            report->windSpeed = 6.0f + 2 * (i % 4);
            report->windGust = 1 + i % 3;
            report->kiteSize = 12 - i;
            report->reportDesc = "Report " + std::to_string(i + 1) + ": side-shore, flat water inside the bay.";
            auto user = std::make_shared<KLVWeatherReportUserLink>();
            user->firstName = i % 2 ? "Marta" : "Leo";
            report->user = user;
            reports.push_back(report);
        }
        ok(reports);
    }

private:
    long total_;
};

// The widget's rows for a spot with reports, then for one without, in one list.
class AddReportCatalogueWidgets final : public KLVBaseFormViewController, public KLVFormWidgetOutput {
public:
    void viewDidLoad() override {
        KLVBaseFormViewController::viewDidLoad();
        auto self = std::static_pointer_cast<AddReportCatalogueWidgets>(shared_from_this());
        // The order of the totals is the order on screen: the widget with three reports comes
        // first, the one without any second.
        for (long total : {3L, 0L}) {
            auto widget = KLVReportCompactAssembly().reportCompactWidgetWithParentViewController(
                self, std::make_shared<AddReportCatalogueReports>(total));
            // This form of the shared pointer shares ownership with `self` but points at the
            // widget-output base of the same object, so no second owner is created for the
            // controller.
            widget->setWidgetOutput(std::shared_ptr<KLVFormWidgetOutput>(self, static_cast<KLVFormWidgetOutput*>(this)));
            // The widget is stored before it is configured and started. Its reports are answered
            // at once, so a reload may come back while start() is still running, and the list
            // built then has to include this widget.
            widgets_.push_back(widget);
            widget->configureWithSpot(addReportCatalogueSpot(), addReportCatalogueForecast());
            widget->start();
        }
    }
    // Rebuilds the whole list from the stored widgets, whichever of them reloaded, so the rows
    // keep the widgets' order. A reload during the first widget's start sees only that widget; the
    // second one's rows join when it reports in turn.
    void widgetDidReloadViewModels(KLVFormWidgetInput&) override {
        std::vector<KLVBaseViewModelPtr> rows;
        for (const auto& widget : widgets_) {
            for (const auto& row : *widget->viewModels()) rows.push_back(row);
        }
        setViewModels(KLVMakeViewModelArray(std::move(rows)));
    }

private:
    std::vector<std::shared_ptr<KLVReportCompactModuleInput>> widgets_;
};

}  // namespace

Page latestReportPage() {
    Page page;
    page.name = "latest-report";
    page.title = "Latest report";
    page.description = "the spot screen's latest-report widget: a spot's newest report, and the add button";
    page.make = [] { return std::make_shared<AddReportCatalogueWidgets>(); };
    return page;
}

Page reportPagerPage() {
    Page page;
    page.name = "report-pager";
    page.title = "Report pager";
    page.description = "the report pager over five reports made in-process";
    page.make = [] {
        // Five reports are enough for the pager to have neighbours to turn to; the service answers
        // from memory, whatever spot it is asked for.
        auto pager = KLVCubeReportsAssembly().viewCubeReports(std::make_shared<AddReportCatalogueReports>(5));
        pager->moduleInput()->configureForSpotID("catalogue-spot");
        return pager;
    };
    page.scenes.push_back({"turning", "half way through a turn to the second report", [](ViewController& shown) {
                               auto* pager = dynamic_cast<KLVCubeReportsViewController*>(&shown);
                               // A controller of another kind, or a pager that has no cube
                               // container, is left as it stands.
                               if (!pager || !pager->cubeContainer()) return;
                               // The predicate is never true, so the run loop turns for the full
                               // 0.5. That gives the pager time to take in its reports before a
                               // turn is begun.
                               RunLoop::runUntil([] { return false; }, 0.5);
                               // The turn is moved only if the container agreed to begin it.
                               // Nothing here finishes or cancels it, so the cube stays between
                               // two faces for the picture.
                               if (pager->cubeContainer()->beginTurn(1)) pager->cubeContainer()->updateTurn(0.35);
                           }});
    return page;
}

Page addReportPage() {
    Page page;
    page.name = "add-report";
    page.title = "Add report";
    page.description = "the add-report form over the spot's map, prefilled from a forecast";
    // The scene's module loads the spot's forecast from the backend, as the home screen's does.
    page.usesBackend = true;
    page.make = [] {
        auto screen = KLVAddReportAssembly().viewAddReport();
        // The form gets its forecast here, before the screen is handed over, which is where the
        // page differs from its scene: there only the spot is passed on.
        screen->moduleInput()->configureWithGFSData(addReportCatalogueForecast(), addReportCatalogueSpot());
        return screen;
    };
    page.scenes.push_back({"from-home-map", "opened by the home screen's weather-map widget (it loads the forecast)",
                           [](ViewController& shown) {
                               auto router = std::make_shared<KLVWeatherMapWidgetRouter>();
                               auto* host = shown.navigationController();
                               // The navigation controller is preferred as the presenter, and the
                               // page itself stands in when it is not inside one.
                               router->transitionHandler =
                                   host ? std::static_pointer_cast<ViewController>(host->shared_from_this())
                                        : shown.shared_from_this();
                               router->presentAddReportVcForSpot(addReportCatalogueSpot());
                               // This also runs for its full time. The router is a local object,
                               // so the wait keeps it in scope while the form is being presented
                               // and its forecast is requested.
                               RunLoop::runUntil([] { return false; }, 1);
                           }});
    return page;
}

}  // namespace kelvra::catalogue
