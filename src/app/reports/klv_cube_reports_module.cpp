/*
 * Shows one spot's reports as cube pages and fetches more as the end comes near. Once a spot is
 * set and the view is ready, in either order, the presenter asks the interactor to load; the
 * interactor appends the answer and reports back, and the presenter gives the screen the new
 * total, which reloads the cube. For each page it builds, the screen sends the index to the
 * presenter, which fills in the report and may start the next load.
 */
#include "app/reports/klv_cube_reports_module.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_both_loggers.h"
#include "app/analytics/klv_event_logger.h"
#include "app/core/klv_run_on_main_thread.h"
#include "app/data/klv_web_request.h"
#include "app/reports/klv_view_report_assembly.h"
#include "app/reports/model/klv_weather_report_service.h"
#include "app/ui_foundation/navigation_controller.h"
#include "app/ui_foundation/web_image.h"
#include "platform/foundation/device_profile.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"

namespace kelvra {
namespace {

constexpr const char* kCubeReportsNextPageEvent = "reports_load_next_page";

void cubeReportsDisableSideMenu(ViewController* start) {
    for (ViewController* p = start; p; p = p->parentViewController()) {
        if (auto* container = dynamic_cast<KLVSideMenuPanContainer*>(p)) {
            if (auto* pan = container->sideMenuPanGestureRecognizer()) pan->setEnabled(false);
            return;
        }
    }
}

}  // namespace

// ---- Interactor

void KLVCubeReportsInteractor::loadNextReports() {
    // The offset is the number of reports held, so a second request during a load would fetch the
    // same ones twice.
    if (isLoading_) return;
    if (!reportsService) {
        reportsService = KLVWeatherReportService::sharedInstance().shared_from_this();
    }
    isLoading_ = true;
    std::weak_ptr<KLVCubeReportsInteractor> weak = weak_from_this();
    // With 20 reports held this asks for 21 from offset 20. The callbacks hold the interactor
    // weakly, so an answer that arrives after the pager is gone is dropped.
    reportsService->loadReportsForSpotID(
        spotID_, KLVPagination(reports_.size(), kPageSize + 1),
        [weak](const std::vector<KLVWeatherReportPtr>& received) {
            KLVRunOnMainThread([weak, received] {
                if (auto self = weak.lock()) self->p_apply(received);
            });
        },
        [weak](const Error&) {
            // A failure keeps the list and the next-page flag, so the next attempt asks for the
            // same offset.
            KLVRunOnMainThread([weak] {
                if (auto self = weak.lock()) self->isLoading_ = false;
            });
        });
}

// With 21 received, more exist: the extra one is cut off and asked for again at the next offset.
// With 20 or fewer the paging ends, and even an empty answer is reported so that the loading page
// goes away.
void KLVCubeReportsInteractor::p_apply(std::vector<KLVWeatherReportPtr> received) {
    isLoading_ = false;
    const bool more = received.size() > kPageSize;
    if (more) received.resize(kPageSize);
    // Starts the image loads ahead of the pages and ignores their results. Null entries are
    // skipped here but stay in the list, where they count for the offset.
    for (const auto& report : received) {
        if (report && report->imageURL && !report->imageURL->empty()) {
            KLVWebImageManager::shared()->loadImage(report.get(), *report->imageURL, [](Result<Image>) {});
        }
    }
    // Must come before the output call, as the presenter reads the total from this list.
    reports_.insert(reports_.end(), received.begin(), received.end());
    nextPageExists_ = more;
    if (auto out = output.lock()) out->didLoadNewReports(received, more);
}

// ---- Presenter

void KLVCubeReportsPresenter::configureForSpotID(const std::string& spotID) {
    if (interactor) interactor->configureWithSpotID(spotID);
    p_loadNext();
    // Zero reports with a next page gives a single loading page.
    if (auto screen = view.lock()) screen->reloadWithReportsCount(0, true);
}

void KLVCubeReportsPresenter::didTriggerViewReadyEvent() {
    didInit_ = true;
    p_loadNext();
}

void KLVCubeReportsPresenter::p_loadNext() {
    if (didInit_ && interactor && !interactor->spotID().empty()) interactor->loadNextReports();
}

void KLVCubeReportsPresenter::configureReportsModuleInput(KLVViewReportModuleInput& moduleInput, long index) {
    // A missing interactor counts as zero reports, so the range check returns before it is used.
    // The loading page's index equals the count and gets a null report as well.
    const long count = interactor ? static_cast<long>(interactor->reports().size()) : 0;
    if (index < 0 || index >= count) {
        moduleInput.configureForReport(nullptr);
        return;
    }
    // With 20 loaded, indexes 17 to 19 trigger this; repeats during a running load stop at the
    // interactor's loading flag.
    if (index >= count - kLoadAheadPages && interactor->nextPageExists()) {
        p_loadNext();
        KLVLogEventOnBothLoggers(kCubeReportsNextPageEvent);
    }
    moduleInput.configureForReport(interactor->reports()[static_cast<std::size_t>(index)]);
}

void KLVCubeReportsPresenter::didLoadNewReports(const std::vector<KLVWeatherReportPtr>&, bool) {
    std::weak_ptr<KLVCubeReportsPresenter> weak = weak_from_this();
    // Uses the interactor's totals when the block runs, not the arguments: the screen needs the
    // whole count, and the batch holds just the new reports.
    KLVRunOnMainThread([weak] {
        auto self = weak.lock();
        if (!self || !self->interactor) return;
        if (auto screen = self->view.lock()) {
            screen->reloadWithReportsCount(static_cast<long>(self->interactor->reports().size()),
                                           self->interactor->nextPageExists());
        }
    });
}

// ---- Screen

void KLVCubeReportsViewController::viewDidLoad() {
    setUseDefaultTheme(true);
    KLVBaseViewController::viewDidLoad();
    cube_ = std::make_shared<CubeContainerViewController>();
    cube_->wrapAround = false;
    auto self = std::static_pointer_cast<KLVCubeReportsViewController>(shared_from_this());
    cube_->dataSource = std::shared_ptr<CubeContainerDataSource>(self, static_cast<CubeContainerDataSource*>(this));
    cube_->delegate = std::shared_ptr<CubeContainerDelegate>(self, static_cast<CubeContainerDelegate*>(this));
    addChildViewController(cube_);
    cube_->view()->setFrame(view()->bounds());
    view()->addSubview(cube_->view());
    p_disableSideGestures();
    // Comes last because the presenter may cause a reload, which needs the cube to exist.
    if (output) output->didTriggerViewReadyEvent();
}

// Leaves sideways pans to the cube. It runs again at each appearance because the navigation
// controller, presenting screen or window may still be absent at load.
void KLVCubeReportsViewController::p_disableSideGestures() {
    if (auto* nav = navigationController()) {
        if (auto* pop = nav->interactivePopGestureRecognizer()) pop->setEnabled(false);
        cubeReportsDisableSideMenu(nav->presentingViewController().get());
    }
    cubeReportsDisableSideMenu(presentingViewController().get());
    if (isViewLoaded() && view()->window()) {
        if (auto root = view()->window()->rootViewController()) cubeReportsDisableSideMenu(root.get());
    }
}

void KLVCubeReportsViewController::viewWillAppear(bool animated) {
    KLVBaseViewController::viewWillAppear(animated);
    p_disableSideGestures();
}

void KLVCubeReportsViewController::viewDidLayoutSubviews() {
    KLVBaseViewController::viewDidLayoutSubviews();
    if (cube_) cube_->view()->setFrame(view()->bounds());
}

void KLVCubeReportsViewController::reloadWithReportsCount(long reportsCount, bool nextPageExists) {
    reportsCount_ = reportsCount;
    nextPageExists_ = nextPageExists;
    if (cube_) cube_->reloadData();
}

long KLVCubeReportsViewController::numberOfPagesInCubeContainer(CubeContainerViewController&) {
    return reportsCount_ + (nextPageExists_ ? 1 : 0);
}

// Creates a new page on each call. Building it, not turning to it, is what can trigger the load
// ahead.
std::shared_ptr<ViewController> KLVCubeReportsViewController::cubeContainerPageAtIndex(CubeContainerViewController&,
                                                                                       long index) {
    auto page = KLVViewReportAssembly().viewViewReport();
    auto input = page->moduleInput();
    if (input) input->setSharingEnabled(true);
    page->setAllowCollectionViewUnderNavBar(true);
    if (input && output) output->configureReportsModuleInput(*input, index);
    return page;
}

void KLVCubeReportsViewController::cubeContainerDidChangeCurrentIndex(CubeContainerViewController&, long index) {
    KLVEventLogger::logger()->logEvent(kCubeReportsNextPageEvent, nlohmann::json{{"page", index}});
}

InterfaceOrientationMask KLVCubeReportsViewController::supportedInterfaceOrientations() const {
    if (DeviceProfile::current().isPad()) return InterfaceOrientationMask::All;
    return static_cast<InterfaceOrientationMask>(static_cast<unsigned>(InterfaceOrientationMask::Portrait) |
                                                 static_cast<unsigned>(InterfaceOrientationMask::PortraitUpsideDown));
}

// Phones support just the two portrait orientations, so a landscape wish from the base is replaced
// to stay within that mask.
InterfaceOrientation KLVCubeReportsViewController::preferredInterfaceOrientationForPresentation() const {
    const InterfaceOrientation base = KLVBaseViewController::preferredInterfaceOrientationForPresentation();
    if (!DeviceProfile::current().isPad() &&
        (base == InterfaceOrientation::LandscapeLeft || base == InterfaceOrientation::LandscapeRight)) {
        return InterfaceOrientation::Portrait;
    }
    return base;
}

// ---- Assembly

std::shared_ptr<KLVCubeReportsViewController> KLVCubeReportsAssembly::viewCubeReports(
    std::shared_ptr<KLVWeatherReportServiceInterface> reportsService) {
    auto view = std::make_shared<KLVCubeReportsViewController>();
    auto interactor = std::make_shared<KLVCubeReportsInteractor>();
    auto router = std::make_shared<KLVCubeReportsRouter>();
    router->transitionHandler = view;
    auto presenter = std::make_shared<KLVCubeReportsPresenter>();
    presenter->view = view;
    presenter->interactor = interactor;
    presenter->router = router;
    interactor->output = presenter;
    interactor->reportsService = reportsService ? std::move(reportsService)
                                                : KLVWeatherReportService::sharedInstance().shared_from_this();
    // This strong link keeps the presenter, and through it the interactor and router, alive after
    // the function returns.
    view->output = presenter;
    view->setModuleInput(presenter);
    return view;
}

}  // namespace kelvra
