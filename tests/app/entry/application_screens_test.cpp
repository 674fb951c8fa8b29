// The screens the root and the home open, as the program assembles them: every route is set, none
// answers with a bare titled screen, and a web page event presents the in-app web page screen.

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/klv_push_open_web_context.h"
#include "app/entry/klv_application_screens.h"
#include "app/map/klv_new_map_assembly.h"
#include "app/root/ztm_reveal_view_controller.h"
#include "app/ui_foundation/navigation_controller.h"
#include "app/ui_foundation/screens/web_view_view_controller.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/window.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

class ApplicationScreens : public ::testing::Test {
protected:
    void SetUp() override { KLVInstallMapModuleWiring(); }
    void TearDown() override { KLVNewMapAssembly::setModuleWiring(nullptr); }

    // A screen of its own kind: neither missing nor a plain titled base screen or view controller.
    static void expectRealScreen(const std::string& route, const std::shared_ptr<ViewController>& screen) {
        ASSERT_TRUE(screen) << route;
        const auto& type = typeid(*screen);
        EXPECT_NE(type, typeid(KLVBaseViewController)) << route;
        EXPECT_NE(type, typeid(ViewController)) << route;
    }

    testing::ScopedVirtualClock clock;
};

TEST_F(ApplicationScreens, NoRouteOfTheRootOrTheHomeOpensAStandIn) {
    const auto root = KLVApplicationRootScreens();
    ASSERT_TRUE(root.chat && root.spot && root.spotForecast && root.map && root.web);
    expectRealScreen("root chat", root.chat(KLVChatRoomRef{"chat-spot-1", "Tarifa", "1"}));
    expectRealScreen("root spot", root.spot("1"));
    expectRealScreen("root spot forecast", root.spotForecast("1"));
    expectRealScreen("root map", root.map(std::nullopt));
    expectRealScreen("root web", root.web("https://example.org/guide", "Guide"));

    const auto home = KLVApplicationMainScreens();
    ASSERT_TRUE(home.map && home.search && home.spot && home.station && home.place && home.community);
    expectRealScreen("home map", home.map());
    expectRealScreen("home search", home.search());
    expectRealScreen("home spot", home.spot("1"));
    expectRealScreen("home station", home.station("1"));
    expectRealScreen("home place", home.place(36.0, -5.6, "Tarifa"));
    expectRealScreen("home community", home.community());
}

TEST_F(ApplicationScreens, AWebPageEventPresentsTheWebPageScreenInItsOwnStack) {
    auto window = View::create<Window>(Rect(0, 0, 375, 812));
    auto nav = YQNavigationController::create(std::make_shared<ViewController>());
    auto reveal = std::make_shared<ZTMRevealViewController>(std::make_shared<ViewController>(), nav,
                                                            KLVApplicationRootScreens());
    reveal->setYqNavigationController(nav);
    window->setRootViewController(reveal);
    window->makeKeyAndVisible();
    NotificationCenter::defaultCenter().post(
        kEventShouldOpenWeb, std::make_shared<KLVPushOpenWebContext>(KLVPushOpenWebContext{"https://example.org/guide", "Guide"}));
    for (int i = 0; i < 20; ++i) {
        clock.advance(0.05);
        while (RunLoop::runPending() > 0) {
        }
    }
    auto stack = std::dynamic_pointer_cast<NavigationController>(reveal->presentedViewController());
    ASSERT_TRUE(stack);
    auto page = std::dynamic_pointer_cast<WebViewViewController>(stack->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title(), "GUIDE");
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    window->setRootViewController(nullptr);
}

}  // namespace
}  // namespace kelvra
