/*
 * Runs the forecast widget of the home screen, from loading to rows to screens opened by a tap.
 * The interactor asks the weather service for a forecast and sends states (hidden, loading,
 * forecast or error) to the presenter, which turns the latest one into rows on the main thread and
 * tells its widget output. Taps on the rows come back to the presenter, which logs them and passes
 * them to the router, the popup router or the interactor. A change of place travels the long way
 * round: the interactor hands it to the service, and the service's notice starts the next load.
 * The assembly wires the parts together, and loading begins with `start`.
 */
#include "app/widgets/today/module/klv_today_forecast_widget.h"

#include <vector>

#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/analytics/klv_event_logger.h"
#include "app/analytics/klv_log.h"
#include "app/categories/foundation_helpers.h"
#include "app/core/klv_run_on_main_thread.h"
#include "app/core/yq_session.h"
#include "app/form/cells/charts/klv_color_bar_cell.h"
#include "app/form/cells/components/klv_info_banner_view_model.h"
#include "app/form/klv_form_action.h"
#include "app/form/klv_form_section_controller_builder.h"
#include "app/settings/units/klv_units_settings_assembly.h"
#include "app/spot/detail/spot_detail_wireframe.h"
#include "app/ui_foundation/popups/popup_router.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/timer.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/view_controller.h"

namespace kelvra {
// Connects the presenter's events to the application's loggers. The presenter tests each function
// before calling it, so one left empty is simply not reported.
KLVTodayForecastWidgetEvents KLVTodayForecastWidgetEvents::application() {
    KLVTodayForecastWidgetEvents events;
    events.logBoth = [](const std::string& name) { KLVLogEventOnBothLoggers(name); };
    events.logOld = [](const std::string& name) {
        if (auto logger = KLVEventLogger::logger()) logger->logEvent(name);
    };
    events.setIdentityOnBoth = [](const std::string& name, const std::string& value) {
        KLVSetIdentityOnBothLoggers(name, value);
    };
    return events;
}

// --- Interactor.

KLVTodayForecastWidgetInteractor::Services KLVTodayForecastWidgetInteractor::Services::application() {
    // The interactor copes with absent services: without a weather service the widget is hidden,
    // and without the size function it counts as the large one.
    Services services;
    services.weatherWidgetService = KLVWeatherWidgetService::sharedInstance();
    services.smallWidgetOnMain = [] { return KLVABTestingService::sharedInstance().smallWidgetOnMain(); };
    services.setShowWeatherWidgetOnMain = [](bool show) { YQSession::session()->setShowWeatherWidgetOnMain(show); };
    return services;
}

std::shared_ptr<KLVTodayForecastWidgetInteractor> KLVTodayForecastWidgetInteractor::create(Services services) {
    auto interactor = std::make_shared<KLVTodayForecastWidgetInteractor>(std::move(services));
    // Observing needs `shared_from_this`, so it has to wait until the object is owned by a shared
    // pointer.
    interactor->p_subscribe();
    return interactor;
}

KLVTodayForecastWidgetInteractor::KLVTodayForecastWidgetInteractor(Services services) : services_(std::move(services)) {}

KLVTodayForecastWidgetInteractor::~KLVTodayForecastWidgetInteractor() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

void KLVTodayForecastWidgetInteractor::p_subscribe() {
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver<KLVTodayForecastWidgetInteractor>(
        shared_from_this(), KLVWeatherWidgetServiceDidUpdateNearbySpotNotification,
        [](KLVTodayForecastWidgetInteractor& self, const Notification&) {
            // The observers are in place from creation, but notices have no effect until
            // autoupdates are on.
            if (!self.autoupdatesEnabled_) return;
            KLVLogMessage(KlgLogLevel::info, __func__, nullptr, "Reloading forecast by notifications");
            self.p_loadForecast();
        });
    // These two notices do not start a load: they make the presenter build its rows again from the
    // state it already holds.
    for (const char* name : {KLVSessionDidChangeWeatherWidgetNotifications, kEventDidUnitChanged}) {
        center.addObserver<KLVTodayForecastWidgetInteractor>(
            shared_from_this(), name, [](KLVTodayForecastWidgetInteractor& self, const Notification&) {
                if (!self.autoupdatesEnabled_) return;
                if (auto out = self.output.lock()) out->didChangeVisualizationType();
            });
    }
}

void KLVTodayForecastWidgetInteractor::startAutoupdates() {
    // Set before the load, so that a place found as a result of this load is already followed
    // through its notice.
    autoupdatesEnabled_ = true;
    p_loadForecast();
}

void KLVTodayForecastWidgetInteractor::hideWidget() {
    if (services_.setShowWeatherWidgetOnMain) services_.setShowWeatherWidgetOnMain(false);
}

void KLVTodayForecastWidgetInteractor::setSpotIDForWidget(std::optional<std::string> spotID) {
    // No load is started here. The service looks for the new place and posts its notice, and the
    // observer above loads the forecast if autoupdates are on.
    if (services_.weatherWidgetService) services_.weatherWidgetService->setForceSpotID(std::move(spotID));
}

bool KLVTodayForecastWidgetInteractor::isUsedForceSpotID() const {
    return services_.weatherWidgetService && services_.weatherWidgetService->forceSpotID().has_value();
}

std::optional<KLVSpotViewModel> KLVTodayForecastWidgetInteractor::nearbySpot() const {
    return services_.weatherWidgetService ? services_.weatherWidgetService->nearbySpot() : std::nullopt;
}

void KLVTodayForecastWidgetInteractor::p_send(const KLVTodayForecastStatePtr& state) {
    // The presenter owns the interactor, so the link back is weak; a strong one would keep both
    // alive for good.
    if (auto out = output.lock()) out->didUpdateState(state);
}

void KLVTodayForecastWidgetInteractor::p_loadForecast() {
    const auto& service = services_.weatherWidgetService;
    if (!service || !service->enabled()) {
        // A null state means a hidden widget: the presenter then has no rows at all.
        p_send(nullptr);
        return;
    }
    const bool showTodayPart = !(services_.smallWidgetOnMain && services_.smallWidgetOnMain());
    // Sent before the request, as the load may have to wait for a place and the widget needs
    // something to show until then.
    p_send(KLVTodayForecastState::loading(showTodayPart));
    std::weak_ptr<KLVTodayForecastWidgetInteractor> weak = weak_from_this();
    service->loadForecastCanUseCache(
        true,
        [weak](const GFSDataStoragePtr& forecast) {
            auto self = weak.lock();
            if (!self || !forecast) return;
            // The size, the place and its time zone are read when the answer arrives, not when the
            // load was asked for, since they may have changed in between. The system's zone is
            // used if there is no place or its zone is unknown.
            const bool small = self->services_.smallWidgetOnMain && self->services_.smallWidgetOnMain();
            const auto spot = self->nearbySpot();
            const TimeZone zone = spot ? spot->timeZone().value_or(TimeZone::system()) : TimeZone::system();
            self->p_send(KLVTodayForecastState::withForecast(forecast, zone, !small));
        },
        [weak](const Error& error) {
            if (auto self = weak.lock()) self->p_send(KLVTodayForecastState::withError(error));
        });
}

// --- Router.

KLVTodayForecastWidgetRouter::KLVTodayForecastWidgetRouter() : KLVTodayForecastWidgetRouter(Screens{}) {}

// Fills in the application's screens just where the caller gave none, so the methods below can
// call these functions without testing them. What `settings` and `search` return is still checked
// for null.
KLVTodayForecastWidgetRouter::KLVTodayForecastWidgetRouter(Screens screens) : screens_(std::move(screens)) {
    if (!screens_.showSpot) {
        screens_.showSpot = [](const KLVSpotViewModel& spot, NavigationController& navigation) {
            SpotDetailWireframe().showSpot(spot, navigation);
        };
    }
    if (!screens_.settings) {
        screens_.settings = []() -> std::shared_ptr<ViewController> { return KLVUnitsSettingsAssembly::viewSettings(); };
    }
    if (!screens_.search) screens_.search = [] { return KLVSearchAssembly().viewSearch(); };
}

NavigationController* KLVTodayForecastWidgetRouter::navigationController() const {
    // The handler is held weakly. Once it is gone, or when it has no navigation controller, the
    // result is null and the transitions below do nothing. The raw pointer is meant for immediate
    // use and should not be kept.
    const auto handler = transitionHandler.lock();
    return handler ? handler->navigationController() : nullptr;
}

void KLVTodayForecastWidgetRouter::showSpotDetailsForSpot(const KLVSpotViewModel& spot) {
    if (auto* nav = navigationController()) screens_.showSpot(spot, *nav);
}

void KLVTodayForecastWidgetRouter::presentSettings() {
    auto* nav = navigationController();
    if (!nav) return;
    if (auto screen = screens_.settings()) nav->pushViewController(std::move(screen), true);
}

void KLVTodayForecastWidgetRouter::presentSearchSpotWithDelegate(std::weak_ptr<KLVSearchModuleOutput> delegate) {
    auto* nav = navigationController();
    if (!nav) return;
    auto search = screens_.search();
    if (!search) return;
    // The output and the allowed type are set before the push, so the search screen is fully
    // configured by the time it appears.
    search->moduleInput()->setModuleOutput(std::move(delegate));
    search->moduleInput()->setAllowedSearchType(1);
    nav->pushViewController(search, true);
}

void KLVTodayForecastWidgetRouter::popSearchViewController() {
    // Pops whatever is on top of the stack, so it must be called while the search screen is still
    // there.
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

// --- Presenter.

KLVTodayForecastWidgetPresenter::KLVTodayForecastWidgetPresenter(
    std::shared_ptr<KLVTodayForecastWidgetInteractorInput> interactor,
    std::shared_ptr<KLVTodayForecastWidgetRouterInput> router, std::shared_ptr<KLVPopupRouterInput> popupRouter,
    KLVTodayForecastWidgetEvents events)
    : interactor_(std::move(interactor)),
      router_(std::move(router)),
      popupRouter_(std::move(popupRouter)),
      events_(std::move(events)) {}

KLVTodayForecastWidgetPresenter::~KLVTodayForecastWidgetPresenter() {
    // Stops a reload that is still scheduled. The timer's block holds the presenter weakly and
    // would do nothing by then anyway.
    if (updateTimer_) updateTimer_->invalidate();
}

void KLVTodayForecastWidgetPresenter::start() { interactor_->startAutoupdates(); }

void KLVTodayForecastWidgetPresenter::stop() { interactor_->stopAutoUpdates(); }

void KLVTodayForecastWidgetPresenter::didUpdateState(const KLVTodayForecastStatePtr& state) {
    std::weak_ptr<KLVTodayForecastWidgetPresenter> weak = weak_from_this();
    // States can come from callbacks on other threads. The state is stored and the rows are
    // rebuilt in one main-thread block, so the two stay in step.
    KLVRunOnMainThread([weak, state] {
        auto self = weak.lock();
        if (!self) return;
        self->forecastModel_ = state;
        self->p_reloadData();
    });
}

void KLVTodayForecastWidgetPresenter::didChangeVisualizationType() {
    std::weak_ptr<KLVTodayForecastWidgetPresenter> weak = weak_from_this();
    KLVRunOnMainThread([weak] {
        // Rebuilds from the stored state, which is enough for a change of units because the
        // forecast itself is the same.
        if (auto self = weak.lock()) self->p_reloadData();
    });
}

void KLVTodayForecastWidgetPresenter::p_reloadData() {
    if (!viewModelsBuilder_) viewModelsBuilder_ = std::make_unique<KLVTodayForecastWidgetViewModelsBuilder>();
    // A copy of the pointer, so that the block below reports on the very state these rows were
    // built from, even if a newer one has been stored by then.
    const KLVTodayForecastStatePtr state = forecastModel_;
    if (state) {
        viewModels_ = viewModelsBuilder_->viewModelsForSpot(interactor_->nearbySpot(), *state);
        // The handlers are attached before the output hears of the rows, so a row on screen
        // already answers taps.
        p_injectActionHandlers(viewModels_);
    } else {
        viewModels_ = nullptr;
    }
    std::weak_ptr<KLVTodayForecastWidgetPresenter> weak = weak_from_this();
    KLVRunOnMainThread([weak, state] {
        auto self = weak.lock();
        if (!self) return;
        // Every rebuild replaces the pending timer, so at most one is waiting. It does not repeat
        // by itself: when it fires, `p_reloadData` runs and schedules the next one. This refreshes
        // the rows as time passes without loading anything.
        if (self->updateTimer_) self->updateTimer_->invalidate();
        self->updateTimer_ = Timer::scheduled(kUpdateInterval, false, MainQueue::shared(), [weak] {
            if (auto presenter = weak.lock()) presenter->p_reloadData();
        });
        // Comes after `viewModels_` is set, because the output is handed the presenter and can
        // read the new rows from it.
        if (auto output = self->widgetOutput_.lock()) output->widgetDidReloadViewModels(*self);
        // Only a loading or loaded widget knows its size: reporting a hidden widget or an error
        // banner as small would flip the identity back and forth on every failed or cut load.
        if (state && !state->loadingError() && self->events_.setIdentityOnBoth) {
            // The value answers whether the widget is small, so it is the reverse of the flag:
            // with the today part shown it is "0", without it "1".
            self->events_.setIdentityOnBoth("ab_small_widget_on_main", state->showTodayPart() ? "0" : "1");
        }
        if (state && state->loadingError() && self->events_.logOld) self->events_.logOld("weather_widget_display_error");
    });
}

void KLVTodayForecastWidgetPresenter::p_injectActionHandlers(const KLVViewModelArray& viewModels) {
    if (!viewModels) return;
    // The presenter holds the rows and the rows hold these handlers, so a strong capture would
    // form a cycle.
    std::weak_ptr<KLVTodayForecastWidgetPresenter> weak = weak_from_this();
    for (const auto& row : *viewModels) {
        if (row->identifier() == KLVTodayForecastErrorID) {
            row->on(KLVFormActionEnum::infoBannerButtonDidPress(), [weak](const KLVFormActionOptionsPtr&) {
                if (auto self = weak.lock()) self->interactor_->forcedLoadForecast();
            });
            // The error row gets its button alone. Skipping the rest keeps a tap on the banner
            // from opening the spot.
            continue;
        }
        if (row->identifier() == KLVTodayForecastSpotTitleID) {
            // The title row has two actions: its arrow opens the settings sheet, while a tap on
            // the row goes to the spot through the common handler below.
            row->on(KLVDetailedLabelActions::pressOnArrrow(), [weak](const KLVFormActionOptionsPtr&) {
                if (auto self = weak.lock()) self->p_didPressOnSettings();
            });
        }
        row->on(KLVFormActionEnum::select(), [weak](const KLVFormActionOptionsPtr&) {
            if (auto self = weak.lock()) self->p_openSpot();
        });
    }
}

void KLVTodayForecastWidgetPresenter::p_openSpot() {
    // Logged before the place is looked up, so the event counts taps, including those that open
    // nothing.
    if (events_.logBoth) events_.logBoth("weather_widget_open_spot");
    // Without a place yet there is nothing to open.
    if (const auto spot = interactor_->nearbySpot()) router_->showSpotDetailsForSpot(*spot);
}

void KLVTodayForecastWidgetPresenter::p_didPressOnSettings() {
    // The position of a title is the index handled in the switch below, so the two lists must keep
    // the same order: 0 disables, 1 configures, 2 changes the spot.
    std::vector<std::string> titles{localizedString("main_today_widget_disable"),
                                    localizedString("main_today_widget_configure"),
                                    localizedString("main_today_widget_change_spot")};
    // Added last so that the other indexes stay the same with or without it. Index 3 can therefore
    // come only when a spot was forced as the sheet was built.
    if (interactor_->isUsedForceSpotID()) titles.push_back(localizedString("main_today_widget_use_current_location"));
    std::weak_ptr<KLVTodayForecastWidgetPresenter> weak = weak_from_this();
    popupRouter_->showActionSheetWithTitle(
        std::nullopt, std::nullopt, titles,
        [weak](std::size_t index) {
            auto self = weak.lock();
            if (!self) return;
            auto log = [&self](const char* name) {
                if (self->events_.logBoth) self->events_.logBoth(name);
            };
            switch (index) {
                case 0:
                    log("weather_widget_disable_from_gear");
                    self->interactor_->hideWidget();
                    // Called directly because the notice of the changed setting is ignored while
                    // autoupdates are off.
                    self->p_reloadData();
                    break;
                case 1:
                    log("weather_widget_open_settings");
                    self->router_->presentSettings();
                    break;
                case 2:
                    log("weather_widget_will_change_spot");
                    // The presenter itself receives the answer, in one of the
                    // `searchModuleDidSelect` methods below, each of which closes the search.
                    self->router_->presentSearchSpotWithDelegate(self->weak_from_this());
                    break;
                case 3:
                    log("weather_widget_did_use_location");
                    // Clearing the forced spot makes the service remove the stored ID and search
                    // by position again. The forecast follows with the service's notice, so
                    // nothing is reloaded here.
                    self->interactor_->setSpotIDForWidget(std::nullopt);
                    break;
                default:
                    break;
            }
        },
        nullptr);
}

void KLVTodayForecastWidgetPresenter::searchModuleDidSelectSpotID(KLVSearchModuleInput&, const std::string& spotID) {
    if (events_.logBoth) events_.logBoth("weather_widget_did_change_spot");
    // The ID is kept by the service in the user defaults, so the choice outlives this widget and
    // is read again when the service is created.
    interactor_->setSpotIDForWidget(spotID);
    router_->popSearchViewController();
}

void KLVTodayForecastWidgetPresenter::searchModuleDidSelectMeteostationID(KLVSearchModuleInput&, const std::string&) {
    // The widget is tied to spots, so choosing a station just closes the search and the current
    // place stays.
    router_->popSearchViewController();
}

void KLVTodayForecastWidgetPresenter::searchModuleDidSelectLocation(KLVSearchModuleInput&, double, double,
                                                                    const std::string&) {
    // The same holds for a bare location: its coordinates are not used.
    router_->popSearchViewController();
}

// --- Assembly.

std::shared_ptr<KLVTodayForecastWidgetPresenter> KLVTodayForecastWidgetAssembly::todayForecastWidgetWithParentViewController(
    ViewController* parent) {
    // The returned presenter owns the interactor and both routers, while the interactor refers
    // back to it weakly. The caller must therefore keep the presenter, or the whole widget goes
    // away with it.
    auto interactor = KLVTodayForecastWidgetInteractor::create(KLVTodayForecastWidgetInteractor::Services::application());
    auto router = std::make_shared<KLVTodayForecastWidgetRouter>();
    auto popupRouter = std::make_shared<KLVPopupRouter>();
    // Without a parent the router finds no navigation controller, so its transitions do nothing,
    // but forecasts still load and rows are still built.
    if (parent) {
        router->transitionHandler = parent->weak_from_this();
        popupRouter->setViewController(parent->weak_from_this().lock());
    }
    auto presenter = std::make_shared<KLVTodayForecastWidgetPresenter>(interactor, router, popupRouter);
    // Set last, since the presenter needs the interactor to exist first. No state is lost in
    // between, because autoupdates are off until `start` is called.
    interactor->output = presenter;
    return presenter;
}

KLVApplicationWidgetFactory::Maker KLVTodayForecastWidgetAssembly::homeWidgetMaker() {
    // Captures nothing and assembles a new widget on each call, so widgets made for different
    // parents share just the application-wide services.
    return [](ViewController* parent) -> std::shared_ptr<KLVMainWidgetInput> {
        return KLVTodayForecastWidgetAssembly().todayForecastWidgetWithParentViewController(parent);
    };
}

void KLVTodayForecastWidgetAssembly::registerDefaultRows() {
    // Lets section builders turn a `KLVColorBarViewModel` row into a `KLVColorBarCell` without
    // registering the pair by hand.
    KLVFormSectionControllerBuilder::addDefaultRegistration([](KLVFormSectionControllerBuilder& builder) {
        builder.registerCellClass<KLVColorBarCell, KLVColorBarViewModel>("KLVColorBarCell");
    });
}

}  // namespace kelvra
