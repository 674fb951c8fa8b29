/*
 * Drives the application's life cycle: launch, links, pushes, background refresh, and the moves to
 * foreground, background and exit. startApplication builds the session's managers, the window and
 * its container in a fixed order, because later steps use what earlier ones stored. Work that the
 * first picture does not need goes through afterFirstFrame, and the synchronisations wait for a
 * short timer as well. Callbacks that may outlive a call mostly hold the delegate weakly and do
 * nothing once it is gone. The environment given at construction can replace screens, checks and
 * data sources, with the real services as the fallback.
 */
#include "app/entry/app_delegate.h"

#include <sys/statvfs.h>

#include <utility>
#include <vector>

#include "app/accounts/klv_authentication_manager.h"
#include "app/accounts/klv_profile_router.h"
#include "app/accounts/screens/klv_authentication_view_controller.h"
#include "app/alerts/klv_reactivation_local_push.h"
#include "app/alerts/klv_wind_alerts_manager.h"
#include "app/alerts/yq_remote_notification_center.h"
#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_analytics_workers.h"
#include "app/analytics/klv_event_batch.h"
#include "app/analytics/klv_event_logger.h"
#include "app/analytics/klv_event_logger_new.h"
#include "app/analytics/klv_log.h"
#include "app/analytics/yq_iad_attribution.h"
#include "app/chat/klv_chat.h"
#include "app/core/klv_screen_routes.h"
#include "app/core/yq_location_manager.h"
#include "app/core/yq_session.h"
#include "app/data/klv_analytics_backend.h"
#include "app/data/klv_api.h"
#include "app/data/klv_app_config_service.h"
#include "app/data/klv_realm_manager.h"
#include "app/data/klv_services_config.h"
#include "app/data/klv_spot.h"
#include "app/data/klv_spot_sync.h"
#include "app/data/yq_pilot.h"
#include "app/entry/klv_app_delegate_commands.h"
#include "app/entry/klv_application_screens.h"
#include "app/entry/klv_start_up_wiring.h"
#include "app/main_screen/klv_main_assembly.h"
#include "app/offline/klv_offline_map_forecast_service.h"
#include "app/offline/klv_offline_map_service.h"
#include "app/offline/klv_offline_mode_detector.h"
#include "app/offline/klv_offline_spot_service.h"
#include "app/onboarding/klv_popup_notes.h"
#include "app/onboarding/stories/klv_onboarding_start_up.h"
#include "app/onboarding/stories/klv_stories_widget.h"
#include "app/onboarding/tour/klv_meet_kelvra_widget.h"
#include "app/onboarding/tutorial/klv_tutorial_module.h"
#include "app/reports/klv_view_report_assembly.h"
#include "app/search/klv_favorite_manager.h"
#include "app/search/klv_search_spot_engine.h"
#include "app/settings/klv_color_profile_manager.h"
#include "app/side_menu/klv_side_menu_assembly.h"
#include "app/stations/klv_meteostation_view_controller.h"
#include "app/styles/app_theme.h"
#include "app/ui_foundation/navigation_controller.h"
#include "app/widgets/favorites/klv_favorites_widget_presenter.h"
#include "app/widgets/nearby/klv_nearby_widget_presenter.h"
#include "app/widgets/spots_list/klv_spots_widget_assembly.h"
#include "app/widgets/today/klv_weather_widget_service.h"
#include "app/widgets/today/module/klv_today_forecast_widget.h"
#include "app/widgets/weather_map/klv_weather_map_widget.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/format.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/timer.h"
#include "platform/foundation/user_defaults.h"
#include "platform/services/analytics_clients.h"
#include "platform/services/app_sdks.h"
#include "platform/services/crash_reporter.h"
#include "platform/services/user_notifications.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/label.h"
#include "platform/ui/window.h"

namespace kelvra {

namespace {

// The breadcrumb of a life-cycle callback in the crash reporter's log.
void breadcrumb(const char* method) { CrashReporter::shared()->log(method); }

// The launch picture: the brand colour with the program's name.
std::shared_ptr<View> makeLaunchCover(const Rect& frame) {
    // The label is 40 high and centred by its top edge: in a frame 800 high it starts at 380, so
    // its middle lies at 400.
    auto cover = View::create<View>(frame);
    cover->setBackgroundColor(Color::fromHex(0x142835));
    auto label = View::create<Label>();
    label->setText("KelvraPRO");
    label->setTextColor(Color::whiteColor());
    label->setTextAlignment(TextAlignment::Center);
    label->setFrame(Rect(0, frame.size.height / 2 - 20, frame.size.width, 40));
    cover->addSubview(label);
    return cover;
}

}  // namespace

AppDelegate::AppDelegate(AppDelegateEnvironment environment) : environment_(std::move(environment)) {}

// The synchronisation service is held weakly, so the observer is removed only while that service
// still exists. Repeating and delayed timers are stopped here, since they are owned by this
// object.
AppDelegate::~AppDelegate() {
    if (auto sync = spotSyncService_.lock(); sync && spotSyncObserver_) {
        sync->removeSucceededRunObserver(*spotSyncObserver_);
    }
    NotificationCenter::defaultCenter().removeObserver(this);
    if (backgroundFetchTimer_) backgroundFetchTimer_->invalidate();
    if (deferredTimer_) deferredTimer_->invalidate();
}

// --- Launch

bool AppDelegate::didFinishLaunchingWithOptions(Application& application, const std::optional<nlohmann::json>& options) {
    breadcrumb("application:didFinishLaunchingWithOptions:");
    startApplication(application, options);
    // Queued after startApplication has returned, so when work is held back this runs behind the
    // work queued during the launch.
    afterFirstFrame([] {
        KLVChat::sharedInstance()->subscribeToAuthManagerNotifications();
        KLVAttachPopupNotes();
        KlvPopupNotesService::shared()->getNotesFromServer();
    });
    return true;
}

// Runs the work on the spot when nothing is to be deferred or the first frame is already drawn,
// and otherwise stores it in order. Callers must therefore cope with both cases: the work may run
// before this call returns, or in a later main queue task.
void AppDelegate::afterFirstFrame(std::function<void()> work) {
    if (!environment_.deferUntilFirstFrame || firstFrameDrawn_) {
        work();
        return;
    }
    afterFirstFrame_.push_back(std::move(work));
    // One timer serves the whole list: the first stored work starts it, later ones find it
    // running.
    if (firstFrameWaitTimer_) return;
    // A window that is never drawn (hidden from the start) holds nothing back for long.
    firstFrameWaitTimer_ = dispatchAfter(kFirstFrameWait, MainQueue::shared(), [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->firstFrameDrawn();
    });
}

// Reached from the drawing of the first frame or from the wait timer, whichever comes first; the
// second call returns at once, so no work runs twice.
void AppDelegate::firstFrameDrawn() {
    if (firstFrameDrawn_) return;
    firstFrameDrawn_ = true;
    // The timer is dropped before the list is released, and the list itself is swapped for an
    // empty one before the loop, so the tasks own their work and nothing stays behind in the
    // member.
    if (firstFrameWaitTimer_) firstFrameWaitTimer_->invalidate();
    firstFrameWaitTimer_.reset();
    // One task each, so that the window stays responsive between them.
    for (auto& work : std::exchange(afterFirstFrame_, {})) MainQueue::shared().async(std::move(work));
}

// The numbered steps depend on each other: the authentication manager comes before the start-up
// commands, the database before the favourites, the window before the alert and the tutorial.
// Moving a step means checking which members and shared services it reads.
void AppDelegate::startApplication(Application& application, const std::optional<nlohmann::json>& options) {
    // The backend client first (making it installs the data layer's hooks before any logger is
    // used), then every seam in its order, with the root router opening station links.
    (void)KLVAPI::sharedApi();
    // The link handler holds the delegate weakly, and the router it uses is made on the first
    // link, not here.
    KLVInstallStartUpWiring({.openMeteostationLink = [weak = weak_from_this()](const std::string& text) {
        if (auto self = weak.lock()) self->rootRouter().pushEntityDetails(KLVAppLink::fromURLString(text));
    }});
    // The observer must be in place before any synchronisation is started, or the first successful
    // run could pass unnoticed.
    p_indexContentAfterFirstSpotSync();

    auto session = YQSession::session();
    // 1.
    authManager_ = std::make_shared<KLVAuthenticationManager>();
    // p_passFirstRun reads authManager_ and the session, so it can run only after both are
    // connected, and it runs before the start-up commands so that they already see the changed
    // launch state.
    session->setAuthManager(authManager_);
    if (environment_.firstRunDone) p_passFirstRun();
    // 2.
    KLVStarupCommandsBuilder builder;
    builder.application = &application;
    builder.appDelegate = weak_from_this();
    builder.launchOptions = options;
    // Commands run one after another in the builder's order. The line is logged after the command
    // has returned, so the last one in the log names the last command that completed.
    for (const auto& command : builder.build()) {
        command->execute();
        KLVLogMessage(KlgLogLevel::info, __func__, nullptr, "Did start appDelegateCommand %@", command->description());
    }
    // 3.
    KLVAppConfigService::sharedInstance()->updateAppConfig();
    // 4.
    injector_ = std::make_unique<KLVPropertyInjector>();
    // Watching begins here, before any screen is made, although the two dependencies are added
    // only further down, when the profile router exists.
    configurePropertyInjector();
    // 5.
    checkDiskSpace();
    // 6.
    application.setStatusBarStyle(static_cast<StatusBarStyle>(KLVAppTheme::colorTheme()->statusBarStyle));
    // 7.
    KLVRealmManager::initDB(KLVRealmManager::SpotsCheck::onItsQueue);  // the spots file on its queue
    KLVRealmManager::prepareDatabaseForRelease();
    // The search index is read in the background, so that the first keystroke finds it ready.
    afterFirstFrame([] { KLVSearchSpotEngine::sharedInstance()->loadIndexInBackground(); });
    // 8.
    setupProgressiveJPEGCodec();
    // 9, 10.
    KLVFavoriteManager::prepare(session->isFirstRun());
    // The result is not used; the call is made for the sake of the instance itself.
    KLVWindAlertsManager::sharedInstance();
    // 11.
    auto links = DeepLinkAttributionSDK::shared();
    links->delayInitToCheckForSearchAds();
    // This weak pointer is shared by the closures below. They can run long after the launch, and
    // must not keep the delegate alive.
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // A launch without options passes JSON null. The answer comes through the callback and ends in
    // p_handlerDeepLinkParams.
    links->initSession(options.value_or(nlohmann::json()),
                       [weak](const std::optional<nlohmann::json>& params, const std::optional<Error>& error) {
                           if (auto self = weak.lock()) self->p_handlerDeepLinkParams(params, error);
                       });
    LinkAttributionClient::shared()->setIdentity(session->userID());
    // 12.
    const auto device = DeviceProfile::current();
    window_ = View::create<Window>(Rect(0, 0, device.screenWidth, device.screenHeight));
    window_->setBackgroundColor(Color::whiteColor());
    // 13.
    std::shared_ptr<KLVMainWidgetFactory> widgets = environment_.widgetFactory;
    // A factory from the environment replaces the whole set: the makers below are installed only
    // on the default one, and nothing is merged.
    if (!widgets) {
        auto factory = std::make_shared<KLVApplicationWidgetFactory>();
        factory->setMaker(KLVMainWidgetKind::Nearby, KLVNearbyWidgetAssembly::homeWidgetMaker());
        factory->setMaker(KLVMainWidgetKind::Stories, KlvStoriesWidgetAssembly::homeWidgetMaker());
        factory->setMaker(KLVMainWidgetKind::MeetKelvra, KLVMeetKelvraWidgetAssembly::homeWidgetMaker());
        factory->setMaker(KLVMainWidgetKind::TodayForecast, KLVTodayForecastWidgetAssembly::homeWidgetMaker());
        factory->setMaker(KLVMainWidgetKind::Favorites, KLVFavoritesWidgetAssembly::favoritesMaker());
        factory->setMaker(KLVMainWidgetKind::PopularInsteadOfFavorites,
                          KLVFavoritesWidgetAssembly::popularInsteadOfFavoritesMaker());
        // The map has a setter of its own because its maker needs the parent controller that will
        // hold the widget.
        factory->setWeatherMapMaker(
            [](ViewController* parent) { return KLVWeatherMapWidgetAssembly().weatherMapWidgetWithParentViewController(parent); });
        widgets = factory;
    }
    // The main screen becomes the root of the navigation controller, which is then shared by the
    // profile router and the reveal container.
    auto main = KLVMainAssembly::viewMain(nullptr, widgets, environment_.mainScreens);
    mainNavigationController_ = YQNavigationController::create(main);
    // 14 - 16.
    profileRouter_ = std::make_shared<KLVProfileRouter>(
        authManager_, mainNavigationController_,
        [this](ViewController* from) { KLVPresentAuthentication(from, profileRouter_); });
    // The profile screen the start-up wiring routes to.
    profileRouter_->setProfileScreenMaker(&KLVScreenRoutes::makeProfileScreen);
    {
        // The profile manager is built from the authentication manager and then handed back to it,
        // so the two can be joined only after both exist. The router gets the last copy, by move.
        auto profiles = KLVProfileManager::initWithAuthManager(authManager_);
        authManager_->setProfileManager(profiles);
        profileRouter_->setProfileManager(std::move(profiles));
    }
    // Dependencies are registered under text names, so renaming a class does not change what is
    // looked up here.
    injector_->addDependency("KLVAuthenticationManager", authManager_);
    injector_->addDependency("KLVProfileRouter", profileRouter_);
    // The second-day registration prompt finds the router through the session, not through this
    // object's member.
    session->setProfileRouter(profileRouter_);
    // 17.
    auto menu = environment_.makeMenu ? environment_.makeMenu() : KLVSideMenuAssembly::build();
    // 18.
    revealViewController_ = std::make_shared<ZTMRevealViewController>(menu, mainNavigationController_,
                                                                      environment_.rootScreens);
    // User activities push their screens on the controller set here; without it their lookup would
    // give null and nothing would open.
    revealViewController_->setYqNavigationController(mainNavigationController_);
    // 19.
    window_->setRootViewController(revealViewController_);
    // The window is shown only after its root is in place, so that the first frame already has the
    // container in it.
    window_->makeKeyAndVisible();
    // The first frame shows the front only: the menu is made ready beneath it afterwards, so that
    // its first opening does not wait for it.
    afterFirstFrame([weak] {
        // The container is tested again because this may run in a later task, when the delegate's
        // state can have changed.
        if (auto self = weak.lock(); self && self->revealViewController_) self->revealViewController_->loadRearViewIfNeeded();
    });
    showPendingAlert();
    // 20.
    showTutorialIfNeeded();
    // 21.
    if (options) {
        // The pointer refers into options, which lives through the call, so the payload is not
        // copied before it is needed. Options that are no object, or that lack the key, lead to
        // JSON null being passed on.
        const nlohmann::json* payload = options->is_object() && options->contains("UIApplicationLaunchOptionsRemoteNotificationKey")
                                            ? &(*options)["UIApplicationLaunchOptionsRemoteNotificationKey"]
                                            : nullptr;
        YQRemoteNotificationCenter::sharedCenter().processRemoteNotificationData(payload ? *payload : nlohmann::json());
    }
    // 22.
    deferredTimer_ = dispatchAfter(0.5, MainQueue::shared(), [weak] {
        // After what waits for the first frame, whichever comes first.
        if (auto delegate = weak.lock()) {
            // Both conditions must hold. With deferral on and the frame drawn at 0.2 s, the work
            // runs when the timer fires at 0.5 s; with no frame by then, it joins the waiting list
            // and runs when that is released.
            delegate->afterFirstFrame([weak] {
                if (auto self = weak.lock()) self->deferredSynchronisation();
            });
        }
    });
    // 23 - 30.
    afterFirstFrame([weak, options] {
        // The options are captured by value, because the reference belongs to the launch call and
        // would no longer be valid in a later task.
        if (auto self = weak.lock()) self->startServicesAfterTheWindow(options);
    });
}

// Runs once the window is up, and within startApplication itself when deferral is off. It relies
// on authManager_ having been made by then.
void AppDelegate::startServicesAfterTheWindow(const std::optional<nlohmann::json>& options) {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // 23 - 27.
    auto userNotifications = UserNotificationCenter::shared();
    // Both handlers are set before registration is requested below, so that an answer arriving at
    // once has somewhere to go.
    userNotifications->setRegistrationHandler(
        [weak](const std::optional<std::string>& token, const std::optional<Error>& error) {
            auto self = weak.lock();
            if (!self) return;
            // An error takes precedence over a token. If neither is given, the token is passed on
            // as an empty string.
            if (error) self->didFailToRegisterForRemoteNotificationsWithError(*error);
            else self->didRegisterForRemoteNotificationsWithDeviceToken(token.value_or(""));
        });
    userNotifications->setDeliveryHandler([weak](const LocalNotification& notification) {
        if (auto self = weak.lock()) self->didReceiveLocalNotification(notification.toJSON());
    });
    YQRemoteNotificationCenter::sharedCenter().registerForRemoteNotificationForce(false);
    // The empty callback means that a failed user synchronisation is ignored here and does not
    // hold up the launch.
    if (auto profiles = authManager_->profileManager()) profiles->syncUser(nullptr, [](std::optional<Error>) {});
    KLVReactivationLocalPush::createReactivationPushes();
    KLVOfflineModeDetector::sharedInstance()->startDetector();
    KLVOfflineMapForecastService::sharedInstance();
    KLVOfflineMapService::sharedInstance();
    // 28.
    const auto& fetch = environment_.backgroundFetch;
    // One enabled source is enough to start the timer. The environment's map check is added to the
    // real one, while its weather widget check replaces the real one.
    const bool refreshes = KLVOfflineSpotService::sharedInstance()->syncEnabled() ||
                           KLVOfflineMapForecastService::sharedInstance()->isMapForecastEnabled() ||
                           (fetch.mapForecastEnabled && fetch.mapForecastEnabled()) ||
                           (fetch.weatherWidgetEnabled ? fetch.weatherWidgetEnabled()
                                                       : KLVWeatherWidgetService::sharedInstance()->enabled());
    // Cleared first, so that the member stays empty when nothing is to be refreshed and has a
    // value exactly when the timer was started.
    backgroundFetchInterval_.reset();
    if (refreshes) {
        backgroundFetchInterval_ = kBackgroundFetchInterval;
        // The timer repeats on the main queue for as long as the member holds it. Nobody waits for
        // the outcome, hence the empty completion handler.
        backgroundFetchTimer_ = Timer::scheduled(kBackgroundFetchInterval, true, MainQueue::shared(), [weak] {
            if (auto self = weak.lock()) self->performFetchWithCompletionHandler({});
        });
    }
    // 29.
    auto install = InstallTrackingClient::shared();
    // The key and the application ID are set before publishInstallationIdentifiers, which asks
    // this same client for its device identifier.
    install->setDeveloperKey(KLVServicesConfig::value("installAttributionDevKey"));
    install->setAppID(KLVServicesConfig::value("appStoreID"));
    publishInstallationIdentifiers();
    // 30.
    auto push = PushServiceClient::shared();
    push->start(options.value_or(nlohmann::json()), KLVServicesConfig::value("pushServiceAppId"), false);
    push->setInFocusDisplayType(2);
}

// The search index is filled (at most weekly) once the launch's first spot synchronisation has
// finished, so that it holds what the synchronisation brought.
void AppDelegate::p_indexContentAfterFirstSpotSync() {
    // The stored observer token doubles as the mark that registration has happened, so a second
    // call adds nothing.
    if (spotSyncObserver_) return;
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    auto& sync = KLVSpotSyncService::sharedInstance();
    // Only a weak reference is kept, enough for the destructor to tell whether there is still a
    // service to remove the observer from.
    spotSyncService_ = sync.weak_from_this();
    spotSyncObserver_ = sync.addSucceededRunObserver([weak] {
        // The observer may be called for every successful run and on another thread. The hop to
        // the main queue keeps the flag on one thread, and the flag lets only the first run
        // through.
        MainQueue::shared().async([weak] {
            auto self = weak.lock();
            if (!self || self->indexedAfterSpotSync_) return;
            self->indexedAfterSpotSync_ = true;
            KLVContentIndexator::indexContent();
        });
    });
}

// Starts the launch's synchronisations; the spot synchronisation is the one whose success leads to
// the search index being filled. applicationWillEnterForeground repeats the first three of these
// steps, so a change to them usually belongs in both places.
void AppDelegate::deferredSynchronisation() {
    KLVColorProfileManager::sharedManager().syncColorProfiles();
    KLVSpotSyncService::sharedInstance().syncAllNewSpotsAndMeteostations();
    KLVFavoriteManager::synchronizeFavorites();
    YQiAdAttribution::attributeIAd();
    auto offline = KLVOfflineSpotService::sharedInstance();
    // Stored forecasts are refreshed only if the user's offline spots are switched on; the empty
    // block means nobody waits for the end.
    if (offline->syncEnabled()) offline->updateForecastWithCompletionBlock({});
}

// --- Tutorial

void AppDelegate::p_passFirstRun() {
    // Brings a new home into the state of one that has been launched before. A home past its first
    // run keeps its launch data and only has the tutorial marked as closed.
    auto session = YQSession::session();
    (void)authManager_->installationID();  // stores one for a new home, which then counts as a first run
    if (authManager_->isFirstRun()) {
        authManager_->setIsFirstRun(false);
        // A count above zero is left alone. At zero the first-launch data is written before the
        // count is set to 1, so the first launch is recorded before this one counts as a later
        // one.
        if (session->numberOfLaunches() == 0) {
            session->initLikeFirstLaunch();
            session->setNumberOfLaunches(1);  // this launch counts as the second
        }
    }
    // The first-run tutorial counts as gone through.
    (void)session->defaults().setBool(kTutorialDidCloseKey, true);
}

// Closing the tutorial is final: the closed mark wins over both reasons to show it.
void AppDelegate::showTutorialIfNeeded() {
    auto session = YQSession::session();
    auto& defaults = session->defaults();
    // The stored mark is needed besides the first-run state, because moving to the background ends
    // the first run. A tutorial left unfinished in that way still comes back at the next launch.
    const bool wanted = session->isFirstRun() || defaults.boolValue(kTutorialNeedShowKey).value_or(false);
    if (!wanted || defaults.boolValue(kTutorialDidCloseKey).value_or(false)) return;
    (void)defaults.setBool(kTutorialNeedShowKey, true);

    // The cover lies over the main screen, so that it is not seen before the tutorial appears on
    // top.
    launchCover_ = makeLaunchCover(window_->bounds());
    window_->addSubview(launchCover_);
    std::shared_ptr<ViewController> first =
        environment_.makeTutorial ? environment_.makeTutorial() : KLVTutorialAssembly::viewTutorial();
    auto tutorial = YQNavigationController::create(first);
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // The closure owns the tutorial's controllers during the delay, when nothing else does; the
    // delegate itself is held weakly.
    dispatchAfter(0.1, MainQueue::shared(), [weak, tutorial, first] {
        auto self = weak.lock();
        if (!self) return;
        // Only the built-in tutorial takes steps. A screen of another type from the environment
        // fails the cast and is presented as it is.
        if (auto container = std::dynamic_pointer_cast<KLVTutorialViewController>(first); container && container->moduleInput) {
            container->moduleInput->configureWithStepsViewControllers(KLVTutorialStepsHelper::defaultSteps());
        }
        tutorial->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
        // Presented without animation. The cover goes one second after the presentation has
        // completed, not after it was requested, so a slow presentation does not uncover the main
        // screen early.
        self->revealViewController_->presentViewController(tutorial, false, [weak] {
            dispatchAfter(1.0, MainQueue::shared(), [weak] {
                auto delegate = weak.lock();
                // The cover is tested as well as the delegate, since both may be gone after the
                // second has passed.
                if (!delegate || !delegate->launchCover_) return;
                delegate->launchCover_->removeFromSuperview();
                delegate->launchCover_.reset();
            });
        });
    });
}

// --- Disk space

std::uint64_t AppDelegate::getFreeDiskspace() const {
    // A source from the environment takes the place of the file system query. When neither folder
    // can be examined the result is 0, which checkDiskSpace treats as low space.
    if (environment_.freeDiskSpace) return environment_.freeDiskSpace();
    struct statvfs info {};
    if (statvfs(Paths::documentsDirectory().c_str(), &info) != 0) {
        // The documents folder may not exist yet: its data directory holds it.
        if (statvfs(Paths::dataDirectory().c_str(), &info) != 0) return 0;
    }
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. Both are widened
    // before the multiplication: 2,000,000 blocks of 4,096 bytes are 8,192,000,000 bytes, more
    // than 32 bits can hold.
    return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

// Free space exactly at the limit still passes without an alert.
void AppDelegate::checkDiskSpace() {
    if (getFreeDiskspace() >= kLowDiskSpaceBytes) return;
    CrashReporter::shared()->log(stringWithFormat("%s line %d $ Disk free space is too low to works properly.",
                                                  {FormatArg("checkDiskSpace"), FormatArg(__LINE__)}));
    // The mark is set before the attempt. During launch there is no container yet, so the alert
    // stays pending until startApplication calls showPendingAlert again.
    pendingLowDiskAlert_ = true;
    showPendingAlert();
}

// The alert goes over the container once there is one (the check runs before the window exists).
void AppDelegate::showPendingAlert() {
    // Either condition ends the call without clearing the mark. It is cleared just before
    // presenting, so one check leads to at most one alert.
    if (!pendingLowDiskAlert_ || !revealViewController_) return;
    pendingLowDiskAlert_ = false;
    auto alert = AlertController::create(std::string("Error"), std::string(kLowDiskSpaceMessage));
    alert->addAction(AlertAction::create("Ok", AlertAction::Style::Cancel));
    revealViewController_->presentViewController(alert, true);
}

// --- Property injector

void AppDelegate::configurePropertyInjector() {
    // Called at launch and at every return to the foreground, to undo the stop made on entering
    // the background. Without an injector it does nothing.
    if (injector_) injector_->startObserving();
}

// --- Routers and links

KLVRootRouter& AppDelegate::rootRouter() {
    // Made on first use and then kept, so the screen makers are taken from the environment as it
    // stood at that moment.
    if (!rootRouter_) {
        std::weak_ptr<AppDelegate> weak = weak_from_this();
        KLVRootRouterScreens screens;
        auto spot = environment_.rootScreens.spot;
        // The plain spot screen stands in when the environment has no forecast screen. If both are
        // missing, the maker below returns null.
        auto forecast = environment_.rootScreens.spotForecast ? environment_.rootScreens.spotForecast : spot;
        screens.spotForecast = [forecast](const std::string& spotID) { return forecast ? forecast(spotID) : nullptr; };
        // Null is returned when the database cannot be opened, the lookup fails, the spot is not
        // stored or there is no screen maker. The screen is opened with the stored object's own
        // ID.
        screens.storedSpot = [spot](long long spotID) -> std::shared_ptr<ViewController> {
            auto db = KLVRealmManager::realm();
            if (!db) return nullptr;
            auto stored = db->object<KLVSpot>(spotID);
            if (!stored || !*stored || !spot) return nullptr;
            return spot((*stored)->ID());
        };
        // A station the device does not store yet still opens: the screen asks the backend and
        // shows its readings, or tells what the backend said (an unknown station).
        screens.storedStation = [](const std::string& stationID) -> std::shared_ptr<ViewController> {
            // Only an empty ID is refused; any other text gets a screen.
            if (stationID.empty()) return nullptr;
            KLVSpotViewModel station;
            station.ID = stationID;
            station.type = KLVSpotViewModelTypeMeteostation;
            return std::make_shared<KLVMeteostationViewController>(station);
        };
        screens.report = [](const std::string& reportID) -> std::shared_ptr<ViewController> {
            // Sharing is switched on before the report ID is set, so the module already has that
            // setting when it is configured.
            auto report = KLVViewReportAssembly().viewViewReport();
            report->moduleInput()->setSharingEnabled(true);
            report->moduleInput()->configureForReportID(reportID);
            return report;
        };
        // The router gets a function and not the container itself, because it can be made before
        // the container exists. Each call looks again and gives null until then.
        rootRouter_ = std::make_unique<KLVRootRouter>(
            [weak]() -> ZTMRevealViewController* {
                auto self = weak.lock();
                return self ? self->revealViewController_.get() : nullptr;
            },
            std::move(screens));
    }
    return *rootRouter_;
}

// The delegate owns the handler, so the handler gets only a weak pointer back; a strong one would
// keep both alive for good.
KLVDeepLinkHandler& AppDelegate::deepLinkHandler() {
    if (!deepLinkHandler_) deepLinkHandler_ = std::make_unique<KLVDeepLinkHandler>(weak_from_this());
    return *deepLinkHandler_;
}

// An error ends the handling with a log line. Missing parameters without an error become an empty
// object, so the handler need not deal with an absent value.
void AppDelegate::p_handlerDeepLinkParams(const std::optional<nlohmann::json>& params,
                                          const std::optional<Error>& error) {
    if (error) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Handle deep link failed: %@", error->description);
        return;
    }
    deepLinkHandler().handleDeepLinkParameters(params.value_or(nlohmann::json::object()));
}

// The handlers are asked in order and the first that accepts the link ends the search, so their
// order decides who gets a link that several could take.
bool AppDelegate::openURL(Application&, const std::string& url, const nlohmann::json& options) {
    auto links = DeepLinkAttributionSDK::shared();
    if (links->openURL(url, options)) return true;
    if (links->handleDeepLink(url)) return true;
    // The object test comes first because value() throws on JSON that is not an object. Other
    // options give an empty source and a null annotation.
    const std::string source = options.is_object() ? options.value("UIApplicationOpenURLOptionsSourceApplicationKey", "")
                                                   : std::string();
    const nlohmann::json annotation = options.is_object()
                                          ? options.value("UIApplicationOpenURLOptionsAnnotationKey", nlohmann::json())
                                          : nlohmann::json();
    if (SocialNetworkSDK::shared()->openURL(url, source, annotation)) return true;
    p_logIgnoredURL(url);
    return false;
}

// The same order of handlers as above, but here the source and the annotation arrive as arguments
// and the first handler gets JSON null for its options.
bool AppDelegate::openURL(Application&, const std::string& url, const std::string& sourceApplication,
                          const nlohmann::json& annotation) {
    auto links = DeepLinkAttributionSDK::shared();
    if (links->openURL(url, nlohmann::json())) return true;
    if (links->handleDeepLink(url)) return true;
    if (SocialNetworkSDK::shared()->openURL(url, sourceApplication, annotation)) return true;
    p_logIgnoredURL(url);
    return false;
}

void AppDelegate::p_logIgnoredURL(const std::string& url) {
    // The scheme only: the rest of a link may carry a token.
    const auto colon = url.find(':');
    // "abc:xyz" logs "abc". Without a colon the length is 0 and the scheme is empty; a longer
    // scheme is cut at 32 characters.
    const std::string scheme = url.substr(0, std::min<std::size_t>(colon == std::string::npos ? 0 : colon, 32));
    KLVLogMessage(KlgLogLevel::info, __func__, nullptr, "Ignored link: no handler for the scheme \"%@\"", scheme);
}

// The context carries a plain pointer to the router, which this object owns, so it must not be
// kept beyond the delegate's life. The closures hold the delegate weakly instead.
KLVUserActivityContext AppDelegate::userActivityContext() {
    KLVUserActivityContext context;
    context.rootRouter = &rootRouter();
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    auto spot = environment_.rootScreens.spot;
    // The maker is captured by value. A missing maker, container or navigation controller means
    // that nothing is pushed.
    context.showSpot = [weak, spot](const KLVSpotViewModel& model) {
        auto self = weak.lock();
        if (!self || !spot || !self->revealViewController_) return;
        if (auto* nav = self->revealViewController_->yqNavigationController()) nav->pushViewController(spot(model.ID), false);
    };
    context.showStation = [weak](const KLVSpotViewModel& model) {
        auto self = weak.lock();
        if (!self || !self->revealViewController_) return;
        if (auto* nav = self->revealViewController_->yqNavigationController()) {
            // Unlike a spot, a station needs no maker from the environment: its screen is made
            // directly from the model.
            nav->pushViewController(std::make_shared<KLVMeteostationViewController>(model), false);
        }
    };
    return context;
}

// The context is built anew for each activity, so it refers to the container of that moment.
bool AppDelegate::continueUserActivity(Application&, const nlohmann::json& activity) {
    return KLVUserActivityHandler::handleUserActivity(activity, userActivityContext());
}

// --- Push

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const std::string& token) {
    // The token goes to two receivers: the notification centre, and the install tracking client
    // for its uninstall registration.
    YQRemoteNotificationCenter::sharedCenter().didRegisterForRemoteNotificationWithToken(token);
    InstallTrackingClient::shared()->registerUninstall(token);
}

void AppDelegate::didFailToRegisterForRemoteNotificationsWithError(const Error& error) {
    YQRemoteNotificationCenter::sharedCenter().didFailToRegisterForRemoteNotificationWithError(error);
}

void AppDelegate::didReceiveRemoteNotification(Application& application, const nlohmann::json& payload) {
    // The link client sees the payload before the notification centre does, so a link inside a
    // push reaches it first.
    DeepLinkAttributionSDK::shared()->handlePushNotification(payload);
    YQRemoteNotificationCenter::sharedCenter().proccessRemoteNotificationForApplication(application, payload);
}

void AppDelegate::didReceiveLocalNotification(const nlohmann::json& notification) {
    YQRemoteNotificationCenter::sharedCenter().proccessLocalNotificationForApplication(Application::shared(), notification);
}

// --- Background

void AppDelegate::performFetchWithCompletionHandler(std::function<void(BackgroundFetchResult)> completionHandler) {
    // The sources are copied, so filling the gaps below does not change the environment, and
    // startServicesAfterTheWindow can still tell which checks were supplied.
    auto sources = environment_.backgroundFetch;
    // A check and its action are filled in as a pair. Supplying only the action has no effect,
    // since a missing check replaces both.
    if (!sources.mapForecastEnabled) {
        sources.mapForecastEnabled = [] { return KLVOfflineMapForecastService::sharedInstance()->isMapForecastEnabled(); };
        sources.startUpdateMapForecast = [](KLVBackgroundFetchSources::Done done) {
            KLVOfflineMapForecastService::sharedInstance()->startUpdateMapForecastWithRewrite(false, std::move(done));
        };
    }
    if (!sources.spotSyncEnabled) {
        sources.spotSyncEnabled = [] { return KLVOfflineSpotService::sharedInstance()->syncEnabled(); };
        sources.updateSpotForecast = [](KLVBackgroundFetchSources::Done done) {
            KLVOfflineSpotService::sharedInstance()->updateForecastWithCompletionBlock(std::move(done));
        };
    }
    if (!sources.weatherWidgetEnabled) {
        sources.weatherWidgetEnabled = [] { return KLVWeatherWidgetService::sharedInstance()->enabled(); };
        sources.loadWeatherWidget = [](std::function<void()> success, std::function<void(const Error&)> failure) {
            // The false asks for a fresh load instead of the cache. The wrapper drops the loaded
            // data, because the refresh only needs to know that it succeeded.
            KLVWeatherWidgetService::sharedInstance()->loadForecastCanUseCache(
                false, [success = std::move(success)](const GFSDataStoragePtr&) { success(); }, std::move(failure));
        };
    }
    // The completion handler may be empty, as it is when the repeating timer calls this method.
    KLVPerformBackgroundFetch(sources, std::move(completionHandler));
}

void AppDelegate::handleEventsForBackgroundURLSession(const std::string& identifier,
                                                     std::function<void()> completionHandler) {
    // Only events of the offline map's own download session are handled here.
    if (identifier != KLVOfflineMapService::backgroundURLSessionIdentifier()) return;
    if (auto service = KLVOfflineMapService::sharedInstance())
        service->setEndDownloadingCompletionBlock([completionHandler](const std::optional<Error>&) {
            // Called at the end of the downloads whether or not there was an error; the handler
            // may be empty, hence the test.
            if (completionHandler) completionHandler();
        });
}

// --- Installation identifiers

void AppDelegate::publishInstallationIdentifiers() {
    const auto userID = YQSession::session()->userID();
    // The user ID is part of both the keys and the secret, so nothing is published without one.
    if (!userID || userID->empty()) return;
    const std::string secret = KLVServicesConfig::value("installWriteSecretPrefix") + *userID;
    const auto advertising = AdvertisingIdentifier::current();
    // The identifier is published only if tracking is allowed and the value is not the all-zero
    // one, which would not tell devices apart.
    if (advertising.trackingEnabled && advertising.identifier != AdvertisingIdentifier::kZeroIdentifier) {
        // For user 42 the key is "aaid/42". The empty blocks mean that a failed write is dropped
        // without notice.
        YQPilot::sharedInstance().writeKey(stringWithFormat("%@/%@", {FormatArg("aaid"), FormatArg(*userID)}),
                                           advertising.identifier, secret, {}, {});
    }
    const auto device = InstallTrackingClient::shared()->deviceIdentifier();
    // An empty identifier means that the client has none to offer, and no key is written for it.
    if (!device.empty()) {
        YQPilot::sharedInstance().writeKey("installtracking/" + *userID, device, secret, {}, {});
    }
}

// --- Life cycle

void AppDelegate::applicationDidBecomeActive(Application& application) {
    breadcrumb("applicationDidBecomeActive:");
    KLVEventLogger::logger()->logLaunch();
    KLVEventLoggerNew::logger()->logLaunch();
    CloudMessagingClient::shared()->setShouldEstablishDirectChannel(true);
    YQSession::session()->setIsAppActive(true);
    SocialNetworkSDK::shared()->activateApp();
    InstallTrackingClient::shared()->trackAppLaunch();
    application.setApplicationIconBadgeNumber(0);
    // Comes last because it may present a screen over the container; the launch has been recorded
    // by then.
    p_showRegistrationOnSecondDayIfNeeded();
}

// Shows the registration screen at most once per stored mark, and only to someone who is signed
// out, with the feature enabled and enough time gone since the first launch. The cheap tests come
// before the time calculation.
void AppDelegate::p_showRegistrationOnSecondDayIfNeeded() {
    auto session = YQSession::session();
    auto auth = session->authManager();
    // Any state other than StateNone ends the check. A missing manager does not, and counts as
    // signed out.
    if (auth && auth->state() != KLVAuthenticationManager::StateNone) return;
    // A check from the environment decides alone; the configuration is read only without one, and
    // a configuration not yet loaded counts as disabled.
    if (environment_.showSignUpOnSecondDayEnabled) {
        if (!environment_.showSignUpOnSecondDayEnabled()) return;
    } else {
        auto config = KLVAppConfigService::sharedInstance()->appConfig();
        if (!config || !config->showSignUpOnSecondDayEnabled()) return;
    }
    auto& defaults = session->defaults();
    if (defaults.boolValue(kHasShownSignUpKey).value_or(false)) return;
    const auto first = session->firstLaunch();
    // Exactly the delay is not enough, it must be exceeded. Without a recorded first launch no
    // time can be measured, so nothing is shown.
    if (!first || !(Clock::current().now() - first->timeIntervalSince1970() > kRegistrationPromptDelay)) return;
    if (auto router = session->profileRouter()) router->showRegistrationFromVC(revealViewController_.get());
    (void)defaults.setBool(kHasShownSignUpKey, true);
    // Both analytics clients get the same mark, so the names and values here must be changed
    // together.
    ProductAnalyticsClient::shared()->identifySet("ab_test_registration_pop_up_second_day", "1");
    KLVEventLoggerNew::logger()->setIdentityOnce(std::string("ab_test_registration_pop_up_second_day"),
                                                 std::string("1"));
}

// Repeats the launch's synchronisations, since data may have changed while the application was
// away, and then restarts the injector that the background had stopped.
void AppDelegate::applicationWillEnterForeground(Application&) {
    breadcrumb("applicationWillEnterForeground:");
    ProductAnalyticsHelper::increaseNumberOfLaunches();
    YQSession::session()->setIsAppActive(true);
    KLVColorProfileManager::sharedManager().syncColorProfiles();
    KLVSpotSyncService::sharedInstance().syncAllNewSpotsAndMeteostations();
    KLVFavoriteManager::synchronizeFavorites();
    // Posted without a new position having been read here, so that the observers of the location
    // refresh on return.
    NotificationCenter::defaultCenter().post(kEventLocationManagerDidUpdateLocation);
    configurePropertyInjector();
}

void AppDelegate::applicationDidEnterBackground(Application&) {
    breadcrumb("applicationDidEnterBackground:");
    auto session = YQSession::session();
    session->setIsAppActive(false);
    // The first run ends with the first move to the background, not with the end of the launch.
    // showTutorialIfNeeded relies on its own stored mark for that reason.
    session->setIsFirstRun(false);
    CloudMessagingClient::shared()->setShouldEstablishDirectChannel(false);
    NotificationCenter::defaultCenter().removeObserver(this);
    // Paired with the start in configurePropertyInjector; the registered dependencies are not
    // touched here.
    if (injector_) injector_->stopObserving();
    KlvRedBadgeAfterFirstInstall(KLVABTestingService::sharedInstance()).execute();
    // Events are sent last, so those recorded by the steps before can still go out with them.
    DizEdavidIdeZaveZezavod::shared().sendAccumulatedEvents();
}

void AppDelegate::applicationWillTerminate(Application&) {
    breadcrumb("applicationWillTerminate:");
    auto session = YQSession::session();
    // Unlike the move to the background, this does not end the first run.
    session->setIsAppActive(false);
    // Recorded at the end of the run, so that until here the session can still compare with the
    // version launched before.
    session->updatePrevLaunchedVersion();
    NotificationCenter::defaultCenter().removeObserver(this);
    if (injector_) injector_->stopObserving();
}

}  // namespace kelvra
