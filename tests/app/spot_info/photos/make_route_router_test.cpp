/*
 * Checks how a router turns a coordinate into a route in a maps app: it builds an address for each
 * kind of navigator, keeps the kinds that can be opened, and then shows a sheet, opens the only
 * kind at once, or does nothing. The fixture hands the router an environment of lambdas over its
 * own fields, so a test sets flags to steer the router and reads opened and events to see what it
 * did. Presentation needs a visible window and a settle() after each step before the screen is
 * inspected.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/spot_info/klv_make_route_router.h"
#include "platform/foundation/localized_strings.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// Both values are exact in binary, so the six-decimal text in the expected addresses involves no
// rounding.
constexpr KLVCoordinate2D kBiarritz{43.5, -1.25};

class MakeRouteRouterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sheet's titles come from this table, so it is installed before a router is asked for
        // a sheet.
        LocalizedStrings::install(std::make_shared<const LocalizedStrings>(LocalizedStrings::fromJson(
            {{"Localizable",
              {{"navi_app_yandex_navi", "Yandex Navigator"}, {"navi_app_apple_maps", "Apple Maps"},
               {"navi_app_google_maps", "Google Maps"}, {"cancel", "Cancel"}}}},
            "en")));
        // The sheet is presented from this controller, which therefore has to be in a visible
        // window first.
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        settle();
    }
    void TearDown() override {
        // Work still pending runs before the strings are taken away, as it may look up a title.
        settle();
        LocalizedStrings::install(nullptr);
    }
    void settle() {
        advanceAndPump(clock);
    }

    // The system's rule for web addresses; `yandexInstalled` adds the navigator's own scheme.
    KLVMakeRouteEnvironment environment() {
        // The lambdas capture the fixture and read its fields when called, not when the router is
        // built. A test can therefore change pad, light or userLocation after making the router
        // and still see the effect.
        KLVMakeRouteEnvironment e;
        e.canOpenURL = [this](const std::string& url) {
            // rfind with position 0 matches only at the start, so this is a prefix test. The
            // navigator's scheme depends on the flag, http and https are accepted, and other
            // schemes are refused.
            if (url.rfind("yandexnavi:", 0) == 0) return yandexInstalled;
            return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
        };
        e.openURL = [this](const std::string& url) { opened.push_back(url); };
        e.authorisedLocation = [this] { return userLocation; };
        e.isPad = [this] { return pad; };
        e.lightColorTheme = [this] { return light; };
        e.logEvent = [this](const std::string& name) { events.push_back(name); };
        return e;
    }
    std::shared_ptr<KLVMakeRouteRouter> router() { return std::make_shared<KLVMakeRouteRouter>(screen, environment()); }
    // Null when nothing is presented, and also when what is presented is not an alert.
    std::shared_ptr<AlertController> sheet() const {
        return std::dynamic_pointer_cast<AlertController>(screen->presentedViewController());
    }
    static std::vector<std::string> titles(const AlertController& alert) {
        std::vector<std::string> out;
        for (const auto& action : alert.actions()) out.push_back(action->title());
        return out;
    }

    testing::ScopedVirtualClock clock;
    std::shared_ptr<Window> window = View::create<Window>(Rect(0, 0, 375, 812));
    std::shared_ptr<ViewController> screen = std::make_shared<ViewController>();
    bool yandexInstalled = false;
    bool pad = false;
    bool light = false;
    // Unset means the position is unknown or not permitted to the router; the Google address then
    // has no origin part.
    std::optional<KLVCoordinate2D> userLocation;
    std::vector<std::string> opened;
    std::vector<std::string> events;
};

TEST_F(MakeRouteRouterTest, RouteAddressesWriteSixDecimalsLatitudeFirst) {
    auto r = router();
    EXPECT_EQ(r->p_urlToLocation(kBiarritz, KLVNavigatorType::yandexNavi),
              std::optional<std::string>("yandexnavi://build_route_on_map?lat_to=43.500000&lon_to=-1.250000"));
    EXPECT_EQ(r->p_urlToLocation(kBiarritz, KLVNavigatorType::appleMaps),
              std::optional<std::string>("http://maps.apple.com/maps?daddr=43.500000,-1.250000"));
    EXPECT_EQ(r->p_urlToLocation(kBiarritz, KLVNavigatorType::googleMaps),
              std::optional<std::string>("https://www.google.com/maps/dir/?api=1&destination=43.500000,-1.250000"));
    // With a known position the Google address gains an origin: 43.48 becomes 43.480000 and
    // -1.5586 becomes -1.558600.
    userLocation = KLVCoordinate2D{43.48, -1.5586};
    EXPECT_EQ(r->p_urlToLocation(kBiarritz, KLVNavigatorType::googleMaps),
              std::optional<std::string>(
                  "https://www.google.com/maps/dir/?api=1&destination=43.500000,-1.250000&origin=43.480000,-1.558600"));
    // Kind 2 has no address, and neither has a coordinate with a NaN latitude; both give none
    // instead of a malformed address.
    EXPECT_FALSE(r->p_urlToLocation(kBiarritz, 2));
    EXPECT_FALSE(r->p_urlToLocation({NAN, 1}, KLVNavigatorType::appleMaps));
}

TEST_F(MakeRouteRouterTest, TheSheetOffersTheOpenableKindsInOrderThenCancel) {
    struct Case {
        const char* name;
        bool yandex;
        bool pad;
        // Kinds 1, 3 and 4 pair with the titles Yandex Navigator, Apple Maps and Google Maps;
        // Cancel is a title without a kind.
        std::vector<int> kinds;
        std::vector<std::string> titles;
        AlertController::Style style;
    };
    const Case cases[] = {
        {"web maps only, phone", false, false, {3, 4}, {"Apple Maps", "Google Maps", "Cancel"},
         AlertController::Style::ActionSheet},
        {"navigator installed, tablet", true, true, {1, 3, 4},
         {"Yandex Navigator", "Apple Maps", "Google Maps", "Cancel"}, AlertController::Style::Alert},
    };
    // The same screen serves both cases, so each one ends by choosing Cancel and settling, which
    // leaves nothing presented for the next. Cancelling opens no address and logs no event.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        yandexInstalled = c.yandex;
        pad = c.pad;
        auto r = router();
        EXPECT_EQ(r->p_checkAvailableNavi(kBiarritz), c.kinds);
        r->makeRouteToLocation(kBiarritz);
        settle();
        auto alert = sheet();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->preferredStyle(), c.style);
        EXPECT_FALSE(alert->alertTitle());
        EXPECT_FALSE(alert->message());
        EXPECT_EQ(titles(*alert), c.titles);
        EXPECT_EQ(alert->actions().back()->style(), AlertAction::Style::Cancel);
        EXPECT_TRUE(opened.empty());
        alert->chooseAction(*alert->actions().back());
        settle();
        EXPECT_FALSE(screen->presentedViewController());
        EXPECT_TRUE(opened.empty());
        EXPECT_TRUE(events.empty());
    }
}

TEST_F(MakeRouteRouterTest, AChoiceLogsItsEventThenOpensItsAddress) {
    light = true;
    auto r = router();
    r->makeRouteToLocation(kBiarritz);
    settle();
    auto alert = sheet();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->overrideUserInterfaceStyle(), UserInterfaceStyle::Light);
    // Without the navigator installed the actions are Apple Maps at 0, Google Maps at 1 and Cancel
    // at 2.
    alert->chooseAction(*alert->actions()[1]);  // Google Maps
    settle();
    EXPECT_EQ(events, std::vector<std::string>{"route_to_google_maps"});
    EXPECT_EQ(opened, std::vector<std::string>{"https://www.google.com/maps/dir/?api=1&destination=43.500000,-1.250000"});
}

TEST_F(MakeRouteRouterTest, ASingleKindOpensAtOnceAndNoneDoesNothing) {
    // Only the web map of one maker opens.
    auto e = environment();
    e.canOpenURL = [](const std::string& url) { return url.rfind("http://", 0) == 0; };
    auto single = std::make_shared<KLVMakeRouteRouter>(screen, e);
    single->makeRouteToLocation(kBiarritz);
    settle();
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(opened, std::vector<std::string>{"http://maps.apple.com/maps?daddr=43.500000,-1.250000"});

    // The environment is reused and still records into opened, so the earlier address is cleared
    // before the case where nothing opens.
    opened.clear();
    e.canOpenURL = [](const std::string&) { return false; };
    auto none = std::make_shared<KLVMakeRouteRouter>(screen, e);
    none->makeRouteToLocation(kBiarritz);
    settle();
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_TRUE(opened.empty());
    // Asking directly for a kind that cannot be opened reports false.
    EXPECT_FALSE(none->p_makeRouteToLocation(kBiarritz, KLVNavigatorType::appleMaps));
}

TEST_F(MakeRouteRouterTest, WithItsScreenGoneTheRouterPresentsNothing) {
    auto other = std::make_shared<ViewController>();
    auto r = std::make_shared<KLVMakeRouteRouter>(other, environment());
    // Drops the test's own reference to the controller the router was given. The environment would
    // still accept two web maps, yet no sheet appears on the fixture's screen and no address is
    // opened.
    other.reset();
    r->makeRouteToLocation(kBiarritz);
    settle();
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_TRUE(opened.empty());
}

TEST(KLVMakeRouteEnvironment, TheSystemOpenerNeverTakesTheNavigatorsScheme) {
    // Only the screen is passed, so the default environment decides what can be opened. Its answer
    // holds the two web maps and leaves the navigator out.
    KLVMakeRouteRouter r(nullptr);
    EXPECT_EQ(r.p_checkAvailableNavi(kBiarritz),
              (std::vector<int>{KLVNavigatorType::appleMaps, KLVNavigatorType::googleMaps}));
}

}  // namespace
}  // namespace kelvra
