/*
 * Runs the feature tour on the home screen: decides whether it shows, builds its header and cards,
 * and acts on the taps. The presenter asks the interactor for the ticked ids and the show
 * condition, rebuilds the rows in p_reload and tells the widget output. Search and map taps open
 * at once through the router; the nearest spot first needs a position, which the interactor waits
 * for and then reports back through its weak output. Ticks and the hidden flag live in user
 * defaults, so they outlast a restart. Interactor and presenter must be owned by shared pointers,
 * since their callbacks hold them weakly.
 */
#include "app/onboarding/tour/klv_meet_kelvra_widget.h"

#include <nlohmann/json.hpp>

#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_event_logger.h"
#include "app/core/klv_run_on_main_thread.h"
#include "app/core/yq_location_manager.h"
#include "app/core/yq_session.h"
#include "app/data/klv_spot_data_source.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/styles/app_theme.h"
#include "app/styles/detailed_label_cell_style.h"
#include "app/ui_foundation/popups/popup_router.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/text.h"
#include "platform/foundation/timer.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

namespace {

// The tour counts as done when this many ids are stored. It compares a number, not the ids
// themselves, so it must stay equal to the number of cards built below.
constexpr std::size_t kTourFeatureCount = 3;

// Fills in only the services the caller left unset, so a caller can replace some and keep the
// application's own for the rest.
KLVMeetKelvraWidgetInteractor::Services withApplicationTourServices(KLVMeetKelvraWidgetInteractor::Services s) {
    if (!s.numberOfLaunches) s.numberOfLaunches = [] { return YQSession::session()->numberOfLaunches(); };
    if (!s.abMainMeetKelvraVisible) {
        s.abMainMeetKelvraVisible = [] { return KLVABTestingService::sharedInstance().abMainMeetKelvraVisible(); };
    }
    if (!s.defaults) s.defaults = &UserDefaults::standard();
    if (!s.center) s.center = &NotificationCenter::defaultCenter();
    if (!s.authorizationStatus) s.authorizationStatus = [] { return YQLocationManager::manager()->status(); };
    if (!s.requestAuthorization) s.requestAuthorization = [] { YQLocationManager::manager()->requestLocationAuthorization(); };
    if (!s.location) s.location = [] { return YQLocationManager::manager()->location(); };
    if (!s.spotsInBox) {
        // Adapts the data source's callback, which also passes two coordinates, to the one that
        // takes just the list.
        s.spotsInBox = [](KLVCoordinate2D from, KLVCoordinate2D to, KLVMeetKelvraWidgetInteractor::SpotsBlock block) {
            KLVSpotDataSource::sharedDataSource().spotsByFromCoord(
                from, to, [block = std::move(block)](const std::vector<KLVSpotViewModel>& list, KLVCoordinate2D,
                                                     KLVCoordinate2D) { block(list); });
        };
    }
    return s;
}

KLVMeetKelvraFeatureRef tourFeature(const char* identifier, const char* titleKey, const char* detailsKey,
                                    const char* image) {
    auto feature = std::make_shared<KLVMeetKelvraFeature>();
    feature->identifier = identifier;
    // Uppercased after the lookup, so the translations themselves can stay in normal case.
    feature->title = text::uppercase(localizedString(titleKey));
    feature->details = localizedString(detailsKey);
    feature->image = imageNamed(image);
    return feature;
}

}  // namespace

// --- Rows --------------------------------------------------------------------------------------

KLVBaseViewModelPtr KLVMeetKelvraViewModelBuilder::headerViewModel() const {
    auto header = std::make_shared<KLVDetailedLabelViewModel>();
    header->setIdentifier(kKLVMeetKelvraHeaderIdentifier);
    header->title = localizedString("meet_kelvra_title");
    auto style = KLVDetailedLabelCellStyle::mainStyle();
    // The header cell's arrow carries the close mark here; the presenter binds a press on it to
    // closing the tour.
    style->arrowImage = imageNamed("cmn_close_with_bg", KLVAppTheme::colorTheme()->mainTintColor);
    header->style = style;
    return header;
}

// Builds new row and feature objects on each call. The cards compare features by pointer, so new
// objects are what makes them refresh.
KLVViewModelArray KLVMeetKelvraViewModelBuilder::viewModelsWithCheckedFeatureIDs(const std::set<std::string>& checked) const {
    auto row = std::make_shared<KLVMeetKelvraViewModel>();
    row->setIdentifier(kKLVMeetKelvraRowIdentifier);
    row->features = {
        tourFeature(kKLVMeetKelvraNearestSpotIdentifier, "meet_kelvra_nearest_spot_title", "meet_kelvra_nearest_spot_text",
                    "meet_kelvra_nearest_spot"),
        tourFeature(kKLVMeetKelvraMapIdentifier, "meet_kelvra_wind_map_title", "meet_kelvra_wind_map_text",
                    "meet_kelvra_map"),
        tourFeature(kKLVMeetKelvraSpotSearchIdentifier, "meet_kelvra_spot_search_title", "meet_kelvra_spot_search_text",
                    "meet_kelvra_search"),
    };
    row->checkedFeatureIds = checked;
    row->style = KLVMeetKelvraCellStyle::defaultStyle();
    return KLVMakeViewModelArray({headerViewModel(), row});
}

// --- Interactor --------------------------------------------------------------------------------

KLVMeetKelvraWidgetInteractor::KLVMeetKelvraWidgetInteractor() : KLVMeetKelvraWidgetInteractor(Services{}) {}

// The services must be complete before the check, which already reads the launch count and the
// defaults.
KLVMeetKelvraWidgetInteractor::KLVMeetKelvraWidgetInteractor(Services services)
    : services_(withApplicationTourServices(std::move(services))) {
    p_checkMeetKelvraEnabledIfNeeded();
}

KLVMeetKelvraWidgetInteractor::~KLVMeetKelvraWidgetInteractor() {
    if (timeout_) timeout_->invalidate();
    if (observing_) services_.center->removeObserver(this);
}

// Turns the tour on for installs seen within the first launches. Past that limit nothing is
// written, so an install without the key by then never gets the tour from here.
void KLVMeetKelvraWidgetInteractor::p_checkMeetKelvraEnabledIfNeeded() {
    if (services_.numberOfLaunches() > kLastLaunchToEnable) return;
    // A stored value stays as it is, even when it is false.
    if (services_.defaults->contains(kKLVMeetKelvraEnabledKey)) return;
    (void)services_.defaults->setBool(kKLVMeetKelvraEnabledKey, true);
}

// Two stored flags decide before the A/B service is asked: hidden wins over enabled, and a missing
// value counts as false for both. A tour the user has closed therefore stays away whatever the
// test says.
bool KLVMeetKelvraWidgetInteractor::needShowMeetKelvra() {
    const auto& defaults = *services_.defaults;
    if (defaults.boolValue(kKLVMeetKelvraHiddenKey).value_or(false)) return false;
    if (!defaults.boolValue(kKLVMeetKelvraEnabledKey).value_or(false)) return false;
    return services_.abMainMeetKelvraVisible();
}

void KLVMeetKelvraWidgetInteractor::hideMeetKelvra() { (void)services_.defaults->setBool(kKLVMeetKelvraHiddenKey, true); }

// Reads the defaults once and answers from memory afterwards, so a change made to the stored list
// elsewhere is not noticed. No stored list gives an empty set, entries that are not strings are
// skipped, and duplicates fall together.
std::set<std::string> KLVMeetKelvraWidgetInteractor::displayedFeatureIDs() {
    if (!displayedFeatureIDs_) {
        std::set<std::string> ids;
        if (const auto stored = services_.defaults->array(kKLVMeetKelvraDisplayedFeatureIDsKey)) {
            for (const auto& entry : *stored) {
                if (entry.is_string()) ids.insert(entry.get<std::string>());
            }
        }
        displayedFeatureIDs_ = std::move(ids);
    }
    return *displayedFeatureIDs_;
}

// Updates the copy in memory and the stored list together, so the reload that follows already sees
// the tick. Marking the same id twice leaves the set as it was.
void KLVMeetKelvraWidgetInteractor::markDisplayedFeatureID(const std::string& featureID) {
    auto ids = displayedFeatureIDs();
    ids.insert(featureID);
    displayedFeatureIDs_ = ids;
    nlohmann::json array = nlohmann::json::array();
    for (const auto& id : ids) array.push_back(id);
    (void)services_.defaults->setArray(kKLVMeetKelvraDisplayedFeatureIDsKey, std::move(array));
}

// Starts or restarts the wait for a usable position. It ends in one of four ways: a position good
// enough to search with, refused access, the timeout, or the interactor's end.
void KLVMeetKelvraWidgetInteractor::findNearbySpot() {
    isFindingNearbySpots_ = true;
    // A second tap during a search keeps the observer already registered; only the timeout starts
    // afresh.
    if (!observing_) {
        observing_ = true;
        std::weak_ptr<KLVMeetKelvraWidgetInteractor> weak = weak_from_this();
        services_.center->addObserver(this, kEventLocationManagerDidUpdateLocation, [weak](const Notification&) {
            if (auto self = weak.lock()) self->p_tryFindNearbySpot();
        });
    }
    // A search that never gets a usable position must not keep the throbber up for good.
    if (timeout_) timeout_->invalidate();
    std::weak_ptr<KLVMeetKelvraWidgetInteractor> weak = weak_from_this();
    timeout_ = dispatchAfter(kSearchTimeout, MainQueue::shared(), [weak] {
        if (auto self = weak.lock()) self->p_giveUp();
    });
    // The user has not been asked yet. The search stays open while the system asks, and goes on
    // with the next location update or ends with the timeout.
    if (services_.authorizationStatus() == static_cast<std::int32_t>(LocationAuthorizationStatus::NotDetermined)) {
        services_.requestAuthorization();
        return;
    }
    p_tryFindNearbySpot();
}

// One step of the wait, run at the start and on each location update. It returns without ending
// the search while access is undecided or the position is missing or too coarse.
void KLVMeetKelvraWidgetInteractor::p_tryFindNearbySpot() {
    if (!isFindingNearbySpots_) return;
    const auto status = static_cast<LocationAuthorizationStatus>(services_.authorizationStatus());
    if (status == LocationAuthorizationStatus::Restricted || status == LocationAuthorizationStatus::Denied) {
        // Cleared before reporting, so a later location update cannot report the same refusal
        // again.
        isFindingNearbySpots_ = false;
        p_stopObserving();
        const Error error = Error::make("NSCocoaErrorDomain", 2147483647,
                                        localizedString("main_screen_nearest_gps_disabled_title"));
        // The closure takes a copy of the weak output and not the interactor, so it neither needs
        // nor prolongs the interactor's life.
        auto weakOutput = output;
        KLVRunOnMainThread([weakOutput, error] {
            if (auto out = weakOutput.lock()) out->failedFindNearbySpotWithError(error, true);
        });
        return;
    }
    if (status != LocationAuthorizationStatus::AuthorizedAlways && status != LocationAuthorizationStatus::AuthorizedWhenInUse) {
        return;
    }
    const auto location = services_.location();
    // The accuracy is a radius of uncertainty, so a larger value is a worse position; one equal to
    // the limit is still too coarse.
    if (!location || location->horizontalAccuracy() >= kUsableAccuracy) return;
    // Ends the wait before the lookup begins: further updates must not start a second one. The
    // timeout stops here too, so it covers the wait for a position and not the lookup.
    isFindingNearbySpots_ = false;
    p_stopObserving();
    p_findNearbySpots(*location);
}

void KLVMeetKelvraWidgetInteractor::p_findNearbySpots(const Location& location) {
    const auto& c = location.coordinate();
    // The half side is in degrees and applied to both axes, so the box has corners at the position
    // minus and plus the same value; on the ground it gets narrower east to west away from the
    // equator.
    const KLVCoordinate2D from{c.latitude - kSearchBoxHalfSide, c.longitude - kSearchBoxHalfSide};
    const KLVCoordinate2D to{c.latitude + kSearchBoxHalfSide, c.longitude + kSearchBoxHalfSide};
    const KLVCoordinate2D here{c.latitude, c.longitude};
    auto weakOutput = output;
    services_.spotsInBox(from, to, [weakOutput, here](const std::vector<KLVSpotViewModel>& found) {
        // No result from the filter is treated like an empty list and ends in the "nothing found"
        // report.
        const auto spots = KLVSpotViewModel::filterSpots(found, 1).value_or(std::vector<KLVSpotViewModel>{});
        const auto sorted = KLVSpotViewModel::sortSpotsByDistanceFromLocation(spots, here);
        std::optional<KLVSpotViewModel> nearest;
        // The list is sorted by distance from the user's position, so the first entry is the
        // nearest.
        if (!sorted.empty()) nearest = sorted.front();
        KLVRunOnMainThread([weakOutput, nearest] {
            auto out = weakOutput.lock();
            if (!out) return;
            if (nearest) {
                out->foundNearbySpot(*nearest);
            } else {
                // Nothing stored around: nothing to open, the card stays unticked.
                out->failedFindNearbySpotWithError(Error::make("KLVMeetKelvraErrorDomain", 1, {}), false);
            }
        });
    });
}

// Can be called repeatedly: the timer and the observer are each dropped only if present.
void KLVMeetKelvraWidgetInteractor::p_stopObserving() {
    if (timeout_) {
        timeout_->invalidate();
        timeout_ = nullptr;
    }
    if (!observing_) return;
    observing_ = false;
    services_.center->removeObserver(this);
}

// Runs when the timeout fires. A search that has already ended is left alone, so the output does
// not get a second answer.
void KLVMeetKelvraWidgetInteractor::p_giveUp() {
    if (!isFindingNearbySpots_) return;
    isFindingNearbySpots_ = false;
    p_stopObserving();
    if (auto out = output.lock()) out->failedFindNearbySpotWithError(Error::make("KLVMeetKelvraErrorDomain", 2, {}), false);
}

// --- Router ------------------------------------------------------------------------------------

void KLVMeetKelvraWidgetRouter::presentGPSSettings() {}

// --- Presenter ---------------------------------------------------------------------------------

KLVMeetKelvraWidgetPresenter::KLVMeetKelvraWidgetPresenter(std::shared_ptr<KLVMeetKelvraWidgetInteractorInput> interactor,
                                                           std::shared_ptr<KLVMeetKelvraWidgetRouterInput> router,
                                                           std::shared_ptr<KLVPopupRouterInput> popupRouter,
                                                           LogEvent logEvent)
    : interactor_(std::move(interactor)),
      router_(std::move(router)),
      popupRouter_(std::move(popupRouter)),
      logEvent_(std::move(logEvent)) {}

// A function passed to the constructor takes the place of the shared event logger.
void KLVMeetKelvraWidgetPresenter::p_log(const std::string& name) const {
    if (logEvent_) {
        logEvent_(name);
    } else {
        KLVEventLogger::logger()->logEvent(name);
    }
}

// Decided before the first reload: a tour finished in an earlier run is hidden at once, without
// showing its last tick again.
void KLVMeetKelvraWidgetPresenter::start() {
    allFeaturesDisplayed_ = interactor_->displayedFeatureIDs().size() == kTourFeatureCount;
    p_reload();
}

// Rebuilds the rows from the stored state and tells the output. With two ids ticked the row shows
// two ticks; on the third the row is built once more with three, the done flag is set and the
// timer starts; the timer's reload then finds the flag and drops the rows.
void KLVMeetKelvraWidgetPresenter::p_reload() {
    const auto displayed = interactor_->displayedFeatureIDs();
    if (allFeaturesDisplayed_ || !interactor_->needShowMeetKelvra()) {
        viewModels_ = nullptr;
    } else {
        viewModels_ = viewModelsBuilder_.viewModelsWithCheckedFeatureIDs(displayed);
        p_injectActionHandlers(viewModels_);
    }
    // This must come after the rows are built: with the flag set earlier, the third tick would
    // never be shown. The flag also keeps later reloads from starting another timer.
    if (displayed.size() == kTourFeatureCount && !allFeaturesDisplayed_) {
        allFeaturesDisplayed_ = true;
        // The third tick stays in sight for a moment before the tour goes.
        std::weak_ptr<KLVMeetKelvraWidgetPresenter> weak = weak_from_this();
        allDoneTimer_ = dispatchAfter(kAllDoneDelay, MainQueue::shared(), [weak] {
            if (auto self = weak.lock()) self->p_reload();
        });
    }
    // Told last, when viewModels_ already holds the new rows, or null for a tour that is not to be
    // shown.
    if (auto out = widgetOutput_.lock()) out->widgetDidReloadViewModels(*this);
}

// The presenter owns the rows and the rows own these handlers, so a strong reference back would
// keep all of them alive for good. The array must not be null.
void KLVMeetKelvraWidgetPresenter::p_injectActionHandlers(const KLVViewModelArray& viewModels) {
    std::weak_ptr<KLVMeetKelvraWidgetPresenter> weak = weak_from_this();
    for (const auto& viewModel : *viewModels) {
        if (viewModel->identifier() == kKLVMeetKelvraHeaderIdentifier) {
            if (auto header = std::dynamic_pointer_cast<KLVDetailedLabelViewModel>(viewModel)) {
                header->onArrowDidPress = [weak](const std::shared_ptr<KLVDetailedLabelViewModel>&) {
                    if (auto self = weak.lock()) self->p_didPressOnCloseButton();
                };
            }
        }
        if (auto tour = std::dynamic_pointer_cast<KLVMeetKelvraViewModel>(viewModel)) {
            tour->onDidPressOnFeature = [weak](const std::shared_ptr<KLVMeetKelvraViewModel>&, const std::string& id) {
                if (auto self = weak.lock()) self->p_didPressOnFeature(id);
            };
        }
    }
}

// Search and map are ticked as soon as they are opened. The nearest spot is not ticked here but in
// foundNearbySpot, so a search that fails leaves its card open for another try.
void KLVMeetKelvraWidgetPresenter::p_didPressOnFeature(const std::string& featureID) {
    if (featureID == kKLVMeetKelvraSpotSearchIdentifier) {
        router_->presentSearchFromView(nullptr);
        interactor_->markDisplayedFeatureID(featureID);
        p_log("meetkelvra_search_spot");
    } else if (featureID == kKLVMeetKelvraMapIdentifier) {
        // The output hears of the map before the router presents it.
        if (auto out = widgetOutput_.lock()) out->widgetPresentingMap();
        router_->presentMap();
        interactor_->markDisplayedFeatureID(featureID);
        p_log("meetkelvra_windmap");
    } else if (featureID == kKLVMeetKelvraNearestSpotIdentifier) {
        // Shown before the search starts, because the search's answer takes it down; the other way
        // round, a search that ended at once could leave it up.
        if (popupRouter_) popupRouter_->showGlobalThrobber();
        interactor_->findNearbySpot();
        p_log("meetkelvra_spot");
    }
    p_logAllDoneIfNeeded();
    p_reload();
}

void KLVMeetKelvraWidgetPresenter::p_didPressOnCloseButton() {
    p_log("meetkelvra_close");
    // Stored before the reload, which reads the flag and drops the rows.
    interactor_->hideMeetKelvra();
    p_reload();
}

void KLVMeetKelvraWidgetPresenter::p_logAllDoneIfNeeded() {
    if (interactor_->displayedFeatureIDs().size() == kTourFeatureCount) p_log("meetkelvra_all_done");
}

// The answer to a nearest-spot tap. Only now does that card get its tick, and this may be the
// third one, so the reload and the check for a finished tour are repeated here.
void KLVMeetKelvraWidgetPresenter::foundNearbySpot(const KLVSpotViewModel& spot) {
    if (popupRouter_) popupRouter_->hideGlobalThrobber();
    router_->presentSpotDetails(spot);
    interactor_->markDisplayedFeatureID(kKLVMeetKelvraNearestSpotIdentifier);
    p_reload();
    p_logAllDoneIfNeeded();
}

// Takes the throbber down first, as every failure ends the wait. Refused access gets its own log
// entry and alert; other errors show an alert only if they carry a description.
void KLVMeetKelvraWidgetPresenter::failedFindNearbySpotWithError(const Error& error, bool isAuthorizationError) {
    if (popupRouter_) popupRouter_->hideGlobalThrobber();
    if (isAuthorizationError) {
        p_log("meetkelvra_spot_auth_error");
        // Weak, so an alert left on screen does not keep the router alive after the widget has
        // gone.
        std::weak_ptr<KLVMeetKelvraWidgetRouterInput> router = router_;
        if (popupRouter_) {
            popupRouter_->showAlertWithTitle(std::nullopt, localizedString("main_screen_nearest_gps_disabled_title"),
                                             localizedString("main_screen_nearest_gps_disabled_button"),
                                             [router] {
                                                 if (auto r = router.lock()) r->presentGPSSettings();
                                             },
                                             {});
        }
        return;
    }
    // A search that found nothing, or gave up waiting, tells nothing more.
    if (error.description.empty()) return;
    if (popupRouter_) popupRouter_->showAlertWithTitle(std::nullopt, error.description, std::nullopt, {}, {});
}

// --- Assembly ----------------------------------------------------------------------------------

std::shared_ptr<KLVMeetKelvraWidgetModuleInput> KLVMeetKelvraWidgetAssembly::meetKelvraWidgetWithParentViewController(
    ViewController* parent) {
    return meetKelvraWidgetWithParentViewController(parent, KLVMeetKelvraWidgetInteractor::Services{});
}

// Creates the parts from the inside out. The presenter holds the interactor and the routers, so
// the caller must keep the returned object for the widget to go on working.
std::shared_ptr<KLVMeetKelvraWidgetModuleInput> KLVMeetKelvraWidgetAssembly::meetKelvraWidgetWithParentViewController(
    ViewController* parent, KLVMeetKelvraWidgetInteractor::Services services) {
    auto interactor = std::make_shared<KLVMeetKelvraWidgetInteractor>(std::move(services));
    auto router = std::make_shared<KLVMeetKelvraWidgetRouter>();
    auto popupRouter = std::make_shared<KLVPopupRouter>();
    // Without a parent both routers are left without a host. A parent that is given must already
    // be owned by a shared pointer.
    if (parent) {
        router->transitionHandler = parent->weak_from_this();
        popupRouter->setViewController(parent->shared_from_this());
    }
    auto presenter = std::make_shared<KLVMeetKelvraWidgetPresenter>(interactor, router, popupRouter);
    // Set last because the presenter needs the interactor first. The link back is weak, which
    // avoids an ownership cycle between the two.
    interactor->output = presenter;
    return presenter;
}

// Each call of the returned maker builds a separate widget with the application's services.
KLVApplicationWidgetFactory::Maker KLVMeetKelvraWidgetAssembly::homeWidgetMaker() {
    return [](ViewController* parent) -> std::shared_ptr<KLVMainWidgetInput> {
        return KLVMeetKelvraWidgetAssembly().meetKelvraWidgetWithParentViewController(parent);
    };
}

}  // namespace kelvra
