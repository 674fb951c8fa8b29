/*
 * Holds the map's state as an immutable snapshot and drives the screen through it: a handler
 * copies the snapshot, changes the copy and passes it to a reload method, which fits in the
 * interactor's layer and model, stores it and sends new view models to the main thread. Loading
 * runs as a chain: p_startLoadDates, didLoadDates, p_didSelectDate, didLoadMapData. The loading
 * state records which step is under way, and a failed step is retried from there. A lock guards
 * the stored snapshot, and view calls hold the view weakly.
 */
#include "app/map/module/klv_new_map_presenter.h"

#include <algorithm>
#include <any>

#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/analytics/klv_event_logger.h"
#include "app/analytics/klv_event_logger_new.h"
#include "app/core/klv_run_on_main_thread.h"
#include "app/core/yq_session.h"
#include "app/data/klv_spot_data_source.h"
#include "app/form/cells/segments/klv_grouped_segment_cell.h"
#include "app/form/cells/segments/klv_segment_cell.h"
#include "app/form/klv_form_action.h"
#include "app/map/klv_kelvra_map_tile_layer.h"
#include "app/map/module/klv_map_view_models_builder.h"
#include "app/map/router/klv_new_map_router.h"
#include "app/search/klv_search_history_service.h"
#include "app/ui_foundation/popups/popup_router.h"
#include "platform/foundation/decimal.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/timer.h"
#include "platform/map/tile_layer.h"

namespace kelvra {

namespace {

// Handed to dispatchAfter by p_scheduleRetry.
constexpr double kMapRetryDelay = 5;

bool containsModel(const std::vector<KLVForecastModelType>& models, KLVForecastModelType model) {
    return std::find(models.begin(), models.end(), model) != models.end();
}

// For event names; a model without a backend name is logged as its number.
std::string modelBackendName(KLVForecastModelType model) {
    return KLVForecastModelBackendString(model).value_or(std::to_string(static_cast<std::uint64_t>(model)));
}

// The identifier of a selector item as a number; 0 when it reads as none.
long long itemNumber(const KLVSegmentItemViewModel& item) {
    // stoll throws both for text without a leading number and for one out of range.
    try {
        return std::stoll(item.identifier());
    } catch (const std::exception&) {
        return 0;
    }
}

// The date items carry their seconds as text, but a plain number is accepted as well. Without a
// value the handler ignores the action.
std::optional<double> actionSeconds(const KLVFormActionOptionsPtr& options) {
    if (!options) return std::nullopt;
    if (const auto* text = options->userDataAs<std::string>()) return parseDouble(*text);
    if (const auto* number = options->userDataAs<double>()) return *number;
    return std::nullopt;
}

}  // namespace

// Starts with an empty state, so the handlers can copy the snapshot before anything has loaded.
KLVNewMapPresenter::KLVNewMapPresenter() : mapState_(std::make_shared<const KLVMapState>()) {}

KLVNewMapPresenter::~KLVNewMapPresenter() {
    // Takes the tiles off the map, which may outlive the presenter.
    if (tileLayer_) tileLayer_->setMap(nullptr);
    if (unitsToken_) NotificationCenter::defaultCenter().removeObserver(unitsToken_);
}

// The first entry is the fallback: p_startLoadDates switches to it when the session's model is not
// in the list for the layer.
const std::vector<KLVForecastModelType>& KLVNewMapPresenter::p_windSpeedModels() {
    static const std::vector<KLVForecastModelType> models = {KLVForecastModelTypeGFS27, KLVForecastModelTypeECMWF,
                                                             KLVForecastModelTypeIconGlobal,
                                                             KLVForecastModelTypeWWRF8};
    return models;
}

const std::vector<KLVForecastModelType>& KLVNewMapPresenter::p_precipitationModels() {
    static const std::vector<KLVForecastModelType> models = {KLVForecastModelTypeGFS27};
    return models;
}

// The layer selector shows the layers in this order.
const std::vector<KLVMapForecastLayer>& KLVNewMapPresenter::p_availableLayers() {
    static const std::vector<KLVMapForecastLayer> layers = {KLVMapForecastLayerWind, KLVMapForecastLayerGust,
                                                            KLVMapForecastLayerPrateHour, KLVMapForecastLayerPrate};
    return layers;
}

// The lock covers only the copying of the pointer. The returned state never changes, so callers
// may read it without the lock.
KLVMapStatePtr KLVNewMapPresenter::mapState() const {
    std::lock_guard guard(lock_);
    return mapState_;
}

void KLVNewMapPresenter::p_logBoth(const std::string& event) const {
    KLVLogEventOnBothLoggers(event);
}

// --- Module input

void KLVNewMapPresenter::configureSelectedDate(std::optional<Date> date, std::uint64_t forecastModel) {
    // A model outside the wind list is ignored and the session keeps its own.
    const auto model = static_cast<KLVForecastModelType>(forecastModel);
    if (interactor && containsModel(p_windSpeedModels(), model)) interactor->setForecastModelType(model);
    std::lock_guard guard(lock_);
    // Only stores the date, without a reload. didLoadDates later keeps it if the loaded list
    // contains it.
    auto state = mapState_->mutableCopy();
    state->setSelectedDate(date);
    mapState_ = state->copy();
}

// --- View output

void KLVNewMapPresenter::didTriggerViewReadyEvent() {
    // A second ready event must not register a second observer.
    if (!unitsToken_) {
        std::weak_ptr<KLVNewMapPresenter> weak = weak_from_this();
        unitsToken_ = NotificationCenter::defaultCenter().addObserverForName(
            kEventDidUnitChanged, nullptr, &MainQueue::shared(), [weak](const Notification&) {
                // The units shape only labels and legend, so the same state is rendered again and
                // nothing is loaded.
                if (auto self = weak.lock()) self->p_reloadWithState(*self->mapState());
            });
    }
    p_configureHandlers();
    p_startLoadDates();
    // Applies the map type saved in the session, which may add the tile layer.
    didChangeMapType(YQSession::session()->mapType());
    p_sendIdentities();
}

void KLVNewMapPresenter::viewWillAppear() {
    // The flag is set when the colour editor is opened; the reload builds the legend again with
    // the current colours.
    if (needReloadViewsAfterAppears_) p_reloadWithState(*mapState());
}

// The popup's hint image is tinted with the theme's accent colour, so it has to be built again.
void KLVNewMapPresenter::didUpdateColorTheme() { p_reloadWithState(*mapState()); }

void KLVNewMapPresenter::didSelectForecastModel(const KLVSegmentItemViewModel& item) {
    if (!interactor) return;
    const auto model = static_cast<KLVForecastModelType>(itemNumber(item));
    // Dates loaded from offline data go with GFS27 only. Another choice is refused with an alert,
    // and no new load starts.
    if (model != KLVForecastModelTypeGFS27 && interactor->datesLoadedFromOffline()) {
        KLVEventLogger::logger()->logEvent("map_model_cant_select_in_offline");
        KLVEventLogger::logger()->logEvent("map_model_cant_select_in_offline_" + modelBackendName(model));
        // Setting the model and reloading moves the selector's mark back to GFS27 from the item
        // just tapped.
        interactor->setForecastModelType(KLVForecastModelTypeGFS27);
        p_reloadWithState(*mapState());
        if (popupRouter) popupRouter->showErrorAlertWithDetails(localizedString("map_models_cant_select_model_in_offline"));
        return;
    }
    // An empty identifier reads as number 0, which must not be stored as a choice.
    if (item.identifier().empty()) return;
    KLVEventLogger::logger()->logEvent("map_model_selected");
    KLVEventLogger::logger()->logEvent("map_model_selected_" + modelBackendName(model));
    interactor->setForecastModelType(model);
    p_startLoadDates();
}

void KLVNewMapPresenter::didSelectParameterModel(const KLVSegmentItemViewModel& item) {
    if (!interactor) return;
    const auto layer = static_cast<KLVMapForecastLayer>(itemNumber(item));
    // Has to come before p_startLoadDates, which reads the interactor's layer to choose the models
    // and dates.
    interactor->setLayer(layer);
    p_startLoadDates();
    // Backend names are asked for only within the range from wind to gust; any other number is
    // logged as it is.
    std::string name = layer >= KLVMapForecastLayerWind && layer <= KLVMapForecastLayerGust
                           ? KLVMapForecastLayerBackendString(layer)
                           : std::to_string(static_cast<long long>(layer));
    // Event names use underscores: a part such as "a-b" becomes "a_b".
    std::replace(name.begin(), name.end(), '-', '_');
    p_logBoth("map_layer_selected_" + name);
}

void KLVNewMapPresenter::didChangeResolution() {
    const auto state = mapState();
    // The interactor reads the resolution from the session at each load, so loading the same date
    // again is enough.
    if (interactor && state->selectedDate()) interactor->loadMapDataForDate(*state->selectedDate());
}

// Updates the popup alone, leaving map and selectors as they are. A station's readings are then
// requested separately and arrive in didLoadMeteostationData.
void KLVNewMapPresenter::didTapOnSpot(const KLVSpotViewModel& spot) {
    auto state = mapState()->mutableCopy();
    // The readings belong to the station pinned before: another pin must not show them.
    const auto& before = state->pinnedSpot();
    // Tapping the pinned station again keeps its readings on show while new ones load. This must
    // be worked out before setPinnedSpot replaces the earlier pin.
    const bool sameStation = before && before->type == KLVSpotViewModelTypeMeteostation &&
                             spot.type == KLVSpotViewModelTypeMeteostation && before->ID == spot.ID;
    if (!sameStation) state->setPinnedMeteostationData(nullptr);
    state->setPinnedSpot(spot);
    p_reloadWithStateAfterSelectionPin(*state);
    if (spot.type == KLVSpotViewModelTypeMeteostation && interactor) {
        // Requested after the pin is stored, because a reply is accepted only if its ID matches
        // the pinned item.
        interactor->loadMeteostationDataForMeteostaionID(spot.ID);
    }
}

// The point gets no ID, and that marks it as unsaved: the favourite button then offers to add it
// as a new spot.
void KLVNewMapPresenter::didTapOnCoordinate(LocationCoordinate2D coordinate) {
    KLVSpotViewModel point;
    point.lat = coordinate.latitude;
    point.lon = coordinate.longitude;
    point.type = KLVSpotViewModelTypeSpot;
    point.name = localizedString("new_spot_name");
    didTapOnSpot(point);
}

void KLVNewMapPresenter::didCloseDetailedInfo() {
    auto state = mapState()->mutableCopy();
    // With no pin the reload sends the view empty details. Station readings stay in the state, but
    // the next pin clears them, as there is then no earlier station to match.
    state->setPinnedSpot(std::nullopt);
    p_reloadWithStateAfterSelectionPin(*state);
}

void KLVNewMapPresenter::didPressOnDetailView() {
    const auto pin = mapState()->pinnedSpot();
    if (!pin || !router) return;
    // Any type other than a spot opens the station screen, and only a spot is logged.
    if (pin->type != KLVSpotViewModelTypeSpot) {
        router->showMeteostaion(*pin);
        return;
    }
    router->showForecastForSpot(*pin);
    p_logBoth("spot_from_map");
}

void KLVNewMapPresenter::didPressOnFavoriteButtonInDetailView() {
    const auto pin = mapState()->pinnedSpot();
    // An item with an ID is stored, so its favourite mark is toggled. A free point, or no pin at
    // all, leads to the prompt for a new spot.
    if (pin && !pin->ID.empty()) {
        if (!interactor) return;
        if (pin->type == KLVSpotViewModelTypeMeteostation) {
            interactor->toggleFavoritesForMeteostationID(pin->ID);
        } else if (pin->type == KLVSpotViewModelTypeSpot) {
            interactor->toggleFavoritesForSpotID(pin->ID);
        }
        return;
    }
    if (auto v = view.lock()) v->showAddNewSpotPrompt();
}

void KLVNewMapPresenter::didPressOnOffline() {
    std::optional<KLVSpotViewModel> spot;
    if (auto v = view.lock()) {
        const LocationCoordinate2D center = v->cameraCurrentCenterCoordinates();
        // A zero in either coordinate counts as no position; the settings then open without a
        // spot.
        if (center.latitude != 0 && center.longitude != 0) {
            KLVSpotViewModel model;
            model.lat = center.latitude;
            model.lon = center.longitude;
            spot = model;
        }
    }
    if (router) router->showOfflineSettingsFromSpot(spot);
}

void KLVNewMapPresenter::didPressOnSearch() {
    // The presenter is the search module's output, so it must be owned by a shared pointer here.
    if (router) router->presentSearchWithModuleOutput(shared_from_this());
    p_logBoth("map_open_screen_search");
}

void KLVNewMapPresenter::didPressOnLegendView() {
    if (mapState()->layer() == KLVMapForecastLayerWind) {
        if (router) router->showColorProfileEdit();
        // The colour edit changes no field of the state, so nothing else would make this screen
        // render again on return.
        needReloadViewsAfterAppears_ = true;
        p_logBoth("map_tap_on_edit_wind_colors");
        return;
    }
    if (popupRouter) popupRouter->showErrorAlertWithDetails(localizedString("map_error_cant_change_prate_colors"));
    p_logBoth("map_tap_on_edit_prate_colors");
}

void KLVNewMapPresenter::didAddSpot(const KLVSpotViewModel& spot) {
    // A newly added spot replaces the free point in the popup, which then shows the stored ID and
    // name.
    auto state = mapState()->mutableCopy();
    state->setPinnedSpot(spot);
    p_reloadWithStateAfterSelectionPin(*state);
}

void KLVNewMapPresenter::showMapSettings() {
    if (router) router->showMapSettings();
}

void KLVNewMapPresenter::showMapLayersSettings() {
    if (router) router->showMapLayersSettings();
}

// Type 3 is drawn by the app's own tile layer; for any other type that layer is removed.
void KLVNewMapPresenter::didChangeMapType(std::int64_t mapType) {
    if (mapType == 3) {
        // The old layer is detached first: once the pointer is replaced, nothing here could take
        // it off the map.
        if (tileLayer_) tileLayer_->setMap(nullptr);
        tileLayer_ = KLVKelvraMapTileLayer::basic();
        auto v = view.lock();
        tileLayer_->setMap(v ? v->mapView() : nullptr);
        return;
    }
    if (tileLayer_) tileLayer_->setMap(nullptr);
    tileLayer_.reset();
}

// --- Interactor output

void KLVNewMapPresenter::didLoadDates(const std::vector<Date>& dates, bool fromOffline) {
    auto state = mapState()->mutableCopy();
    state->setLastError(std::nullopt);
    state->setDates(dates);
    state->setIsDatesFromOffline(fromOffline);
    auto v = view.lock();
    const auto spot = v ? v->spotViewModel() : std::nullopt;
    // The builder groups the dates into days in this zone: that of the view's spot if it has one,
    // else the system's.
    state->setTimeZone(spot ? TimeZone::forSecondsFromGMT(spot->timezoneOffset()) : TimeZone::system());
    p_reloadWithState(*state);
    // Set before a date is picked, since the frame load started by p_didSelectDate reads the model
    // from the session.
    if (fromOffline && interactor) interactor->setForecastModelType(KLVForecastModelTypeGFS27);
    if (dates.empty() || !interactor) return;

    // Keeps the selected date if the new list has exactly that one, else takes the first. On the
    // accumulation layer the first would be the past 12 hours, so 43200, the next 12, is taken
    // instead. Going from wind to accumulation thus ends on 43200; going back, 43200 is not among
    // the dates and the first is used.
    const auto selected = mapState()->selectedDate();
    Date pick = dates.front();
    if (selected && std::find(dates.begin(), dates.end(), *selected) != dates.end()) {
        pick = *selected;
    } else if (interactor->layer() == KLVMapForecastLayerPrate) {
        pick = Date(43200);
    }
    p_didSelectDate(pick);
}

void KLVNewMapPresenter::didLoadMapData(const GFSMapDataPtr& mapData) {
    auto state = mapState()->mutableCopy();
    state->setMapData(mapData);
    state->setLastError(std::nullopt);
    // Marks the chain as finished: a pending retry that fires now does nothing.
    state->setLoadingState(KLVMapLoadingStateLoaded);
    p_reloadWithState(*state);
}

void KLVNewMapPresenter::didStartLoadingMapData() {
    std::weak_ptr<KLVNewMapViewInput> weakView = view;
    // The view is touched on the main thread only, and the weak pointer lets it go away before the
    // block runs.
    KLVRunOnMainThread([weakView] {
        if (auto v = weakView.lock()) v->startLoading();
    });
}

void KLVNewMapPresenter::didUpdateLoadingProgress(double progress) {
    std::weak_ptr<KLVNewMapViewInput> weakView = view;
    KLVRunOnMainThread([weakView, progress] {
        if (auto v = weakView.lock()) v->setLoadingProgress(progress);
    });
}

void KLVNewMapPresenter::didStopLoadingMapData() {
    std::weak_ptr<KLVNewMapViewInput> weakView = view;
    KLVRunOnMainThread([weakView] {
        if (auto v = weakView.lock()) v->stopLoading();
    });
}

void KLVNewMapPresenter::didFailWithError(const Error& error) {
    auto state = mapState()->mutableCopy();
    // The loading state is left alone, so it still names the step that failed. Dates and frame
    // also stay as they were.
    state->setLastError(error);
    p_reloadWithState(*state);
    const auto loading = mapState()->loadingState();
    // An error that arrives after the frame has loaded is shown but not retried.
    if (loading == KLVMapLoadingStateDates || loading == KLVMapLoadingStateFrame) p_scheduleRetry();
}

void KLVNewMapPresenter::p_scheduleRetry() {
    // One retry at a time: a newer failure replaces the pending one.
    if (retryTimer_) retryTimer_->invalidate();
    auto self = shared_from_this();
    // The block holds the presenter strongly, so it lives at least until the timer fires or is
    // replaced.
    retryTimer_ = dispatchAfter(kMapRetryDelay, MainQueue::shared(), [self] {
        // Cleared before the retry starts: a retry that fails at once sets a new timer here, and
        // clearing afterwards would lose it.
        self->retryTimer_.reset();
        // Read when the timer fires, not when it was set, so the retry follows what the user has
        // chosen meanwhile.
        const auto state = self->mapState();
        if (state->loadingState() == KLVMapLoadingStateDates) {
            self->p_startLoadDates();
        } else if (state->loadingState() == KLVMapLoadingStateFrame && state->selectedDate() && self->interactor) {
            self->interactor->loadMapDataForDate(*state->selectedDate());
        }
    });
}

void KLVNewMapPresenter::didLoadMeteostationData(const KLVMeteostationDataPtr& data,
                                                 const std::string& meteostationID) {
    auto state = mapState()->mutableCopy();
    // The user may have closed the popup or pinned something else while the station's data was
    // loading.
    if (!state->pinnedSpot() || state->pinnedSpot()->ID != meteostationID) return;
    state->setPinnedMeteostationData(data);
    p_reloadWithStateAfterSelectionPin(*state);
}

// --- Search module output

void KLVNewMapPresenter::searchModuleDidSelectSpotID(KLVSearchViewController* module, const std::string& spotID) {
    // Null when the caller has already closed the search. A spot unknown to the data source is not
    // shown, but its ID still goes into the history.
    if (module) module->dismiss();
    if (auto spot = KLVSpotDataSource::sharedDataSource().spotByID(spotID)) {
        if (auto v = view.lock()) v->showSpot(*spot);
    }
    KLVSearchHistoryService::sharedInstance()->addShowingSpotID(spotID);
}

void KLVNewMapPresenter::searchModuleDidSelectMeteostationID(KLVSearchViewController* module,
                                                             const std::string& meteostationID) {
    if (module) module->dismiss();
    if (auto station = KLVSpotDataSource::sharedDataSource().meteostationByID(meteostationID)) {
        if (auto v = view.lock()) v->showSpot(*station);
    }
    KLVSearchHistoryService::sharedInstance()->addShowingMeteostationID(meteostationID);
}

void KLVNewMapPresenter::searchModuleDidSelectLocation(KLVSearchViewController* module, const Location& location,
                                                       const std::optional<std::string>& name) {
    if (module) module->dismiss();
    // A found place has no ID, so the map treats it like a tapped free point.
    KLVSpotViewModel point;
    point.type = KLVSpotViewModelTypeSpot;
    point.lat = location.coordinate().latitude;
    point.lon = location.coordinate().longitude;
    point.name = name.value_or(std::string());
    // The history entry gets a name only if the search gave one.
    if (name) {
        KLVSearchHistoryService::sharedInstance()->addShowingCoordinate(point.coordinate(), *name);
    } else {
        KLVSearchHistoryService::sharedInstance()->addShowingCoordinate(point.coordinate());
    }
    if (auto v = view.lock()) v->showSpot(point);
}

void KLVNewMapPresenter::searchModuleDidSelectSpotID(KLVSearchModuleInput& module, const std::string& spotID) {
    module.dismiss();
    // The module is already dismissed, so null is passed on and the shared path does not dismiss
    // it twice.
    searchModuleDidSelectSpotID(static_cast<KLVSearchViewController*>(nullptr), spotID);
}

void KLVNewMapPresenter::searchModuleDidSelectMeteostationID(KLVSearchModuleInput& module,
                                                             const std::string& meteostationID) {
    module.dismiss();
    searchModuleDidSelectMeteostationID(static_cast<KLVSearchViewController*>(nullptr), meteostationID);
}

void KLVNewMapPresenter::searchModuleDidSelectLocation(KLVSearchModuleInput& module, double lat, double lon,
                                                       const std::string& name) {
    module.dismiss();
    // An empty name counts as none, so it is not recorded as a name in the history.
    searchModuleDidSelectLocation(static_cast<KLVSearchViewController*>(nullptr), Location(lat, lon),
                                  name.empty() ? std::nullopt : std::optional<std::string>(name));
}

void KLVNewMapPresenter::didSelectSpot(const KLVSpotViewModel& spot) {
    // Anything that is not a station is looked up as a spot.
    if (spot.type == KLVSpotViewModelTypeMeteostation) {
        searchModuleDidSelectMeteostationID(nullptr, spot.ID);
    } else {
        searchModuleDidSelectSpotID(nullptr, spot.ID);
    }
}

// --- Loading

void KLVNewMapPresenter::p_startLoadDates() {
    // First step of the loading chain, run again for a new model or layer. The selected date is
    // kept, so didLoadDates can return to it.
    if (!interactor) return;
    const auto layer = interactor->layer();
    const auto& models = layer == KLVMapForecastLayerPrate || layer == KLVMapForecastLayerPrateHour
                             ? p_precipitationModels()
                             : p_windSpeedModels();
    // The fallback is stored in the session. With ECMWF chosen, going to a precipitation layer
    // sets GFS27, and it stays set on the way back to wind.
    if (!containsModel(models, interactor->forecastModelType())) interactor->setForecastModelType(models.front());
    auto state = mapState()->mutableCopy();
    state->setLoadingState(KLVMapLoadingStateDates);
    // Absent dates, unlike an empty list, make the view show that dates are loading.
    state->setDates(std::nullopt);
    state->setLastError(std::nullopt);
    state->setMapData(nullptr);
    p_reloadWithState(*state);
    // Has to be last: for accumulation periods the interactor calls didLoadDates before returning,
    // and clearing the state after that would wipe the new dates.
    interactor->loadDates();
}

// Serves both the user's tap and the automatic pick. The previous frame stays in the state, so the
// map keeps showing it until the new one arrives.
void KLVNewMapPresenter::p_didSelectDate(Date date) {
    auto state = mapState()->mutableCopy();
    state->setSelectedDate(date);
    state->setLoadingState(KLVMapLoadingStateFrame);
    std::weak_ptr<KLVNewMapPresenter> weak = weak_from_this();
    KLVRunOnMainThread([weak, state, date] {
        auto self = weak.lock();
        if (!self) return;
        // Moves the selection at once, without waiting for the frame.
        if (auto v = self->view.lock()) v->setSelectedDate(date);
        self->p_reloadWithState(*state);
    });
    if (interactor) interactor->loadMapDataForDate(date);
}

void KLVNewMapPresenter::p_configureHandlers() {
    std::weak_ptr<KLVNewMapPresenter> weak = weak_from_this();
    KLVRunOnMainThread([weak] {
        auto self = weak.lock();
        // Registering twice would load the frame twice for each tap.
        if (!self || self->handlersConfigured_) return;
        auto v = self->view.lock();
        auto bus = v ? v->actionBus() : nullptr;
        if (!bus) return;
        // Set only once a bus is found, so a later ready event can try again if the view had none
        // yet.
        self->handlersConfigured_ = true;
        bus->on(KLVGroupedSegmentActionsEnum::didSelectItemWithIdentifierActionType(),
                KLVMapViewModelsEnum::datesSelectIdentifier(), [weak](const KLVFormActionOptionsPtr& options) {
                    auto presenter = weak.lock();
                    const auto seconds = actionSeconds(options);
                    if (presenter && seconds) presenter->p_didSelectDate(Date(*seconds));
                });
    });
}

void KLVNewMapPresenter::p_sendIdentities() {
    // Adds 1 to the stored count, while the test flags below are set outright as "1" or "0".
    KLVEventLoggerNew::logger()->setIdentityAddInt(std::string("number_of_map_view"), 1);
    const auto& ab = KLVABTestingService::sharedInstance();
    const std::pair<const char*, bool> identities[] = {
        {"ab_colored_pins_on_map", ab.abColoredPinsOnMap()},
        {"ab_tips_on_sport_filter", ab.abTipsOnSportFilter()},
        {"ab_select_color_profile_through_models", ab.abSelectColorProfileThroughModelsEnabled()},
    };
    for (const auto& [name, on] : identities) {
        const std::string value = on ? "1" : "0";
        KLVSetIdentityOnBothLoggers(name, value);
    }
}

// --- Reloads

KLVMapStatePtr KLVNewMapPresenter::p_injectRightLayerAndModel(const KLVMapState& state) const {
    // The interactor decides layer and model; whatever the given state says about them is
    // overwritten. This keeps selectors, legend and date strip in step after a change. Without an
    // interactor the state is copied unchanged.
    KLVMapMutableState fitted(state);
    if (!interactor) return fitted.copy();
    const auto layer = interactor->layer();
    fitted.setLayer(layer);
    fitted.setAvailableLayers(p_availableLayers());
    if (layer == KLVMapForecastLayerPrate || layer == KLVMapForecastLayerPrateHour) {
        fitted.setAvailableModels(p_precipitationModels());
        // Precipitation is shown with this model even if the session still names another.
        fitted.setModel(KLVForecastModelTypeGFS27);
    } else if (layer == KLVMapForecastLayerWind || layer == KLVMapForecastLayerGust) {
        fitted.setAvailableModels(p_windSpeedModels());
        fitted.setModel(interactor->forecastModelType());
    }
    return fitted.copy();
}

void KLVNewMapPresenter::p_reloadWithState(const KLVMapState& state) {
    std::lock_guard guard(lock_);
    // Callers pass `*mapState()`, whose temporary pointer lives until the call ends, so `state`
    // stays valid when the stored snapshot is replaced here.
    mapState_ = p_injectRightLayerAndModel(state);
    const KLVMapViewModelsBuilder builder;
    p_reloadWithViewState(builder.viewStateFromState(*mapState_));
    // p_reloadWithViewState does not hand the popup details to the view, so they go separately.
    // Without a pin the popup is left alone; closing it is the job of
    // p_reloadWithStateAfterSelectionPin.
    if (mapState_->pinnedSpot()) p_reloadPinDetais(builder.pinDetailsForState(*mapState_));
}

// The light reload for pin changes: it stores the state but sends only the popup, with empty
// details when nothing is pinned.
void KLVNewMapPresenter::p_reloadWithStateAfterSelectionPin(const KLVMapState& state) {
    std::lock_guard guard(lock_);
    mapState_ = p_injectRightLayerAndModel(state);
    std::optional<KLVMapSpotDetailViewModel> details;
    if (mapState_->pinnedSpot()) details = KLVMapViewModelsBuilder().pinDetailsForState(*mapState_);
    p_reloadPinDetais(std::move(details));
}

void KLVNewMapPresenter::p_reloadWithViewState(const KLVMapViewState& viewState) {
    std::weak_ptr<KLVNewMapPresenter> weak = weak_from_this();
    // Runs under the caller's lock, so mapState_ is read directly and the value is copied into the
    // block.
    const bool fromOffline = mapState_->isDatesFromOffline();
    KLVRunOnMainThread([weak, viewState, fromOffline] {
        auto self = weak.lock();
        auto v = self ? self->view.lock() : nullptr;
        if (!v) return;
        v->setForecastModelsViewModel(viewState.modelSelector);
        v->setParameterModelsViewModel(viewState.layerSelector);
        v->setMapData(viewState.mapData);
        v->setTopLegendViewModel(viewState.topLegendViewModel);
        v->setDatesViewModel(viewState.datesViewModel);
        v->setSelectedDate(viewState.selectedDate);
        v->setDatesFromOffline(fromOffline);
        // Read when the block runs, so it follows the newest state. If the block runs at once, the
        // caller still holds lock_ and mapState() takes it again on the same thread, so lock_ must
        // allow that.
        v->setShowBurbsButton(self->mapState()->layer() == KLVMapForecastLayerWind);
        // Missing dates mean a load is under way or has failed and waits for its retry; an empty
        // list counts as loaded.
        if (!viewState.dates) {
            v->startLoadingDates();
        } else {
            v->stopLoadingDates();
        }
        // An error without a text shows nothing, whatever its kind.
        if (viewState.errorDescription && !viewState.errorDescription->empty()) {
            if (viewState.errorIsNoConnection) {
                v->showNoInternetConnection();
            } else {
                v->showLoadFailure(*viewState.errorDescription);
            }
        }
    });
}

void KLVNewMapPresenter::p_reloadPinDetais(std::optional<KLVMapSpotDetailViewModel> details) {
    std::weak_ptr<KLVNewMapViewInput> weakView = view;
    KLVRunOnMainThread([weakView, details = std::move(details)] {
        if (auto v = weakView.lock()) v->setPinDetails(details);
    });
}

}  // namespace kelvra
