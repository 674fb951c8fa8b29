/*
 * Loads one forecast map and shows it as a single list row holding a map controller. The assembly
 * wires the parts; the presenter then needs both options and start(), and whichever comes second
 * triggers the first load. The interactor asks the service for the forecast dates, then for the
 * map, and reports the result on the main thread. The presenter turns that result into a new
 * state, rebuilds its rows and tells its output. The presenter owns the interactor, which refers
 * back only weakly.
 */
#include "app/widgets/map_preview/klv_map_preview_widget.h"

#include "app/core/klv_run_on_main_thread.h"
#include "app/forecast/color_gradient.h"
#include "app/form/cells/attributes/klv_vc_container_cell.h"
#include "app/form/klv_form_action.h"
#include "platform/foundation/dispatch.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

// --- Options and state ---------------------------------------------------------------------------

KLVMapPreviewWidgetDataOptionsPtr KLVMapPreviewWidgetDataOptions::accumulatedPrateFor12HForLocation(
    std::optional<Location> location) {
    // Without a location the options stay usable: both the load and the centring then fall back to
    // the user's position.
    return std::make_shared<const KLVMapPreviewWidgetDataOptions>(std::move(location), KLVMapForecastLayerPrate,
                                                                  KLVForecastModelTypeGFS27, GFSMapDataResolutionMid, 24);
}

// This factory and the two below each set one field of a new state, so loading, error and map data
// never stand together. Moving to an error therefore also drops the map held before.
KLVMapPreviewWidgetState KLVMapPreviewWidgetState::stateForLoading() {
    KLVMapPreviewWidgetMutableState state;
    state.setIsLoading(true);
    return state;
}

KLVMapPreviewWidgetState KLVMapPreviewWidgetState::stateWithError(Error error) {
    KLVMapPreviewWidgetMutableState state;
    state.setLastError(std::move(error));
    return state;
}

KLVMapPreviewWidgetState KLVMapPreviewWidgetState::stateWithMapData(GFSMapDataRef mapData) {
    KLVMapPreviewWidgetMutableState state;
    state.setMapData(std::move(mapData));
    return state;
}

// --- Interactor ----------------------------------------------------------------------------------

void KLVMapPreviewWidgetInteractor::setLocationManager(std::shared_ptr<KLVLocationManagerInterface> manager) {
    locationManager_ = std::move(manager);
    // weak_from_this() works only once a shared_ptr owns the interactor, so this must not be
    // called from a constructor.
    if (locationManager_) locationManager_->setDelegate(weak_from_this());
}

bool KLVMapPreviewWidgetInteractor::canUseLocation() const {
    // No manager counts as status 0, which means the location cannot be used.
    const std::int32_t status = locationManager_ ? locationManager_->status() : 0;
    return status == 3 || status == 4;
}

std::optional<Location> KLVMapPreviewWidgetInteractor::userLocation() const {
    return locationManager_ ? locationManager_->location() : std::nullopt;
}

void KLVMapPreviewWidgetInteractor::loadData() {
    // A call during a running load is dropped, not queued; the flag is cleared on success and in
    // p_fail.
    if (isLoading_) return;
    isLoading_ = true;
    std::optional<Location> place = options_ ? options_->location() : std::nullopt;
    // The place in the options takes precedence over the user's position.
    if (!place) place = userLocation();
    if (!mapPngService || !options_) {
        p_fail(Error::make("KLVMapPreviewWidget", 0, "no options or service to load a map with"));
        return;
    }
    // The period field covers the world: without a place the dates are asked for (0, 0).
    const LocationCoordinate2D around = place ? place->coordinate() : LocationCoordinate2D{};
    // The options are held for the whole chain, so both requests use the same model even if
    // setOptions is called in between.
    const auto options = options_;
    auto service = mapPngService;
    // A pending load does not keep the interactor alive; if it is gone when the map arrives, the
    // result is dropped.
    std::weak_ptr<KLVMapPreviewWidgetInteractor> weak = weak_from_this();
    // The returned dates are not read here; the call only has to succeed before the map is
    // requested.
    service->loadMapForecastDatesForCoordinate(around, options->model())
        .then([service, options](const std::vector<Date>&) {
            return service->loadMapForLayer(options->layer(), options->model(), options->period(),
                                            options->resolution(), nullptr);
        })
        .then([weak](const GFSMapDataRef& mapData) {
            auto self = weak.lock();
            if (!self) return;
            // Stored before the hand-over to the main thread, so that a location update arriving
            // in between does not start another load.
            self->mapData_ = mapData;
            KLVRunOnMainThread([weak, mapData] {
                auto strong = weak.lock();
                if (!strong) return;
                if (auto out = strong->output.lock()) out->didUpdateMapPngData(mapData);
            });
            self->isLoading_ = false;
        })
        .catchError([weak](const Error& error) {
            if (auto self = weak.lock()) self->p_fail(error);
        });
}

void KLVMapPreviewWidgetInteractor::p_fail(const Error& error) {
    // Cleared before reporting, so the output may start another load from its error handler.
    isLoading_ = false;
    std::weak_ptr<KLVMapPreviewWidgetInteractor> weak = weak_from_this();
    KLVRunOnMainThread([weak, error] {
        auto self = weak.lock();
        if (!self) return;
        if (auto out = self->output.lock()) out->didFailWithError(error);
    });
}

void KLVMapPreviewWidgetInteractor::locationManagerDidUpdateLocation(KLVLocationManagerInterface&,
                                                                     const Location& location) {
    // While no map has been received, each location update tries again, which also recovers from
    // an earlier failure; loadData ignores the call if a load is already running.
    if (!mapData_) loadData();
    if (auto out = output.lock()) out->didUpdateLocation(location);
}

// --- Builder -------------------------------------------------------------------------------------

KLVViewModelArray KLVMapPreviewWidgetBuilder::viewModelsWithMapVC(
    const std::shared_ptr<KLVSimpleMapViewController>& mapVC) const {
    auto row = std::make_shared<KLVVcContainerViewModel>();
    row->setIdentifier(kMapRowID);
    // A caller that sets no containerStyle gets the default one, so the row always has its style
    // assigned here.
    row->style = containerStyle ? containerStyle : KLVVcContainerCellStyle::defaultStyle();
    row->vc = mapVC;
    return KLVMakeViewModelArray({row});
}

// --- Presenter -----------------------------------------------------------------------------------

KLVMapPreviewWidgetPresenter::KLVMapPreviewWidgetPresenter(std::shared_ptr<KLVMapPreviewWidgetInteractorInput> interactor,
                                                           std::shared_ptr<KLVMapPreviewWidgetRouterInput> router)
    : interactor_(std::move(interactor)), router_(std::move(router)) {}

void KLVMapPreviewWidgetPresenter::configureWithConfig(KLVMapPreviewWidgetDataOptionsPtr options) {
    // The interactor must have the options before loadData, which fails without them.
    interactor_->setOptions(options);
    dataOptions_ = std::move(options);
    if (!isActive_) return;
    // Map data already held is kept; the reload below then only rebuilds the rows and centres the
    // map again.
    if (!state_.mapData()) interactor_->loadData();
    p_reloadData();
}

void KLVMapPreviewWidgetPresenter::start() {
    // Set before the options are checked, so that a start without options leaves the load to a
    // later configureWithConfig.
    isActive_ = true;
    // Forgets an earlier map or error, but the rows stay as they are until a result or new options
    // arrive.
    state_ = KLVMapPreviewWidgetState::stateForLoading();
    if (!dataOptions_) return;
    interactor_->startObserveUserLocation();
    interactor_->loadData();
}

void KLVMapPreviewWidgetPresenter::stop() {
    isActive_ = false;
    interactor_->stopObserveUserLocation();
}

void KLVMapPreviewWidgetPresenter::viewWillAppear() {
    // Also called when the map's row comes on screen, and its counterpart below when the row
    // leaves it, so drawing runs only while the map can be seen. Before the first reload there is
    // no controller to switch.
    if (mapVC_) mapVC_->setDrawingEnabled(true);
}

void KLVMapPreviewWidgetPresenter::viewWillDisappear() {
    if (mapVC_) mapVC_->setDrawingEnabled(false);
}

void KLVMapPreviewWidgetPresenter::didUpdateMapPngData(const GFSMapDataRef& mapData) {
    state_ = KLVMapPreviewWidgetState::stateWithMapData(mapData);
    p_reloadData();
}

void KLVMapPreviewWidgetPresenter::didFailWithError(const Error& error) {
    state_ = KLVMapPreviewWidgetState::stateWithError(error);
    p_reloadData();
}

void KLVMapPreviewWidgetPresenter::p_reloadData() {
    auto output = widgetOutput_.lock();
    auto host = std::dynamic_pointer_cast<KLVMapPreviewWidgetModuleOutput>(output);
    // The controller is made on the first reload and reused by later ones, so the host is asked to
    // adopt it just once. That happens before a row carrying it is handed out.
    if (!mapVC_) {
        mapVC_ = std::make_shared<KLVSimpleMapViewController>();
        mapVC_->view()->setUserInteractionEnabled(false);
        mapVC_->setShowMapButton(false);
        mapVC_->showThrobber();
        if (host) host->widgetNeedAddChildViewController(mapVC_);
    }
    std::vector<KLVBaseViewModelPtr> rows;
    // While loading or after an error there is no map data, so the row list is empty; the output
    // is still told, which removes a row shown earlier.
    if (const auto& data = state_.mapData()) {
        std::optional<Location> place = dataOptions_ ? dataOptions_->location() : std::nullopt;
        if (!place) place = interactor_->userLocation();
        // With neither an option's place nor a user position, the map keeps its present centre.
        if (place) mapVC_->centerAtCoordinate(place->coordinate(), true);
        KLVMapPreviewWidgetBuilder builder;
        builder.containerStyle = displayOptions_ ? displayOptions_->containerStyle() : nullptr;
        rows = *builder.viewModelsWithMapVC(mapVC_);
        // The presenter keeps the rows and the rows keep these handlers, so a strong capture would
        // form a cycle and neither would be freed.
        std::weak_ptr<KLVMapPreviewWidgetPresenter> weak = weak_from_this();
        for (const auto& row : rows) {
            row->on(KLVFormActionEnum::willDisplay(), [weak](const KLVFormActionOptionsPtr&) {
                auto self = weak.lock();
                if (!self || !self->mapVC_) return;
                self->mapVC_->redraw();
                self->viewWillAppear();
            });
            row->on(KLVFormActionEnum::didEndDisplay(), [weak](const KLVFormActionOptionsPtr&) {
                if (auto self = weak.lock()) self->viewWillDisappear();
            });
        }
        mapVC_->setColorFunctor(KLVColorFunctorHelper::colorFunctorWithGradientFile(kGradientFile));
        mapVC_->setMapData(data);
        mapVC_->setWindAnimationEnabled(false);
    }
    // Stored before the output is told, so that it reads the new rows when it asks this presenter
    // for them.
    viewModels_ = KLVMakeViewModelArray(std::move(rows));
    if (output) output->widgetDidReloadViewModels(*this);
}

// --- Assembly ------------------------------------------------------------------------------------

std::shared_ptr<KLVMapPreviewWidgetPresenter> KLVMapPreviewWidgetAssembly::mapPreviewWidgetWithViewController(
    ViewController* viewController) {
    auto interactor = std::make_shared<KLVMapPreviewWidgetInteractor>();
    auto router = std::make_shared<KLVMapPreviewWidgetRouter>();
    // Held weakly, so the module does not keep the screen that hosts it alive.
    if (viewController) router->transitionHandler = viewController->weak_from_this();
    auto presenter = std::make_shared<KLVMapPreviewWidgetPresenter>(interactor, router);
    interactor->output = presenter;
    interactor->setLocationManager(locationManager_);
    interactor->mapPngService = mapPNGService_;
    // The caller must hold on to the presenter: the interactor's link to it is weak, so without an
    // owner it would be destroyed and results would reach nobody.
    return presenter;
}

}  // namespace kelvra
