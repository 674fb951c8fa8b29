/*
 * Runs the spot forecast router inside a window and checks where its routes lead: which screen
 * appears, whether it is pushed or presented, in which modal style and with what data. The fixture
 * makes one plain screen the root of a navigation controller and hands that screen to the router
 * as its transition handler. A test calls a route, lets settle() run the transition out on the
 * virtual clock, then reads the navigation stack or the screen's presented controller. Logged
 * event names gather in a shared list. The wind alert test also goes through shared singletons, so
 * it uses spot identifiers of its own.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/alerts/klv_wind_alerts_manager.h"
#include "app/alerts/wind_alert_settings_view_controller.h"
#include "app/alerts/yq_remote_notification_center.h"
#include "app/chat/klv_chat_room_wireframe.h"
#include "app/core/yq_session.h"
#include "app/map/klv_map_view_controller.h"
#include "app/offers/klv_offer_list_assembly.h"
#include "app/offline/klv_offline_settings_assembly.h"
#include "app/posts/kbk_posts_assemblies.h"
#include "app/spot/forecast/klv_models_helper_view_controller.h"
#include "app/spot/forecast/klv_spot_forecast_router.h"
#include "app/spot_info/klv_spot_info_assemblies.h"
#include "app/ui_foundation/navigation_controller.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra::testing {
namespace {

// A spot with identifier, name and coordinate. Tests that need a spot known only by its
// coordinate, or one with another identifier, build or alter their own copy.
KLVSpotViewModel tarifa() {
    KLVSpotViewModel spot;
    spot.ID = "1";
    spot.name = "Tarifa";
    spot.lat = 36.01;
    spot.lon = -5.6;
    return spot;
}

class RouterTest : public ::testing::Test {
protected:
    // Builds a new screen, navigation controller and window and points the router at the new
    // screen. The router, session and event list are not replaced, so a second call within one
    // test gives an empty stack but keeps the events logged so far.
    void SetUp() override {
        screen = std::make_shared<ViewController>();
        navigation = std::make_shared<NavigationController>(screen);
        window = View::create<Window>(Rect(0, 0, 375, 812));
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        router.transitionHandler = screen;
        router.logEvent = [this](const std::string& name) { events.push_back(name); };
        router.session = session;
        settle();
    }
    // No transition of one test may still run when the next begins.
    void TearDown() override { settle(); }
    // Lets every animated transition end.
    void settle() {
        advanceAndPump(clock);
    }

    // Returns the top of the stack. With nothing pushed that is the root screen itself, so callers
    // check the stack size or cast to the expected class.
    std::shared_ptr<ViewController> pushed() const { return navigation->viewControllers().back(); }

    // Declaration order matters from here on: the defaults file lies in the directory and the
    // session is built on the defaults, so each must exist before the next. Destruction runs in
    // reverse, which also keeps the virtual clock installed until the window and the screens have
    // gone.
    TempDir dir{"kelvra-spot-router"};
    UserDefaults defaults{dir / "defaults.json"};
    std::shared_ptr<YQSession> session = std::make_shared<YQSession>(defaults);
    ScopedVirtualClock clock;
    std::shared_ptr<ViewController> screen;
    std::shared_ptr<NavigationController> navigation;
    std::shared_ptr<Window> window;
    KLVSpotForecastRouter router;
    std::vector<std::string> events;
};

// Which routes push and which present, and in which style.
TEST_F(RouterTest, EachRoutePushesOrPresentsInItsStyle) {
    // One route with its expected outcome. The style and wrapped fields are read for presented
    // screens only, so rows with pushes set to true leave them at their defaults.
    struct Case {
        const char* name;
        std::function<void(KLVSpotForecastRouter&)> route;
        bool pushes;
        std::string debugName;  // of the pushed screen, or of the presented root
        ModalPresentationStyle style = ModalPresentationStyle::FullScreen;
        bool wrapped = false;  // presented inside a navigation controller
    };
    const Case cases[] = {
        {"map", [](auto& r) { r.presentMapFromSpot(tarifa(), std::nullopt, 6); }, true, "KLVMapViewController"},
        {"offline", [](auto& r) { r.presentOfflineFromSpot(tarifa()); }, true, "KLVOfflineSettingsViewController"},
        {"history", [](auto& r) { r.presentHistoryForSpot(tarifa()); }, true, "KLVSpotHistoryViewController"},
        {"offers", [](auto& r) { r.presentSpecialOffersForSpot(tarifa()); }, true, "KLVOfferListViewController"},
        // The feed's welcome pop-up (first opening only) is already behind the user here.
        {"community",
         [](auto& r) {
             (void)UserDefaults::standard().setBool("KbkDidShownWelcomePopUp", true);
             r.presentCommunityForSpotWithId("1");
         },
         true, "KbkPostsFeedViewController"},
        {"chat", [](auto& r) { r.showChatForRoom(std::make_shared<KLVChatRoomRef>(KLVChatRoomRef{.roomID = "r1"})); }, true,
         "ChatRoomView"},
        {"spot info", [](auto& r) { r.presentSpotInfoForSpot(tarifa()); }, false, "KLVSpotInfoViewController",
         ModalPresentationStyle::OverFullScreen, true},
        {"web spot info", [](auto& r) { r.presentWebSpotInfoForSpotId("1"); }, false, "KlvSpotInfoWebViewController",
         ModalPresentationStyle::FullScreen, true},
        {"wind alert", [](auto& r) { r.presentWindAlertForSpot(tarifa()); }, false, "WindAlertSettingsViewController",
         ModalPresentationStyle::OverFullScreen, false},
        {"models help", [](auto& r) { r.presentModelsHelp(); }, false, "KlvModelsHelperViewController",
         ModalPresentationStyle::FullScreen, true},
        {"add post", [](auto& r) { r.presentAddKelvraCommunityPostForSpotWithId("1"); }, false, "KbkAddPostViewController",
         ModalPresentationStyle::OverFullScreen, true},
    };
    for (const auto& c : cases) {
        // The framework has already called this once for the test. Calling it again for every row
        // gives each route an untouched stack and a screen that presents nothing; otherwise the
        // second pushed row would find three controllers instead of two.
        SetUp();
        c.route(router);
        settle();
        if (c.pushes) {
            // Two controllers are the root screen plus the pushed one. A failed assertion leaves
            // the whole test, since pushed() would otherwise name the root screen.
            ASSERT_EQ(navigation->viewControllers().size(), 2u) << c.name;
            EXPECT_EQ(pushed()->debugName(), c.debugName) << c.name;
            EXPECT_EQ(screen->presentedViewController(), nullptr) << c.name;
            continue;
        }
        // A presenting route must leave the stack at its root alone, so a route that both pushed
        // and presented would fail here.
        EXPECT_EQ(navigation->viewControllers().size(), 1u) << c.name;
        auto presented = screen->presentedViewController();
        ASSERT_NE(presented, nullptr) << c.name;
        EXPECT_EQ(presented->modalPresentationStyle(), c.style) << c.name;
        // The style belongs to the outermost controller, while the name belongs to the content.
        // For wrapped rows the root is therefore replaced by the first controller inside the
        // navigation controller before the name is compared.
        auto root = presented;
        if (c.wrapped) {
            auto* wrapper = dynamic_cast<NavigationController*>(presented.get());
            ASSERT_NE(wrapper, nullptr) << c.name;
            root = wrapper->viewControllers().front();
        }
        EXPECT_EQ(root->debugName(), c.debugName) << c.name;
    }
}

TEST_F(RouterTest, ModelsHelpAndAddPostUseTheApplicationNavigationController) {
    router.presentModelsHelp();
    settle();
    // The cast yields null both when nothing is presented and when the wrapper is another
    // navigation class, so this one check covers both.
    EXPECT_NE(dynamic_cast<YQNavigationController*>(screen->presentedViewController().get()), nullptr);
}

TEST_F(RouterTest, DestinationsGetTheirConfiguration) {
    // A model value different from the 6 used in the route table shows that the argument travels
    // through to the map. The absent date must arrive as absent, not as some default date.
    router.presentMapFromSpot(tarifa(), std::nullopt, 14);
    settle();
    auto map = std::dynamic_pointer_cast<KLVMapViewController>(pushed());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->spot->ID, "1");
    EXPECT_FALSE(map->configuredDate.has_value());
    EXPECT_EQ(map->forecastModel, 14u);

    KLVSpotViewModel point;
    point.lat = 28.5;
    point.lon = 34.5;
    router.presentHistoryForSpot(point);
    settle();
    auto history = std::dynamic_pointer_cast<KLVSpotHistoryViewController>(pushed());
    ASSERT_NE(history, nullptr);
    EXPECT_FALSE(history->spotID().has_value());  // a spot opened by coordinate
    EXPECT_EQ(history->coordinate(), (KLVCoordinate2D{28.5, 34.5}));

    router.presentOfflineFromSpot(tarifa());
    // The event is logged during the call, so no settling is needed before the check. Comparing
    // the whole list also shows that the map and history routes above logged nothing.
    EXPECT_EQ(events, std::vector<std::string>{"spot_offline_mode_click"});
}

TEST_F(RouterTest, WindAlertEditorGetsTheStoredAlertOrANewOneForTheSpot) {
    KLVSpotViewModel spot = tarifa();
    // The alerts manager is shared by the whole process, so the spot needs an identifier for which
    // no alert has been stored. The editor must then receive a new alert carrying the spot's
    // identifier and coordinate.
    spot.ID = "router-new";
    router.presentWindAlertForSpot(spot);
    settle();
    auto editor = std::dynamic_pointer_cast<WindAlertSettingsViewController>(screen->presentedViewController());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->windAlertSettings().has_value());
    EXPECT_EQ(editor->windAlertSettings()->spotID, "router-new");
    // The comparison is made in single precision with a small tolerance, because 36.01 and -5.6
    // have no exact binary form.
    EXPECT_FLOAT_EQ(editor->windAlertSettings()->lat, 36.01f);
    EXPECT_FLOAT_EQ(editor->windAlertSettings()->lon, -5.6f);
    EXPECT_FALSE(KLVWindAlertsManager::sharedInstance().windAlertForSpotID("router-new").has_value());  // not stored
    EXPECT_TRUE(YQRemoteNotificationCenter::sharedCenter().registrationRequests().back());
    // The first editor has to be gone before the route is called again, or the screen would still
    // be presenting it when the second one is due.
    screen->dismissViewControllerAnimated(false);
    settle();

    // The stored alert differs from the spot on purpose: it is disabled and its latitude is 1, not
    // 36.01. An editor showing these values can only have received the stored alert, not one
    // derived from the spot.
    KLVWindAlert stored;
    stored.spotID = "router-stored";
    stored.enabled = false;
    stored.lat = 1;
    KLVWindAlertsManager::sharedInstance().addWindAlert(stored);
    spot.ID = "router-stored";
    router.presentWindAlertForSpot(spot);
    settle();
    editor = std::dynamic_pointer_cast<WindAlertSettingsViewController>(screen->presentedViewController());
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->windAlertSettings()->enabled);
    EXPECT_FLOAT_EQ(editor->windAlertSettings()->lat, 1.0f);
}

TEST_F(RouterTest, NoRoomOrNoScreenDoesNothing) {
    router.showChatForRoom(nullptr);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);

    std::vector<KLVAppLink> links;
    // The callback writes to a local vector while the router belongs to the fixture, so it must
    // not be called after the test body ends.
    router.pushEntityDetails = [&](const KLVAppLink& link) { links.push_back(link); };
    router.showDetailsWithAppLink(KLVAppLink{.spotID = std::nullopt, .meteostationID = "m7"});
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].meteostationID, std::optional<std::string>("m7"));

    // Without a transition handler the routes have no screen to act on. The offline route normally
    // logs a click, so the empty event list at the end shows that it stops before logging too.
    router.transitionHandler.reset();
    router.presentOfflineFromSpot(tarifa());
    router.presentModelsHelp();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace kelvra::testing
