// The map module where the stand-ins stood: the home's map button, the root's map (a link or a
// push, with or without a point) and the spot screen's menu all open the wired map screen.

#include <memory>

#include <gtest/gtest.h>

#include "app/entry/klv_application_screens.h"
#include "app/map/klv_map_view_controller.h"
#include "app/map/klv_new_map_assembly.h"
#include "app/map/module/klv_new_map_presenter.h"
#include "app/spot/detail/spot_detail_wireframe.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {
namespace {

class MapScreensTest : public ::testing::Test {
protected:
    void SetUp() override { KLVInstallMapModuleWiring(); }
    void TearDown() override { KLVNewMapAssembly::setModuleWiring(nullptr); }

    // The screen as a wired map: its output is the presenter, which has it as its view.
    static std::shared_ptr<KLVMapViewController> wiredMap(const std::shared_ptr<ViewController>& screen) {
        auto map = std::dynamic_pointer_cast<KLVMapViewController>(screen);
        if (!map) return nullptr;
        auto presenter = std::dynamic_pointer_cast<KLVNewMapPresenter>(map->output());
        if (!presenter || presenter->view.lock() != map || map->moduleInput() != presenter) return nullptr;
        return map;
    }
};

TEST_F(MapScreensTest, TheHomeAndTheRootOpenTheWiredMap) {
    auto home = wiredMap(KLVApplicationMainScreens().map());
    ASSERT_TRUE(home);
    EXPECT_FALSE(home->spotViewModel());

    const auto root = KLVApplicationRootScreens();
    auto onPoint = wiredMap(root.map(std::make_pair(36.0, -5.6)));
    ASSERT_TRUE(onPoint);
    ASSERT_TRUE(onPoint->spotViewModel());
    EXPECT_DOUBLE_EQ(onPoint->spotViewModel()->lat, 36.0);
    EXPECT_DOUBLE_EQ(onPoint->spotViewModel()->lon, -5.6);
    auto nowhere = wiredMap(root.map(std::nullopt));
    ASSERT_TRUE(nowhere);
    EXPECT_FALSE(nowhere->spotViewModel());
}

TEST_F(MapScreensTest, TheSpotMenuPushesTheWiredMap) {
    auto nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
    SpotDetailWireframe wireframe;
    wireframe.navController = nav;
    KLVSpotViewModel spot;
    spot.ID = "42";
    wireframe.openMapWithSpotViewModel(spot, {Date(100), Date(200)}, 1);
    auto map = wiredMap(nav->viewControllers().back());
    ASSERT_TRUE(map);
    EXPECT_EQ(map->spotViewModel()->ID, "42");
    EXPECT_EQ(map->selectedTimeColumnIndex, 1);
}

}  // namespace
}  // namespace kelvra
