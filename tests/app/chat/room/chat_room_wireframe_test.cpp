// The room's ways out: the author's profile over full screen in its own stack, the add-report
// screen only for a spot the store holds (the event is logged either way), and the spot's forecast
// on the room's own stack.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/analytics/klv_event_logger_new.h"
#include "app/chat/klv_chat_room_wireframe.h"
#include "app/core/klv_screen_routes.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// Puts a plain room screen inside a navigation stack in a visible window, so that the wireframe
// has something real to present on and push to. Logged event names are collected in order in
// `events`.
class ChatRoomWireframeTest : public ::testing::Test {
protected:
    void SetUp() override {
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        wireframe.setTransitionHandler(room);
        (void)KLVEventLoggerNew::logger();  // made first: making it may replace the sink
        // The sink captures this fixture and is held statically, so TearDown has to remove it
        // before the fixture is destroyed. It is set ahead of settle(), so an event logged while
        // the window settles would also land in `events`.
        KLVEventLoggerNew::setEventSink([this](const std::string& name, Date, const nlohmann::json&) { events.push_back(name); });
        settle();
    }
    void TearDown() override {
        // Pending work runs first, while the sink and the screen makers are still in place.
        settle();
        KLVEventLoggerNew::setEventSink(nullptr);
        // The maker and the opener are static and their lambdas refer to locals of a test that has
        // ended. Left set, they would be called with dangling references by a later test.
        KLVScreenRoutes::setProfileScreenMaker(nullptr);
        KLVScreenRoutes::setSpotOpener(nullptr);
    }
    void settle() {
        advanceAndPump(clock);
    }

    // Members are built in this order and destroyed in reverse: the clock exists before any view
    // and outlives them all, and the room must exist before the navigation controller that takes
    // it as its root.
    testing::ScopedVirtualClock clock;
    std::shared_ptr<ViewController> room = std::make_shared<ViewController>();
    std::shared_ptr<NavigationController> navigation = std::make_shared<NavigationController>(room);
    std::shared_ptr<Window> window = View::create<Window>(Rect(0, 0, 375, 812));
    KLVChatRoomWireframe wireframe;
    std::vector<std::string> events;
};

TEST_F(ChatRoomWireframeTest, ProfileOpensOverFullScreenInItsOwnStack) {
    std::vector<std::string> asked;
    auto profile = std::make_shared<ViewController>();
    KLVScreenRoutes::setProfileScreenMaker([&](const std::string& userID) {
        asked.push_back(userID);
        return profile;
    });
    wireframe.presentProfileScreenForUser("1001");
    settle();
    EXPECT_EQ(asked, std::vector<std::string>{"1001"});
    auto stack = std::dynamic_pointer_cast<NavigationController>(room->presentedViewController());
    // Stops the test here if nothing was presented or it is not a navigation controller, since the
    // next lines dereference it.
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->modalPresentationStyle(), ModalPresentationStyle::OverFullScreen);
    EXPECT_EQ(stack->viewControllers().front(), profile);
}

TEST_F(ChatRoomWireframeTest, AddReportForASpotTheStoreLacksLogsAndOpensNothing) {
    wireframe.presentAddReportVcForSpotId("987654321");
    settle();
    // The whole list is compared, so this also proves that no second event was logged.
    EXPECT_EQ(events, std::vector<std::string>{"add_report_chat"});
    EXPECT_EQ(room->presentedViewController(), nullptr);
}

TEST_F(ChatRoomWireframeTest, ForecastGoesOnTheRoomsStackAndNothingWithoutAHandler) {
    std::vector<std::string> opened;
    KLVScreenRoutes::setSpotOpener([&](const std::string& spotID, NavigationController& nav, bool animated) {
        // Comparing addresses tells the room's own navigation controller from another one, which a
        // check on the type could not do.
        opened.push_back(spotID + (&nav == navigation.get() ? " on room stack" : " elsewhere") + (animated ? " animated" : ""));
    });
    wireframe.presentForecastForSpotId("7");
    // There is no settle() before this check: the opener has to be called before
    // presentForecastForSpotId returns.
    EXPECT_EQ(opened, std::vector<std::string>{"7 on room stack animated"});

    KLVChatRoomWireframe orphan;  // its screen is gone
    orphan.presentForecastForSpotId("8");
    orphan.presentProfileScreenForUser("1");
    // The count is still 1 from spot 7, so the request for spot 8 never reached the opener.
    EXPECT_EQ(opened.size(), 1u);
}

}  // namespace
}  // namespace kelvra
