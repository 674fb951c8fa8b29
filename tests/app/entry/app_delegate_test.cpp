// The application delegate, launched in this process: the start-up order, the window it builds,
// the disk-space alert, links that arrive through the application, the first-run tutorial and
// the second-day registration prompt.
#include "app/entry/app_delegate.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "app/accounts/klv_authentication_manager.h"
#include "app/analytics/klv_event_logger_new.h"
#include "app/analytics/klv_log.h"
#include "app/core/klv_chat_room_ref.h"
#include "app/core/yq_session.h"
#include "app/entry/klv_application_screens.h"
#include "app/entry/klv_user_activity.h"
#include "app/main_screen/klv_main_view_controller.h"
#include "app/onboarding/tutorial/klv_tutorial_module.h"
#include "app/spot/detail/klv_spot_view_controller.h"
#include "app/spot/forecast/klv_spot_forecast_view_controller.h"
#include "app/ui_foundation/base_view_controller.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/services/app_sdks.h"
#include "platform/services/searchable_index.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/window.h"
#include "screenshot.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// Spot screens named after their spot (titles show in capitals), for the routing tests.
KLVRootScreens titledSpotScreens() {
    // Only the spot factory is set, which is also what launch() looks at when it decides whether a
    // test brought its own screens.
    KLVRootScreens screens;
    screens.spot = [](const std::string& spotID) -> std::shared_ptr<ViewController> {
        auto screen = std::make_shared<KLVBaseViewController>();
        screen->setTitle("Spot " + spotID);
        return screen;
    };
    return screens;
}

// Launches the real delegate on a virtual clock with the log kept in memory, so that tests can
// look at the front navigation stack, the presented screen and the logged lines. A test may call
// launch() several times to act out restarts: the delegate and the window are new each time, while
// the stored defaults carry over, as they would on a device.
class Launched : public ::testing::Test {
protected:
    void SetUp() override {
        KlvLog::setDefault(std::make_shared<KlvLog>(log));
        // These are the process-wide defaults, so flags written by an earlier test would otherwise
        // decide whether this one sees the tutorial or the registration screen.
        auto& defaults = UserDefaults::standard();
        for (const char* key : {AppDelegate::kTutorialNeedShowKey, AppDelegate::kTutorialDidCloseKey,
                                AppDelegate::kHasShownSignUpKey}) {
            (void)defaults.remove(key);
        }
        // An installation that has run before: the first run's tutorial only where a test asks.
        (void)defaults.setString(KLVAuthenticationManager::kInstallationIDKey, "00000000-0000-4000-8000-000000000001");
    }
    // finish() comes first because it needs the delegate and its screens, which the next two lines
    // let go. The log is given back last, so lines written while things shut down still go to this
    // test's log.
    void TearDown() override {
        finish();
        Application::shared().reset();
        delegate.reset();
        KlvLog::setDefault(nullptr);
    }
    // Ends what the last launch presented, so that no transition outlives its window.
    void finish() {
        // Before the first launch there is no delegate, and one without a reveal controller has
        // nothing to dismiss.
        if (!delegate || !delegate->revealViewController()) return;
        if (delegate->revealViewController()->presentedViewController()) {
            delegate->revealViewController()->dismissViewControllerAnimated(false);
        }
        settle();
    }
    void launch(AppDelegateEnvironment environment = {}) {
        finish();
        // 1 << 40 bytes is 1 TiB, far above the warning limit. The real disk could otherwise bring
        // up the alert and take the place of the presented screen that the tests look at.
        if (!environment.freeDiskSpace) environment.freeDiskSpace = [] { return std::uint64_t(1) << 40; };
        // A test that sets the spot factory keeps its whole set of screens. Without one, the
        // entire set is replaced, not just the missing factory.
        if (!environment.rootScreens.spot) environment.rootScreens = titledSpotScreens();
        Application::shared().reset();
        delegate = std::make_shared<AppDelegate>(std::move(environment));
        // The delegate must be in place before launch(), which runs the start-up sequence on it.
        Application::shared().setDelegate(delegate);
        Application::shared().launch();
        settle();
    }
    // Moves virtual time on by 30 steps of 0.05 s, 1.5 s in all, and empties the queue after each
    // step. Small steps let work started by one timer set the next and still see it fire. Tests
    // that measure time must allow for these 1.5 s.
    void settle() {
        for (int i = 0; i < 30; ++i) {
            clock.advance(0.05);
            // Repeats until nothing ran, because one task may queue another.
            while (RunLoop::runPending() > 0) {
            }
        }
        // Applies the layout left over from the last step, so that titles, frames and screenshots
        // reflect the final state.
        if (auto window = delegate->window()) window->layoutIfNeeded();
    }
    // Lists the front stack from the bottom up, so the last title belongs to the visible screen.
    // It needs a launched delegate with a reveal controller.
    std::vector<std::string> frontTitles() const {
        std::vector<std::string> titles;
        for (const auto& c : delegate->revealViewController()->yqNavigationController()->viewControllers()) {
            titles.push_back(c->title());
        }
        return titles;
    }
    std::string topTitle() const { return frontTitles().back(); }

    // Declared before the delegate so that it is destroyed after it, and the delegate never
    // outlives the virtual time it was launched on.
    testing::ScopedVirtualClock clock;
    std::shared_ptr<KlgMemoryLog> log = std::make_shared<KlgMemoryLog>();
    std::shared_ptr<AppDelegate> delegate;
};

TEST_F(Launched, RunsTheSixCommandsInOrderAndShowsTheHomeScreenInTheContainer) {
    launch();
    std::vector<std::string> started;
    for (const auto& record : log->records()) {
        // rfind() with start position 0 can match only at the beginning, so this tests for a
        // prefix.
        if (record.message.rfind("Did start appDelegateCommand ", 0) == 0) {
            EXPECT_EQ(record.level, KlgLogLevel::info);
            // 29 is the length of the prefix above with its trailing space, so what remains is the
            // bare name of the command.
            started.push_back(record.message.substr(29));
        }
    }
    EXPECT_EQ(started, (std::vector<std::string>{"KlvAppDelegateInitKelvraLibCommand", "KLVInitLogsCommand",
                                                 "KLVInitAnalyticsCommand", "KLVInitAPITimeTrackerCommand",
                                                 "KLVAppDelegateTrackLaunchCommand",
                                                 "KLVAppDelegateRemoveYQImageCacheData"}));
    auto window = delegate->window();
    ASSERT_TRUE(window);
    EXPECT_EQ(Application::shared().keyWindow(), window);
    EXPECT_EQ(window->rootViewController(), delegate->revealViewController());
    auto* front = delegate->revealViewController()->yqNavigationController();
    ASSERT_TRUE(front);
    ASSERT_EQ(front->viewControllers().size(), 1u);
    // The cast gives null for any other type, so this checks the kind of screen and not only that
    // one is there.
    EXPECT_TRUE(std::dynamic_pointer_cast<KLVMainViewController>(front->viewControllers().front()));
    EXPECT_TRUE(delegate->timeInfoHandler());
    EXPECT_TRUE(delegate->propertyInjector().hasDependency("KLVAuthenticationManager"));
    EXPECT_TRUE(delegate->propertyInjector().hasDependency("KLVProfileRouter"));
    EXPECT_FALSE(delegate->revealViewController()->presentedViewController());  // no tutorial, no alert
    testing::saveScreenshot(*window, "entry-launch");
}

TEST_F(Launched, WarnsOnlyBelowThirtyMebibytesOfFreeSpace) {
    // 30 * 1024 * 1024 is 31457280. Exactly that much is still enough, and one byte less brings
    // the alert.
    struct Case {
        std::uint64_t free;
        bool alert;
    } cases[] = {{31457280, false}, {31457279, true}, {0, true}};
    for (const auto& c : cases) {
        AppDelegateEnvironment environment;
        // Captures a copy of the number, so the function does not depend on the loop variable.
        environment.freeDiskSpace = [free = c.free] { return free; };
        launch(environment);
        // Null both when nothing is presented and when something other than an alert is, so the
        // comparison below covers both directions.
        auto alert = std::dynamic_pointer_cast<AlertController>(delegate->revealViewController()->presentedViewController());
        ASSERT_EQ(alert != nullptr, c.alert) << c.free;
        if (!alert) continue;
        EXPECT_EQ(alert->alertTitle(), "Error");
        EXPECT_EQ(alert->message(), "Disk free space is too low to works properly.");
        ASSERT_EQ(alert->actions().size(), 1u);
        EXPECT_EQ(alert->actions().front()->title(), "Ok");
        // The sequence went on: the home screen is there.
        EXPECT_EQ(frontTitles().size(), 1u);
    }
}

TEST_F(Launched, OpensSpotFromAKelvraLink) {
    launch();
    EXPECT_TRUE(Application::shared().openURL("kelvraapp://open?action=openSpot&spotID=42"));
    settle();
    EXPECT_EQ(topTitle(), "SPOT 42");  // titles show in capitals
    // Not the application's scheme: nobody takes it.
    EXPECT_FALSE(Application::shared().openURL("https://example.com/?action=openSpot&spotID=43"));
}

// Links that arrive while a shared report is up: the spot of the next link is the screen on top,
// and a second report takes the first one's place.
TEST_F(Launched, ALinkWhileAReportIsUpOpensOnTop) {
    launch();
    // A plain pointer is enough because the test does not launch again, so the controller stays
    // the same.
    auto* reveal = delegate->revealViewController().get();
    EXPECT_TRUE(Application::shared().openURL("kelvraapp://open?action=openReport&spot=1&reportId=2"));
    settle();
    // Holding the first report keeps the object alive after it is replaced, which the check on its
    // presenting controller further down needs.
    const auto first = reveal->presentedViewController();
    ASSERT_TRUE(first);
    EXPECT_TRUE(Application::shared().openURL("kelvraapp://open?action=openReport&spot=1&reportId=3"));
    settle();
    const auto second = reveal->presentedViewController();
    EXPECT_TRUE(second);
    // Proves that a new screen was presented, not that the first one stayed up with other content.
    EXPECT_NE(second, first);
    EXPECT_FALSE(first->presentingViewController());

    EXPECT_TRUE(Application::shared().openURL("kelvraapp://open?action=openSpot&spotID=42"));
    settle();
    // The spot goes onto the front stack, so the report has to be gone or it would cover the new
    // screen.
    EXPECT_FALSE(reveal->presentedViewController());
    EXPECT_EQ(topTitle(), "SPOT 42");
}

TEST_F(Launched, TheProgramsScreensOpenTheForecastForALinkAndTheSpotScreenWhenAsked) {
    AppDelegateEnvironment environment;
    // This set has a spot factory already, so launch() leaves it alone and the real screens are
    // used.
    environment.rootScreens = KLVApplicationRootScreens();
    launch(environment);
    auto* front = delegate->revealViewController()->yqNavigationController();
    EXPECT_TRUE(Application::shared().openURL("kelvraapp://open?action=openSpot&spotID=42"));
    settle();
    // An entity link pushes the forecast module's screen alone.
    const ViewController& pushed = *front->viewControllers().back();
    // Compares the exact type. A cast would also accept a class derived from the forecast screen.
    EXPECT_EQ(typeid(pushed), typeid(KLVSpotForecastViewController));

    // The same spot asked for by notification leads to the spot screen instead of the forecast.
    // The ID travels as a shared string in the notification's object.
    NotificationCenter::defaultCenter().post(kEventShouldShowSpot, std::make_shared<std::string>("42"));
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<KlvSpotViewController>(front->viewControllers().back()));
}

TEST_F(Launched, RoutesDeepLinkParametersByAction) {
    launch();
    std::vector<std::string> chats;
    std::vector<bool> mapsWithPosition;
    // Only the address is used, as the identity of the observer, so a single removal at the end
    // takes off both registrations.
    int token = 0;
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(&token, kEventShouldShowChat, [&](const Notification& n) {
        auto room = n.objectAs<KLVChatRoomRef>();
        // An object of another type is recorded as "?", so it fails the comparison instead of
        // being lost.
        chats.push_back(room ? room->spotID + "/" + room->roomID : "?");
    });
    center.addObserver(&token, kEventShouldOpenMap,
                       [&](const Notification& n) { mapsWithPosition.push_back(n.objectAs<Location>() != nullptr); });
    auto session = YQSession::session();
    // A known value to start from. The first map link must leave it at 5 and the second must
    // change it to 9.
    session->setLastMapZoom(5);

    auto& handler = delegate->deepLinkHandler();
    handler.handleDeepLinkParameters({{"action", "openSpot"}, {"spotID", 42}});  // a number
    settle();
    EXPECT_EQ(topTitle(), "SPOT 42");  // titles show in capitals
    // Remembers the depth of the stack, so the link without a spot ID can be shown to push
    // nothing.
    const auto depth = frontTitles().size();
    handler.handleDeepLinkParameters({{"action", "openSpot"}});  // falls through: no report either
    settle();
    EXPECT_EQ(frontTitles().size(), depth);

    // Without a chat ID nothing is posted, so the list holds one entry after the two calls. The
    // check needs no settle() because observers run while the notification is being posted.
    handler.handleDeepLinkParameters({{"action", "openChat"}, {"spotID", "42"}});
    handler.handleDeepLinkParameters({{"action", "openChat"}, {"spotID", "42"}, {"chatID", "r7"}});
    EXPECT_EQ(chats, (std::vector<std::string>{"42/r7"}));

    // A latitude of 0 counts as having no position: the map still opens, but no Location comes
    // with it and the zoom of 9 is not stored.
    handler.handleDeepLinkParameters({{"action", "map"}, {"lat", 0}, {"lon", "10.5"}, {"zoom", 9}});
    EXPECT_EQ(session->lastMapZoom(), 5);
    // Latitude as text and longitude as a number, the reverse of the link before: both forms are
    // accepted on either side.
    handler.handleDeepLinkParameters({{"action", "map"}, {"lat", "45.5"}, {"lon", 10.5}, {"zoom", 9}});
    EXPECT_EQ(session->lastMapZoom(), 9);
    EXPECT_EQ(mapsWithPosition, (std::vector<bool>{false, true}));
    // The observers hold references to local lists, so they have to go before the test returns.
    center.removeObserver(&token);
}

// A shared report's link is counted on both event loggers before the report opens.
TEST_F(Launched, AReportLinkIsLoggedOnBothEventLoggers) {
    launch();
    // Drops the lines of the launch, so the count below covers the link alone.
    log->clear();
    std::vector<std::string> batched;
    // The sink is static and writes to a local list, which is why it is taken out again once the
    // link has been handled.
    KLVEventLoggerNew::setEventSink([&](const std::string& name, Date, const nlohmann::json&) { batched.push_back(name); });
    EXPECT_TRUE(Application::shared().openURL("kelvraapp://open?action=openReport&spot=1&reportId=2"));
    settle();
    KLVEventLoggerNew::setEventSink(nullptr);
    EXPECT_EQ(std::count(batched.begin(), batched.end(), "report_open_from_share"), 1);
    int analyticsLines = 0;
    for (const auto& record : log->records()) {
        // A text comparison of the whole line, so it also requires that the event was logged
        // without parameters.
        analyticsLines += record.message == "Log event report_open_from_share, params (null)" ? 1 : 0;
    }
    EXPECT_EQ(analyticsLines, 1);
}

// A link or activity that opens nothing leaves exactly one line and the screens as they were.
TEST_F(Launched, IgnoredLinksAndActivitiesLeaveOneLineAndChangeNothing) {
    launch();
    // One input and the single line it must leave. An empty url selects the activity, and taken
    // matters only then.
    struct Case {
        std::string url;                // a link, or
        nlohmann::json activity;        // an activity when url is empty
        std::string line;
        bool taken = false;             // what the activity's handler answers
    };
    // Some rows need a second look. %FF%FE decodes to bytes that are not valid text and counts as
    // a missing ID, and %0A reaches the log as a line break but still makes one record. In "1%20"
    // the trailing space alone spoils the number, and 1e20 is above the largest 64-bit integer,
    // about 9.2e18. The ftp row shows that only the scheme is logged, not the token in the link.
    // The last two activities answer true because their type is known, although the ID is refused.
    const Case cases[] = {
        {"kelvraapp://open?action=openSpot", {}, "Ignored deep link with action openSpot: no spotID"},
        {"kelvraapp://open?action=openSpot&spotID=%FF%FE", {}, "Ignored deep link with action openSpot: no spotID"},
        {"kelvraapp://open?action=openMeteoStation", {}, "Ignored deep link with action openMeteoStation: no meteoID"},
        {"kelvraapp://open?action=openChat&spotID=1", {}, "Ignored deep link with action openChat: no chatID or spotID"},
        {"kelvraapp://open?action=openReport&spot=1", {}, "Ignored deep link with action openReport: no spot or reportId"},
        {"kelvraapp://open?action=dance%0Aforged", {}, "Ignored deep link with action dance\nforged: unknown action"},
        {"kelvraapp://open", {}, "Ignored deep link with action (none): unknown action"},
        {"ftp://example.com/?token=secret", {}, "Ignored link: no handler for the scheme \"ftp\""},
        {"", {{"activityType", "com.example.other"}}, "Ignored user activity of unknown type com.example.other"},
        {"", 42, "Ignored user activity: not an object"},
        // Ids that only a numeric prefix would read as a spot.
        {"kelvraapp://open?action=openSpot&spotID=1'%20OR%20'1'='1", {},
         "Ignored deep link with action openSpot: spotID is not a whole number"},
        {"kelvraapp://open?action=openChat&spotID=12abc&chatID=r1", {},
         "Ignored deep link with action openChat: spotID is not a whole number"},
        {"kelvraapp://open?action=openReport&spot=1%20&reportId=2", {},
         "Ignored deep link with action openReport: spot is not a whole number"},
        {"", {{"activityType", kKLVSpotShortcutActivityType}, {"userInfo", {{"spotID", 1e20}}}},
         "Ignored user activity com.kelvrapro.desktop.spotShortcut: spotID is not a whole number", true},
        {"", {{"activityType", kSearchableItemActionType}, {"userInfo", {{kSearchableItemActivityIdentifier, "1-"}}}},
         "Ignored user activity: kCSSearchableItemActivityIdentifier is neither a whole number nor a stored station",
         true},
    };
    // Taken once before the loop, so a screen pushed by one case would also fail the cases after
    // it.
    const auto titles = frontTitles();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.empty() ? c.activity.dump() : c.url);
        log->clear();
        if (c.url.empty()) {
            EXPECT_EQ(delegate->continueUserActivity(Application::shared(), c.activity), c.taken);
        } else {
            (void)Application::shared().openURL(c.url);
        }
        settle();
        std::vector<KlgMemoryLog::Record> ignored;
        for (const auto& record : log->records()) {
            // Other lines may be written while a link is handled, so only those that begin this
            // way are gathered.
            if (record.message.rfind("Ignored ", 0) == 0) ignored.push_back(record);
        }
        // Comparing whole lists checks the number of lines, their level and their text in one go.
        EXPECT_EQ(ignored, (std::vector<KlgMemoryLog::Record>{{KlgLogLevel::info, c.line}}));
        EXPECT_EQ(frontTitles(), titles);
    }
}

// The zoom of a map link is clamped to the map's range (1...20) before it is stored.
TEST_F(Launched, AMapLinksZoomIsClampedToTheMapsRange) {
    launch();
    // 1e308 goes down to 20, while -5 and 0.25 go up to 1. The text "12.5" is read as a number. 0
    // and "x" do not count as a zoom at all, so the stored 7 stays.
    struct Case {
        nlohmann::json zoom;
        double stored;
    } cases[] = {{1e308, 20}, {-5, 1}, {"12.5", 12.5}, {0.25, 1}, {20, 20}, {0, 7}, {"x", 7}};
    auto session = YQSession::session();
    for (const auto& c : cases) {
        // Set again for each case. 7 lies inside the range and is no limit of it, so a result of 7
        // can only mean that nothing was stored.
        session->setLastMapZoom(7);
        delegate->deepLinkHandler().handleDeepLinkParameters(
            {{"action", "map"}, {"lat", 45.5}, {"lon", 10.5}, {"zoom", c.zoom}});
        EXPECT_EQ(session->lastMapZoom(), c.stored) << c.zoom;
    }
}

TEST_F(Launched, ShowsTheTutorialUntilItsLastPageWasReached) {
    // The tutorial needs both conditions, wanted and not yet closed. Each of the last two rows
    // takes one of them away.
    struct Case {
        bool needShow;
        bool didClose;
        bool shown;
    } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
    for (const auto& c : cases) {
        auto& defaults = UserDefaults::standard();
        (void)defaults.setBool(AppDelegate::kTutorialNeedShowKey, c.needShow);
        (void)defaults.setBool(AppDelegate::kTutorialDidCloseKey, c.didClose);
        launch();
        auto presented = delegate->revealViewController()->presentedViewController();
        EXPECT_EQ(presented != nullptr, c.shown) << c.needShow << c.didClose;
        if (c.shown) {
            // Showing the tutorial does not clear the flag. Otherwise a user who quit halfway
            // would not see it again.
            EXPECT_EQ(defaults.boolValue(AppDelegate::kTutorialNeedShowKey), true);
            // The launch picture goes 1 s after the tutorial is up.
            clock.advance(1.1);
            settle();
            EXPECT_FALSE(delegate->launchCover());
        }
    }
}

TEST_F(Launched, AHomeStartsPastTheFirstRunOnlyWhenAsked) {
    // launches is the stored count after the launch. An existing home goes from 1 to 2, and a new
    // home from 0 to 1. A new home with firstRunDone goes from 0 straight to 2, as if its first
    // run were already behind it, and so it shows no tutorial.
    struct Case {
        bool newHome;
        bool firstRunDone;
        bool tutorial;
        std::int64_t launches;
    } cases[] = {
        {true, false, true, 1},
        {true, true, false, 2},
        {false, true, false, 2},  // a first run whose tutorial was never finished
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "new home " << c.newHome << ", first run done " << c.firstRunDone);
        auto& defaults = UserDefaults::standard();
        // A home counts as new when it has no installation ID, so removing the one that SetUp()
        // stored is what makes it new.
        if (c.newHome) (void)defaults.remove(KLVAuthenticationManager::kInstallationIDKey);
        (void)defaults.setBool(AppDelegate::kTutorialNeedShowKey, !c.newHome);
        // The count has to agree with the kind of home, because isFirstRun() and the expected
        // totals below are checked after it.
        YQSession::session()->setNumberOfLaunches(c.newHome ? 0 : 1);
        AppDelegateEnvironment environment;
        environment.firstRunDone = c.firstRunDone;
        launch(std::move(environment));
        EXPECT_EQ(delegate->revealViewController()->presentedViewController() != nullptr, c.tutorial);
        EXPECT_EQ(YQSession::session()->numberOfLaunches(), c.launches);
        // A new home must have been given an ID by the launch, and an existing one must have kept
        // its own.
        EXPECT_TRUE(defaults.string(KLVAuthenticationManager::kInstallationIDKey)) << "the home has its installation";
        EXPECT_EQ(YQSession::session()->isFirstRun(), c.newHome && !c.firstRunDone);
        (void)defaults.remove(AppDelegate::kTutorialDidCloseKey);
    }
}

TEST_F(Launched, TheTutorialShowsItsStepsAndReachingTheLastEndsItsLaunches) {
    auto& defaults = UserDefaults::standard();
    (void)defaults.setBool(AppDelegate::kTutorialNeedShowKey, true);
    launch();
    // The tutorial comes up inside a navigation controller of its own, as that controller's first
    // screen.
    auto nav = std::dynamic_pointer_cast<NavigationController>(delegate->revealViewController()->presentedViewController());
    ASSERT_TRUE(nav);
    auto tutorial = std::dynamic_pointer_cast<KLVTutorialViewController>(nav->viewControllers().front());
    ASSERT_TRUE(tutorial);
    ASSERT_EQ(tutorial->viewControllers().size(), 3u);
    EXPECT_EQ(tutorial->currentPage()->debugName(), "KLVTutorialLocationViewController");
    EXPECT_EQ(tutorial->viewControllers()[1]->debugName(), "KLVTutorialPushStepViewController");
    EXPECT_EQ(tutorial->viewControllers()[2]->debugName(), "KLVTutorialProfileStepViewController");

    // Killed on the second page: shown again; killed on the last: not.
    tutorial->moveNextPage();
    settle();
    launch();
    nav = std::dynamic_pointer_cast<NavigationController>(delegate->revealViewController()->presentedViewController());
    ASSERT_TRUE(nav);
    tutorial = std::dynamic_pointer_cast<KLVTutorialViewController>(nav->viewControllers().front());
    // The relaunched tutorial starts from the first of its three pages again, so two moves are
    // needed to reach the last.
    for (int page = 0; page < 2; ++page) {
        tutorial->moveNextPage();
        settle();
    }
    EXPECT_EQ(tutorial->currentPage(), tutorial->viewControllers().back());
    // No button was pressed to close the tutorial. Having reached the last page is enough to keep
    // it away from now on.
    launch();
    EXPECT_FALSE(delegate->revealViewController()->presentedViewController());
}

TEST_F(Launched, AsksForRegistrationOnceAfterTheFirstDay) {
    AppDelegateEnvironment environment;
    environment.showSignUpOnSecondDayEnabled = [] { return true; };
    launch(environment);
    auto session = YQSession::session();
    // The prompt is meant for people without an account, so no user may be signed in.
    session->authManager()->setUser(nullptr);
    // Makes the session count from this moment. It has to follow launch(), whose settle() has
    // already moved the clock.
    session->initLikeFirstLaunch();
    // False when nothing is presented, when the screen is not a navigation controller, and when
    // another screen is on top of it.
    auto registration = [&] {
        auto nav = std::dynamic_pointer_cast<NavigationController>(
            delegate->revealViewController()->presentedViewController());
        return nav && nav->topViewController()->debugName() == "KLVAuthenticationViewController";
    };

    clock.advance(86400);
    // Called directly because the test does not launch again. The check has to run before
    // settle(), which would itself carry the clock past the limit of 86,400 s.
    delegate->p_showRegistrationOnSecondDayIfNeeded();
    settle();
    EXPECT_FALSE(registration()) << "86,400 s exactly is too early";

    clock.advance(1);
    delegate->p_showRegistrationOnSecondDayIfNeeded();
    settle();
    EXPECT_TRUE(registration());
    // The flag is stored when the prompt is shown, not when it is answered, so dismissing it
    // counts as having seen it.
    EXPECT_EQ(UserDefaults::standard().boolValue(AppDelegate::kHasShownSignUpKey), true);

    // The old prompt must be off the screen, or the last check could not tell a second one from
    // it.
    delegate->revealViewController()->dismissViewControllerAnimated(false);
    settle();
    delegate->p_showRegistrationOnSecondDayIfNeeded();
    settle();
    EXPECT_FALSE(registration()) << "shown once only";
}

// The desktop window's launch leaves what no first frame shows (the push client and the side
// menu's view among it) until its first frame is drawn, or until the wait for it has run out;
// nothing of it is dropped, and each part runs once.
TEST_F(Launched, WorkNoFirstFrameShowsWaitsForItAndIsNotDropped) {
    // The two ways in which the held-back work can be released. Both must lead to the same end
    // state.
    struct Case {
        const char* name;
        bool drawn;  // the host reports the first frame; else only the wait runs out
    };
    for (const Case& c : {Case{"first frame drawn", true}, Case{"no frame within the wait", false}}) {
        SCOPED_TRACE(c.name);
        // Records the calls made to the push service. It has to be installed before the launch so
        // that an early start would be caught.
        auto push = std::make_shared<RecordingPushServiceClient>();
        PushServiceClient::install(push);
        // The steps of launch() are written out here because its settle() would move the virtual
        // clock, and the wait has to be observed from its beginning.
        finish();
        Application::shared().reset();
        AppDelegateEnvironment environment;
        environment.freeDiskSpace = [] { return std::uint64_t(1) << 40; };
        environment.deferUntilFirstFrame = true;
        delegate = std::make_shared<AppDelegate>(std::move(environment));
        Application::shared().setDelegate(delegate);
        Application::shared().launch();
        // Runs all work that is already due without moving time, so whatever is still missing
        // afterwards was really held back.
        while (RunLoop::runPending() > 0) {
        }
        ASSERT_NE(delegate->window(), nullptr);
        EXPECT_TRUE(push->calls("start").empty()) << "started before the first frame";
        EXPECT_FALSE(delegate->revealViewController()->isRearViewAttached()) << "the menu loaded before the first frame";

        if (c.drawn) {
            delegate->firstFrameDrawn();
        } else {
            // Stops 0.01 s before the wait runs out, when nothing may have started. The settle()
            // below then adds 1.5 s and crosses the limit.
            clock.advance(AppDelegate::kFirstFrameWait - 0.01);
            while (RunLoop::runPending() > 0) {
            }
            EXPECT_TRUE(push->calls("start").empty()) << "the wait ran out early";
        }
        settle();
        EXPECT_EQ(push->calls("start").size(), 1u);
        EXPECT_TRUE(delegate->revealViewController()->isRearViewAttached()) << "the menu is ready for its first opening";
        // In the first case this is a second report of a frame. In the other it is the first one,
        // arriving after the wait has already released the work. Neither may run anything again.
        delegate->firstFrameDrawn();  // a later frame, or the wait running out after the frame
        settle();
        EXPECT_EQ(push->calls("start").size(), 1u) << "ran twice";
        EXPECT_EQ(push->calls("setInFocusDisplayType").size(), 1u);
    }
    // Leaves a fresh recorder behind, so calls made by later tests do not land in the one checked
    // here.
    PushServiceClient::install(std::make_shared<RecordingPushServiceClient>());
}

}  // namespace
}  // namespace kelvra
