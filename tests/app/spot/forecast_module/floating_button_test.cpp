#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/spot/forecast/klv_spot_forecast_floating_button.h"

namespace kelvra {
namespace {

TEST(SpotForecastFloatingButton, ShownOnlyWithTheExperimentOn) {
    struct Case {
        bool on, forced;
        std::int64_t appearances;
        bool shown;
    };
    for (const Case& c : std::vector<Case>{{false, true, 2, false},
                                           {false, true, 5, false},
                                           {true, false, 2, true},
                                           {true, false, 1, false},
                                           {true, false, 3, false},
                                           {true, true, 7, true}}) {
        EXPECT_EQ(KLVSpotForecastFloatingButton::isEnabled({c.on, c.forced}, c.appearances), c.shown)
            << c.on << c.forced << " " << c.appearances;
    }
}

TEST(SpotForecastFloatingButton, SitsTwentyThreePointsInsideTheBottomRightCorner) {
    const Point centre = KLVSpotForecastFloatingButton::centerIn(Rect(10, 20, 375, 667), Size(56, 40));
    EXPECT_DOUBLE_EQ(centre.x, 385 - 28 - 23);
    EXPECT_DOUBLE_EQ(centre.y, 687 - 20 - 23);
    EXPECT_EQ(std::string(KLVSpotForecastFloatingButton::imageName(1)), "floating_button_light_theme");
    EXPECT_EQ(std::string(KLVSpotForecastFloatingButton::imageName(0)), "floating_button");
}

}  // namespace
}  // namespace kelvra

#include "app/spot/forecast/klv_spot_forecast_view_controller.h"

namespace kelvra {
namespace {

TEST(SpotForecastModuleAssembly, WiresTheRolesAndDecidesTheButtonOnLoad) {
    auto module = KLVSpotForecastModule::assemble(nullptr);
    EXPECT_EQ(module.view->output, module.presenter);
    EXPECT_EQ(module.presenter->view.lock(), module.view);
    EXPECT_EQ(module.presenter->router, module.router);

    int appearances = 1;  // the next load is the second appearance
    module.view->floatingButtonFlags = {true, false};
    module.view->incrementAppearanceCount = [&] { return ++appearances; };
    module.view->loadViewIfNeeded();
    EXPECT_TRUE(module.view->floatingButtonEnabled());
    EXPECT_EQ(appearances, 2);
    module.view->loadViewIfNeeded();  // once per loaded view
    EXPECT_EQ(appearances, 2);

    ASSERT_TRUE(module.view->floatingButton());
    module.view->view()->setFrame(Rect(0, 0, 375, 667));
    module.view->viewWillLayoutSubviews();
    const Rect frame = module.view->floatingButton()->frame();
    EXPECT_DOUBLE_EQ(frame.maxX(), 375 - 23);
    EXPECT_DOUBLE_EQ(frame.maxY(), 667 - 23);

    std::vector<std::string> events;
    module.view->logEvent = [&](const std::string& name) { events.push_back(name); };
    module.view->floatingButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_EQ(events, std::vector<std::string>{"scroll_down_taped"});
}

TEST(SpotForecastModuleAssembly, NoButtonWhileTheExperimentIsOff) {
    auto module = KLVSpotForecastModule::assemble(nullptr);
    module.view->floatingButtonFlags = {false, true};
    module.view->incrementAppearanceCount = [] { return 2; };
    module.view->loadViewIfNeeded();
    EXPECT_FALSE(module.view->floatingButtonEnabled());
    EXPECT_FALSE(module.view->floatingButton());
}

}  // namespace
}  // namespace kelvra
