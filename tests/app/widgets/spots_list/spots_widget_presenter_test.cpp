// The spots-list presenter over a real interactor with stand-in services: rows reach the host,
// selections go to the module output or the router, the more/less button and the empty banner.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/form/cells/components/klv_info_banner_view_model.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/root/klv_app_link.h"
#include "app/widgets/spots_list/klv_spots_widget_presenter.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"
#include "spots_list_support.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

using spots_list_test::makeSpot;
using spots_list_test::sendRowAction;

// Each call is logged with a prefix of its own, so a test can tell whether the router was handed a
// whole spot ("spot:1") or just its ID ("spotID:1"), and a station from a spot with the same
// number.
struct RouterCalls : KLVSpotsWidgetRouterInput {
    std::vector<std::string> calls;
    void presentSpotDetails(const KLVSpotViewModel& spot) override { calls.push_back("spot:" + spot.ID); }
    void presentSpotDetailsForSpotID(const std::string& id) override { calls.push_back("spotID:" + id); }
    void presentSpotDetailsForLocation(KLVCoordinate2D) override { calls.push_back("location"); }
    void presentMeteostationDetails(const KLVSpotViewModel& s) override { calls.push_back("station:" + s.ID); }
    void presentMeteostationDetailsForMeteostationID(const std::string& id) override { calls.push_back("stationID:" + id); }
    void presentMap() override { calls.push_back("map"); }
    void presentSearchFromView(View*) override { calls.push_back("search"); }
    void presentReport(const std::string& id) override { calls.push_back("report:" + id); }
};

// Plays both the widget's host and the module output and writes to a single log, so the order of
// reloads and selections can be checked together. The methods with empty bodies are left out of
// that log on purpose of the comparisons: a call to them does not change the expected lists.
struct HostCalls : KLVMainWidgetOutput, KLVSpotsWidgetModuleOutput {
    std::vector<std::string> calls;
    void widgetDidReloadViewModels(KLVMainWidgetInput&) override { calls.push_back("reload"); }
    void widgetAddChildViewController(const std::shared_ptr<ViewController>&) override {}
    void widgetPresentingMap() override {}
    void spotsWidgetDidSelectSpotID(KLVMainWidgetInput&, const std::string& id) override { calls.push_back("spot:" + id); }
    void spotsWidgetDidSelectMeteostationID(KLVMainWidgetInput&, const std::string& id) override {
        calls.push_back("station:" + id);
    }
    void spotsWidgetDidSelectLocation(KLVMainWidgetInput&, KLVCoordinate2D coordinate, const std::string& name) override {
        // The latitude is cut to a whole number to keep the text simple: 38.7 is logged as "@38".
        calls.push_back("place:" + name + "@" + std::to_string(static_cast<int>(coordinate.latitude)));
    }
    void spotsWidgetDidRefreshViewModels(KLVMainWidgetInput&, const KLVViewModelArray&) override {}
};

class SpotsWidgetPresenterTest : public ::testing::Test {
protected:
    // Wires a real interactor to a presenter and the recording host. The store is a parameter so
    // that a test can come back with a newly opened one, as after a restart. The module output is
    // not set here, because its presence decides whether a selection goes to it or to the router.
    std::shared_ptr<KLVSpotsWidgetPresenter> makePresenter(UserDefaults& store) {
        KLVSpotsWidgetInteractor::Services s;
        s.position = [] { return std::optional<KLVCoordinate2D>(); };
        s.locationAuthorized = [] { return false; };
        // Read when a query loads, so a test has to fill listed before it calls setQuery().
        s.favorites = [this](std::int32_t) { return listed; };
        s.windAlertSpotIDs = [] { return std::set<std::string>(); };
        s.loadReports = [](const std::vector<std::string>&, KLVSpotsWidgetInteractor::ReportsSuccess,
                           KLVSpotsWidgetInteractor::ReportsFailure) {};
        s.spotsCache = std::make_shared<KLVSpotsCache>();
        s.center = &center;
        s.defaults = &store;
        KLVSpotsWidgetEvents events;
        // These loggers go to the presenter alone and the interactor's own event services stay
        // unset, so events_ holds only what the presenter logs.
        events.logOld = [this](const std::string& name, const nlohmann::json&) { events_.push_back("old:" + name); };
        events.logNew = [this](const std::string& name, const nlohmann::json&) { events_.push_back("new:" + name); };
        auto interactor = std::make_shared<KLVSpotsWidgetInteractor>(s);
        auto presenter = KLVSpotsWidgetPresenter::create(
            interactor, router, events,
            [](const std::string& name, std::function<void(const std::optional<KLVSpotViewModel>&)> block) {
                // Knows a single place and answers within the call, so no test here has to run the
                // main queue. Any other name is answered with no place.
                if (name != "Lisbon") return block(std::nullopt);
                KLVSpotViewModel place;
                place.name = name;
                place.lat = 38.7;
                place.lon = -9.1;
                block(place);
            });
        // Closes the circle from interactor back to presenter. It must be done before the first
        // query, since favourites are delivered inside setQuery().
        interactor->output = presenter;
        presenter->setWidgetOutput(host);
        return presenter;
    }

    // The row of a spot (type 0) or a station (type 1) with the given identifier.
    KLVBaseViewModelPtr rowFor(const KLVSpotsWidgetPresenter& presenter, const std::string& id, std::int32_t type = 0) {
        for (const auto& row : *presenter.viewModels()) {
            if (!std::dynamic_pointer_cast<KLVSpotCompactViewModel>(row)) continue;
            const auto link = KLVAppLink::fromURLString(row->identifier());
            if ((type == KLVSpotViewModelTypeMeteostation ? link.meteostationID : link.spotID) == id) return row;
        }
        return nullptr;
    }

    std::vector<KLVSpotViewModel> listed;
    std::vector<std::string> events_;
    NotificationCenter center;
    testing::TempDir home{"kelvra-spots-presenter"};
    UserDefaults defaults{home / "defaults.json"};
    std::shared_ptr<RouterCalls> router = std::make_shared<RouterCalls>();
    std::shared_ptr<HostCalls> host = std::make_shared<HostCalls>();
};

TEST_F(SpotsWidgetPresenterTest, SelectionGoesToTheModuleOutput) {
    // Spot 1 and station 1 are two places.
    listed = {makeSpot(1), makeSpot(1, 3, KLVSpotViewModelTypeMeteostation)};
    auto presenter = makePresenter(defaults);
    presenter->setModuleOutput(host);
    // This configuration matters for the events checked below: it is the one whose selections are
    // logged.
    presenter->setConfiguration(KLVSpotsWidgetConfiguration::popularInsteadOfFavoritesWidgetConfiguration());
    presenter->setQuery(KLVSpotsWidgetFavQuery::favoriteQueryWithSearchType(0));
    // The list arrives within setQuery() and the report service never answers, so there is exactly
    // one reload.
    EXPECT_EQ(host->calls, std::vector<std::string>{"reload"});

    EXPECT_EQ(sendRowAction(rowFor(*presenter, "1"), KLVFormActionEnum::select()), 1);
    EXPECT_EQ(sendRowAction(rowFor(*presenter, "1", KLVSpotViewModelTypeMeteostation), KLVFormActionEnum::select()), 1);
    EXPECT_EQ(host->calls, (std::vector<std::string>{"reload", "spot:1", "station:1"}));
    EXPECT_TRUE(router->calls.empty());
    // Two because both the spot and the station were selected; each selection is written once to
    // the old log and once to the new one.
    EXPECT_EQ(std::count(events_.begin(), events_.end(), "old:popular_spot_activated"), 2);
    EXPECT_EQ(std::count(events_.begin(), events_.end(), "new:popular_spot_activated"), 2);

    // Header and separators select nothing.
    for (const auto& row : *presenter->viewModels()) {
        if (!std::dynamic_pointer_cast<KLVSpotCompactViewModel>(row)) sendRowAction(row, KLVFormActionEnum::select());
    }
    // Still the one reload and two selections from above, so the other rows added nothing.
    EXPECT_EQ(host->calls.size(), 3u);
}

TEST_F(SpotsWidgetPresenterTest, WithoutModuleOutputTheRouterOpensSpotsAndStations) {
    listed = {makeSpot(1), makeSpot(1, 3, KLVSpotViewModelTypeMeteostation)};
    auto presenter = makePresenter(defaults);
    presenter->setConfiguration(KLVSpotsWidgetConfiguration::popularWidgetConfiguration());
    presenter->setQuery(KLVSpotsWidgetFavQuery::favoriteQueryWithSearchType(0));
    // The station is tapped first although it is listed second, so the expected calls follow the
    // taps and not the order of the rows.
    sendRowAction(rowFor(*presenter, "1", KLVSpotViewModelTypeMeteostation), KLVFormActionEnum::select());
    sendRowAction(rowFor(*presenter, "1"), KLVFormActionEnum::select());
    // With no module output, the router is asked to open each place by ID and is not handed the
    // whole spot.
    EXPECT_EQ(router->calls, (std::vector<std::string>{"stationID:1", "spotID:1"}));
    EXPECT_TRUE(events_.empty()) << "only the popular-instead-of-favourites list logs a selection";
}

TEST_F(SpotsWidgetPresenterTest, ATapTakesTheRowsOwnIdToTheRouterNotItsIdentifier) {
    listed = {makeSpot(1), makeSpot(2, 3, KLVSpotViewModelTypeMeteostation)};
    auto presenter = makePresenter(defaults);
    presenter->setQuery(KLVSpotsWidgetFavQuery::favoriteQueryWithSearchType(0));
    // Both rows must be found before their identifiers are replaced, because rowFor() searches by
    // those very identifiers.
    auto spotRow = rowFor(*presenter, "1");
    auto stationRow = rowFor(*presenter, "2", KLVSpotViewModelTypeMeteostation);
    ASSERT_TRUE(spotRow && stationRow);
    // Identifiers are for the list's diffing: one naming another spot, one that is no link at all.
    spotRow->setIdentifier(KLVAppLinkBuilder::appLinkForSpotID("99", "zzzz").urlString());
    stationRow->setIdentifier("not a link");
    sendRowAction(spotRow, KLVFormActionEnum::select());
    sendRowAction(stationRow, KLVFormActionEnum::select());
    EXPECT_EQ(router->calls, (std::vector<std::string>{"spotID:1", "stationID:2"}));
}

TEST_F(SpotsWidgetPresenterTest, ChosenPlaceIsResolvedToItsLocation) {
    KLVSpotViewModel lisbon;
    lisbon.name = "Lisbon";
    lisbon.isSuggestion = true;
    KLVSpotViewModel nowhere = lisbon;
    nowhere.name = "Nowhere";
    listed = {lisbon, nowhere};
    auto presenter = makePresenter(defaults);
    presenter->setModuleOutput(host);
    presenter->setQuery(KLVSpotsWidgetFavQuery::favoriteQueryWithSearchType(0));
    for (const auto& row : *presenter->viewModels()) sendRowAction(row, KLVFormActionEnum::select());
    // Lisbon is resolved to latitude 38.7 and reported as a location with its name. Nowhere gets
    // no place back, so selecting it leaves no trace in the log.
    EXPECT_EQ(host->calls, (std::vector<std::string>{"reload", "place:Lisbon@38"}));
}

TEST_F(SpotsWidgetPresenterTest, ExpandedFlagSurvivesARestartOnlyWhereRemembered) {
    // Seven spots against the configurations' limit of 5, so there is something to expand and the
    // list ends with the more/less button.
    for (int i = 1; i <= 7; ++i) listed.push_back(makeSpot(i));
    // Gives null when the last row is not a button, which the ASSERT below relies on before the
    // button is pressed.
    const auto moreButton = [](const KLVSpotsWidgetPresenter& p) {
        return std::dynamic_pointer_cast<KLVButtonViewModel>(p.viewModels()->back());
    };
    {
        // The inner scope ends this presenter before the file is opened again, as a restart of the
        // app would.
        auto presenter = makePresenter(defaults);
        presenter->setConfiguration(KLVSpotsWidgetConfiguration::favoriteWidgetConfiguration());
        presenter->setQuery(KLVSpotsWidgetFavQuery::favoriteQueryWithSearchType(0));
        ASSERT_TRUE(moreButton(*presenter));
        moreButton(*presenter)->didPressCallback(moreButton(*presenter), nullptr);
        EXPECT_TRUE(presenter->viewModelBuilder()->showAll);
    }
    // Opened anew on the same file, so the flag found here was really written out and is not left
    // over in memory.
    UserDefaults restarted(home / "defaults.json");
    EXPECT_EQ(restarted.boolValue("favorites-showAll"), true);
    auto again = makePresenter(restarted);
    again->setConfiguration(KLVSpotsWidgetConfiguration::favoriteWidgetConfiguration());
    // No query has been set on this presenter: applying the configuration alone is enough to
    // restore the flag.
    EXPECT_TRUE(again->viewModelBuilder()->showAll);

    // The profile's favourites share the identifier but neither read nor write the flag; the
    // popular list stores nothing.
    auto profile = makePresenter(restarted);
    profile->setConfiguration(KLVSpotsWidgetConfiguration::publicUserFavoritesWidgetConfiguration());
    // The store holds true under "favorites-showAll" at this point, and this configuration has the
    // same identifier, so false shows that the stored value was not consulted.
    EXPECT_FALSE(profile->viewModelBuilder()->showAll);
    auto popular = makePresenter(restarted);
    popular->setConfiguration(KLVSpotsWidgetConfiguration::popularInsteadOfFavoritesWidgetConfiguration());
    popular->setQuery(KLVSpotsWidgetFavQuery::favoriteQueryWithSearchType(0));
    // A copy of the whole store and not of one key, so that a write under whatever name would show
    // up in the comparison.
    const auto before = restarted.dictionaryRepresentation();
    moreButton(*popular)->didPressCallback(moreButton(*popular), nullptr);
    // The button still expands the list for as long as this presenter lives; what is missing is
    // only the storing.
    EXPECT_TRUE(popular->viewModelBuilder()->showAll);
    EXPECT_EQ(restarted.dictionaryRepresentation(), before);
}

TEST_F(SpotsWidgetPresenterTest, EmptyBannerOpensTheMap) {
    auto presenter = makePresenter(defaults);
    presenter->setConfiguration(KLVSpotsWidgetConfiguration::searchWidgetConfiguration(true));
    presenter->setQuery(KLVSpotsWidgetFavQuery::favoriteQueryWithSearchType(0));
    // Nothing is listed and this configuration shows the empty placeholder, so the banner is the
    // only row, with no header or separators around it.
    ASSERT_EQ(presenter->viewModels()->size(), 1u);
    // The banner's button has an action of its own, separate from the select action used for spot
    // rows. One press opens the map and is logged once in each of the two logs.
    sendRowAction(presenter->viewModels()->front(), KLVFormActionEnum::infoBannerButtonDidPress());
    EXPECT_EQ(router->calls, std::vector<std::string>{"map"});
    EXPECT_EQ(events_, (std::vector<std::string>{"old:search_tap_search_on_map", "new:search_tap_search_on_map"}));
}

TEST(SpotsWidgetConfigurationTest, PresetsAndQueries) {
    // The presets below are filled in by position, so the order of the four flags matters: empty
    // banner, remembered expanded state, reports, place suggestions forbidden. Swapping two of
    // them here would compile and check the wrong getters.
    struct Preset {
        KLVSpotsWidgetConfigurationPtr cfg;
        const char* id;
        std::uint64_t limit;
        bool banner, remember, reports, noPlaces;
    };
    const Preset presets[] = {
        {KLVSpotsWidgetConfiguration::favoriteWidgetConfiguration(), "favorites", 5, false, true, true, false},
        {KLVSpotsWidgetConfiguration::publicUserFavoritesWidgetConfiguration(), "favorites", 5, false, false, true, false},
        {KLVSpotsWidgetConfiguration::popularInsteadOfFavoritesWidgetConfiguration(),
         "KLVSpotsWidgetConfigPopularInsteadOfFavorites", 5, false, false, true, false},
        {KLVSpotsWidgetConfiguration::nearbyWidgetConfiguration(), "nearest", 5, false, false, false, false},
        {KLVSpotsWidgetConfiguration::popularWidgetConfiguration(), "popular", 0, false, false, false, false},
        {KLVSpotsWidgetConfiguration::searchWidgetConfiguration(true), "search", 80, true, false, false, true},
        {KLVSpotsWidgetConfiguration::publicUserReportsWidgetConfiguration(), "reports", 3, false, false, true, false},
    };
    for (const auto& p : presets) {
        // Two presets have the identifier "favorites", so a failure traced with that name can
        // belong to either; they differ only in whether the expanded state is saved.
        SCOPED_TRACE(p.id);
        EXPECT_EQ(p.cfg->cfgID(), p.id);
        EXPECT_EQ(p.cfg->spotsLimit(), p.limit);
        EXPECT_EQ(p.cfg->showEmptyPlaceholder(), p.banner);
        EXPECT_EQ(p.cfg->saveCollapsedStatus(), p.remember);
        EXPECT_EQ(p.cfg->canShowReports(), p.reports);
        EXPECT_EQ(p.cfg->forbidMapKitSpots(), p.noPlaces);
    }
    // For a favourites query the search type is passed on as the sort type, here 2 to 2, and a
    // text query does the same below with 1.
    EXPECT_EQ(KLVSpotsWidgetFavQuery::favoriteQueryWithSearchType(2)->sortType(), 2);
    const auto text = KLVSpotsWidgetSearchQuery::searchQuery("kite", 1);
    EXPECT_EQ(text->limit(), 0u);
    EXPECT_EQ(text->sortType(), 1);
    EXPECT_EQ(KLVSpotsWidgetSearchQuery::popularWithType(0, 5)->searchQuery(), "");
    // A user's favourites are the exception: search type 0 goes in and sort type 3 comes out, so
    // this query does not simply hand its argument on.
    EXPECT_EQ(KLVUserFavoriteSpotsWidgetQuery::favoriteSpotsQueryForUser("u", 0)->sortType(), 3);
}

}  // namespace
}  // namespace kelvra
