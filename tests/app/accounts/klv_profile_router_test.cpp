// The profile router in a window: the registration screen over the main stack when no screen is
// given, the follow-up of a presentation run once after its screen has closed (and none for a
// presentation without one), "sign_in_any" once per log-in, and the own profile pushed without
// animation for the signed-in id.

#include <gtest/gtest.h>

#include "app/accounts/klv_profile_router.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

class ProfileRouterTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_shared<Window>(Rect(0, 0, 375, 812));
        navigation = std::make_shared<NavigationController>(std::make_shared<ViewController>());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        router = std::make_shared<KLVProfileRouter>(nullptr, navigation, [this](ViewController* from) {
            presentedFrom.push_back(from);
            auto screen = std::make_shared<ViewController>();
            std::weak_ptr<ViewController> weakScreen = screen;
            router->setRegistrationDismisser([this, weakScreen](std::function<void()> closed) {
                events.push_back("dismiss");
                if (auto shown = weakScreen.lock()) shown->dismissViewControllerAnimated(true, std::move(closed));
            });
            if (from) from->presentViewController(screen, true);
        });
        router->setEventLogger([this](const std::string& event) { events.push_back(event); });
        router->setUserIDProvider([] { return std::optional<std::string>("me"); });
        router->setProfileScreenMaker([this](const std::string& userID) {
            events.push_back("profile " + userID);
            return std::make_shared<ViewController>();
        });
        settle();
    }
    void settle() {
        for (int frame = 0; frame < 60; ++frame) {
            window->layoutIfNeeded();
            clock.advance(1.0 / 60);
            pump();
        }
    }

    testing::ScopedVirtualClock clock;
    std::shared_ptr<Window> window;
    std::shared_ptr<NavigationController> navigation;
    std::shared_ptr<KLVProfileRouter> router;
    std::vector<ViewController*> presentedFrom;
    std::vector<std::string> events;
};

TEST_F(ProfileRouterTest, SignInClosesTheScreenThenRunsItsBlockOnce) {
    router->showRegistrationWithSuccessBlock([this] { events.push_back("block"); }, nullptr);
    settle();
    ASSERT_EQ(presentedFrom, std::vector<ViewController*>{navigation.get()});
    ASSERT_TRUE(navigation->presentedViewController());

    router->didSignIn();
    EXPECT_EQ(events, (std::vector<std::string>{"dismiss", "sign_in_any"})) << "the block waits for the closing";
    settle();
    EXPECT_FALSE(navigation->presentedViewController());
    EXPECT_EQ(events, (std::vector<std::string>{"dismiss", "sign_in_any", "block"}));

    // A later presentation without a block (the second-day prompt) runs none.
    events.clear();
    router->showRegistrationFromVC(navigation.get());
    settle();
    router->didSignIn();
    settle();
    EXPECT_EQ(events, (std::vector<std::string>{"dismiss", "sign_in_any"}));
}

TEST_F(ProfileRouterTest, ShowProfilePushesTheOwnProfileWithoutAnimation) {
    router->showProfile();
    // No animation: on the stack before any frame passes.
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_EQ(navigation->topViewController(), router->profileViewController());
    EXPECT_EQ(events, std::vector<std::string>{"profile me"});
}

TEST_F(ProfileRouterTest, APlainDismisserStillRunsTheFollowUp) {
    int closings = 0;
    router->showRegistrationWithSuccessBlock([this] { events.push_back("block"); }, nullptr);
    router->setRegistrationDismisser([&closings] { ++closings; });
    router->didSignIn();
    EXPECT_EQ(closings, 1);
    EXPECT_EQ(events.back(), "sign_in_any");
    EXPECT_NE(std::find(events.begin(), events.end(), "block"), events.end());
}

}  // namespace
}  // namespace kelvra
