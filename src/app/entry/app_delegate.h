#pragma once
// The application delegate: runs the start-up sequence in its fixed order (start-up commands,
// remote configuration, storage, user interface, notifications, synchronisations) and answers the
// life-cycle callbacks by handing each to the subsystem that owns it. It owns the window, the
// side-menu container, the property injector and the two routers the link handlers use. The
// search index is filled (at most weekly) after the launch's first spot synchronisation that
// finished.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/entry/klv_background_fetch.h"
#include "app/entry/klv_deep_link_handler.h"
#include "app/entry/klv_property_injector.h"
#include "app/entry/klv_user_activity.h"
#include "app/main_screen/klv_main_router.h"
#include "app/root/klv_root_router.h"
#include "app/root/ztm_reveal_view_controller.h"
#include "platform/ui/application.h"

namespace kelvra {

class KLVAuthenticationManager;
class KLVAPITimeInfoHandlerDelegate;
class KLVMainWidgetFactory;
class KLVProfileRouter;
class KLVSpotSyncService;
class Timer;
class View;
class Window;

struct AppDelegateEnvironment {
    // Free bytes of the file system of the documents directory (0 when unreadable).
    std::function<std::uint64_t()> freeDiskSpace;
    // The home screen's widgets (empty: the application's).
    std::shared_ptr<KLVMainWidgetFactory> widgetFactory;
    // The side menu (empty: the side menu module).
    std::function<std::shared_ptr<ViewController>()> makeMenu;
    // The first-run tutorial's container, configured with the default steps when it is the
    // tutorial module's (empty: the tutorial module).
    std::function<std::shared_ptr<ViewController>()> makeTutorial;
    // Screens the side-menu container and the root router open.
    KLVRootScreens rootScreens;
    // Screens the home screen opens.
    KLVMainRouterScreens mainScreens = KLVMainRouterScreens::ownScreens();
    // Background-fetch refreshes (empty: none switched on, apart from the offline spots service).
    KLVBackgroundFetchSources backgroundFetch;
    // The remote configuration's switch of the second-day registration prompt (empty: the shared
    // configuration's).
    std::function<bool()> showSignUpOnSecondDayEnabled;
    // The home starts as one that has passed its first run: no first-run screens, and a new home
    // (no installation yet) counts this launch as its second (the developer tools'
    // KELVRA_FIRST_RUN_DONE=1).
    bool firstRunDone = false;
    // The start-up work that no first frame shows (registrations, synchronisations, the search
    // index, the push and attribution clients) waits for firstFrameDrawn(), or at most
    // kFirstFrameWait seconds, and then runs on the main queue in its order (the desktop host's
    // window). Otherwise it runs within the launch.
    bool deferUntilFirstFrame = false;
};

class AppDelegate : public ApplicationDelegate,
                    public KLVRootRouterProvider,
                    public std::enable_shared_from_this<AppDelegate> {
public:
    static constexpr std::uint64_t kLowDiskSpaceBytes = 31457280;  // 30 MiB
    static constexpr const char* kLowDiskSpaceMessage = "Disk free space is too low to works properly.";
    static constexpr const char* kTutorialNeedShowKey = "KLVTutorialNeedShowKey";
    static constexpr const char* kTutorialDidCloseKey = "KLVTutorialDidCloseKey";
    static constexpr const char* kHasShownSignUpKey = "hasShownSingUp";
    static constexpr double kRegistrationPromptDelay = 86400;
    static constexpr double kBackgroundFetchInterval = 3600;
    static constexpr double kFirstFrameWait = 1.0;

    explicit AppDelegate(AppDelegateEnvironment environment = {});
    ~AppDelegate() override;

    // --- Application delegate.
    bool didFinishLaunchingWithOptions(Application& application, const std::optional<nlohmann::json>& options) override;
    void applicationDidBecomeActive(Application& application) override;
    void applicationWillEnterForeground(Application& application) override;
    void applicationDidEnterBackground(Application& application) override;
    void applicationWillTerminate(Application& application) override;
    bool openURL(Application& application, const std::string& url, const nlohmann::json& options) override;
    // The older form: the package's URL handler gets no options; the source application and the
    // annotation go to the social network.
    bool openURL(Application& application, const std::string& url, const std::string& sourceApplication,
                 const nlohmann::json& annotation);
    bool continueUserActivity(Application& application, const nlohmann::json& activity) override;
    void didReceiveRemoteNotification(Application& application, const nlohmann::json& payload) override;
    std::shared_ptr<Window> window() const override { return window_; }

    void didRegisterForRemoteNotificationsWithDeviceToken(const std::string& token);
    void didFailToRegisterForRemoteNotificationsWithError(const Error& error);
    void didReceiveLocalNotification(const nlohmann::json& notification);
    void performFetchWithCompletionHandler(std::function<void(BackgroundFetchResult)> completionHandler);
    // The offline map service owns the only background session: its identifier hands the completion
    // to the service, which calls it when its downloads end; any other identifier is not answered.
    void handleEventsForBackgroundURLSession(const std::string& identifier, std::function<void()> completionHandler);

    // The window's first frame is drawn: the start-up work that waited for it goes to the main
    // queue, in its order (once; later calls do nothing).
    void firstFrameDrawn();

    // --- Own operations.
    void startApplication(Application& application, const std::optional<nlohmann::json>& options);
    void checkDiskSpace();
    std::uint64_t getFreeDiskspace() const;
    void configurePropertyInjector();
    void p_handlerDeepLinkParams(const std::optional<nlohmann::json>& params, const std::optional<Error>& error);
    // One info line for a link that nothing handled.
    static void p_logIgnoredURL(const std::string& url);
    void setupProgressiveJPEGCodec() {}

    // --- Properties.
    const std::shared_ptr<ZTMRevealViewController>& revealViewController() const { return revealViewController_; }
    const std::shared_ptr<KLVAPITimeInfoHandlerDelegate>& timeInfoHandler() const { return timeInfoHandler_; }
    void setTimeInfoHandler(std::shared_ptr<KLVAPITimeInfoHandlerDelegate> handler) {
        timeInfoHandler_ = std::move(handler);
    }
    KLVPropertyInjector& propertyInjector() { return *injector_; }
    KLVRootRouter& rootRouter() override;
    KLVDeepLinkHandler& deepLinkHandler();
    // The refresh interval asked for at start-up; none: never.
    std::optional<double> backgroundFetchInterval() const { return backgroundFetchInterval_; }
    // The launch picture while the tutorial is prepared.
    const std::shared_ptr<View>& launchCover() const { return launchCover_; }

    // The second-day registration prompt (run when the application becomes active).
    void p_showRegistrationOnSecondDayIfNeeded();
    // Makes the home one that has passed its first run: a new one as after its first launch, and
    // the tutorial as gone through.
    void p_passFirstRun();

private:
    void deferredSynchronisation();
    void showTutorialIfNeeded();
    void publishInstallationIdentifiers();
    void showPendingAlert();
    void p_indexContentAfterFirstSpotSync();
    // Runs `work` now, or after the first frame when the launch waits for it.
    void afterFirstFrame(std::function<void()> work);
    // The registrations, synchronisations and clients that end the start-up sequence.
    void startServicesAfterTheWindow(const std::optional<nlohmann::json>& options);
    KLVUserActivityContext userActivityContext();

    AppDelegateEnvironment environment_;
    std::shared_ptr<Window> window_;
    std::shared_ptr<ZTMRevealViewController> revealViewController_;
    std::shared_ptr<YQNavigationController> mainNavigationController_;
    std::shared_ptr<KLVAuthenticationManager> authManager_;
    std::shared_ptr<KLVProfileRouter> profileRouter_;
    std::shared_ptr<KLVAPITimeInfoHandlerDelegate> timeInfoHandler_;
    std::unique_ptr<KLVPropertyInjector> injector_;
    std::unique_ptr<KLVRootRouter> rootRouter_;
    std::unique_ptr<KLVDeepLinkHandler> deepLinkHandler_;
    std::optional<double> backgroundFetchInterval_;
    std::shared_ptr<Timer> backgroundFetchTimer_;
    std::shared_ptr<Timer> deferredTimer_;
    std::shared_ptr<View> launchCover_;
    bool pendingLowDiskAlert_ = false;
    std::weak_ptr<KLVSpotSyncService> spotSyncService_;
    std::optional<std::uint64_t> spotSyncObserver_;
    bool indexedAfterSpotSync_ = false;
    std::vector<std::function<void()>> afterFirstFrame_;
    bool firstFrameDrawn_ = false;
    std::shared_ptr<Timer> firstFrameWaitTimer_;
};

}  // namespace kelvra
