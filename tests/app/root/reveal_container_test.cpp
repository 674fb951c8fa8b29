// The side-menu container at the window's root: the menu's width per device, the pan that opens
// the menu only over the root screen, the front that ignores touches while the menu is open and a
// tap that closes it, orientation answers taken from the front, and the screens the application's
// events open, on top of what is presented.
#include "app/core/klv_chat_room_ref.h"
#include "app/core/klv_push_open_web_context.h"
#include "app/root/ztm_reveal_view_controller.h"
#include "app/ui_foundation/ztm_view_controller.h"
#include "platform/foundation/notification_center.h"
#include "platform/services/location_source.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "virtual_clock.h"
#include "pump.h"

#include <gtest/gtest.h>

#include <any>
#include <functional>

namespace kelvra {
namespace {

// A front whose every answer differs from what the container says without a front: an unknown
// preferred orientation, portrait only, and no rotation.
class Portrait0 : public ViewController {
public:
    InterfaceOrientation preferredInterfaceOrientationForPresentation() const override {
        return InterfaceOrientation::Unknown;
    }
    InterfaceOrientationMask supportedInterfaceOrientations() const override {
        return InterfaceOrientationMask::Portrait;
    }
    bool shouldAutorotate() const override { return false; }
};

TEST(RevealWidth, FollowsTheDevice) {
    struct Case {
        double w, h;
        UserInterfaceIdiom idiom;
        double width;
    } cases[] = {
        {375, 812, UserInterfaceIdiom::Phone, 325},
        {812, 375, UserInterfaceIdiom::Phone, 325},
        {768, 1024, UserInterfaceIdiom::Pad, 334},
        {1024, 768, UserInterfaceIdiom::Pad, 334},
        {375, 667, UserInterfaceIdiom::Unspecified, 325},  // an unknown idiom counts as a phone
    };
    for (const auto& c : cases) {
        DeviceProfile p = DeviceProfile::defaultProfile();
        p.idiom = c.idiom;
        p.screenWidth = c.w;
        p.screenHeight = c.h;
        // Profile and screen bounds are both in place before the container is made, so it sees the
        // device of this case whenever it reads them.
        DeviceProfile::install(p);
        Screen::mainScreen().setBounds(Size(c.w, c.h));
        ZTMRevealViewController reveal(std::make_shared<ViewController>(), std::make_shared<ViewController>());
        EXPECT_DOUBLE_EQ(reveal.rearViewRevealWidth(), c.width) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(reveal.frontViewShadowOpacity(), 0.5);
    }
    // Both are shared by the whole process and would otherwise leave the last case's device to
    // later tests.
    DeviceProfile::install(std::nullopt);
    Screen::mainScreen().reset();
}

TEST(RevealOrientation, FrontDecidesAndZeroBecomesPortrait) {
    // The first argument is the menu and the second is the front, which is the one asked about
    // orientation.
    ZTMRevealViewController reveal(std::make_shared<ViewController>(), std::make_shared<Portrait0>());
    // The front's unknown answer is not passed on; portrait takes its place.
    EXPECT_EQ(reveal.preferredInterfaceOrientationForPresentation(), InterfaceOrientation::Portrait);
    EXPECT_EQ(reveal.supportedInterfaceOrientations(), InterfaceOrientationMask::Portrait);
    EXPECT_FALSE(reveal.shouldAutorotate());
    // With no front there is nobody to ask, and the container falls back to portrait and allows
    // rotation.
    ZTMRevealViewController empty(std::make_shared<ViewController>(), nullptr);
    EXPECT_EQ(empty.preferredInterfaceOrientationForPresentation(), InterfaceOrientation::Portrait);
    EXPECT_TRUE(empty.shouldAutorotate());
}

// The title is how the tests recognise a screen.
std::shared_ptr<ViewController> titled(const std::string& title) {
    auto screen = std::make_shared<ViewController>();
    screen->setTitle(title);
    return screen;
}

// Screens named after what they were opened for.
KLVRootScreens titledScreens() {
    // Each title holds the arguments the screen was opened with, so one comparison shows both
    // which screen was chosen and what it was given. The map drops its location here; a test of
    // its own covers that.
    KLVRootScreens s;
    s.chat = [](const KLVChatRoomRef& room) { return titled("chat " + room.roomID); };
    s.spot = [](const std::string& spotID) { return titled("spot " + spotID); };
    s.map = [](std::optional<std::pair<double, double>>) { return titled("map"); };
    s.web = [](const std::string& url, const std::string& title) { return titled(title + " " + url); };
    return s;
}

class RevealGestures : public ::testing::Test {
protected:
    void SetUp() override { make(); }
    // Can be called again within a test: menu, stack and container are new each time and the
    // container replaces the window's root, while the window and the root screen stay.
    void make() {
        menu = std::make_shared<ViewController>();
        nav = YQNavigationController::create(rootScreen);
        reveal = std::make_shared<ZTMRevealViewController>(menu, nav, titledScreens());
        // The container is told its navigation stack separately from its front, although here both
        // are the same object.
        reveal->setYqNavigationController(nav);
        window->setRootViewController(reveal);
        window->makeKeyAndVisible();
        settle();
    }
    void settle() {
        // Brings animations to their end before the layout, so that the frames read afterwards are
        // final.
        advanceAndPump(clock);
        window->layoutIfNeeded();
    }
    // Ten moves of 0.02 seconds in equal parts, so the recogniser sees a path and not a jump. From
    // x 20 to 260 each move covers 24 points, the first ending at 44.
    void drag(Point from, Point to) {
        window->handlePointer(PointerPhase::Down, from);
        for (int i = 1; i <= 10; ++i) {
            clock.advance(0.02);
            const double t = i / 10.0;
            window->handlePointer(PointerPhase::Moved,
                                  Point(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
        }
        clock.advance(0.3);  // a slow release: the position decides, not the fling
        window->handlePointer(PointerPhase::Up, to);
        settle();
    }
    void tap(Point at) {
        window->handlePointer(PointerPhase::Down, at);
        // The finger stays down for a twentieth of a second and does not move, which keeps this a
        // tap and not a pan.
        clock.advance(0.05);
        window->handlePointer(PointerPhase::Up, at);
        settle();
    }
    // How far the front is pushed aside: 0 with the menu closed, 325 with it open.
    double frontX() { return nav->view()->frame().origin.x; }

    // Declared first, so it is destroyed last, after the window and the screens that may still use
    // the time.
    testing::ScopedVirtualClock clock;
    std::shared_ptr<Window> window = View::create<Window>(Rect(0, 0, 375, 812));
    std::shared_ptr<ViewController> rootScreen = std::make_shared<ViewController>();
    std::shared_ptr<ViewController> menu;
    std::shared_ptr<YQNavigationController> nav;
    std::shared_ptr<ZTMRevealViewController> reveal;
};

TEST_F(RevealGestures, PanOpensOnTheRootScreenOnlyAndTapCloses) {
    EXPECT_TRUE(reveal->revealControllerPanGestureShouldBegin(*reveal));
    // 240 points to the right is more than half of the menu's 325, so the release opens it fully.
    drag(Point(20, 400), Point(260, 405));
    EXPECT_EQ(reveal->frontViewPosition(), FrontViewPosition::Open);
    EXPECT_DOUBLE_EQ(frontX(), 325);
    // While open, the front takes no touches of its own; the container's tap recogniser is what
    // reacts there.
    EXPECT_FALSE(nav->view()->isUserInteractionEnabled());
    EXPECT_TRUE(reveal->tapGestureRecognizer()->isEnabled());

    // The menu covers x from 0 to 325, which leaves a strip of 50 points of the front, and 350
    // lies in it.
    tap(Point(350, 400));  // on the uncovered front
    EXPECT_EQ(reveal->frontViewPosition(), FrontViewPosition::Closed);
    EXPECT_DOUBLE_EQ(frontX(), 0);
    EXPECT_TRUE(nav->view()->isUserInteractionEnabled());

    // With a second screen on the stack the pan is refused, so the very drag that opened the menu
    // above now does nothing.
    nav->pushViewController(std::make_shared<ViewController>(), false);
    settle();
    EXPECT_FALSE(reveal->revealControllerPanGestureShouldBegin(*reveal));
    drag(Point(20, 400), Point(260, 405));
    EXPECT_EQ(reveal->frontViewPosition(), FrontViewPosition::Closed);
    EXPECT_DOUBLE_EQ(frontX(), 0);
}

TEST_F(RevealGestures, ShortOrVerticalDragsLeaveTheMenuClosedAndToggleWorks) {
    // 80 points, where half the menu would be 162.5.
    drag(Point(20, 400), Point(100, 402));  // less than half the menu
    EXPECT_EQ(reveal->frontViewPosition(), FrontViewPosition::Closed);
    drag(Point(100, 200), Point(110, 600));  // vertical
    EXPECT_EQ(reveal->frontViewPosition(), FrontViewPosition::Closed);
    reveal->revealToggleAnimated(true);
    settle();
    EXPECT_DOUBLE_EQ(frontX(), 325);
    // Starts on the visible strip of the front and moves 280 points to the left, which leaves the
    // front at about 45, below half, so it closes.
    drag(Point(340, 400), Point(60, 400));  // dragged back over the menu
    EXPECT_EQ(reveal->frontViewPosition(), FrontViewPosition::Closed);
    EXPECT_TRUE(nav->view()->isUserInteractionEnabled());
}

// The start shows the front only: the menu's view is loaded when the menu is first uncovered (or
// asked for), beneath the front at the menu's width, and once.
TEST_F(RevealGestures, TheMenuLoadsWhenItIsFirstUncovered) {
    // The actions read the fixture's members when they run, not when the table is made, so they
    // work on the container that make() has just built.
    struct Case {
        const char* way;
        std::function<void()> uncover;
    };
    const Case cases[] = {
        {"pan", [this] { drag(Point(20, 400), Point(260, 405)); }},
        {"toggle", [this] { reveal->revealToggleAnimated(true); settle(); }},
        {"asked", [this] { reveal->loadRearViewIfNeeded(); settle(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        // A new menu for each way, since a view that is loaded once stays loaded.
        make();
        EXPECT_FALSE(menu->isViewLoaded());
        EXPECT_EQ(reveal->view()->subviews().size(), 1u);
        c.uncover();
        ASSERT_TRUE(menu->isViewLoaded());
        EXPECT_EQ(menu->parentViewController(), reveal.get());
        ASSERT_EQ(reveal->view()->subviews().size(), 2u);
        // The first subview is the lowest, so the menu lies beneath the front although it was
        // added later.
        EXPECT_EQ(reveal->view()->subviews().front(), menu->view());
        EXPECT_EQ(menu->view()->frame(), Rect(0, 0, 325, 812));
        // Two toggles uncover the menu once more and end where they began, whether the way above
        // left it open or closed. The number of subviews must stay at two.
        reveal->revealToggleAnimated(false);
        reveal->revealToggleAnimated(false);
        settle();
        EXPECT_EQ(reveal->view()->subviews().size(), 2u) << "loaded twice";
    }
}

TEST_F(RevealGestures, EventsOpenTheirScreens) {
    auto& center = NotificationCenter::defaultCenter();
    const auto top = [&] { return nav->topViewController()->title(); };
    // Names the chat that counts as being on screen, so an event for the same room has nothing to
    // open.
    ZTMViewController::setCurrentViewControllerID("room-7");
    center.post(kEventShouldShowChat, std::make_shared<KLVChatRoomRef>(KLVChatRoomRef{"room-7", ""}));
    settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);  // that chat is already on screen
    center.post(kEventShouldShowChat, std::make_shared<KLVChatRoomRef>(KLVChatRoomRef{"room-8", ""}));
    settle();
    EXPECT_EQ(top(), "chat room-8");
    // This id is shared by all containers, so it is cleared before anything else relies on it.
    ZTMViewController::setCurrentViewControllerID(std::nullopt);

    // An event without a spot id is ignored: the stack keeps the root and the chat.
    center.post(kEventShouldShowSpot);
    settle();
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    center.post(kEventShouldShowSpot, std::make_shared<std::string>("42"));
    settle();
    EXPECT_EQ(top(), "spot 42");

    center.post(kEventShouldOpenMap);
    settle();
    EXPECT_EQ(top(), "map");
    // The root, the chat, the spot and the map: each event pushed on top of the one before.
    EXPECT_EQ(nav->viewControllers().size(), 4u);

    // An empty address opens nothing, even with a title.
    center.post(kEventShouldOpenWeb, std::make_shared<KLVPushOpenWebContext>(KLVPushOpenWebContext{"", "Guide"}));
    settle();
    EXPECT_FALSE(reveal->presentedViewController());
    center.post(kEventShouldOpenWeb,
                std::make_shared<KLVPushOpenWebContext>(KLVPushOpenWebContext{"https://example.org", "Guide"}));
    settle();
    // The web page is not pushed like the others; it is presented in a navigation stack of its
    // own.
    auto presented = std::dynamic_pointer_cast<NavigationController>(reveal->presentedViewController());
    ASSERT_TRUE(presented);
    EXPECT_EQ(presented->topViewController()->title(), "Guide https://example.org");
}

// What an event opens is on top of a screen presented over the container: the screens pushed on
// the front come after it is dismissed, the web page is presented over it.
TEST_F(RevealGestures, EventsOpenOverAPresentedScreen) {
    using Titles = std::vector<std::string>;
    auto& center = NotificationCenter::defaultCenter();
    struct Case {
        const char* event;
        std::any object;
        std::string top;   // of the front stack
        Titles presented;  // the top screens of the stacks presented over the container, in order
    } cases[] = {
        {kEventShouldShowChat, std::make_shared<KLVChatRoomRef>(KLVChatRoomRef{"room-8", "", "42"}), "chat room-8", {}},
        {kEventShouldShowSpot, std::make_shared<std::string>("42"), "spot 42", {}},
        {kEventShouldOpenMap, {}, "map", {}},
        {kEventShouldOpenWeb, std::make_shared<KLVPushOpenWebContext>(KLVPushOpenWebContext{"https://example.org", "Guide"}),
         "", {"report", "Guide https://example.org"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        // Presented from the front's stack, while the check below starts at the container and must
        // find it there too.
        nav->presentViewController(YQNavigationController::create(titled("report")), false);
        // The notification is built by hand because the table holds its object as std::any, which
        // may also be empty, as for the map.
        center.post(Notification{c.event, c.object, nullptr, nullptr});
        settle();
        // For the web page the expected title is empty, which is the title of the root screen:
        // nothing was pushed on the front.
        EXPECT_EQ(nav->topViewController()->title(), c.top);
        Titles presented;
        // Follows the chain from one presented screen to the next, so the order of what lies on
        // top is checked and not just its presence.
        for (auto p = reveal->presentedViewController(); p; p = p->presentedViewController()) {
            auto stack = std::dynamic_pointer_cast<NavigationController>(p);
            presented.push_back(stack ? stack->topViewController()->title() : p->title());
        }
        EXPECT_EQ(presented, c.presented);
        // Clears away what was presented and pushed, so that the next case starts from the bare
        // root again.
        reveal->dismissViewControllerAnimated(false);
        nav->popToRootViewControllerAnimated(false);
        settle();
    }
}

// A spot id that is not a whole number, the event's or the room's, opens nothing.
TEST_F(RevealGestures, AnUnusableSpotIDOpensNothing) {
    auto& center = NotificationCenter::defaultCenter();
    // A leading number is not enough; the whole text has to be one.
    center.post(kEventShouldShowSpot, std::make_shared<std::string>("42abc"));
    // Twenty digits, more than a 64-bit integer can hold, so an id made of digits alone is refused
    // as well.
    center.post(kEventShouldShowSpot, std::make_shared<std::string>("99999999999999999999"));
    // The room itself is valid, but its unusable spot id is enough to keep the chat closed.
    center.post(kEventShouldShowChat, std::make_shared<KLVChatRoomRef>(KLVChatRoomRef{"room-8", "", "1' OR '1'='1"}));
    settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST(RevealEvents, AnEventWithoutItsScreenOpensNothing) {
    testing::ScopedVirtualClock clock;
    auto nav = YQNavigationController::create(std::make_shared<ViewController>());
    // No screens are passed, so the container has nothing to make a chat, spot, map or web page
    // with. Each of the events below is otherwise valid and must be passed over quietly.
    auto reveal = std::make_shared<ZTMRevealViewController>(std::make_shared<ViewController>(), nav);
    reveal->setYqNavigationController(nav);
    auto& center = NotificationCenter::defaultCenter();
    center.post(kEventShouldShowChat, std::make_shared<KLVChatRoomRef>(KLVChatRoomRef{"room-8", ""}));
    center.post(kEventShouldShowSpot, std::make_shared<std::string>("42"));
    center.post(kEventShouldOpenMap);
    center.post(kEventShouldOpenWeb,
                std::make_shared<KLVPushOpenWebContext>(KLVPushOpenWebContext{"https://example.org", "Guide"}));
    advanceAndPump(clock, 10);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_FALSE(reveal->presentedViewController());
}

TEST(RevealEvents, MapGetsTheLocationOrNone) {
    std::vector<std::optional<std::pair<double, double>>> asked;
    // Takes the titled screens and replaces only the map, with one that records the location it
    // was asked for.
    KLVRootScreens screens = titledScreens();
    screens.map = [&](std::optional<std::pair<double, double>> latLon) {
        asked.push_back(latLon);
        return std::make_shared<ViewController>();
    };
    auto nav = YQNavigationController::create(std::make_shared<ViewController>());
    auto reveal = std::make_shared<ZTMRevealViewController>(std::make_shared<ViewController>(), nav, screens);
    reveal->setYqNavigationController(nav);
    NotificationCenter::defaultCenter().post(kEventShouldOpenMap, std::make_shared<Location>(55.5, 37.25));
    NotificationCenter::defaultCenter().post(kEventShouldOpenMap);
    // Read straight after posting: with nothing presented the container asks for the map during
    // the post itself.
    ASSERT_EQ(asked.size(), 2u);
    ASSERT_TRUE(asked[0]);
    EXPECT_DOUBLE_EQ(asked[0]->first, 55.5);
    EXPECT_DOUBLE_EQ(asked[0]->second, 37.25);
    // An event without a location still opens the map and passes on none, not a pair of zeros.
    EXPECT_FALSE(asked[1]);
}

TEST(RevealDelegate, AFrontThatIsNoStackAlwaysAllowsThePan) {
    // The front is a plain screen with no stack whose depth could forbid the pan.
    ZTMRevealViewController reveal(std::make_shared<ViewController>(), std::make_shared<ViewController>());
    EXPECT_TRUE(reveal.revealControllerPanGestureShouldBegin(reveal));
}

}  // namespace
}  // namespace kelvra
