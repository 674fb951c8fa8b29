// The screens the root and the home open, as the program assembles them: every route is set and none
// answers with a bare titled screen.

#include <memory>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "app/entry/klv_application_screens.h"
#include "app/map/klv_new_map_assembly.h"
#include "app/ui_foundation/base_view_controller.h"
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
        const ViewController& shown = *screen;
        const auto& type = typeid(shown);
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
    expectRealScreen("home place", home.place({36.0, -5.6}, "Tarifa"));
    expectRealScreen("home community", home.community());
}

}  // namespace
}  // namespace kelvra
