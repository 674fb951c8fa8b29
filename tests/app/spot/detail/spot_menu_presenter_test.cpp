// The more button: the menu made of the spot, its wind alert and the forecast's profile, and the
// chosen entry coming back to the presenter.

#include <gtest/gtest.h>

#include "app/spot/detail/klv_spot_presenter.h"
#include "spot_screen_fixture.h"

namespace kelvra {
namespace {

using testing::makeSpot;

class MenuRouter : public KlvSpotRouterInput {
public:
    std::vector<std::string> ids;
    std::function<void(const std::string&)> choose;
    std::vector<std::string> calls;
    void shareSpot(const KLVSpotViewModel& spot) override { calls.push_back("share " + spot.ID); }
    void showHistory(const KLVSpotViewModel&) override { calls.push_back("history"); }
    void showWindAlertSettings(const KLVSpotViewModel&) override { calls.push_back("alert settings"); }
    void showOffers(const KLVSpotViewModel&) override { calls.push_back("offers"); }
    void showActions(const std::vector<KlvActionSheetActionPtr>& actions,
                     std::function<void(const std::string&)> completion) override {
        ids.clear();
        for (const auto& a : actions) ids.push_back(a->id());
        choose = std::move(completion);
    }
    std::shared_ptr<ViewController> viewController() const override { return nullptr; }
    KLVMakeRouteRouterInterface* makeRouteRouter() const override { return nullptr; }
};

TEST(SpotMenuPresenter, TheMenuFollowsTheSpotAndTheChoiceComesBack) {
    testing::FakeABTesting ab;
    ab.flags["hideMenuUnderTable"] = 1;
    KLVWindAlertsManager alerts;
    auto interactor = std::make_shared<KlvSpotInteractor>();
    interactor->windAlertService = &alerts;
    auto router = std::make_shared<MenuRouter>();
    auto presenter = std::make_shared<KlvSpotPresenter>(interactor, router, std::weak_ptr<KlvSpotViewInput>(),
                                                        KlvSpotModuleConfig::initWithSpotId("42"));
    std::vector<std::string> events;
    std::set<std::string> favourites{"42"};
    presenter->environment.abTesting = &ab;
    presenter->environment.logEvent = [&](const std::string& name) { events.push_back(name); };
    presenter->environment.isFavorited = [&](const KLVSpotViewModel& s) { return favourites.count(s.ID) > 0; };
    interactor->setSpot(makeSpot("42"));  // its own favourite flag is off: the store decides

    // No forecast module yet: no profile; no alert is stored, so the menu offers enabling.
    presenter->showMenu();
    EXPECT_EQ(router->ids, (std::vector<std::string>{"share", "unFavorite", "map", "route", "offline", "changeProfile",
                                                     "history", "windAlertEnable", "offers"}));
    ASSERT_TRUE(router->choose);
    router->choose("offers");
    router->choose("windAlertEnable");
    router->choose("share");
    EXPECT_EQ(router->calls, (std::vector<std::string>{"offers", "alert settings", "share 42"}));
    EXPECT_EQ(events, (std::vector<std::string>{"spot_menu_special_offers", "spot_menu_wind_alert_enable",
                                                "spot_menu_share"}));

    // A chosen entry after the screen went changes nothing.
    auto choose = router->choose;
    presenter.reset();
    choose("history");
    EXPECT_EQ(router->calls.size(), 3u);
}

}  // namespace
}  // namespace kelvra
