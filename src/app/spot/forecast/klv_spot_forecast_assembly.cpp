/*
 * Builds the forecast screen and wires its view, presenter, interactor and routers to one another.
 * Row classes are registered first, then the parts are created, the presenter and the interactor
 * are filled with their services, and the view gets its presenter last. Several services can be
 * replaced through services_; where one is not set, the application's shared instance or default
 * is used. The caller receives the view.
 */
#include "app/spot/forecast/klv_spot_forecast_assembly.h"

#include "app/alerts/klv_wind_alerts_manager.h"
#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/chat/klv_chat.h"
#include "app/chat/klv_chats_service.h"
#include "app/core/yq_session.h"
#include "app/data/klv_spot_data_source.h"
#include "app/offers/klv_special_offer_service.h"
#include "app/offline/klv_forecast_executor.h"
#include "app/offline/klv_offline_mode_detector.h"
#include "app/offline/klv_offline_spot_service.h"
#include "app/search/klv_favorite_manager.h"
#include "app/search/klv_search_history_service.h"
#include "app/settings/editor/klv_select_color_profiles_view_controller.h"
#include "app/settings/klv_color_profile_manager.h"
#include "app/spot/forecast/cells/klv_spot_forecast_cells.h"
#include "app/spot/forecast/klv_spot_forecast_interactor.h"
#include "app/spot/forecast/klv_spot_forecast_router.h"
#include "app/spot_info/klv_make_route_router.h"
#include "app/table/view/klv_forecast_table_cell.h"
#include "app/ui_foundation/base_view_controller.h"
#include "app/ui_foundation/popups/popup_router.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/user_defaults.h"

namespace kelvra {

namespace {

// The screen's own rows join the default rows of every list made from now on, once.
void registerScreenRows() {
    // A local static again, so opening the screen many times registers the rows once.
    static const bool registered = [] {
        KLVSpotForecastRegisterDefaultRows();
        KLVForecastTableCell::registerDefaultRow();
        return true;
    }();
    (void)registered;
}

}  // namespace

std::shared_ptr<KLVSpotForecastViewController> KLVSpotForecastAssembly::viewSpotForecast() {
    // Has to come before the view is made, since the default rows reach just the builders created
    // after the registration.
    registerScreenRows();
    auto view = std::make_shared<KLVSpotForecastViewController>();
    auto interactor = KLVSpotForecastInteractor::create();
    auto router = std::make_shared<KLVSpotForecastRouter>();
    // The three routers all work from this one view, which is what they present on.
    router->transitionHandler = view;

    auto makeRouteRouter = std::make_shared<KLVMakeRouteRouter>();
    makeRouteRouter->setViewController(view);
    auto popupRouter = std::make_shared<KLVPopupRouter>();
    popupRouter->setViewController(view);

    auto presenter = std::make_shared<KLVSpotForecastPresenter>();
    presenter->view = view;
    presenter->interactor = interactor;
    presenter->router = router;
    presenter->popupRouter = popupRouter;
    // The closure owns the route router, which would otherwise be gone when this function returns.
    presenter->makeRouteToLocation = [makeRouteRouter](KLVCoordinate2D location) {
        makeRouteRouter->makeRouteToLocation(location);
    };
    // A replacement from services_ wins; without one, events go to both loggers.
    presenter->logEvent = services_.logEvent ? services_.logEvent : KLVLogEventOnBothLoggers;
    presenter->setIdentity = services_.setIdentity ? services_.setIdentity : KLVSetIdentityOnBothLoggers;
    // The test flags, launch count, clock and hourly setting are passed as closures, so the
    // presenter reads the value at the time of each call and not the one at assembly.
    presenter->abCompareUnderTable = [] { return KLVABTestingService::sharedInstance().abCompareUnderTable(); };
    presenter->hideMenuUnderTable = [] { return KLVABTestingService::sharedInstance().hideMenuUnderTable(); };
    presenter->searchHistory = KLVSearchHistoryService::sharedInstance();
    presenter->numberOfLaunches = [] { return YQSession::session()->numberOfLaunches(); };
    // A plain pointer: the presenter does not own the store.
    presenter->userDefaults = &UserDefaults::standard();
    // Without a replacement, each screen gets a widget factory of its own, not a shared one.
    presenter->widgetFactory =
        services_.widgetFactory ? services_.widgetFactory : std::make_shared<KLVSpotForecastWidgetFactory>();
    presenter->now = [] { return Date(Clock::current().now()); };
    presenter->isEveryHourForecastEnabled = [] { return YQSession::session()->isEveryHourForecastEnabled(); };
    presenter->kelvraCommunityDisabled = [] { return KLVABTestingService::sharedInstance().kelvraCommunityDisabled(); };
    // The presenter keeps the closure below, so a strong pointer in it would keep the view alive
    // for as long as the presenter.
    std::weak_ptr<ViewController> weakView = view;
    presenter->presentColorProfiles = [weakView](KLVSpotForecastPresenter::ColorProfilesCompletion completion) {
        // If the view is gone, nothing is shown and the completion is not called from here.
        if (auto shown = weakView.lock())
            KLVSelectColorProfilesViewController::showModalFromViewController(*shown, std::move(completion));
    };

    // The way back from the interactor to the presenter; the forward link was set above.
    interactor->output = presenter;

    interactor->profileManager = &KLVColorProfileManager::sharedManager();
    interactor->windAlertsManager = &KLVWindAlertsManager::sharedInstance();
    // Held as a plain pointer, so a replacement must outlive the interactor.
    interactor->spotsService = services_.spotsService ? services_.spotsService : &KLVSpotDataSource::sharedDataSource();
    // Needs spotsService to be set already: the default lookup is built from that source, so
    // replacing the source alone also changes where spots are looked up.
    interactor->lookUpSpot = services_.lookUpSpot ? services_.lookUpSpot
                                                  : KLVSpotLookup(KLVSpotLookup::servicesOf(*interactor->spotsService)).function();
    interactor->abTestingService = &KLVABTestingService::sharedInstance();
    interactor->offlineDetector = KLVOfflineModeDetector::sharedInstance();
    interactor->forecastOfflineService = KLVOfflineSpotService::sharedInstance();
    // The default is the executor's full pipeline instance; a replacement takes the place of that
    // whole pipeline.
    interactor->forecastService =
        services_.forecastService ? services_.forecastService : KLVForecastExecutor::fullPipelineInstance();
    interactor->toggleFavoriteHandler = [](const KLVSpotViewModel& spot) { KLVFavoriteManager::toggleFavorite(spot); };
    interactor->chatsService = services_.chatsService ? services_.chatsService : KLVChatsService::sharedInstance();
    interactor->chat = services_.chat ? services_.chat : KLVChat::sharedInstance();
    interactor->offerService = services_.offerService ? services_.offerService : KLVSpecialOfferService::sharedInstance();

    // The view is connected after the presenter and interactor are filled in, so its first call
    // finds them complete.
    view->output = presenter;
    // The same presenter also serves as the module input, through which the code that opened the
    // screen can reach it from the view.
    view->moduleInput = presenter;
    return view;
}

}  // namespace kelvra
