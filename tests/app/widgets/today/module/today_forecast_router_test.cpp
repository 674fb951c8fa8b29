// The today forecast widget's router on a real navigation stack: the spot, the settings and the
// spots-only search screen with the widget as its output, and closing the search.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ui_foundation/navigation_controller.h"
#include "app/widgets/today/module/klv_today_forecast_widget.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// Has nothing to override; the test only checks that this very object arrives as the search
// module's output.
class SearchListener final : public KLVSearchModuleOutput {};

class TodayRouterTest : public ::testing::Test {
protected:
    // The screen factories keep what they create in the fixture's members, so a test can compare
    // it with the top of the stack, and a null member shows that the factory was not called.
    // Showing a spot only records its ID and pushes nothing.
    void SetUp() override {
        KLVTodayForecastWidgetRouter::Screens screens;
        screens.showSpot = [this](const KLVSpotViewModel& spot, NavigationController&) { shown.push_back(spot.ID); };
        screens.settings = [this] {
            settings = std::make_shared<ViewController>();
            return settings;
        };
        screens.search = [this] {
            search = std::make_shared<KLVSearchViewController>();
            return search;
        };
        router = std::make_shared<KLVTodayForecastWidgetRouter>(screens);
        router->transitionHandler = host;
        nav = YQNavigationController::create(host);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        settle();
    }
    // Lets pending transitions finish while the window and the controllers still exist.
    void TearDown() override { settle(); }
    // Has to follow each push or pop before the top controller is read, because transitions run on
    // the virtual clock.
    void settle() {
        advanceAndPump(clock);
    }

    // Declared first, so it is in place before the window is created and is destroyed after it.
    testing::ScopedVirtualClock clock;
    std::shared_ptr<Window> window = View::create<Window>(Rect(0, 0, 375, 812));
    std::shared_ptr<ViewController> host = std::make_shared<ViewController>();
    std::shared_ptr<YQNavigationController> nav;
    std::shared_ptr<KLVTodayForecastWidgetRouter> router;
    std::shared_ptr<ViewController> settings;
    std::shared_ptr<KLVSearchViewController> search;
    std::vector<std::string> shown;
};

TEST_F(TodayRouterTest, OpensScreensOnTheHostsStack) {
    KLVSpotViewModel spot;
    spot.ID = "7";
    router->showSpotDetailsForSpot(spot);
    EXPECT_EQ(shown, std::vector<std::string>{"7"});

    router->presentSettings();
    settle();
    EXPECT_EQ(nav->topViewController(), settings);
    // Returns to the host so that the search screen starts from the same stack as the settings
    // did.
    nav->popViewControllerAnimated(false);
    settle();

    auto listener = std::make_shared<SearchListener>();
    router->presentSearchSpotWithDelegate(listener);
    settle();
    ASSERT_EQ(nav->topViewController(), search);
    EXPECT_EQ(search->moduleInput()->moduleOutput(), listener);
    EXPECT_EQ(search->moduleInput()->allowedSearchType(), 1) << "spots only";
    router->popSearchViewController();
    settle();
    EXPECT_EQ(nav->topViewController(), host);
}

TEST_F(TodayRouterTest, WithoutAHostOpensNothing) {
    // Without a host to push onto, the router must not even create the screens, which the null
    // members confirm.
    router->transitionHandler.reset();
    router->presentSettings();
    router->presentSearchSpotWithDelegate({});
    EXPECT_FALSE(settings);
    EXPECT_FALSE(search);
}

}  // namespace
}  // namespace kelvra
