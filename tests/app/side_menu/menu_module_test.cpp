// The side menu in the window's side-menu container: the list of a fresh install and its badge
// event, badges that go 0.3 s after a press (kept under a namespaced user-defaults key), and the
// routes: settings full screen closing the menu, offline leaving it open, the profile by account
// state, remote links in the in-app page or the system opener, and remote keys that only spell a
// route's name.
#include <map>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/form/cells/accounts/klv_profile_compact_cell.h"
#include "app/root/ztm_reveal_view_controller.h"
#include "app/side_menu/klv_menu_interactor.h"
#include "app/side_menu/klv_menu_presenter.h"
#include "app/side_menu/klv_menu_view_controller.h"
#include "app/side_menu/klv_side_menu_assembly.h"
#include "app/ui_foundation/base_view_controller.h"
#include "app/ui_foundation/navigation_controller.h"
#include "app/ui_foundation/web_image.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/first_frame_hold.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

using nlohmann::json;

// Drives the assembled menu inside a real container and window, on a virtual clock and with user
// defaults in a temporary folder. SetUp wires the parts together and keeps two logs, the badge
// events and the names of the routes taken, which the tests read after pressing rows, feeding
// remote items or posting notifications. Queued work and delays advance when settle() pumps them,
// so a test calls it before it reads such an effect. The notification observer and the URL opener
// live in shared objects, so TearDown must take both away before the next test.
class MenuModule : public ::testing::Test {
protected:
    void SetUp() override {
        // Registered before the menu is built, so the event of the very first list is caught too.
        // The fixture's address is the token that TearDown hands back to remove the observer.
        NotificationCenter::defaultCenter().addObserver(this, kMenuBadgesDidChange, [this](const Notification& n) {
            // The pointer form of any_cast gives null on another type instead of throwing, so a
            // notification without an int is ignored.
            if (auto* v = std::any_cast<int>(&n.object)) badgeEvents.push_back(*v);
        });
        // A default user, with neither an ID nor the registered flag set here, acts as a guest:
        // the profile row reads "Guest" and the profile route asks for registration.
        auth->setUser(std::make_shared<KLVUser>());
        KLVMenuScreens screens;
        screens.settings = [this] { return made("Settings"); };
        screens.offline = [this] { return made("Offline"); };
        screens.legal = [this] { return made("Legal"); };
        screens.tutorial = [this] { return made("Tutorial"); };
        screens.web = [this](const std::string& url, const std::string& title) { return made("Web " + title + " " + url); };
        // The two account routes return no screen and only leave a name in the log, so nothing is
        // presented after them. The callback given to the registration route is never called.
        screens.showProfile = [this](ViewController&) { opened.push_back("Profile"); };
        screens.showRegistration = [this](ViewController&, std::function<void()>) { opened.push_back("Registration"); };
        menu = KLVMenuAssembly(screens, auth, defaults).viewMenu();
        // The tests need the concrete presenter to feed remote items and to call routes directly.
        // If the cast failed the pointer would be null and those tests would crash.
        presenter = std::dynamic_pointer_cast<KLVMenuPresenter>(menu->output);
        auto nav = YQNavigationController::create(std::make_shared<KLVBaseViewController>());
        reveal = std::make_shared<ZTMRevealViewController>(menu, nav);
        reveal->setYqNavigationController(nav);
        window->setRootViewController(reveal);
        window->makeKeyAndVisible();
        // Opened without animation, because press() looks only among the visible cells of the
        // menu.
        reveal->setFrontViewPosition(FrontViewPosition::Open, false);
        settle();
    }
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(this);
        Application::shared().setURLOpener(nullptr);
    }

    // The name is logged when the screen is asked for, not when it is shown, so the log holds the
    // order of the requests.
    std::shared_ptr<ViewController> made(const std::string& title) {
        opened.push_back(title);
        auto screen = std::make_shared<KLVBaseViewController>();
        screen->setTitle(title);
        return screen;
    }
    // Long enough for a modal presentation to finish.
    void settle(double seconds = 1.0) {
        // Time moves in steps of 0.05 s, with the queue emptied after each, so work that a delay
        // releases can start a further delay within the same call. For example, settle(0.25) makes
        // five steps.
        for (double t = 0; t < seconds; t += 0.05) {
            clock.advance(0.05);
            // Repeats until a pass runs nothing, since a task may queue another for the same
            // moment.
            while (RunLoop::runPending() > 0) {
            }
        }
        // Layout comes last, so that frames and visible cells match the list the queued work has
        // left.
        window->layoutIfNeeded();
    }
    // Returns a copy of the vector, so a loop over it keeps its view models alive even if the list
    // is replaced meanwhile. The menu must already have a list.
    std::vector<std::shared_ptr<KLVBaseViewModel>> rows() const { return *menu->viewModels(); }
    // The first row with the identifier decides: the result is null if there is none, and also if
    // that row is of another type.
    std::shared_ptr<KLVMenuViewModel> row(const std::string& identifier) const {
        for (const auto& r : rows())
            if (r->identifier() == identifier) return std::dynamic_pointer_cast<KLVMenuViewModel>(r);
        return nullptr;
    }
    // Taps the on-screen row of the item.
    void press(const std::string& identifier) {
        // Cells of other types, and cells without a view model, are skipped.
        for (const auto& cell : menu->collectionView()->visibleCells()) {
            auto menuCell = std::dynamic_pointer_cast<KLVMenuCell>(cell);
            if (menuCell && menuCell->viewModel() && menuCell->viewModel()->identifier() == identifier) {
                // The event goes through the row's own button, so the real press handling runs.
                // Returning at once means that only the first of several rows with the same
                // identifier is pressed, and that the loop doesn't go on after the press has had
                // its effects.
                menuCell->itemView()->button()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
                return;
            }
        }
        // Marks the test as failed but lets it go on, so a later check may fail as well.
        ADD_FAILURE() << "no row " << identifier;
    }

    // Members are built in this order and destroyed in reverse. The clock therefore rules before
    // the window and menu exist and outlasts them, and the folder exists before the defaults file
    // inside it is named.
    testing::ScopedVirtualClock clock;
    testing::TempDir dir;
    UserDefaults defaults{dir / "defaults.json"};
    std::shared_ptr<KLVAuthenticationManager> auth = std::make_shared<KLVAuthenticationManager>();
    std::shared_ptr<Window> window = View::create<Window>(Rect(0, 0, 375, 812));
    std::shared_ptr<KLVMenuViewController> menu;
    std::shared_ptr<KLVMenuPresenter> presenter;
    std::shared_ptr<ZTMRevealViewController> reveal;
    std::vector<int> badgeEvents;
    std::vector<std::string> opened;
};

TEST_F(MenuModule, FreshInstallShowsProfileOfflineSettingsAndNoBadge) {
    std::vector<std::string> ids;
    for (const auto& r : rows()) ids.push_back(r->identifier());
    EXPECT_EQ(ids, (std::vector<std::string>{"KLVMenuProfileID", "KLVMenuOfflineMapDemoID", "KLVMenuSettingsID"}));
    // SetUp has already settled, so the event of the first list must have arrived by now.
    ASSERT_FALSE(badgeEvents.empty());
    EXPECT_EQ(badgeEvents.back(), 0);
    // The list is as wide as the container uncovers and stops above the social bar.
    EXPECT_DOUBLE_EQ(menu->collectionViewContainerView()->frame().size.width, 325);
    // Equality is allowed: the list may end exactly where the bar begins.
    EXPECT_LE(menu->collectionViewContainerView()->frame().maxY(), menu->socialButtonsView()->frame().origin.y);
}

TEST_F(MenuModule, BadgeGoesAwayAfterThePressAndStaysAwayUnderANamespacedKey) {
    // Two items share a key and the third has none, so one press shows both how a mark spreads by
    // key and what happens without one.
    presenter->didLoadRemoteItems(json::array({{{"key", "news"}, {"forceBadge", true}, {"title", "News"}},
                                               {{"key", "news"}, {"forceBadge", true}, {"title", "Same key"}},
                                               {{"forceBadge", true}, {"title", "No key"}}}));
    settle();
    const auto keyless = rows().back()->identifier();
    EXPECT_TRUE(row("news")->showBadge);
    // The event tells whether there is a badge, not how many: three rows carry a dot here and the
    // value is 1.
    EXPECT_EQ(badgeEvents.back(), 1);

    // Emptied so that the next checks see only what the press causes.
    badgeEvents.clear();
    press("news");
    // The two waits bracket the delay: 0.25 s is still too early, and 0.25 + 0.1 = 0.35 s is past
    // 0.3 s.
    settle(0.25);
    EXPECT_TRUE(badgeEvents.empty()) << "rebuilt before 0.3 s";
    settle(0.1);
    ASSERT_FALSE(badgeEvents.empty());
    // Both items with the key lose their dot; the keyless one keeps it, so the event still says 1.
    int withBadge = 0;
    // Rows that are not menu items fail the cast and are not counted.
    for (const auto& r : rows())
        if (auto m = std::dynamic_pointer_cast<KLVMenuViewModel>(r); m && m->showBadge) ++withBadge;
    EXPECT_EQ(withBadge, 1);
    EXPECT_EQ(badgeEvents.back(), 1);
    // The mark is stored under the prefixed key and the bare key stays unused, so a key chosen by
    // the remote list cannot land on another setting.
    EXPECT_EQ(defaults.integer("menuBadge/news"), 1);
    EXPECT_FALSE(defaults.contains("news"));
    EXPECT_TRUE(opened.empty()) << "no address, no route";

    // Pressing the keyless item marks nothing: its dot comes back on every rebuild.
    const auto before = defaults.dictionaryRepresentation();
    // Comparing the whole dictionary before and after would reveal a write under any key, not just
    // under the menu's prefix.
    press(rows().back()->identifier());
    settle();
    EXPECT_EQ(defaults.dictionaryRepresentation(), before);
    EXPECT_EQ(badgeEvents.back(), 1);
    (void)keyless;
}

TEST_F(MenuModule, OnlyTheBadgedItemOfTheListPressedGivesEventZero) {
    presenter->didLoadRemoteItems(json::array({{{"key", "promo"}, {"forceBadge", true}}}));
    settle();
    ASSERT_EQ(badgeEvents.back(), 1);
    // The three built-in rows and the promo row make four. They have to be on screen, because
    // press() cannot find a row that is scrolled away.
    ASSERT_TRUE(menu->collectionView()->visibleCells().size() >= 4);
    press("promo");
    settle();
    EXPECT_FALSE(row("promo")->showBadge);
    // The only dot is gone, so the value falls from 1 to 0.
    EXPECT_EQ(badgeEvents.back(), 0);
}

TEST_F(MenuModule, SettingsOpensFullScreenAndClosesTheMenuOfflineLeavesItOpen) {
    press("KLVMenuOfflineMapDemoID");
    settle();
    ASSERT_TRUE(menu->presentedViewController());
    EXPECT_EQ(menu->presentedViewController()->modalPresentationStyle(), ModalPresentationStyle::FullScreen);
    EXPECT_EQ(opened, (std::vector<std::string>{"Offline"}));
    EXPECT_EQ(reveal->frontViewPosition(), FrontViewPosition::Open);
    // Dismissed and settled before the next press, otherwise the checks below could find the
    // offline screen still presented.
    menu->presentedViewController()->dismissViewControllerAnimated(true);
    settle();

    press("KLVMenuSettingsID");
    settle();
    ASSERT_TRUE(menu->presentedViewController());
    EXPECT_EQ(menu->presentedViewController()->modalPresentationStyle(), ModalPresentationStyle::FullScreen);
    // Settings arrives inside a navigation controller. The factory titled the screen "Settings",
    // so the capitals expected here show that the title is replaced after the screen is made.
    auto* nav = dynamic_cast<NavigationController*>(menu->presentedViewController().get());
    ASSERT_TRUE(nav);
    EXPECT_EQ(nav->viewControllers().front()->title(), "SETTINGS");
    EXPECT_EQ(reveal->frontViewPosition(), FrontViewPosition::Closed);
}

TEST_F(MenuModule, ProfileRouteFollowsTheAccountStateAndClosesTheMenu) {
    // The presenter is called directly, without a tap. The route is taken within the call, which
    // is why the log is read before settle(), while the closing of the menu is read after it.
    presenter->p_didPressOnProfileViewModel();
    EXPECT_EQ(opened, (std::vector<std::string>{"Registration"}));
    settle();
    EXPECT_EQ(reveal->frontViewPosition(), FrontViewPosition::Closed);

    auto user = std::make_shared<KLVUser>();
    user->userID = "u1";
    // With an ID and the registered flag the same call leads to the profile instead of
    // registration.
    user->isRegistered = true;
    auth->setUser(user);
    presenter->p_didPressOnProfileViewModel();
    EXPECT_EQ(opened.back(), "Profile");
}

TEST_F(MenuModule, RemoteLinksOpenInThePageOrTheSystemOpenerAndSpelledRouteNamesOpenNothing) {
    std::vector<std::string> system;
    // Stands in for the system: it records the address and returns true to report that it was
    // opened.
    Application::shared().setURLOpener([&](const std::string& url) {
        system.push_back(url);
        return true;
    });
    // The three items cover the cases: an address for the in-app page, an address forced to the
    // browser, and no address but a key spelled like the identifier of the settings row.
    presenter->didLoadRemoteItems(json::array({
        {{"key", "page"}, {"url", "https://a.example/p"}, {"title", "Page"}},
        {{"key", "browser"}, {"url", "https://a.example/b"}, {"forceBrowser", true}},
        {{"key", "KLVMenuSettingsID"}, {"title", "Fake settings"}},
    }));
    settle();
    press("KLVMenuSettingsID");  // the first row with that text is the real settings item
    settle();
    // The settings press has closed the menu and left a modal screen up. Both are undone and the
    // log is cleared, so that whatever shows up next can come only from the fake item.
    menu->presentedViewController()->dismissViewControllerAnimated(true);
    reveal->setFrontViewPosition(FrontViewPosition::Open, false);
    settle();
    opened.clear();

    auto fake = rows().back();
    // The two identifiers have equal text but are different objects, and that difference is what
    // keeps a remote item from taking a built-in route.
    ASSERT_NE(fake->identifierObject(), KLVMenuSettingsID());
    // press() would stop at the real settings row, which has the same text and comes first, so the
    // fake row is handed to the presenter directly.
    presenter->p_didPressOnMenuViewModel(std::dynamic_pointer_cast<KLVMenuViewModel>(fake));
    settle();
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(menu->presentedViewController());

    press("page");
    settle();
    // The web factory logs "Web ", the title, a space and the address, so this one entry proves
    // that both the title and the address were passed on.
    EXPECT_EQ(opened, (std::vector<std::string>{"Web Page https://a.example/p"}));
    EXPECT_EQ(reveal->frontViewPosition(), FrontViewPosition::Open);
    menu->presentedViewController()->dismissViewControllerAnimated(true);
    settle();

    press("browser");
    settle();
    // A single entry also shows that the in-app link was not sent to the system.
    EXPECT_EQ(system, (std::vector<std::string>{"https://a.example/b"}));
}

TEST_F(MenuModule, AccountEventsRebuildTheListAndTheProfileRowOpensTheProfileRoute) {
    auto profile = std::dynamic_pointer_cast<KLVProfileCompactViewModel>(rows().front());
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->fullname, "Guest");
    ASSERT_TRUE(profile->onSelect());
    // The handler is called by hand with the row itself as its argument, and the route is logged
    // before any queued work runs.
    profile->onSelect()(profile);
    EXPECT_EQ(opened, (std::vector<std::string>{"Registration"}));

    auto user = std::make_shared<KLVUser>();
    user->setChatName("Ana");
    auth->setUser(user);  // no state change: nothing posted
    NotificationCenter::defaultCenter().post("KLVProfileManagerDidUpdateUserNotification");
    settle();
    // The row is fetched again because a rebuild hands over a new list, and the earlier pointer
    // may belong to the old one.
    profile = std::dynamic_pointer_cast<KLVProfileCompactViewModel>(rows().front());
    EXPECT_EQ(profile->fullname, "Ana");

    // The new ID and registered flag change the account state, unlike the chat name alone, so no
    // notification has to be posted by hand this time.
    user = std::make_shared<KLVUser>();
    user->userID = "u2";
    user->isRegistered = true;
    user->setChatName("Bo");
    auth->setUser(user);  // posts "auth_state_changed"
    settle();
    profile = std::dynamic_pointer_cast<KLVProfileCompactViewModel>(rows().front());
    EXPECT_EQ(profile->fullname, "Bo");
    EXPECT_FALSE(profile->canLogin);
}

// The profile row asks for the avatar once per address: a rebuild of the list for the
// configuration, or for a user that shows the same, leaves the row alone; a new address is asked.
TEST_F(MenuModule, TheAvatarIsAskedOncePerAddress) {
    struct CountingImages : KLVWebImageManager {
        std::map<std::string, int> loads;
        // Counts the request and never calls the completion, so the counts don't depend on an
        // image arriving.
        void loadImage(const void*, const std::string& url, Completion) override { ++loads[url]; }
        void cancelLoading(const void*) override {}
    };
    auto images = std::make_shared<CountingImages>();
    // The manager is shared by the whole process, so the test puts null back at its end.
    KLVWebImageManager::setShared(images);
    // Each call makes a new user object, so two users with the same avatar are equal in content
    // but not the same object.
    const auto signedIn = [&](const std::string& avatar) {
        auto user = std::make_shared<KLVUser>();
        user->userID = "u1";
        user->isRegistered = true;
        user->setChatName("Ana");
        user->avatarURL = avatar;
        return user;
    };
    auth->setUser(signedIn("http://images.example/ana.png"));
    settle();
    ASSERT_EQ(images->loads["http://images.example/ana.png"], 1);
    // Each notification has the list rebuilt, and a row that asked again would raise the count.
    for (int i = 0; i < 3; ++i) {
        NotificationCenter::defaultCenter().post("KLVAppConfigServiceDidUpdateAppConfigNotification");
        settle(0.1);
    }
    auth->setUser(signedIn("http://images.example/ana.png"));
    NotificationCenter::defaultCenter().post("KLVProfileManagerDidUpdateUserNotification");
    settle(0.1);
    // Still 1 after four more notifications and a new but equal user object.
    EXPECT_EQ(images->loads["http://images.example/ana.png"], 1);

    auth->setUser(signedIn("http://images.example/ana-2.png"));
    // Only the avatar differs and the account state stays the same, so the update is announced by
    // hand.
    NotificationCenter::defaultCenter().post("KLVProfileManagerDidUpdateUserNotification");
    settle(0.1);
    EXPECT_EQ(images->loads["http://images.example/ana-2.png"], 1);
    KLVWebImageManager::setShared(nullptr);
}

// An event from a worker thread reaches the main thread once: the one task waiting after it rebuilds
// the list and hands it over (the list's own update pass follows). An event on the main thread
// rebuilds the list at once.
TEST_F(MenuModule, AReloadTakesOneHopToTheMainThread) {
    auto& queue = MainQueue::shared();
    for (const char* event : {"didLogout", "KLVAppConfigServiceDidUpdateAppConfigNotification",
                              "KLVProfileManagerDidUpdateUserNotification", "auth_state_changed"}) {
        SCOPED_TRACE(event);
        // Lists are compared by pointer. Holding the old one keeps its address in use, so a new
        // list cannot be mistaken for it.
        const auto shown = menu->viewModels();
        // Counted relative to what already waits, so tasks left over from earlier work don't
        // disturb the check.
        const std::size_t waiting = queue.pendingCount();
        // Joined at once, so the post has finished on the worker before the queue is counted.
        std::thread([event] { NotificationCenter::defaultCenter().post(event); }).join();
        ASSERT_EQ(queue.pendingCount(), waiting + 1);
        // The worker's post must not touch the list itself; the swap waits for the main thread.
        EXPECT_EQ(menu->viewModels(), shown);
        queue.drain();  // only what waits now; anything it posts waits for the next drain
        EXPECT_NE(menu->viewModels(), shown);
        settle(0.1);

        const auto rebuilt = menu->viewModels();
        NotificationCenter::defaultCenter().post(event);
        // No settle() in between: on the main thread the list is already new when post() returns.
        EXPECT_NE(menu->viewModels(), rebuilt);
        // Clears what this event left behind before the next one takes its starting values.
        settle(0.1);
    }
}

// The menu is no part of the window's first frame: a configuration that comes before the frame
// rebuilds the list once the frame is drawn.
TEST_F(MenuModule, AConfigurationBeforeTheFirstFrameRebuildsTheListAfterIt) {
    // The destructor lifts the hold however the test ends, so it cannot leak into later tests. On
    // the normal path the explicit release below comes first and the destructor calls it once
    // more.
    struct Hold {
        Hold() { holdUntilFirstFrame(); }
        ~Hold() { releaseFirstFrameHold(); }
    } hold;
    const auto shown = menu->viewModels();
    NotificationCenter::defaultCenter().post("KLVAppConfigServiceDidUpdateAppConfigNotification");
    settle(0.1);
    // The same event on the main thread would otherwise swap the list at once, so an unchanged
    // pointer after 0.1 s is the work of the hold.
    EXPECT_EQ(menu->viewModels(), shown);
    releaseFirstFrameHold();
    settle(0.1);
    EXPECT_NE(menu->viewModels(), shown);
}

TEST(MenuInteractor, BadgeKeysLiveUnderTheirOwnPrefix) {
    testing::TempDir dir;
    UserDefaults defaults(dir / "d.json");
    (void)defaults.setString("KLVColorThemeTypeUDKey", "keep");
    // The first argument is null, and user() must then give null at the end instead of failing.
    KLVMenuInteractor interactor(nullptr, defaults);
    EXPECT_FALSE(interactor.didPresentItemWithUniqueKey(std::nullopt));
    // A setting already stored under the same bare name doesn't count as a mark, and an item
    // without a key never counts as presented.
    EXPECT_FALSE(interactor.didPresentItemWithUniqueKey("KLVColorThemeTypeUDKey"));
    interactor.markItemPresented("KLVColorThemeTypeUDKey");
    EXPECT_TRUE(interactor.didPresentItemWithUniqueKey("KLVColorThemeTypeUDKey"));
    // Marking the item leaves the setting of the same name as it was.
    EXPECT_EQ(defaults.string("KLVColorThemeTypeUDKey"), "keep");
    EXPECT_EQ(interactor.user(), nullptr);
}

}  // namespace
}  // namespace kelvra
