// The developer catalogue: every page and scene builds and renders; the first page's scenes show
// what they say; its rows work with a finger.

#include "host/catalogue/catalogue.h"
#include "host/catalogue/catalogue_kit.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/navigation_controller.h"
#include "screenshot.h"
#include "virtual_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <utility>

namespace kelvra::catalogue {
namespace {

using kelvra::testing::ScopedVirtualClock;

// Moves the virtual clock in twenty equal slices, 50 ms each for one second, and after each slice
// calls runPending until it reports no work. Work that a slice makes due, and work which that in
// turn queues, thus runs before time moves on, so a chain of timers and animation frames can play
// out within one call. Work that re-queued itself as ready at once would keep the inner loop from
// ending.
void step(ScopedVirtualClock& clock, double seconds) {
    for (int i = 0; i < 20; ++i) {
        clock.clock().advance(seconds / 20);
        while (RunLoop::runPending() > 0) {
        }
    }
}

// Gives null when the root is missing or is not a NavigationController.
std::shared_ptr<NavigationController> rootNavigation(const Window& window) {
    return std::dynamic_pointer_cast<NavigationController>(window.rootViewController());
}

// Every page and scene renders. They are dealt out to a few suites by their place in the
// catalogue, so that CTest runs them side by side (a scene spends most of its time waiting for its
// transitions and loads): the n-th of them goes to shard n % kShards, and the shards together
// take them all.
constexpr std::size_t kShards = 4;
// Typed tests are parameterised by types, not values, so each shard number is wrapped in a type of
// its own.
template <std::size_t Shard>
struct SceneShard {
    static constexpr std::size_t index = Shard;
};
// Only the specialisation below is defined. It unpacks an index sequence, so 0, 1, 2, 3 becomes
// Types<SceneShard<0>, ..., SceneShard<3>>, and a change of kShards changes the number of suites
// with it.
template <typename>
struct ShardTypes;
template <std::size_t... I>
struct ShardTypes<std::index_sequence<I...>> {
    using type = ::testing::Types<SceneShard<I>...>;
};
template <typename Shard>
class CatalogueScenes : public ::testing::Test {};
TYPED_TEST_SUITE(CatalogueScenes, ShardTypes<std::make_index_sequence<kShards>>::type);

TYPED_TEST(CatalogueScenes, EveryPageAndSceneRenders) {
    ASSERT_FALSE(pages().empty());
    EXPECT_EQ(pages().front().name, "navigation");
    // Every shard builds this same list, each page followed by its own scenes. The split relies on
    // pages() giving the same order in each process.
    std::vector<std::string> specs;
    for (const auto& page : pages()) {
        specs.push_back(page.name);
        for (const auto& scene : page.scenes) specs.push_back(page.name + ":" + scene.name);
    }
    // With four shards, shard 1 takes entries 1, 5, 9 and so on. A shard whose index is past the
    // end of a short list checks nothing and passes.
    for (std::size_t i = TypeParam::index; i < specs.size(); i += kShards) {
        const auto& spec = specs[i];
        SCOPED_TRACE(spec);
        auto window = makeWindow(spec, Size(375, 812));
        // A fatal assertion leaves the whole test, so the later entries of this shard are not
        // rendered after a failure here.
        ASSERT_TRUE(window) << window.error();
        std::string name = "catalogue-" + spec;
        // The spec's colon is kept out of the file name: "navigation:push" is saved as
        // "catalogue-navigation-push".
        std::replace(name.begin(), name.end(), ':', '-');
        const auto path = kelvra::testing::saveScreenshot(**window, name);
        ASSERT_FALSE(path.empty());
        EXPECT_GT(std::filesystem::file_size(path), 1000u);
        // The query is static, not tied to this window, so a transition still running here would
        // also reach into the next entry of the loop.
        EXPECT_FALSE(ViewController::isTransitionRunning());
    }
}

TEST(Catalogue, FirstPageScenes) {
    // Builds a fresh window for each scene and keeps it alive while the expectations run. A failed
    // ASSERT returns only from the lambda it stands in, so the scenes after it are still checked.
    auto check = [](const std::string& scene, const std::function<void(NavigationController&)>& expect) {
        SCOPED_TRACE(scene);
        auto window = makeWindow("navigation:" + scene, Size(375, 812));
        ASSERT_TRUE(window);
        auto nav = rootNavigation(**window);
        ASSERT_TRUE(nav);
        expect(*nav);
    };
    check("push", [](NavigationController& nav) {
        ASSERT_EQ(nav.viewControllers().size(), 2u);
        EXPECT_EQ(nav.topViewController()->title(), "Detail");
        ASSERT_NE(nav.navigationBar().backButton(), nullptr);
        EXPECT_EQ(nav.navigationBar().backButton()->title(), "Navigation");
        EXPECT_EQ(nav.navigationBar().rightViews().size(), 1u);
    });
    check("present", [](NavigationController& nav) {
        auto presented = std::dynamic_pointer_cast<NavigationController>(nav.presentedViewController());
        ASSERT_TRUE(presented);
        EXPECT_EQ(presented->topViewController()->title(), "Presented");
        EXPECT_EQ(presented->navigationBar().backButton(), nullptr) << "a root screen has no back button";
        // The page's view stays loaded but has no window once a full screen covers it; the overlay
        // scene below expects the opposite.
        EXPECT_FALSE(nav.viewIfLoaded()->window()) << "full screen covers the page";
    });
    check("overlay", [](NavigationController& nav) {
        ASSERT_TRUE(nav.presentedViewController());
        EXPECT_TRUE(nav.viewIfLoaded()->window()) << "the page stays under the overlay";
    });
    check("alert", [](NavigationController& nav) {
        auto alert = std::dynamic_pointer_cast<AlertController>(nav.presentedViewController());
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->preferredStyle(), AlertController::Style::Alert);
        EXPECT_EQ(alert->actions().size(), 2u);
    });
    check("sheet", [](NavigationController& nav) {
        auto sheet = std::dynamic_pointer_cast<AlertController>(nav.presentedViewController());
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->preferredStyle(), AlertController::Style::ActionSheet);
        EXPECT_NE(sheet->cancelCardView(), nullptr);
    });
}

// An unknown page must be answered with the page names, and an unknown scene of a known page with
// that page's scenes. The listing uses the same "page:scene" form that makeWindow takes.
TEST(Catalogue, UnknownPagesAndScenesAreErrorsThatNameTheChoices) {
    auto page = makeWindow("nope", Size(375, 812));
    ASSERT_FALSE(page);
    EXPECT_NE(page.error().description.find("navigation"), std::string::npos);
    auto scene = makeWindow("navigation:nope", Size(375, 812));
    ASSERT_FALSE(scene);
    EXPECT_NE(scene.error().description.find("push"), std::string::npos);
    EXPECT_NE(listing().find("navigation:alert"), std::string::npos);
}

TEST(Catalogue, RowsWorkWithAFinger) {
    // Declared before the window, so that it is constructed first and destroyed last.
    ScopedVirtualClock clock;
    auto made = makeWindow("navigation", Size(375, 812));
    ASSERT_TRUE(made);
    auto window = *made;
    auto nav = rootNavigation(*window);
    auto list = std::dynamic_pointer_cast<ListViewController>(nav->topViewController());
    ASSERT_TRUE(list);
    // Sends a press and a release at the middle of the view, then lets one virtual second pass, so
    // that the push, pop or dismissal it starts is over before the next expectation.
    auto tap = [&](View* view) {
        ASSERT_TRUE(view);
        // A null target converts to window coordinates, which is what handlePointer is given.
        const Point p = view->convertPointToView(view->bounds().center(), nullptr);
        window->handlePointer(PointerPhase::Down, p);
        window->handlePointer(PointerPhase::Up, p);
        step(clock, 1);
    };

    tap(list->rowNamed("Push a screen"));
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    // The bar is asked for its back button only now, after the push, since a root screen has none.
    tap(nav->navigationBar().backButton());
    EXPECT_EQ(nav->viewControllers().size(), 1u);

    tap(list->rowNamed("Alert"));
    auto alert = std::dynamic_pointer_cast<AlertController>(nav->presentedViewController());
    ASSERT_TRUE(alert);
    // The alert has to go away by itself once its last action is tapped; nothing here dismisses
    // it.
    tap(alert->buttonForAction(*alert->actions().back()));
    EXPECT_EQ(nav->presentedViewController(), nullptr);
}

}  // namespace
}  // namespace kelvra::catalogue
