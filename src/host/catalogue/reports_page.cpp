// The weather reports page: the compact report row in its three presets (plain, on a card as the
// spot screen's latest report, the photo gallery's header) and the report screen's footer row, on
// the theme background; scene "screen" opens the report screen of a report made in-process.
#include <memory>
#include <string>

#include "app/reports/klv_report_compact_cell.h"
#include "app/reports/klv_report_copyright_cell.h"
#include "app/reports/klv_view_report_assembly.h"
#include "app/reports/klv_view_report_view_models_builder.h"
#include "app/reports/screens/klv_report_compact_module.h"
#include "app/reports/screens/klv_report_view_model_builder.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/ui_foundation/navigation_controller.h"
#include "host/catalogue/catalogue.h"
#include "host/catalogue/catalogue_kit.h"
#include "platform/foundation/date.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/graphics_context.h"
#include "platform/ui/label.h"

namespace kelvra::catalogue {

Page reportsPage();

namespace {

// Gives a new object on each call, so the scene can attach a photo to its report without changing
// the one behind the rows.
std::shared_ptr<KLVWeatherReport> reportsCatalogueReport() {
    auto report = std::make_shared<KLVWeatherReport>();
    report->reportID = "catalogue-report";
    report->spotID = "catalogue-spot";
    // Relative to the moment of the call, so the report is two hours old whenever the page is
    // opened.
    report->createdDate = Date::now().byAdding(-2 * 3600);
    report->windSpeed = 9.3f;
    report->windDirectionTo = 240;
    report->windGust = KLVWeatherReportWindGustGusty;
    report->kiteSize = 9;
    report->reportDesc = "Side-shore and building, flat water inside the bay.";
    report->lat = 36.0143;
    report->lon = -5.6044;
    auto user = std::make_shared<KLVWeatherReportUserLink>();
    user->userID = "catalogue-user";
    user->firstName = "Marta";
    user->lastName = "Ruiz";
    report->user = user;
    return report;
}

// A sky-to-sea picture standing in for a report photo.
Image reportsCataloguePhoto(Size size) {
    return renderImage(size, 2, true, [size](GraphicsContext& context) {
        const int bands = 24;
        for (int i = 0; i < bands; ++i) {
            // Dividing by 23 makes t run from exactly 0 in the first band to 1 in the last. The
            // sky colours hold up to band 12 (t about 0.52), and the sea begins with band 13 (t
            // about 0.57).
            const double t = static_cast<double>(i) / (bands - 1);
            context.setFillColor(t < 0.55 ? Color(0.35 + 0.3 * t, 0.6 + 0.2 * t, 0.9, 1)
                                          : Color(0.05, 0.35 + 0.2 * (1 - t), 0.55, 1));
            // Bands have fractional heights, 33.83 for a picture 812 high. The extra point
            // overlaps the next band, which is painted over it, so no seam shows between them.
            context.fillRect(Rect(0, size.height * i / bands, size.width, size.height / bands + 1));
        }
    });
}

// Takes 16 points of height; the row builder steps down 20 before it places the cell.
std::shared_ptr<Label> reportsCaption(const std::string& text, double y, double width) {
    auto label = View::create<Label>();
    label->setText(text);
    label->setFont(Font::systemFont(12));
    label->setTextColor(Color(1, 1, 1, 0.7));
    label->setFrame(Rect(16, y, width - 32, 16));
    return label;
}

std::shared_ptr<View> reportRowsView(Size size) {
    auto root = View::create<View>();
    root->setFrame(Rect(Point(), size));
    const auto theme = KLVAppTheme::colorTheme();
    // A fixed dark colour stands in when there is no theme or the theme has no main background,
    // which keeps the pale captions readable.
    root->setBackgroundColor(theme && theme->mainBgColor ? *theme->mainBgColor : Color(0.1, 0.12, 0.16, 1));
    const auto report = reportsCatalogueReport();
    double y = 16;
    // Places a caption and a cell at y, then moves y past them. The cell must already have its
    // view model, because its height is measured here.
    const auto addRow = [&](const std::string& caption, const std::shared_ptr<CollectionViewCell>& cell) {
        root->addSubview(reportsCaption(caption, y, size.width));
        y += 20;
        // The huge height leaves the cell free to report what it needs at the page's width.
        const double height = cell->sizeThatFits(Size(size.width, 1e9)).height;
        cell->setFrame(Rect(0, y, size.width, height));
        root->addSubview(cell);
        y += height + 16;
    };
    struct Preset {
        const char* caption;
        KLVReportCompactCellStyle::Ref style;
    };
    {
        auto vm = KLVReportViewModelBuilder().viewModelForReport(*report);
        // Replaces the style on the view model before the cell receives it, so the cell is set up
        // once with the final look.
        vm->style = KLVReportCompactCellStyle::reportsStyle();
        auto cell = View::create<KLVReportCompactCell>();
        cell->setViewModel(vm);
        addRow("reportsStyle", cell);
    }
    {
        // The spot's latest-report row: its square button carries the report icon, not a title.
        const auto rows = KLVReportCompactViewModelsBuilder().viewStateForState(KLVReportCompactState{report, std::nullopt});
        auto cell = View::create<KLVReportCompactCell>();
        // Uses the first row the builder gives, or a null view model when it gives none.
        cell->setViewModel(rows && !rows->empty() ? rows->front() : nullptr);
        addRow("reportStyleOnWhiteBg (latest report)", cell);
    }
    // This row is not made from a report: its view model is filled by hand, and the speed field
    // carries the heading text.
    auto gallery = std::make_shared<KLVReportCompactViewModel>();
    gallery->speed = "PHOTOS";
    gallery->buttonTitle = "ADD PHOTO";
    gallery->style = KLVReportCompactCellStyle::spotGalleryStyle();
    auto galleryCell = View::create<KLVReportCompactCell>();
    galleryCell->setViewModel(gallery);
    addRow("spotGalleryStyle", galleryCell);

    const auto rows = KLVViewReportViewModelsBuilder().viewModelsForReport(*report, std::string("Tarifa"), true);
    for (const auto& vm : *rows) {
        if (!std::dynamic_pointer_cast<KLVReportCopyrightViewModel>(vm)) continue;
        auto cell = View::create<KLVReportCopyrightCell>();
        cell->setViewModel(vm);
        addRow("report copyright row", cell);
    }
    return root;
}

}  // namespace

Page reportsPage() {
    Page page;
    page.name = "reports";
    page.title = "Weather reports";
    page.description = "the compact report row in its three presets and the report screen's footer row";
    page.make = [] { return std::make_shared<ViewPageController>([](Size size) { return reportRowsView(size); }); };
    page.scenes.push_back({"screen", "the report screen of a report with a photo, sharing on",
                           [](ViewController& shown) {
                               auto report = reportsCatalogueReport();
                               report->image = reportsCataloguePhoto(Size(375, 812));
                               auto screen = KLVViewReportAssembly().viewViewReport();
                               // Sharing and the report are set through the module input before
                               // the screen is presented, so its view can load with both in place.
                               screen->moduleInput()->setSharingEnabled(true);
                               screen->moduleInput()->configureForReport(report);
                               auto* host = shown.navigationController();
                               // Presents from the navigation controller when the page is inside
                               // one, otherwise from the page itself.
                               ViewController& presenter = host ? static_cast<ViewController&>(*host) : shown;
                               presenter.presentViewController(YQNavigationController::create(screen), false);
                               // Keeps the run loop turning until the screen has loaded its view,
                               // with 2 as the limit on the wait, so the scene does not return
                               // straight after asking for the presentation.
                               RunLoop::runUntil([&] { return screen->isViewLoaded(); }, 2);
                           }});
    return page;
}

}  // namespace kelvra::catalogue
