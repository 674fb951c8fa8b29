// The spot forecast screen as users see it: the module built by its assembly for a backend spot,
// loaded over the network, pictured once as the phone shows it and once with the whole list.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "app/data/klv_api.h"
#include "app/settings/editor/klv_select_color_profiles_view_controller.h"
#include "app/settings/klv_color_profile_manager.h"
#include "app/spot/forecast/klv_spot_forecast_assembly.h"
#include "app/spot/forecast/klv_spot_forecast_identifiers.h"
#include "app/table/view/klv_forecast_table_cell.h"
#include "app/table/klv_wind_table_value_rows.h"
#include "app/table/view/klv_wind_table_column.h"
#include "devbackend_fixture.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/run_loop.h"
#include "platform/net/url_session.h"
#include "platform/ui/animation.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "screens.h"

namespace kelvra::testing {
namespace {

[[maybe_unused]] auto* const kSpotForecastScreenBackend = programDevBackend();

// Runs the main queue until nothing is waiting on it, no transfer runs and no animation moves, for
// a short while in a row (pictures and map tiles arrive after the list).
void settle() {
    double quietSince = -1;
    RunLoop::runUntil(
        [&] {
            const bool idle = MainQueue::shared().pendingCount() == 0 && net::URLSession::shared().allTasks().empty() &&
                              AnimationEngine::shared().animatingViewCount() == 0;
            const double now = Clock::current().monotonic();
            if (!idle) {
                quietSince = -1;
                return false;
            }
            if (quietSince < 0) quietSince = now;
            return now - quietSince >= 0.3;
        },
        10);
}

bool shows(const KLVSpotForecastViewController& screen, const std::string& identifier) {
    for (const auto& vm : *screen.viewModels())
        if (vm && vm->identifier() == identifier) return true;
    return false;
}

// The screen of devbackend spot 1 in a phone-sized window, loaded with its forecast table, over
// the first run's colour profiles (the built-in list).
class SpotForecastScreen : public ::testing::Test {
protected:
    void SetUp() override {
        // What the application does at start before any screen is made.
        (void)KLVAPI::sharedApi();
        KLVInstallBackendHooks();
        KLVColorProfileManager::installForecastColorSources();
        const auto profiles = KLVForecastTableProfile::builtInProfiles();
        ASSERT_FALSE(profiles.empty());
        KLVColorProfileManager::sharedManager().setColorProfiles(profiles);
        KLVColorProfileManager::sharedManager().setCurrentProfile(profiles.front());

        screen = KLVSpotForecastAssembly().viewSpotForecast();
        auto module = screen->moduleInput.lock();
        ASSERT_TRUE(module);
        module->configureWithSpotID("1");
        module.reset();

        navigation = std::make_shared<NavigationController>(screen);
        window = View::create<Window>(Rect(0, 0, 375, 812));
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();

        ASSERT_TRUE(RunLoop::runUntil(
            [&] {
                const auto state = screen->output->state();
                return state && state->forecast && shows(*screen, KLVSpotForecastIdentifiersEnum::forecastTable());
            },
            30))
            << "spot " << (screen->output->interactor->spot() ? "loaded" : "missing") << ", state "
            << (screen->output->state() ? (screen->output->state()->loadingError ? screen->output->state()->loadingError->description
                                                                                 : std::string("without error"))
                                        : std::string("none"));
        settle();
    }
    void TearDown() override {
        if (window) window->setRootViewController(nullptr);
    }

    std::shared_ptr<KLVSpotForecastViewController> screen;
    std::shared_ptr<NavigationController> navigation;
    std::shared_ptr<Window> window;
};

std::string profileName(const KLVForecastTableProfile::Profile& profile) {
    return profile && profile->name ? *profile->name : std::string("(none)");
}

// Whether the shown forecast table draws a sail size row.
bool tableHasSailSizeRow(const KLVSpotForecastViewController& screen) {
    for (const auto& vm : *screen.viewModels()) {
        const auto table = std::dynamic_pointer_cast<KLVForecastTableViewModel>(vm);
        if (!table || table->columns.empty()) continue;
        for (const auto& row : table->columns.front()->rows())
            if (std::dynamic_pointer_cast<KLVWindTableSailSizeRow>(row)) return true;
    }
    return false;
}

TEST_F(SpotForecastScreen, BackendSpotLoadsIntoTheFullList) {
    window->layoutIfNeeded();
    for (const auto& id : {KLVSpotForecastIdentifiersEnum::rose(), KLVSpotForecastIdentifiersEnum::kelvraBar(),
                           KLVSpotForecastIdentifiersEnum::forecastOptions(),
                           KLVSpotForecastIdentifiersEnum::forecastUpdateTime()})
        EXPECT_TRUE(shows(*screen, id)) << id;
    EXPECT_EQ(screen->pinnedLayout()->pinnedIndexPaths().size(), 1u);
    EXPECT_FALSE(screen->refreshControl()->isRefreshing());
    EXPECT_TRUE(saveScreen("spot_forecast.png", renderViewToImage(*window, 2).pngData()));

    // The whole list: the window grows to the list's content height.
    const auto& list = *screen->collectionView();
    const double extra = list.contentSize().height - list.bounds().size.height;
    if (extra > 0) {
        window->setFrame(Rect(0, 0, 375, 812 + extra + 40));
        window->layoutIfNeeded();
        settle();
        window->layoutIfNeeded();
    }
    EXPECT_TRUE(saveScreen("spot_forecast_scrolled.png", renderViewToImage(*window, 2).pngData()));
}

// More menu -> Change colour profile -> another chip -> Done: the open forecast shows the chosen
// profile's rows at once, without leaving the screen.
TEST_F(SpotForecastScreen, AChosenColourProfileAppliesToTheOpenForecast) {
    const auto before = screen->output->state();
    ASSERT_EQ(profileName(before->selectedProfile()), "Kelvra");
    EXPECT_FALSE(tableHasSailSizeRow(*screen));

    screen->output->routeToChangeProfile();
    settle();
    auto modal = std::dynamic_pointer_cast<NavigationController>(screen->presentedViewController());
    ASSERT_TRUE(modal);
    auto picker = std::dynamic_pointer_cast<KLVSelectColorProfilesViewController>(modal->topViewController());
    ASSERT_TRUE(picker);
    KLVForecastTableProfile::Profile sailing;
    for (const auto& p : picker->profiles())
        if (profileName(p) == "Sailing") sailing = p;
    ASSERT_TRUE(sailing);
    picker->didTapOnProfile(sailing);
    picker->didDoneButtonPressed();

    // One reload: the state that follows Done names Sailing and its table is built from Sailing's rows.
    ASSERT_TRUE(RunLoop::runUntil(
        [&] {
            const auto state = screen->output->state();
            return state && state != before && profileName(state->selectedProfile()) == "Sailing";
        },
        10));
    settle();
    EXPECT_EQ(profileName(KLVColorProfileManager::sharedManager().currentColorProfile()), "Sailing");
    EXPECT_TRUE(tableHasSailSizeRow(*screen));  // Sailing's own row, which Kelvra has not
}

}  // namespace
}  // namespace kelvra::testing
