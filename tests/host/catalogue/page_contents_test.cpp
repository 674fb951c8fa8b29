// What catalogue pages put on screen before any scene: the spot forecast page's bar names its spot
// (not the page), and the offers page shows an offer rather than an empty screen.

#include <algorithm>
#include <cctype>
#include <string>

#include <gtest/gtest.h>

#include "app/offers/klv_offer_details_assembly.h"
#include "devbackend/fixtures.h"
#include "host/catalogue/catalogue.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"

namespace kelvra {
namespace {

std::shared_ptr<ViewController> pageScreen(const std::string& page) {
    auto window = catalogue::makeWindow(page, Size(375, 812));
    if (!window) return nullptr;
    auto nav = std::dynamic_pointer_cast<NavigationController>((*window)->rootViewController());
    return nav ? nav->topViewController() : nullptr;
}

TEST(CataloguePageContents, SpotForecastBarNamesTheFixtureSpot) {
    const auto screen = pageScreen("spot-forecast");
    ASSERT_TRUE(screen);
    // The fixtures own the spot: they must outlive the pointer into them.
    const devbackend::Fixtures fixtures(1);
    const auto* spot = fixtures.spot(1);
    ASSERT_TRUE(spot);
    // The screen writes its title in capitals.
    std::string name = spot->name;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    EXPECT_EQ(screen->title(), name);
}

TEST(CataloguePageContents, OffersPageShowsTheDetailsOfAnOffer) {
    const auto screen = std::dynamic_pointer_cast<KLVOfferDetailsViewController>(pageScreen("offers"));
    ASSERT_TRUE(screen);
    RunLoop::runUntil([&] { return !screen->viewModels()->empty(); }, 2);
    EXPECT_FALSE(screen->viewModels()->empty());
}

}  // namespace
}  // namespace kelvra
