/*
 * Drives a one-row widget for a spot: a card with the latest report, or a button for adding one.
 * Loading begins once the presenter is both configured and started. The interactor asks the
 * service and passes the answer to the presenter, which moves to the main thread, updates its
 * state, has the builder turn it into rows and attaches the tap handlers. Taps go to the router,
 * which presents the add-report screen or the reports pager over the parent controller.
 */
#include "app/reports/screens/klv_report_compact_module.h"

#include <utility>

#include "app/analytics/klv_both_loggers.h"
#include "app/core/klv_run_on_main_thread.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/klv_form_action.h"
#include "app/reports/klv_add_report_module.h"
#include "app/reports/klv_cube_reports_module.h"
#include "app/reports/model/klv_weather_report_service.h"
#include "app/styles/app_theme.h"
#include "app/styles/button_style.h"
#include "app/styles/images.h"
#include "app/styles/report_compact_cell_style.h"
#include "app/ui_foundation/navigation_controller.h"
#include "app/ui_foundation/transitions/pan_dismiss_animator.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"

namespace kelvra {
namespace {

// Every corner of the card rounded (top-left 1, top-right 2, bottom-left 4, bottom-right 8).
constexpr unsigned kReportCompactAllCorners = 15;

}  // namespace

// ---- Builder

KLVViewModelArray KLVReportCompactViewModelsBuilder::viewStateForState(const KLVReportCompactState& state) const {
    // Only the report decides the row. The state's error isn't consulted, so a failed load shows
    // the same add button as a spot with no reports.
    if (state.latestReport) {
        auto row = reportViewModelBuilder_.viewModelForReport(*state.latestReport);
        row->setIdentifier(KLVReportCompactViewModelIdentifiers::latestReportIdentifier());
        auto style = KLVReportCompactCellStyle::reportStyleOnWhiteBg();
        style->contentBGCornerType = kReportCompactAllCorners;
        row->style = style;
        // The card's button shows the tinted icon alone, so any title the shared report builder
        // set is removed.
        row->buttonTitle.reset();
        // A missing icon falls back to an empty Image, which avoids reading an empty optional.
        row->buttonImage = imageWithColor(imageNamed("cmn_report_icon", std::nullopt).value_or(Image()),
                                         colorOrBlack(KLVAppTheme::colorTheme()->mainTintColor));
        return KLVMakeViewModelArray({row});
    }
    auto button = std::make_shared<KLVButtonViewModel>();
    button->setIdentifier(KLVReportCompactViewModelIdentifiers::addButtonIdentifier());
    button->title = text::uppercase(localizedString("report_button_add"));
    button->style = KLVButtonCellStyle::reportsGrayButtonStyle();
    button->style->contentBgCornerType = kReportCompactAllCorners;
    return KLVMakeViewModelArray({button});
}

// ---- Interactor

void KLVReportCompactInteractor::loadLatestReport() {
    auto service = reportsService;
    if (!service) return;
    // The reply may arrive after the widget has been closed; a weak reference lets the interactor
    // go, and the reply is then dropped.
    std::weak_ptr<KLVReportCompactInteractor> weak = weak_from_this();
    // Offset 0 with limit 1 is the one request the service may answer from its cache, so the
    // output can be called before this method returns.
    service->loadReportsForSpotID(
        spotID_, KLVPagination(0, 1),
        [weak](const std::vector<KLVWeatherReportPtr>& reports) {
            auto self = weak.lock();
            auto out = self ? self->output.lock() : nullptr;
            // An empty reply is passed on as null, which is a normal result and leads to the add
            // button.
            if (out) out->didLoadReport(reports.empty() ? nullptr : reports.back());
        },
        [weak](const Error& error) {
            auto self = weak.lock();
            auto out = self ? self->output.lock() : nullptr;
            if (out) out->didFailLoadingWithError(error);
        });
}

// ---- Presenter

void KLVReportCompactPresenter::configureWithSpot(const KLVSpotViewModel& spot, const GFSDataStoragePtr& forecast) {
    spot_ = spot;
    forecast_ = forecast;
    // The interactor must have the new spot before the load below, which would otherwise ask for
    // the previous one.
    if (interactor) interactor->configureWithSpotID(spot.ID);
    isConfigured_ = true;
    // Does nothing before start(), which then makes the first load. Configuring again while active
    // loads again.
    p_loadIfNeeded();
}

void KLVReportCompactPresenter::start() {
    // Repeated starts don't reload; a stop followed by a start does.
    if (isActive_) return;
    isActive_ = true;
    p_loadIfNeeded();
}

// Only holds back new loads. A reply already on its way is still applied.
void KLVReportCompactPresenter::stop() { isActive_ = false; }

KLVViewModelArray KLVReportCompactPresenter::viewModels() const {
    // Gives an empty array before the first reload, so callers needn't check for null.
    return viewModels_ ? viewModels_ : KLVMakeViewModelArray({});
}

void KLVReportCompactPresenter::p_loadIfNeeded() {
    if (!isConfigured_ || !isActive_ || !interactor) return;
    // Cleared before each load because a failure sets only the error: without this, the previous
    // spot's report would stay in the state and be shown for the new one. The old rows remain
    // until the reply arrives.
    state_ = KLVReportCompactState{};
    interactor->loadLatestReport();
}

void KLVReportCompactPresenter::didLoadReport(const KLVWeatherReportPtr& report) {
    std::weak_ptr<KLVReportCompactPresenter> weak = weak_from_this();
    // Server replies come on the backend's thread. The state is read and replaced inside the
    // block, so replies don't touch it from that thread.
    KLVRunOnMainThread([weak, report] {
        auto self = weak.lock();
        if (!self) return;
        auto state = self->state_;
        state.latestReport = report;
        self->p_reloadWithState(std::move(state));
    });
}

void KLVReportCompactPresenter::didFailLoadingWithError(const Error& error) {
    std::weak_ptr<KLVReportCompactPresenter> weak = weak_from_this();
    KLVRunOnMainThread([weak, error] {
        auto self = weak.lock();
        if (!self) return;
        auto state = self->state_;
        // The report isn't touched; after the reset made before the load it is normally empty, so
        // the add button appears.
        state.error = error;
        self->p_reloadWithState(std::move(state));
    });
}

void KLVReportCompactPresenter::p_reloadWithState(KLVReportCompactState state) {
    state_ = std::move(state);
    if (!builder_) builder_ = std::make_shared<KLVReportCompactViewModelsBuilder>();
    auto rows = builder_->viewStateForState(state_);
    // The presenter keeps the rows and the rows keep their handlers, so a strong reference in a
    // handler would form a cycle and neither would be freed.
    std::weak_ptr<KLVReportCompactPresenter> weak = weak_from_this();
    for (const auto& row : *rows) {
        // The builder makes just two kinds of row, so anything that isn't the latest report is the
        // add button. Handlers are attached on every reload because the rows are new each time.
        if (row->identifier() == KLVReportCompactViewModelIdentifiers::latestReportIdentifier()) {
            row->on(KLVFormActionEnum::reportCompactDidPressOnButton(), [weak](const auto&) {
                if (auto self = weak.lock()) self->p_showAddReport();
            });
            row->on(KLVFormActionEnum::select(), [weak](const auto&) {
                auto self = weak.lock();
                if (!self || !self->router || !self->interactor) return;
                self->router->showReportsForSpotID(self->interactor->spotID());
                KLVLogEventOnBothLoggers("report_open_from_spot");
            });
        } else {
            row->on(KLVFormActionEnum::buttonDidPress(), [weak](const auto&) {
                if (auto self = weak.lock()) self->p_showAddReport();
            });
        }
    }
    // Stored before the output is told, so an output that calls viewModels() in response gets the
    // new rows.
    viewModels_ = rows;
    if (auto output = widgetOutput_.lock()) output->widgetDidReloadViewModels(*this);
}

void KLVReportCompactPresenter::p_showAddReport() {
    // Without a configured spot there is nothing to add a report to, and no event is logged.
    if (!router || !spot_) return;
    router->showAddReportForSpot(*spot_, forecast_);
    KLVLogEventOnBothLoggers("add_report");
}

// ---- Router

void KLVReportCompactRouter::showAddReportForSpot(const KLVSpotViewModel& spot, const GFSDataStoragePtr& forecast) {
    auto parent = transitionHandler.lock();
    if (!parent) return;
    auto screen = KLVAddReportAssembly().viewAddReport();
    // The screen gets its spot and forecast before it is presented, so it doesn't appear without
    // its data.
    if (auto input = screen->moduleInput()) input->configureWithGFSData(forecast, spot);
    auto navigation = YQNavigationController::create(screen);
    navigation->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
    parent->presentViewController(navigation, true);
}

void KLVReportCompactRouter::showReportsForSpotID(const std::string& spotID) {
    auto parent = transitionHandler.lock();
    if (!parent) return;
    auto pager = KLVCubeReportsAssembly().viewCubeReports();
    if (auto input = pager->moduleInput()) input->configureForSpotID(spotID);
    auto navigation = YQNavigationController::create(pager);
    // Kept in a member because it is needed again when the pager is dismissed, long after this
    // method has returned.
    interactive_ = KLVPanDismissAnimatorInteractive::initWithViewController(navigation);
    // Makes this router supply the animator and the interactive controller through the two methods
    // below. The link is weak, so the navigation controller doesn't keep the router alive.
    navigation->setTransitioningDelegate(weak_from_this());
    navigation->setModalPresentationStyle(ModalPresentationStyle::Custom);
    parent->presentViewController(navigation, true);
}

std::shared_ptr<AnimatedTransitioning> KLVReportCompactRouter::animationControllerForDismissed(
    const std::shared_ptr<ViewController>&) {
    animator_ = std::make_shared<KLVPanDismissAnimator>();
    return animator_;
}

std::shared_ptr<InteractiveTransitioning> KLVReportCompactRouter::interactionControllerForDismissal(
    const std::shared_ptr<AnimatedTransitioning>&) {
    // Handed out only while a drag is in progress. For a dismissal started another way, null lets
    // the animation run by itself.
    return interactive_ && interactive_->isInteractive() ? interactive_ : nullptr;
}

// ---- Assembly

std::shared_ptr<KLVReportCompactModuleInput> KLVReportCompactAssembly::reportCompactWidgetWithParentViewController(
    const std::shared_ptr<ViewController>& parent, std::shared_ptr<KLVWeatherReportServiceInterface> reportsService) {
    // The presenter owns the interactor and router, while the links back to the presenter and the
    // parent are weak. The caller must therefore keep the returned object, or the whole module is
    // released.
    auto interactor = std::make_shared<KLVReportCompactInteractor>();
    auto router = std::make_shared<KLVReportCompactRouter>();
    router->transitionHandler = parent;
    auto presenter = std::make_shared<KLVReportCompactPresenter>();
    presenter->interactor = interactor;
    presenter->router = router;
    interactor->reportsService = reportsService ? std::move(reportsService)
                                                : KLVWeatherReportService::sharedInstance().shared_from_this();
    interactor->output = presenter;
    return presenter;
}

}  // namespace kelvra
