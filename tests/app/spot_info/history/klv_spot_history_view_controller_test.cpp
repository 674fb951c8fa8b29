// The history screen's view: the navigation-bar indicator, the back action that a mode can take,
// and the configuration handed to its module.
#include "app/spot_info/history/klv_spot_history_view_controller.h"

#include <gtest/gtest.h>

#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "pump.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// Exercises the history screen with one recording object standing in for both its module input and
// its view output. Configuration calls go from the screen to that object, loading the view raises
// the ready event, and the back button asks it whether the screen should stay. The navigation-bar
// indicator is tested without a module, on virtual time.
class RecordingHistoryModule : public KLVSpotHistoryModuleInput, public KLVSpotHistoryViewOutput {
public:
    void configureWithSpotID(const std::string& spotID) override { configured.push_back(spotID); }
    // Shares the list with the spot IDs, which makes the order of calls visible; only the latitude
    // is kept.
    void configureWithCoordinate(KLVCoordinate2D c) override { configured.push_back(std::to_string(c.latitude)); }
    void didTriggerViewReadyEvent() override { ++readyEvents; }
    // True means the module dealt with the back action itself, so the screen is not popped.
    bool handleBackAction() override { return keepScreen; }

    std::vector<std::string> configured;
    int readyEvents = 0;
    bool keepScreen = true;
};

TEST(KLVSpotHistoryViewControllerTest, NavBarIndicatorFadesInOnceAndItsItemGoesAfterFadingOut) {
    testing::ScopedVirtualClock clock;
    auto screen = std::make_shared<KLVSpotHistoryViewController>();
    screen->showThrobberInNavBar();
    const auto item = screen->navigationItem().rightBarButtonItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->customView(), screen->navBarThrobber());
    screen->showThrobberInNavBar();
    EXPECT_EQ(screen->navigationItem().rightBarButtonItem(), item) << "already shown";

    screen->hideThrobberInNavBar();
    // The flag drops at once, while the bar item stays until the fade has finished.
    EXPECT_FALSE(screen->navBarThrobberVisibled());
    // Moves virtual time past the fade; the pump then lets the pending completion run and remove
    // the item.
    clock.advance(0.2);
    pump();
    EXPECT_FALSE(screen->navigationItem().rightBarButtonItem());
    screen->hideThrobberInNavBar();  // nothing to hide
    EXPECT_FALSE(screen->navigationItem().rightBarButtonItem());
}

TEST(KLVSpotHistoryViewControllerTest, ConfigurationReachesTheModuleAndTheModuleMayKeepTheScreenOnBack) {
    auto module = std::make_shared<RecordingHistoryModule>();
    auto screen = std::make_shared<KLVSpotHistoryViewController>();
    screen->output = module;
    screen->moduleInput = module;
    screen->configureWithSpotID("42");
    screen->configureWithCoordinate({28.5, 34.5});
    EXPECT_EQ(module->configured, (std::vector<std::string>{"42", std::to_string(28.5)}));
    // Configuring with a coordinate clears the spot ID set just before.
    EXPECT_FALSE(screen->spotID()) << "the last configuration wins";

    // A pop needs a screen underneath, so the tested one is pushed onto another.
    auto root = std::make_shared<KLVSpotHistoryViewController>();
    auto navigation = std::make_shared<NavigationController>(root);
    navigation->pushViewController(screen, false);
    screen->loadViewIfNeeded();
    EXPECT_EQ(module->readyEvents, 1);
    // Called by hand before the back item is read from the navigation item.
    screen->viewWillAppear(false);
    const auto back = screen->navigationItem().leftBarButtonItem();
    ASSERT_TRUE(back);
    back->trigger();
    EXPECT_EQ(navigation->topViewController(), screen) << "the module left its mode instead";
    module->keepScreen = false;
    back->trigger();
    pump();
    EXPECT_NE(navigation->topViewController(), screen);
}

}  // namespace
}  // namespace kelvra
