/*
 * Builds the home screen's map rows and keeps one embedded map view controller in step with the
 * interactor's frames, position and spot. Interactor callbacks act on the map first and, except
 * for failures, then go through a common rebuild, which picks the spot, makes new rows, attaches
 * their handlers and tells the widget output. `stoped_` holds frames back from the map while
 * another map is up; `viewDidAppear` later fetches the held frame from the interactor. The host
 * must set the widget output before the first `start`, as the map is handed over as a child
 * controller only then.
 */
#include "app/widgets/weather_map/klv_weather_map_widget.h"

#include "app/analytics/klv_event_logger_new.h"
#include "app/data/klv_app_config_service.h"
#include "app/form/cells/attributes/klv_vc_container_cell.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/form/klv_form_action.h"
#include "app/map/klv_map_forecast_adapter.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/reports/klv_add_report_module.h"
#include "app/ui_foundation/navigation_controller.h"
#include "app/styles/app_theme.h"
#include "app/styles/button_style.h"
#include "app/styles/detailed_label_cell_style.h"
#include "app/ui_foundation/standard_buttons.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"
#include "platform/foundation/timer.h"
#include "platform/services/analytics_clients.h"
#include "platform/ui/button.h"
#include "platform/ui/screen.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

namespace {

// Fills only the empty members, so a caller can replace one hook and keep the application's
// version of the other.
KLVWeatherMapWidgetPresenter::Environment weatherMapEnvironmentWithDefaults(KLVWeatherMapWidgetPresenter::Environment e) {
    if (!e.animatedMapOnMainEnabled)
        e.animatedMapOnMainEnabled = [] {
            // Read anew on each call, so a configuration that arrives later takes effect at the
            // next rebuild of the rows. Until there is one, the answer is false.
            const auto config = KLVAppConfigService::sharedInstance()->appConfig();
            return config && config->animatedMapOnMainEnabled();
        };
    if (!e.setIdentityOnce)
        e.setIdentityOnce = [](const std::string& name, const std::string& value) {
            // The product analytics client may be absent; the backend event log gets the property
            // either way.
            if (auto client = ProductAnalyticsClient::shared()) client->identifySetOnce(name, value);
            KLVEventLoggerNew::logger()->setIdentityOnce(name, value);
        };
    return e;
}

map::Coordinate weatherMapCoordinateOf(const KLVSpotViewModel& spot) { return {spot.lat, spot.lon}; }

}  // namespace

// --- Builder -------------------------------------------------------------------------------------

KLVViewModelArray KLVWeatherMapWidgetModelBuilder::viewModelsForMapVC(
    const std::shared_ptr<KLVSimpleMapViewController>& mapVC, const std::optional<KLVSpotViewModel>&) const {
    // The row identifiers are a contract with the presenter, which finds the map row and the
    // button by them when it attaches handlers.
    auto title = std::make_shared<KLVDetailedLabelViewModel>();
    title->setIdentifier(kTitleID);
    title->title = localizedString("main_screen_weather_map_title");
    title->style = KLVDetailedLabelCellStyle::mainStyle();

    const auto theme = KLVAppTheme::defaultTheme();
    const auto colors = KLVAppTheme::colorTheme();
    // A copy, because the fields below are changed for this row alone and must not leak into the
    // object `defaultStyle()` hands out.
    auto style = std::make_shared<KLVVcContainerCellStyle>(*KLVVcContainerCellStyle::defaultStyle());
    const EdgeInsets insets{theme->contentTopPadding(), theme->screenLeftPadding(), theme->contentBottomPadding(),
                            theme->screenRightPadding()};
    style->bgContentInsets = insets;
    style->contentInsets = insets;
    // Taken from the screen width at each rebuild: a screen 400 points wide gives a row 0.55 x 400
    // = 220 points high.
    style->height = kMapRowHeightToScreenWidth * Screen::mainScreen().bounds().size.width;
    // Without a colour theme the shadow keeps the values copied from the default style.
    if (colors) {
        style->dropBgShadow = colors->dropSubstrateShadow;
        style->shadowRadius = colors->substrateShadowRadius;
        style->shadowOpacity = colors->substrateShadowOpacity;
        style->shadowColor = colors->substrateShadowColor;
    }
    style->bgContentColor = makeColor(Color::clearColor());
    auto map = std::make_shared<KLVVcContainerViewModel>();
    map->setIdentifier(kMapRowID);
    map->vc = mapVC;
    map->style = style;
    auto addReport = std::make_shared<KLVButtonViewModel>();
    addReport->setIdentifier(kAddReportButtonID);
    addReport->title = text::uppercase(localizedString("report_button_add"));
    addReport->style = KLVButtonCellStyle::addReportOnMainButtonStyle();
    return KLVMakeViewModelArray({title, map, addReport});
}

// --- Presenter -----------------------------------------------------------------------------------

KLVWeatherMapWidgetPresenter::KLVWeatherMapWidgetPresenter(std::shared_ptr<KLVWeatherMapWidgetInteractorInput> interactor,
                                                           std::shared_ptr<KLVWeatherMapWidgetRouterInput> router,
                                                           Environment environment)
    : interactor_(std::move(interactor)),
      router_(std::move(router)),
      env_(weatherMapEnvironmentWithDefaults(std::move(environment))) {}

// Can be called again: the map is made, styled and handed to the output once, while the
// interactor's start and the rebuild run every time.
void KLVWeatherMapWidgetPresenter::start() {
    if (!mapVC_) {
        mapVC_ = std::make_shared<KLVSimpleMapViewController>();
        // The map takes no touches itself, so a tap on it counts as a selection of its row, which
        // opens the full map.
        mapVC_->view()->setUserInteractionEnabled(false);
        mapVC_->setShowMapButton(true);
        p_applyMapButtonStyle();
        mapVC_->showThrobber();
        if (auto out = widgetOutput_.lock()) out->widgetAddChildViewController(mapVC_);
        // The position is used here without asking for permission; when location may not be used,
        // the rebuild below moves the map to the default spot, if there is one.
        if (const auto here = interactor_->userLocation()) mapVC_->centerAtCoordinate(here->coordinate(), true);
    }
    // Must come before the rebuild, because it looks up the default spot that the rebuild may
    // need.
    interactor_->start();
    p_reloadViewModelsWithForceReload(true);
}

// Ends only the location updates. The map and its data stay, and a load under way can still
// deliver its frame.
void KLVWeatherMapWidgetPresenter::stop() {
    interactor_->stopObserveUserLocation();
    p_reloadViewModelsWithForceReload(true);
}

void KLVWeatherMapWidgetPresenter::viewDidAppear() {
    auto self = shared_from_this();
    // The block holds a strong reference, so the presenter lives at least until the delay has
    // passed.
    dispatchAfter(kAppearanceDelay, MainQueue::shared(), [self] {
        // Cleared before the check for a map, so frames are accepted again even if there was
        // nothing to restore.
        self->stoped_ = false;
        if (!self->mapVC_) return;
        // The interactor stores a frame whether or not the presenter accepted it, so one that came
        // during the stop is picked up here. With no frame yet, the throbber stays and the rows
        // are not rebuilt.
        if (const auto data = self->interactor_->mapData()) {
            self->mapVC_->hideThrobber();
            data->cleanWorldTexture();
            // The frame comes with its own colours, as on the running path.
            self->mapVC_->setColorFunctor(data->klv_colorFunctorForCurrentLayer());
            self->mapVC_->setMapData(data);
            self->mapVC_->setIsDataFromOffline(self->interactor_->isMapDataFromOffline());
            self->p_reloadViewModelsWithForceReload(true);
        }
        // Last, after the new data and after the rebuild has set whether the wind animation is
        // enabled.
        self->mapVC_->recreateAnimationIfNeeded();
    });
}

void KLVWeatherMapWidgetPresenter::prepareForPresentingAnotherMap() {
    stoped_ = true;
    // Data for the default spot still has to reach a map that has none.
    if (!interactor_->canUseLocation() && !(mapVC_ && mapVC_->mapData())) stoped_ = false;
    if (mapVC_) mapVC_->createSnapshotAndReleaseAnimation();
}

void KLVWeatherMapWidgetPresenter::forceReloadMapButtonStyle() {
    if (!mapVC_) return;
    p_applyMapButtonStyle();
    mapVC_->bringMapButtonToFront();
}

void KLVWeatherMapWidgetPresenter::p_applyMapButtonStyle() {
    if (const auto& button = mapVC_->mapButton()) klv_applyStyle(*button, *KLVButtonStyle::klv_weatherMapWidgetStyle());
}

// --- Interactor output.

void KLVWeatherMapWidgetPresenter::didChangeUserLocation(const std::optional<Location>& location) {
    if (!location) return;
    // The map moves before the rebuild, which has the last word: without permission it centres on
    // the default spot again.
    if (mapVC_) mapVC_->centerAtCoordinate(location->coordinate(), true);
    p_reloadViewModelsWithForceReload(true);
}

// The argument is not needed: the interactor stores the spot before this call, and the rebuild
// reads it from there.
void KLVWeatherMapWidgetPresenter::didLoadNearbySpot(const std::optional<KLVSpotViewModel>&) {
    p_reloadViewModelsWithForceReload(true);
}

void KLVWeatherMapWidgetPresenter::didChangeMapData(const GFSMapDataRef& mapData, bool fromOffline) {
    // A frame refused here is not lost, since the interactor still has it for the next appearance.
    if (stoped_ || !mapVC_) return;
    mapVC_->hideThrobber();
    // A null frame has no colours to give, so the previous functor stays, but the null still goes
    // to the map below.
    if (mapData) mapVC_->setColorFunctor(mapData->klv_colorFunctorForCurrentLayer());
    mapVC_->setMapData(mapData);
    mapVC_->setIsDataFromOffline(fromOffline);
    p_reloadViewModelsWithForceReload(true);
}

// Not held back by `stoped_`, and the rows stay as they are: only the map shows the failure.
void KLVWeatherMapWidgetPresenter::didFailWithError(const Error& error) {
    if (!mapVC_) return;
    mapVC_->hideThrobber();
    mapVC_->setErrorDescription(error.description);
}

// --- Rows.

void KLVWeatherMapWidgetPresenter::p_reloadViewModelsWithForceReload(bool) {
    // Asked on every rebuild, so a changed remote setting reaches the existing map without a new
    // start.
    if (mapVC_) mapVC_->setWindAnimationEnabled(env_.animatedMapOnMainEnabled());
    if (!viewModelsBuilder_) viewModelsBuilder_ = std::make_unique<KLVWeatherMapWidgetModelBuilder>();
    auto spot = interactor_->nearbySpot();
    if (!interactor_->canUseLocation()) {
        // Replaces the nearby spot even when the lookup found nothing; `spot_` is then empty and
        // the add-report button does nothing.
        spot = interactor_->defaultSpot();
        // Without the default spot in the catalogue the map keeps its own starting point.
        if (mapVC_ && spot) mapVC_->centerAtCoordinate(weatherMapCoordinateOf(*spot), true);
        // Runs at each rebuild that meets the condition, not just the first; the hook has set-once
        // meaning, so repeats are expected.
        if (mapVC_ && mapVC_->mapData()) env_.setIdentityOnce(kDefaultMapProperty, "1");
    }
    spot_ = spot;
    viewModels_ = viewModelsBuilder_->viewModelsForMapVC(mapVC_, spot);
    // The rows are new objects on every rebuild, so handlers attached to the previous ones do not
    // carry over.
    p_injectActionHandlersForViewModels(viewModels_);
    if (auto out = widgetOutput_.lock()) out->widgetDidReloadViewModels(*this);
}

void KLVWeatherMapWidgetPresenter::p_injectActionHandlersForViewModels(const KLVViewModelArray& rows) {
    // The presenter owns the rows and the rows own these handlers; a strong reference would close
    // a cycle and keep all of them alive.
    std::weak_ptr<KLVWeatherMapWidgetPresenter> weak = weak_from_this();
    if (!rows) return;
    for (const auto& row : *rows) {
        if (row && row->identifier() == KLVWeatherMapWidgetModelBuilder::kAddReportButtonID) {
            row->on(KLVFormActionEnum::buttonDidPress(), [weak](const KLVFormActionOptionsPtr&) {
                auto self = weak.lock();
                // `spot_` is read at the press rather than captured, so the form opens for the
                // spot of the latest rebuild.
                if (!self || !self->spot_ || !self->router_) return;
                KLVLogEventOnBothLoggers("add_report_main");
                self->router_->presentAddReportVcForSpot(*self->spot_);
            });
        }
        if (!row || row->identifier() != KLVWeatherMapWidgetModelBuilder::kMapRowID) continue;
        row->on(KLVFormActionEnum::willDisplay(), [weak](const KLVFormActionOptionsPtr&) {
            auto self = weak.lock();
            // Drawing stays off while stopped, even if the row scrolls into view; turning it off
            // below needs no such check.
            if (self && !self->stoped_ && self->mapVC_) self->mapVC_->setDrawingEnabled(true);
        });
        row->on(KLVFormActionEnum::didEndDisplay(), [weak](const KLVFormActionOptionsPtr&) {
            auto self = weak.lock();
            if (self && self->mapVC_) self->mapVC_->setDrawingEnabled(false);
        });
        row->on(KLVFormActionEnum::select(), [weak](const KLVFormActionOptionsPtr&) {
            auto self = weak.lock();
            if (!self) return;
            // The animation is released before the full map is presented; `viewDidAppear`
            // recreates it on return.
            if (self->mapVC_) self->mapVC_->createSnapshotAndReleaseAnimation();
            if (self->router_) self->router_->presentMap();
        });
    }
}

// --- Assembly ------------------------------------------------------------------------------------

std::shared_ptr<KLVWeatherMapWidgetPresenter> KLVWeatherMapWidgetAssembly::weatherMapWidgetWithParentViewController(
    ViewController* parent) {
    auto interactor = std::make_shared<KLVWeatherMapWidgetInteractor>();
    auto router = std::make_shared<KLVWeatherMapWidgetRouter>();
    if (parent) router->transitionHandler = parent->weak_from_this();
    auto presenter = std::make_shared<KLVWeatherMapWidgetPresenter>(interactor, router);
    // The presenter owns the interactor, which locks this reference before each call, so the
    // caller must keep the returned presenter for the widget to live.
    interactor->output = presenter;
    // Needed before `start`; without an adapter each load ends in an error.
    interactor->mapForecastAdapter = KLVMapForecastAdapter::sharedInstance();
    return presenter;
}

void KLVWeatherMapWidgetRouter::presentAddReportVcForSpot(const KLVSpotViewModel& spot) {
    const auto handler = transitionHandler.lock();
    // With the host gone nothing is logged here, so a press on the button then leaves only its own
    // "add_report_main" event.
    if (!handler) return;
    KLVLogEventOnBothLoggers("add_report");
    auto screen = KLVAddReportAssembly().viewAddReport();
    if (auto input = screen->moduleInput()) input->configureWithGFSData(nullptr, spot);
    handler->presentViewController(YQNavigationController::create(screen), true);
}

}  // namespace kelvra
