// The spot screen's container over test doubles: loading, the favourite star, sharing, the
// favourite hint and the more menu's routes.

#include <gtest/gtest.h>

#include "app/alerts/wind_alert_settings_view_controller.h"
#include "app/offers/klv_offer_list_assembly.h"
#include "app/offline/klv_offline_settings_assembly.h"
#include "app/onboarding/klv_tips_queue.h"
#include "app/spot/detail/klv_spot_router.h"
#include "app/spot/detail/menu/klv_spot_title_view_model.h"
#include "app/spot/forecast/klv_button_hint_animator.h"
#include "app/spot_info/klv_spot_info_assemblies.h"
#include "app/ui_foundation/new_button.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/share_sheet.h"
#include "platform/ui/text_input.h"
#include "platform/ui/window.h"
#include "spot_screen_fixture.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

using testing::makeSpot;

// Opens the whole spot screen through the assembly and checks what reaches the bar, the store, the
// event log and the navigation stack. A test sets flags, stored spots and favourites first and
// then calls open(), which builds, loads and shows the screen. After that it presses the star,
// picks a menu option by its id or posts a store change. Work left on the main queue runs when the
// test drains it, and timed work moves with a virtual clock. The two names here are the events
// logged when the star adds or removes a favourite.
const std::string kAdd = "spot_details_add_to_favs";
const std::string kRemove = "spot_details_remove_from_favs";

class SpotScreen : public ::testing::Test, public testing::SpotScreenFixture {
protected:
    void press() { screen->favButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside); }
    // Repeats until a pass runs nothing, because a queued task may queue another one. Work that
    // requeues itself without a delay would keep this loop from ending.
    void settle() {
        while (RunLoop::runPending() > 0) {
        }
    }
};

TEST_F(SpotScreen, BareBarUntilTheBackendFindsTheSpotThenTitleStarAndFlags) {
    open(KlvSpotModuleConfig::initWithSpotId("42"));
    EXPECT_EQ(forecastCalls, std::vector<std::string>{"spot 42"});
    ASSERT_TRUE(forecastScreen);
    EXPECT_EQ(forecastScreen->parentViewController(), screen.get());
    EXPECT_EQ(forecastScreen->view()->superview(), screen->view().get());
    // Spot 42 is not in the stored map, so the fixture's lookup keeps the two blocks and the
    // screen stays without its spot until the test answers.
    EXPECT_EQ(backendAsked, std::vector<std::string>{"42"});
    EXPECT_EQ(rightItems(), 1u);
    EXPECT_FALSE(screen->favButton());

    EXPECT_TRUE(forecastSpots.empty());

    ASSERT_TRUE(pendingBackendAnswer);
    // One call of the kept block has to serve two listeners: the forecast module records the spot,
    // and the container fills its bar.
    pendingBackendAnswer(makeSpot("42"));
    EXPECT_EQ(forecastSpots, std::vector<std::string>{"42 Tarifa"});
    EXPECT_EQ(lookups, 1) << "the container and its forecast module share one lookup";
    EXPECT_EQ(rightItems(), 2u);
    ASSERT_TRUE(screen->favButton());
    ASSERT_TRUE(screen->navBarTitleView());
    // A search backwards from position 0 matches just at the start, so this is a prefix test. It
    // leaves room for whatever follows the name in the title.
    EXPECT_EQ(screen->navBarTitleView()->label().text().rfind("TARIFA", 0), 0u);
    EXPECT_TRUE(screen->titleTapRecognizer());
    // No flag was set in this test, so the three identities are reported with the value 0, in this
    // order.
    EXPECT_EQ(identities, (std::vector<std::string>{"ab_spot_fav_button_animation=0", "ab_fave_hint_on_2nd_launch=0",
                                                    "ab_fave_to_sharing=0"}));
}

TEST_F(SpotScreen, TheForecastModuleShowsTheContainersSpotFromOneLookup) {
    stored["4"] = makeSpot("4", "Dahab");
    open(KlvSpotModuleConfig::initWithSpotId("4"));
    // A stored spot is answered inside open(), so nothing is pending and both the module and the
    // bar can be checked straight away.
    EXPECT_EQ(lookups, 1);
    EXPECT_TRUE(backendAsked.empty());
    EXPECT_EQ(forecastSpots, std::vector<std::string>{"4 Dahab"});
    EXPECT_EQ(rightItems(), 2u) << "the container has the spot too";

    // A failed lookup reaches the forecast module; its retry looks the spot up again, once.
    open(KlvSpotModuleConfig::initWithSpotId("5"));
    // The counter runs on over both screens: one lookup for spot 4 and one for spot 5.
    EXPECT_EQ(lookups, 2);
    ASSERT_TRUE(pendingBackendFailure);
    pendingBackendFailure(Error::make("KLVAPI", 500, "backend down"));
    EXPECT_EQ(forecastSpots.back(), "failed backend down");
    presenter()->forecastSubmodule->configureWithSpotID("5");  // as its retry button does
    EXPECT_EQ(lookups, 3);
    // The answer to the retry has to reach the container as well, although the forecast module
    // started it; the second bar item below shows that.
    pendingBackendAnswer(makeSpot("5", "Leucate"));
    EXPECT_EQ(forecastSpots.back(), "5 Leucate");
    EXPECT_EQ(rightItems(), 2u);
}

TEST_F(SpotScreen, AFreePointHasNoStarNoTipAndAnEmptyTitle) {
    // A coordinate has no spot id, so the module is configured with a point and no lookup is made.
    open(KlvSpotModuleConfig::initWithCoordinate({36.0, -5.6}, ""));
    EXPECT_EQ(forecastCalls, std::vector<std::string>{"point ''"});
    EXPECT_TRUE(backendAsked.empty());
    EXPECT_EQ(rightItems(), 1u);
    EXPECT_FALSE(screen->favButton());
    EXPECT_FALSE(screen->favoriteTip());
    ASSERT_TRUE(screen->titleViewModel());
    EXPECT_EQ(screen->titleViewModel()->title().string(), "");
}

TEST_F(SpotScreen, TwoPressesOfTheStarFollowTheStoreAndLogBothEvents) {
    stored["42"] = makeSpot("42");
    open(KlvSpotModuleConfig::initWithSpotId("42"));
    // The favourites start empty, so the first press adds the spot and the second one takes it out
    // again.
    press();
    EXPECT_TRUE(favorites.count("42"));
    EXPECT_TRUE(screen->favButton()->isSelected());
    press();
    EXPECT_FALSE(favorites.count("42"));
    EXPECT_FALSE(screen->favButton()->isSelected());
    EXPECT_EQ(events, (std::vector<std::string>{kAdd, kRemove}));
    // A press is remembered in the user defaults, and removing the favourite does not take the
    // mark back.
    EXPECT_EQ(defaults.boolValue(KlvSpotViewController::favoriteTappedKey()), std::optional<bool>(true));
    // The screen and the hint animator must name the same key. With two different keys a press on
    // the star would not stop the hint.
    EXPECT_EQ(KlvSpotViewController::favoriteTappedKey(), KlvButtonHintAnimator::kSpotFavoriteHintTappedKey);
}

// Passes the presenter's calls on to the screen, counting those that set the star.
class StarSettings final : public KlvSpotViewInput {
public:
    // Shares ownership of the screen, so the target of the forwarded calls lives at least as long
    // as this object.
    explicit StarSettings(std::shared_ptr<KlvSpotViewController> screen) : screen_(std::move(screen)) {}
    int count = 0;

    void setTitleViewModel(std::shared_ptr<KlvSpotTitleViewModel> model) override {
        screen_->setTitleViewModel(std::move(model));
    }
    void setIsShowFavoriteButton(bool show) override { screen_->setIsShowFavoriteButton(show); }
    bool isFavorited() const override { return screen_->isFavorited(); }
    void setIsFavorited(bool favorited) override { screen_->setIsFavorited(favorited); }
    void setFavoriteTip(std::shared_ptr<KLVTip> tip) override { screen_->setFavoriteTip(std::move(tip)); }
    void setFullsizeSubmodule(std::shared_ptr<ViewController> submodule) override {
        screen_->setFullsizeSubmodule(std::move(submodule));
    }
    void setupNavigationBar() override { screen_->setupNavigationBar(); }
    void updateFavoriteButton() override {
        // Counted before forwarding. This is the one call that is counted, so an update the screen
        // makes on itself without the presenter does not show up here.
        ++count;
        screen_->updateFavoriteButton();
    }
    void showFavoriteTipIfNeeded() override { screen_->showFavoriteTipIfNeeded(); }

private:
    std::shared_ptr<KlvSpotViewController> screen_;
};

// The store announces each toggle as it makes it; the star still changes once per press.
TEST_F(SpotScreen, OnePressSetsTheStarOnce) {
    // In the sharing variant the star of a favourite copies a link instead of removing it, which
    // is why the removal in the last case goes through the menu.
    const struct {
        bool faveToSharing, favouriteBefore, fromMenu;
    } cases[] = {
        {false, false, false},  // the star adds
        {false, true, false},   // and removes
        {true, false, false},   // the sharing variant's star adds
        {true, true, true},     // its menu removes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.faveToSharing << c.favouriteBefore << c.fromMenu);
        // The flag and the favourites are set before open(), so the screen built in this pass
        // starts from them. They are written afresh each time because the fixture lives through
        // the whole loop.
        ab.flags["abFaveToSharing"] = c.faveToSharing ? 1 : 0;
        favorites.clear();
        if (c.favouriteBefore) favorites.insert("42");
        stored["42"] = makeSpot("42");
        open(KlvSpotModuleConfig::initWithSpotId("42"));
        auto star = std::make_shared<StarSettings>(screen);
        // The counting view is put in after open(), so the updates made while the screen was
        // loading are not counted.
        presenter()->view = star;
        const auto before = screen->favButton()->currentImage();

        if (c.fromMenu) {
            presenter()->didSelectMenuOption("unFavorite");
        } else {
            press();
        }
        // The fixture's toggle posts its notification before it returns the new state. The
        // presenter thus hears of the change twice, and reacting to both would give 2 here.
        EXPECT_EQ(star->count, 1);
        EXPECT_EQ(favorites.count("42") > 0, !c.favouriteBefore);
        EXPECT_EQ(screen->favButton()->isSelected(), !c.favouriteBefore);
        ASSERT_TRUE(screen->favButton()->currentImage());
        // The picture must change along with the selected state. The check is skipped when the
        // button had no picture before the press.
        EXPECT_FALSE(before && screen->favButton()->currentImage()->isSameImage(*before));
    }
}

TEST_F(SpotScreen, AFavouriteChangedElsewhereMovesTheStarSoTheNextPressAgrees) {
    stored["42"] = makeSpot("42");
    open(KlvSpotModuleConfig::initWithSpotId("42"));
    // A change that names another spot must leave this star alone.
    toggleInStore("7");  // another spot
    EXPECT_FALSE(screen->isFavorited());
    toggleInStore("42");  // e.g. from the favourites list
    EXPECT_TRUE(screen->isFavorited());
    EXPECT_TRUE(screen->favButton()->isSelected());
    // The star was moved by the notification and not by a press, so this press has to start from
    // the new state. Had the screen kept its old one, it would log an add.
    press();  // removes it, as the star showed
    EXPECT_FALSE(favorites.count("42"));
    EXPECT_EQ(events, std::vector<std::string>{kRemove});
}

TEST_F(SpotScreen, TheStarFollowsTheStoreAfterASynchronisationButNotAStationOfTheSameId) {
    stored["42"] = makeSpot("42");
    open(KlvSpotModuleConfig::initWithSpotId("42"));
    // A synchronisation's reply replaces the list and names no favourite.
    favorites.insert("42");
    // The payload has no itemID, so there is nothing to compare with the spot. The star has to be
    // read again from the store, which was changed just above without an announcement.
    center.post(Notification{KLVFavoriteManager::kEventFavoriteChanged, {}, nullptr, nlohmann::json::object()});
    EXPECT_TRUE(screen->isFavorited());
    // Station 42 un-starred: the spot's star stays, whatever the store answers for the spot.
    favorites.erase("42");
    // The id matches but the type marks another kind of item. The store now answers no for spot
    // 42, so a star that is still set proves that the notification was passed over and not merely
    // read as no change.
    center.post(Notification{KLVFavoriteManager::kEventFavoriteChanged, {}, nullptr,
                             nlohmann::json{{"itemID", "42"}, {"type", 1}, {"favorited", false}}});
    EXPECT_TRUE(screen->isFavorited());
}

TEST_F(SpotScreen, WithFaveToSharingAFavouritePressCopiesTheLinkAndSaysSo) {
    ab.flags["abFaveToSharing"] = 1;
    stored["42"] = makeSpot("42");
    favorites.insert("42");
    open(KlvSpotModuleConfig::initWithSpotId("42"));
    // The empty string is the marker the wait below compares with: the link has arrived as soon as
    // the pasteboard holds something else.
    Pasteboard::general().setString("");
    press();
    // The short link comes from the attribution service's background queue.
    EXPECT_TRUE(RunLoop::runUntil([] { return Pasteboard::general().string() != std::optional<std::string>(""); }, 10));
    // The link may be on the pasteboard before the remaining main-queue work has run, and the
    // progress HUD has to be gone before the HUDs are counted.
    settle();
    EXPECT_EQ(Pasteboard::general().string(), std::optional<std::string>("kelvraapp://open?action=openSpot&spotID=42"));
    const auto huds = ProgressHUD::HUDsForView(*screen->view());
    ASSERT_EQ(huds.size(), 1u);  // the notice; the progress HUD is gone
    EXPECT_EQ(huds.front()->label().text(), ShareSheet::kCopiedNotice);
    // In this variant the press neither logs a favourite event nor touches the store.
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(favorites.count("42"));

    // The menu still unfavourites.
    presenter()->didSelectMenuOption("unFavorite");
    EXPECT_FALSE(favorites.count("42"));
    EXPECT_FALSE(screen->favButton()->isSelected());
    // The menu logs its own event first, and the removal then logs the same event as the star
    // would.
    EXPECT_EQ(events, (std::vector<std::string>{"spot_menu_unfavorite", kRemove}));
}

class FailingSharing : public KLVSpotSharingService {
public:
    Promise<std::string> shareSpot(const KLVSpotViewModel&) override {
        // The promise is rejected before anyone listens to it, so the failure path runs without a
        // network or a delay.
        return Promise<std::string>::rejected(Error::make("test", 1, "offline"));
    }
};

TEST_F(SpotScreen, AFailedShareTakesTheProgressHudDown) {
    assembly.sharingService = std::make_shared<FailingSharing>();
    stored["42"] = makeSpot("42");
    open(KlvSpotModuleConfig::initWithSpotId("42"));
    Pasteboard::general().setString("before");
    presenter()->didSelectMenuOption("share");
    // The HUD is still up although the promise has already failed, because the rejection is
    // handled on the main queue, which has not been drained yet.
    EXPECT_EQ(ProgressHUD::HUDsForView(*screen->view()).size(), 1u);
    settle();
    EXPECT_TRUE(ProgressHUD::HUDsForView(*screen->view()).empty());
    // A failed share leaves the old pasteboard content in place, while the menu event stays
    // logged.
    EXPECT_EQ(Pasteboard::general().string(), std::optional<std::string>("before"));
    EXPECT_EQ(events, std::vector<std::string>{"spot_menu_share"});
}

TEST_F(SpotScreen, TheHintWobblesUnderTheTappedKeyUntilPressedOrFavourited) {
    struct Case {
        const char* name;
        bool tapped, favourite;
        // The number of finished hint runs expected for the case.
        std::int64_t runs;
    };
    for (const Case& c : std::vector<Case>{{"fresh", false, false, 1},
                                           {"pressed before", true, false, 0},
                                           {"already a favourite", false, true, 0}}) {
        testing::ScopedVirtualClock clock;
        // Each case has its own file, so neither the tapped mark nor the count of runs carries
        // over from the case before.
        UserDefaults store(dir / (std::string(c.name) + ".json"));
        assembly.environment.defaults = &store;
        ab.flags["favButtonAnimation"] = 1;
        favorites.clear();
        if (c.favourite) favorites.insert("42");
        if (c.tapped) (void)store.setBool(KlvSpotViewController::favoriteTappedKey(), true);
        stored["42"] = makeSpot("42");
        open(KlvSpotModuleConfig::initWithSpotId("42"));
        // Thirty steps of 0.05 make 1.5 seconds of virtual time. The queue is drained after each
        // step so that work that has come due can schedule what follows.
        for (int i = 0; i < 30; ++i) {
            clock.advance(0.05);
            settle();
        }
        // A second animator over the same store reads the count, so the runs must have been
        // written to the defaults under the names of the button and the screen.
        EXPECT_EQ(KlvButtonHintAnimator(&store).completedRuns(KlvSpotViewController::kFavButtonClassName,
                                                              KlvSpotViewController::kRuntimeClassName),
                  c.runs)
            << c.name;
        // With the animation flag on, the tip must not appear either, not even in the cases where
        // the star does not wobble.
        EXPECT_FALSE(tips->activeTip()) << c.name;
        // The screen and the navigation stack that also holds it are released inside the pass,
        // while the clock and the store they were built over still exist.
        screen.reset();
        navigation.reset();
    }
}

TEST_F(SpotScreen, WithoutTheAnimationTheStarGetsItsTipOnceTheScreenAppeared) {
    // The queue keeps its "shown once" flags in the standard store.
    (void)UserDefaults::standard().remove(KLVTipsQueue::displayedKey(KLVSpotTip::kFavButtonTipID));
    stored["42"] = makeSpot("42");
    // Built by hand because open() would also report the appearance, and the state just before it
    // is what matters here.
    screen = assembly.viewKlvSpotModuleWithConfig(KlvSpotModuleConfig::initWithSpotId("42"));
    navigation = std::make_shared<NavigationController>(screen);
    screen->loadViewIfNeeded();
    EXPECT_FALSE(tips->activeTip());  // not appeared yet
    screen->viewDidAppear(false);
    ASSERT_TRUE(tips->activeTip());
    EXPECT_EQ(tips->activeTip()->tipId(), KLVSpotTip::kFavButtonTipID);
    // Pressing the star takes its tip away, so the queue has no active tip left.
    press();
    EXPECT_FALSE(tips->activeTip());
}

TEST_F(SpotScreen, MenuOptionsLogTheirEventAndTakeTheirRoute) {
    KLVWindAlertsManager alerts;
    assembly.windAlertService = &alerts;
    KLVWindAlert alert;
    alert.spotID = "42";
    alerts.addWindAlert(alert);
    stored["42"] = makeSpot("42");
    testing::ScopedVirtualClock clock;
    auto run = [&] {  // lets transitions end
        // Twenty steps of 0.05 give transitions one second of virtual time.
        for (int i = 0; i < 20; ++i) {
            clock.advance(0.05);
            settle();
        }
    };
    open(KlvSpotModuleConfig::initWithSpotId("42"));

    // The wind-alert editor, over the container (in a window, where screens are presented).
    auto window = View::create<Window>(Rect(0, 0, 375, 667));
    window->setRootViewController(navigation);
    presenter()->didSelectMenuOption("windAlertEnable");
    run();
    auto editor = std::dynamic_pointer_cast<WindAlertSettingsViewController>(navigation->presentedViewController());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->windAlertSettings()->spotID, "42");
    // The editor has to be gone before the pushes below, and the cleared events make the next list
    // start with the map entry.
    navigation->dismissViewControllerAnimated(false);
    run();
    events.clear();

    for (const char* id : {"map", "changeProfile", "windAlertDisable", "history", "nonsense"})
        presenter()->didSelectMenuOption(id);
    run();
    // The first call comes from opening the screen. Of the five ids just the map and the profile
    // go through the forecast module.
    EXPECT_EQ(forecastCalls, (std::vector<std::string>{"spot 42", "map", "profile"}));
    EXPECT_FALSE(alerts.windAlertForSpotID("42")->enabled);
    // Adding the alert asked for no synchronisation; the single request comes from switching it
    // off.
    EXPECT_EQ(alerts.syncRequestCount(), 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<KLVSpotHistoryViewController>(navigation->viewControllers().back()));
    // Five ids but four events: an id that is no menu option is ignored and logs nothing.
    EXPECT_EQ(events, (std::vector<std::string>{"spot_menu_map", "spot_menu_change_profile",
                                                "spot_menu_wind_alert_disable", "spot_menu_forecast_history"}));

    // The other pushes.
    presenter()->didSelectMenuOption("offline");
    run();
    EXPECT_TRUE(std::dynamic_pointer_cast<KLVOfflineSettingsViewController>(navigation->viewControllers().back()));
    presenter()->didSelectMenuOption("offers");
    run();
    auto offers = std::dynamic_pointer_cast<KLVOfferListViewController>(navigation->viewControllers().back());
    ASSERT_TRUE(offers);
    EXPECT_EQ(offers->spot()->ID, "42");

    // The title opens the spot information through the forecast module.
    screen->didPressOnTitle();
    EXPECT_EQ(forecastCalls.back(), "spot info");
    EXPECT_EQ(events.back(), "spot_details_tap_spot_name");
}

}  // namespace
}  // namespace kelvra
