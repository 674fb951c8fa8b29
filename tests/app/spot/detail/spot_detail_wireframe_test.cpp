// Opening the spot screen: the configuration made of what the caller has, and the rule that
// steps back to a spot's forecast screen instead of stacking a second one.

#include "app/spot/detail/spot_detail_wireframe.h"

#include <gtest/gtest.h>

#include "../recording_forecast_interactor.h"
#include "app/map/klv_map_view_controller.h"
#include "app/spot/forecast/klv_spot_forecast_view_controller.h"
#include "spot_screen_fixture.h"

namespace kelvra {
namespace {

using testing::makeSpot;

// Adds nothing but a type of its own. It lets a test tell an exact match on the forecast screen's
// type from a cast, which would accept a subclass as well.
class ForecastScreenSubclass : public KLVSpotForecastViewController {};

// Wires just enough of a forecast screen for its spot to be found: the screen leads to the
// presenter, the presenter to the interactor, and the interactor holds the spot. The one presenter
// serves as both output and module input.
template <class Screen = KLVSpotForecastViewController>
std::shared_ptr<Screen> forecastScreenOf(const std::string& spotID) {
    auto screen = std::make_shared<Screen>();
    auto presenter = std::make_shared<KLVSpotForecastPresenter>();
    auto interactor = std::make_shared<RecordingForecastInteractor>();
    interactor->spot_ = makeSpot(spotID);
    presenter->interactor = interactor;
    screen->output = presenter;
    screen->moduleInput = presenter;
    return screen;
}

class Wireframe : public ::testing::Test, public testing::SpotScreenFixture {
protected:
    Wireframe() {
        wireframe.assembly = assembly;
        wireframe.logEvent = [this](const std::string& name) { events.push_back(name); };
    }
    // The configuration of the spot screen on top of the stack, or none.
    KlvSpotModuleConfigPtr topConfig(NavigationController& stack) const {
        auto top = std::dynamic_pointer_cast<KlvSpotViewController>(stack.viewControllers().back());
        if (!top) return nullptr;
        // A top screen of another kind, or one without this presenter, gives null, so callers
        // assert the result before reading it. The stack must not be empty, as back() needs an
        // element; the ones used here keep their root.
        auto p = std::dynamic_pointer_cast<KlvSpotPresenter>(top->moduleInput);
        return p ? p->config : nullptr;
    }

    SpotDetailWireframe wireframe;
    // The stack begins with a plain root screen, so each size checked below is one more than the
    // number of screens pushed and still there.
    std::shared_ptr<NavigationController> nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
};

TEST_F(Wireframe, ConfigurationFromAnIdAViewModelOrAPoint) {
    wireframe.showSpotID("17", *nav, false);
    auto config = topConfig(*nav);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->spotId(), std::optional<std::string>("17"));
    EXPECT_FALSE(config->coordinate());

    struct Case {
        KLVSpotViewModel spot;
        std::optional<std::string> spotID;
        std::optional<std::string> name;
        std::size_t events;
    };
    // An ID wins, and then neither name nor event is produced. Without an ID the configuration
    // takes the point and the name. An empty name is passed on as an empty string, not as an
    // absent one, and logs no event.
    for (const Case& c : std::vector<Case>{{makeSpot("42"), "42", std::nullopt, 0},
                                           {makeSpot("", "Harbour cafe", 1, 2), std::nullopt, "Harbour cafe", 1},
                                           {makeSpot("", "", 3, 4), std::nullopt, "", 0}}) {
        // Cleared for each case, so the count below covers this one call.
        events.clear();
        wireframe.showSpot(c.spot, *nav);
        config = topConfig(*nav);
        ASSERT_TRUE(config);
        EXPECT_EQ(config->spotId(), c.spotID) << c.spot.name;
        EXPECT_EQ(config->name(), c.name) << c.spot.name;
        if (!c.spotID) {
            ASSERT_TRUE(config->coordinate());
            EXPECT_EQ(*config->coordinate(), c.spot.coordinate());
        }
        EXPECT_EQ(events.size(), c.events) << c.spot.name;
        if (c.events) {
            EXPECT_EQ(events.front(), SpotDetailWireframe::kApplePlaceEvent);
        }
    }
}

TEST_F(Wireframe, StepsBackToTheSameSpotsForecastThreeDeepOnly) {
    auto station = std::make_shared<ViewController>();
    // Root, forecast of A, then another screen: three deep with the forecast just under the top,
    // the shape in which showSpot steps back.
    nav->pushViewController(forecastScreenOf("A"), false);
    nav->pushViewController(station, false);
    ASSERT_EQ(nav->viewControllers().size(), 3u);

    wireframe.showSpot(makeSpot("B"), *nav, false);  // another spot: pushed
    EXPECT_EQ(nav->viewControllers().size(), 4u);
    // Takes B's screen off again, because the step back depends on the stack being three deep.
    nav->popViewControllerAnimated(false);

    wireframe.showSpot(makeSpot("A"), *nav, false);  // the same spot: the station is popped
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(nav->viewControllers().back(), nav->viewControllers()[1]);

    // Two deep: nothing is popped. A subclass of the forecast screen does not count. By id: never.
    auto shallow = std::make_shared<NavigationController>(forecastScreenOf("A"));
    // Here the forecast of A is the root itself, so the stack is only two deep and the spot is
    // pushed as a third screen.
    shallow->pushViewController(std::make_shared<ViewController>(), false);
    wireframe.showSpot(makeSpot("A"), *shallow, false);
    EXPECT_EQ(shallow->viewControllers().size(), 3u);

    // The same shape as the stack that was popped above; only the type of the forecast screen
    // differs, and that alone turns the step back into a push.
    auto sub = std::make_shared<NavigationController>(std::make_shared<ViewController>());
    sub->pushViewController(forecastScreenOf<ForecastScreenSubclass>("A"), false);
    sub->pushViewController(std::make_shared<ViewController>(), false);
    wireframe.showSpot(makeSpot("A"), *sub, false);
    EXPECT_EQ(sub->viewControllers().size(), 4u);

    // Brings the stack back to three deep over A's forecast. showSpot would pop here, while
    // showSpotID pushes a fourth screen.
    nav->pushViewController(std::make_shared<ViewController>(), false);
    wireframe.showSpotID("A", *nav, false);
    EXPECT_EQ(nav->viewControllers().size(), 4u);
}

TEST_F(Wireframe, TheMapRouteNeedsItsNavigationController) {
    // No navigation controller has been given to the wireframe yet, so the call must pass without
    // effect and leave only the root.
    wireframe.openMapWithSpotViewModel(makeSpot("42"), {Date(100), Date(200)}, 1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);

    wireframe.navController = nav;
    wireframe.openMapWithSpotViewModel(makeSpot("42"), {Date(100), Date(200)}, 1);
    auto map = std::dynamic_pointer_cast<KLVMapViewController>(nav->viewControllers().back());
    ASSERT_TRUE(map);
    // The spot, the dates and the column index must reach the map as they were passed in.
    EXPECT_EQ(map->spot->ID, "42");
    EXPECT_EQ(map->selectedTimeColumnIndex, 1);
    EXPECT_EQ(map->dates.size(), 2u);
}

}  // namespace
}  // namespace kelvra
