// The map screen's markers and pin popup: refresh passes over a small spots database, taps on
// markers and on the map, centring, the popup's placement, and adding a spot at the pinned point
// against the development backend.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/categories/localized_string.h"
#include "app/data/klv_api_features.h"
#include "app/data/klv_realm_manager.h"
#include "app/data/klv_spot.h"
#include "app/entry/klv_start_up_seams.h"
#include "app/map/klv_map_view_controller.h"
#include "app/map/views/klv_map_status_views.h"
#include "app/search/klv_add_new_spot_prompt_view.h"
#include "app/search/klv_favorite_manager.h"
#include "app/ui_foundation/popups/alert_banner.h"
#include "app/ui_foundation/popups/yq_hud.h"
#include "devbackend_fixture.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/map/view/map_view.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "screens.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// Spots around the map's default camera (Tarifa), far enough apart that none is thinned out at
// its zoom, a station there, and a spot and a station far away (Oslo) for the favourites.
struct StoredSpot {
    // Kept as an integer here, but the view models carry it as text, so spot 1 is looked up as
    // "1". Stations have IDs that start with "m", which keeps the two kinds apart.
    int id;
    double lat, lon;
    std::int32_t tags;
};
constexpr StoredSpot kSpots[] = {
    {1, 36.01, -5.60, 8 | 16}, {2, 38.5, -3.0, 8}, {3, 33.5, -8.0, 16}, {4, 59.90, 10.70, 8}};

// The backend for KLVAPI, and a spots database of the spots above (before the shared marker
// manager's first load).
class MarkersEnvironment : public testing::DevBackendEnvironment {
public:
    // The order matters: the database environment has to be set before the realm is opened, and
    // the spots have to be written before a map screen starts the marker manager. The favourites
    // are prepared last, on the filled database.
    void SetUp() override {
        DevBackendEnvironment::SetUp();
        tmp_ = std::make_unique<testing::TempDir>("kelvra-map-markers");
        defaults_ = std::make_unique<UserDefaults>(tmp_->path() / "user_defaults.json");
        KLVRealmManager::setEnvironment({tmp_->path() / "documents", "9.9.9", tmp_->path() / "no-seed.realm", defaults_.get()});
        auto db = KLVRealmManager::realm();
        ASSERT_TRUE(db) << db.error();
        ASSERT_TRUE(db->write([](store::WriteTransaction& tx) -> Result<void> {
            for (const auto& s : kSpots) {
                KLVSpot spot;
                spot.spotID = s.id;
                spot.name = "spot " + std::to_string(s.id);
                // Spots take their coordinates as floats, which rounds values such as 36.01. The
                // tests therefore find stored spots by ID and not by comparing coordinates.
                spot.lat = static_cast<float>(s.lat);
                spot.lon = static_cast<float>(s.lon);
                spot.tags = s.tags;
                // Returning the error from the write block makes the write fail, so a bad record
                // stops the set-up at the assertion and not later as a missing marker.
                if (auto added = tx.addOrUpdate(spot); !added) return added.error();
            }
            for (const auto& [id, lat, lon] : {std::tuple{"m1", 36.2, -5.9}, {"m2", 59.95, 10.6}}) {
                KLVMeteostation station;
                station.meteostationID = id;
                station.name = std::string("station ") + id;
                station.latitude = lat;
                station.longitude = lon;
                if (auto added = tx.addOrUpdate(station); !added) return added.error();
            }
            return {};
        }));
        KLVFavoriteManager::prepare();
        KLVInstallFavoriteToggler();
    }
    void TearDown() override {
        // The toggler is removed before the backend environment is taken down, the reverse of the
        // order in which they were set up.
        KLVAPIFeatures::setFavoriteToggler({});
        DevBackendEnvironment::TearDown();
    }

private:
    // Made when the tests start, in the process that runs them.
    std::unique_ptr<testing::TempDir> tmp_;
    // The realm environment holds a raw pointer to this object, so it lives as long as the test
    // environment and not just during set-up.
    std::unique_ptr<UserDefaults> defaults_;
};
// GoogleTest takes ownership of the environment, so nothing here deletes it. The variable exists
// only to make the registration run during static initialisation, before the tests start.
[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new MarkersEnvironment);

// Events are kept in order as short text, so a test can compare the whole list and so catch extra
// calls too. The overrides with empty bodies leave no trace; a test cannot tell from this list
// whether they were called. Nothing is answered either: "closeDetailedInfo" is only noted, and the
// popup stays until a test clears the pin details.
class RecordingOutput final : public KLVNewMapViewOutput {
public:
    std::vector<std::string> events;
    void didTriggerViewReadyEvent() override {}
    void viewWillAppear() override {}
    void didSelectForecastModel(const KLVSegmentItemViewModel&) override {}
    void didSelectParameterModel(const KLVSegmentItemViewModel&) override {}
    void didPressOnNoInternetError() override {}
    void didChangeResolution() override {}
    void didTapOnSpot(const KLVSpotViewModel& spot) override { events.push_back("tapOnSpot " + spot.ID); }
    void didTapOnCoordinate(LocationCoordinate2D) override { events.push_back("tapOnCoordinate"); }
    void didCloseDetailedInfo() override { events.push_back("closeDetailedInfo"); }
    void didPressOnDetailView() override { events.push_back("pressOnDetailView"); }
    void didPressOnFavoriteButtonInDetailView() override { events.push_back("pressOnFavorite"); }
    void didPressOnOffline() override {}
    void didPressOnSearch() override {}
    void didPressOnLegendView() override {}
    void didAddSpot(const KLVSpotViewModel& spot) override { events.push_back("addSpot " + spot.ID); }
    void showMapSettings() override {}
    void showMapLayersSettings() override {}
    void didChangeMapType(std::int64_t) override {}
};

std::string spotIdOf(const map::Marker& marker) {
    // The pointer form of `any_cast` gives null when the data is absent or of another type, so the
    // plain pin and group markers get an empty ID and not an exception.
    const auto* spot = std::any_cast<KLVSpotViewModel>(&marker.userData());
    return spot ? spot->ID : "";
}

// Flips a stored spot's (or, "m…", station's) favourite state; the new state.
bool toggleFavourite(const std::string& id) {
    // The first letter decides the kind, so the ID must not be empty. Since the call flips the
    // state, a second call with the same ID puts things back.
    KLVSpotViewModel item;
    item.ID = id;
    item.type = id[0] == 'm' ? KLVSpotViewModelTypeMeteostation : KLVSpotViewModelTypeSpot;
    return KLVFavoriteManager::toggleFavorite(item);
}

bool hasIcon(const map::Marker& marker, const char* name) {
    return marker.icon() && marker.icon()->isSameImage(Image::namedOrPlaceholder(name));
}

class MapMarkersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The output is set before the window shows the controller, so no event is missed. The
        // layout gives the map its size, and the map view is only fetched after that.
        controller = std::make_shared<KLVMapViewController>();
        controller->setOutput(output);
        window->setRootViewController(controller);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        pump();
        map = controller->mapViewView();
        ASSERT_TRUE(map);
        // While the manager loads it returns no markers, and a pass made then would draw nothing.
        // Only after the load does the set-up run a pass of its own and clear the events, so each
        // test starts with a filled map and an empty list.
        ASSERT_TRUE(RunLoop::runUntil([&] { return !controller->markerManagerNew()->isLoading(); }));
        settle(1);
        refresh();
        output->events.clear();
    }
    void TearDown() override {
        window->setRootViewController(nullptr);
        pump();
    }

    // One refresh pass, waited for.
    void refresh() {
        // The copy compares marker pointers, not spots. A new pass makes new marker objects, so
        // the lists differ even when the same spots are drawn. Two empty lists would be equal, so
        // this wait suits only passes that draw something or follow one that did.
        const auto before = controller->markers;
        controller->updateMarkers();
        ASSERT_TRUE(RunLoop::runUntil([&] { return controller->markers != before; })) << "the pass stored nothing new";
    }
    // Time moves in thirty small steps with a pump after each, so animations and delayed work run
    // as they would on screen and not in one jump. `settle(1.5)`, for example, advances 0.05 s at
    // a time.
    void settle(double seconds) {
        for (int i = 0; i < 30; ++i) {
            clock.advance(seconds / 30);
            pump();
        }
    }
    // The markers on the map that refresh passes place (the current spot's and the pin left out).
    std::vector<std::shared_ptr<map::Marker>> passMarkersOnMap() const {
        std::vector<std::shared_ptr<map::Marker>> on;
        for (const auto& m : map->markers())
            if (m != controller->currentMarker && m != controller->selectedMarker) on.push_back(m);
        return on;
    }
    // The last pass's marker of a spot or station (null when it drew none).
    std::shared_ptr<map::Marker> passMarker(const std::string& id) const {
        for (const auto& m : controller->markers)
            if (spotIdOf(*m) == id) return m;
        return nullptr;
    }
    std::set<std::string> idsOnMap() const {
        // Repeats collapse in the set, but a stray marker without a spot shows up as an empty ID
        // and so still breaks a comparison.
        std::set<std::string> ids;
        for (const auto& m : passMarkersOnMap()) ids.insert(spotIdOf(*m));
        return ids;
    }
    std::shared_ptr<KLVMapSpotDetailViewModel> pinAt(Point point) {
        auto details = std::make_shared<KLVMapSpotDetailViewModel>();
        // The coordinate comes from the present camera, so the pin is at `point` only until the
        // map moves. No `spotId` is given, which is what makes the controller put a plain pin
        // there.
        details->coordinate = map->projection().coordinateForPoint(point);
        details->spotTitle = "Pinned point";
        details->coordinates = "36.00 N, 5.60 W";
        details->dataType = KLVMapSpotDetailViewModel::kDataTypeWind;
        details->windSpeed = 8;
        details->windDirectionTo = 45;
        details->hintString = "Tap to add a spot";
        controller->setPinDetails(*details);
        return details;
    }
    void tapMarker(const std::shared_ptr<map::Marker>& marker) {
        // The tap goes to the middle of the icon and not to the marker's position, which lies near
        // the icon's lower edge because of the anchor at 0.95.
        map->handleTap(marker->iconRect(map->projection()).center());
        pump();
    }

    // Declared first, so the virtual clock is in place before the window and controller are made
    // and is destroyed after them.
    testing::ScopedVirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 375, 812));
    std::shared_ptr<RecordingOutput> output = std::make_shared<RecordingOutput>();
    std::shared_ptr<KLVMapViewController> controller;
    std::shared_ptr<map::MapView> map;
};

TEST(MapMarkerIcons, SportOrderSelectedSportsFirst) {
    // The selection is looked at first: 16 against 8 | 16 shares only 16 and gives surf, although
    // kite comes earlier in the order. With nothing shared, as for 0 against 128, the spot's own
    // tags decide.
    const struct {
        std::int64_t selected, tags;
        const char* image;
    } cases[] = {
        {16, 8 | 16, "surf-pin"},          // the first sport both share
        {128, 8 | 16, "kite-pin"},         // none shared: the spot's own first sport
        {254, 16 | 128 | 64, "surf-pin"},  // the fixed order, not the bit order
        {254, 64 | 2, "fish-pin"},
        {254, 4, "nosport-pin"},
        {254, 32 | 2, "snow-pin"},
        {254, 0, "nosport-pin"},
        {0, 128, "sail-pin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.selected) + " / " + ::testing::PrintToString(c.tags));
        EXPECT_EQ(KLVMapViewController::p_getImageNameForSelectedTags(c.selected, c.tags), c.image);
    }
}

TEST_F(MapMarkersTest, APassDrawsTheRegionsSpotsAndStationsAsTheirKindSays) {
    ASSERT_EQ(idsOnMap(), (std::set<std::string>{"1", "2", "3", "m1"}));
    // The set of IDs would hide a marker drawn twice. Equal counts show that each marker on the
    // map belongs to the last pass.
    EXPECT_EQ(passMarkersOnMap().size(), controller->markers.size());
    for (const auto& m : controller->markers) {
        SCOPED_TRACE(spotIdOf(*m));
        if (spotIdOf(*m) == "m1") {
            EXPECT_TRUE(hasIcon(*m, "pinMeteostation"));
            // Anchors are fractions of the icon's size. The station icon touches the ground left
            // of its middle, at 0.3 of the width, while spot pins use the middle.
            EXPECT_EQ(m->groundAnchor(), Point(0.3, 0.95));
        } else {
            EXPECT_EQ(m->groundAnchor(), Point(0.5, 0.95));
        }
    }
    const auto spot1 = passMarker("1");
    ASSERT_TRUE(spot1);
    EXPECT_TRUE(hasIcon(*spot1, "kite-pin")) << "kite before surf while every sport is shown";
}

TEST_F(MapMarkersTest, ASupersededPassLeavesNoMarker) {
    // A pass draws, the next starts straight after the drawing, and two more overlap before
    // either has drawn: only the last pass's markers stay, each once.
    controller->updateMarkers();
    // Clearing happens inside the call and drawing later, so the map is empty right after
    // `updateMarkers` returns.
    ASSERT_TRUE(passMarkersOnMap().empty()) << "a pass starts by taking the last one's markers off";
    ASSERT_TRUE(RunLoop::runUntil([&] { return !passMarkersOnMap().empty(); }));
    controller->updateMarkers();
    controller->updateMarkers();
    // Read after both overlapping passes have started. The `refresh` that follows starts exactly
    // one more, hence the expected value of one higher.
    const auto generation = KLVMapViewController::markersGeneration();
    refresh();
    // Extra time for the superseded passes: if one of them still drew, its markers would be on the
    // map by now and the count of 4 would be wrong.
    settle(0.2);
    EXPECT_EQ(KLVMapViewController::markersGeneration(), generation + 1);
    const auto on = passMarkersOnMap();
    EXPECT_EQ(on.size(), 4u);
    // Compared by pointer, so a leftover marker for the same spot from an older pass is found even
    // though its ID matches.
    const std::set<std::shared_ptr<map::Marker>> stored(controller->markers.begin(), controller->markers.end());
    EXPECT_TRUE(std::all_of(on.begin(), on.end(), [&](const auto& m) { return stored.count(m) > 0; }))
        << "a marker on the map that no pass holds";
}

TEST_F(MapMarkersTest, OfflineDatesShowOnlyTheFavouritesWhereverTheyAre) {
    ASSERT_TRUE(toggleFavourite("4"));
    ASSERT_TRUE(toggleFavourite("m2"));
    controller->setDatesFromOffline(true);
    refresh();
    EXPECT_EQ(idsOnMap(), (std::set<std::string>{"4", "m2"})) << "far from the camera, and nothing else";
    // Being a favourite changes the icon of a spot but not that of a station, which keeps its
    // usual one.
    for (const auto& m : controller->markers)
        EXPECT_TRUE(hasIcon(*m, spotIdOf(*m) == "4" ? "favorite_marker" : "pinMeteostation")) << spotIdOf(*m);

    controller->setDatesFromOffline(false);
    refresh();
    EXPECT_EQ(idsOnMap(), (std::set<std::string>{"1", "2", "3", "m1"}));
    // The favourites belong to the environment shared by all tests here, so both are flipped back.
    // Otherwise later tests would start with two favourites.
    toggleFavourite("4");
    toggleFavourite("m2");
}

TEST_F(MapMarkersTest, AGroupMarkerTapSendsNoSpotAndTheNextSpotTapTakesItOff) {
    // A group marker carries no spot. The test keeps its own pointer so that it can still ask the
    // marker for its map after the controller has let go of it.
    auto group = controller->groupMarkerWithCoord(map->projection().coordinateForPoint(Point(100, 300)));
    group->setMap(map.get());
    EXPECT_TRUE(hasIcon(*group, "map_group"));
    tapMarker(group);
    EXPECT_EQ(controller->selectedMarker, group);
    EXPECT_EQ(output->events, std::vector<std::string>{"closeDetailedInfo"}) << "no spot: the pin is dropped";
    EXPECT_TRUE(map->isAnimating()) << "centred on the tapped marker";
    settle(1);

    // The tap has moved the camera, so the pass markers are drawn anew for the new region before
    // spot 3 is looked up and tapped.
    refresh();
    const auto spot = passMarker("3");
    ASSERT_TRUE(spot);
    output->events.clear();
    tapMarker(spot);
    EXPECT_EQ(group->map(), nullptr);
    EXPECT_EQ(controller->selectedMarker, spot);
    EXPECT_EQ(output->events, std::vector<std::string>{"tapOnSpot 3"});
}

TEST_F(MapMarkersTest, AMapTapOrLongPressDoesTheFirstThingThatApplies) {
    // The cases show an order of precedence. An open selector uses up the tap even if a popup is
    // shown; without it a popup does, and only then does the tap reach the coordinate. A long
    // press follows the same order.
    const struct {
        const char* name;
        bool expanded, popup, longPress;
        std::vector<std::string> events;
        bool centres;
    } cases[] = {
        {"plain tap", false, false, false, {"tapOnCoordinate"}, true},
        {"long press", false, false, true, {"tapOnCoordinate"}, true},
        {"open selector", true, false, false, {}, false},
        {"open selector, popup shown", true, true, false, {}, false},
        {"popup shown", false, true, false, {"closeDetailedInfo"}, false},
        {"popup shown, long press", false, true, true, {"closeDetailedInfo"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.popup) pinAt(Point(187, 400));
        if (c.expanded) controller->buttonsOverlayView()->modelsSelectorView()->setExpanded(true, false);
        settle(0.5);
        output->events.clear();
        const auto camera = map->camera();
        // The touch is handed straight to the map view. A real touch at this point could land on
        // the popup, which reaches from x = 72 to 302 for a pin at 187.
        if (c.longPress) map->handleLongPress(Point(120, 200));
        else map->handleTap(Point(120, 200));
        pump();
        EXPECT_EQ(output->events, c.events);
        // Checked before the clock advances, while a centring animation would still be running.
        EXPECT_EQ(map->isAnimating(), c.centres);
        EXPECT_FALSE(controller->buttonsOverlayView()->isButtonsExpanded());
        settle(1);
        // Where no centring is expected, the camera must be exactly as before, even after a second
        // in which a late animation would have shown.
        if (!c.centres) {
            EXPECT_EQ(map->camera(), camera);
        }
        // The recording output does not close popups, so the test does it here; otherwise the next
        // case would start with one.
        controller->setPinDetails(std::nullopt);
    }
}

TEST_F(MapMarkersTest, CentringPutsThePointBelowTheCentreAndKeepsAwayFromThePoles) {
    const struct {
        // Only the first point can be centred as asked. The other three lie beyond 80° north or
        // south, where the camera target has to stop at the limit.
        double latitude, longitude;
    } cases[] = {{36.3, -5.9}, {89.9, 10}, {-89.9, -170}, {85, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.latitude));
        const float zoom = map->camera().zoom;
        controller->centerMapWithCoordinate({c.latitude, c.longitude});
        settle(1.5);
        EXPECT_FALSE(map->isAnimating());
        EXPECT_FLOAT_EQ(map->camera().zoom, zoom);
        EXPECT_GE(map->camera().target.latitude, -80);
        EXPECT_LE(map->camera().target.latitude, 80);
        // When the target is held at 80° the point cannot land at its usual place on screen, so
        // the position is checked only for points inside the limit.
        if (std::abs(c.latitude) < 80) {
            const Point at = map->projection().pointForCoordinate({c.latitude, c.longitude});
            const Size size = map->mapSize();
            // Within the bend of the projection over the 60 points below the centre.
            EXPECT_NEAR(at.x, size.width / 2 - 15, 2);
            EXPECT_NEAR(at.y, size.height / 2 + 60, 2);
        }
    }
}

TEST_F(MapMarkersTest, ThePopupStandsAboveThePinOrBelowItNearTheTop) {
    const struct {
        Point pin;
        bool above;
    } cases[] = {{Point(187, 420), true}, {Point(150, 40), false}};
    // The popup is at most 350 high and ends 32 above the pin. At y = 420 it ends at 388 and fits;
    // at y = 40 only 8 points would remain above, so it goes below and starts at 58.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.pin.y));
        const auto details = pinAt(c.pin);
        auto popup = controller->mapDetailView;
        ASSERT_TRUE(popup);
        EXPECT_EQ(popup->superview(), static_cast<View*>(controller->overlayView().get()));
        EXPECT_EQ(popup->arrowToBottom(), c.above);
        const Rect frame = popup->frame();
        EXPECT_DOUBLE_EQ(frame.size.width, 230);
        EXPECT_GT(frame.size.height, 0);
        EXPECT_LE(frame.size.height, 350);
        // 115 is half the width of 230, so the popup is centred on the pin: for x = 187 it starts
        // at 72.
        EXPECT_NEAR(frame.origin.x, c.pin.x - 115, 0.01);
        if (c.above) EXPECT_NEAR(frame.maxY(), c.pin.y - 32, 0.01);
        else EXPECT_NEAR(frame.origin.y, c.pin.y + 18, 0.01) << "at once, on the first layout";
        // The point carries the plain pin.
        ASSERT_TRUE(controller->selectedMarker);
        EXPECT_FALSE(controller->selectedMarker->userData().has_value());
        EXPECT_TRUE(hasIcon(*controller->selectedMarker, "pin"));
        EXPECT_EQ(controller->selectedMarker->map(), map.get());
        settle(0.5);
        if (c.above) {
            EXPECT_DOUBLE_EQ(popup->alpha(), 1);
            // The base map's tiles first (a drawing asks for them).
            (void)window->renderImage(2);
            // The result of this wait is not checked: tiles that do not arrive change the saved
            // picture but do not fail the test.
            RunLoop::runUntil([&] { return !map->baseLayer() || map->baseLayer()->loadingCount() == 0; });
            testing::saveScreen("map-pin-popup.png", window->renderImage(2).pngData());
        }

        // Clearing the details makes the controller drop its marker, so a separate pointer is
        // needed to see that the pin also left the map.
        const auto pin = controller->selectedMarker;
        controller->setPinDetails(std::nullopt);
        EXPECT_EQ(popup->superview(), nullptr);
        EXPECT_FALSE(controller->mapDetailView);
        EXPECT_FALSE(controller->isMapDetailViewOnScreen);
        EXPECT_EQ(pin->map(), nullptr);
        EXPECT_FALSE(controller->selectedMarker);
    }
}

TEST_F(MapMarkersTest, APopupClosedWhileFadingInLeavesTheMapTappable) {
    pinAt(Point(187, 420));
    // 0.05 s leaves the popup partly faded in when it is closed. The following half second lets
    // the end of that fade run; it must not mark the popup as on screen again, or the next tap
    // would only close a popup that is no longer there.
    settle(0.05);
    controller->setPinDetails(std::nullopt);
    settle(0.5);
    EXPECT_FALSE(controller->isMapDetailViewOnScreen);
    map->handleTap(Point(120, 200));
    pump();
    EXPECT_EQ(output->events, std::vector<std::string>{"tapOnCoordinate"});
}

TEST_F(MapMarkersTest, ASpotMarkerTapKeepsItsMarkerWhenThePopupComes) {
    refresh();
    const auto spot = passMarker("2");
    ASSERT_TRUE(spot);
    tapMarker(spot);
    EXPECT_EQ(output->events, std::vector<std::string>{"tapOnSpot 2"});
    auto details = KLVMapSpotDetailViewModel();
    details.coordinate = spot->position();
    // This ID is the difference from `pinAt`: the details belong to a stored spot, so the tapped
    // marker stays selected and no pin is laid over it.
    details.spotId = "2";
    controller->setPinDetails(details);
    EXPECT_EQ(controller->selectedMarker, spot) << "no plain pin over a spot";
    EXPECT_TRUE(controller->isMapDetailViewOnScreen);
    // The popup's handlers are called directly. Both events must follow the marker tap in the same
    // list, in this order.
    controller->mapDetailView->didTapOnDetail();
    controller->mapDetailView->didTapFavoriteButton();
    EXPECT_EQ(output->events, (std::vector<std::string>{"tapOnSpot 2", "pressOnDetailView", "pressOnFavorite"}));
}

// ---- adding a spot

class AddSpotTest : public MapMarkersTest {
protected:
    std::shared_ptr<KLVAddNewSpotPromptView> openPrompt() {
        // A pinned point comes first, because the new spot takes its coordinate from the pin
        // details.
        pinAt(Point(200, 380));
        controller->showAddNewSpotPrompt();
        auto prompt = controller->addNewSpotPromptView;
        EXPECT_TRUE(prompt);
        // GoogleTest's fatal assertions need a function that returns nothing, so this helper
        // records the failure, returns the null pointer, and leaves it to the caller to stop.
        if (!prompt) return prompt;
        // The prompt sits in the window itself, not inside the controller's view.
        EXPECT_EQ(prompt->superview(), window.get());
        EXPECT_EQ(prompt->contentInset(), EdgeInsets(72, 30, 50, 30));
        EXPECT_EQ(prompt->promptView()->title(), YQLocalizedString::stringForKey("add_new_spot_title"));
        settle(0.6);
        return prompt;
    }
    std::string hudText() const {
        return controller->hud && controller->hud->hud() ? controller->hud->hud()->detailsLabel().text() : "";
    }
    bool bannerShown() const {
        // Walks the whole view tree with a stack, since the banner may hang anywhere under the
        // window. The cast also accepts classes derived from the banner's.
        std::vector<View*> stack{window.get()};
        while (!stack.empty()) {
            View* v = stack.back();
            stack.pop_back();
            if (dynamic_cast<YQAlertView*>(v)) return true;
            for (const auto& s : v->subviews()) stack.push_back(s.get());
        }
        return false;
    }
};

TEST_F(AddSpotTest, ASavedSpotIsMarkedAFavouriteAndSynchronised) {
    auto& backend = testing::DevBackendEnvironment::backend();
    // The backend is shared with the other tests and may already have served such requests, so
    // only a rise above this count proves a new fetch.
    const auto syncsBefore = backend.receivedParams("getPublicSpots").size();
    auto prompt = openPrompt();
    ASSERT_TRUE(prompt);
    const auto coordinate = controller->pinDetails->coordinate;
    prompt->promptView()->nameTextField()->insertText("Secret Reef");
    prompt->promptView()->p_okButtonDidPressed();
    ASSERT_TRUE(RunLoop::runUntil([&] { return !output->events.empty(); }, 20));
    ASSERT_EQ(output->events.size(), 1u);
    ASSERT_EQ(output->events[0].rfind("addSpot ", 0), 0u) << output->events[0];
    // "addSpot " is 8 characters long; what follows is the ID of the saved spot, which the test
    // cannot know beforehand.
    const std::string id = output->events[0].substr(8);

    EXPECT_TRUE(KLVFavoriteManager::sharedInstance().isItemFavorited(id, KLVSpotViewModelTypeSpot));
    EXPECT_TRUE(RunLoop::runUntil([&] {
        const auto counted = backend.receivedParams("setFavoriteToSpot");
        return std::any_of(counted.begin(), counted.end(), [&](const auto& p) { return p.value("spotID", "") == id; });
    })) << "the backend's favourite count goes up";
    // The begin and end come from two calls, which works only as long as `markers()` returns a
    // reference to one container.
    const auto marker = std::find_if(map->markers().begin(), map->markers().end(),
                                     [&](const auto& m) { return spotIdOf(*m) == id; });
    ASSERT_NE(marker, map->markers().end());
    // The tolerance is far finer than a float allows near 36° (steps of about 0.000004), so the
    // marker must have been placed from the pinned coordinate in full precision.
    EXPECT_NEAR((*marker)->position().latitude, coordinate.latitude, 1e-9);
    EXPECT_TRUE(hasIcon(**marker, "favorite_marker"));
    // The new spot's marker is on the map without being in the list of the last pass, so it
    // appears without waiting for another one.
    EXPECT_EQ(std::count(controller->markers.begin(), controller->markers.end(), *marker), 0);
    EXPECT_EQ(hudText(), YQLocalizedString::stringForKey("add_new_spot_saved"));
    EXPECT_TRUE(RunLoop::runUntil([&] { return backend.receivedParams("getPublicSpots").size() > syncsBefore; }))
        << "the new spots are fetched";
    settle(2);
    EXPECT_EQ(prompt->superview(), nullptr) << "hidden after the success";
    EXPECT_FALSE(bannerShown());

    // Undoes the favourite that saving has set, as the favourites outlast this test.
    toggleFavourite(id);
}

TEST_F(AddSpotTest, AFailedSaveShowsTheBannerAndKeepsThePrompt) {
    auto prompt = openPrompt();
    ASSERT_TRUE(prompt);
    // The backend refuses a spot without a name.
    controller->addNewSpotWithName("");
    ASSERT_TRUE(RunLoop::runUntil([&] { return bannerShown(); }, 20));
    EXPECT_EQ(hudText(), "The spot could not be saved");
    // A successful save has hidden the prompt within 2 s in the test above, so after 3 s it is
    // clear that it stays open and is not just late to close.
    settle(3);
    EXPECT_EQ(prompt->superview(), window.get()) << "open for another try";

    prompt->promptView()->p_cancelButtonDidPressed();
    settle(1);
    EXPECT_EQ(prompt->superview(), nullptr) << "cancel hides it";
    // No spot was reported at any point, neither by the failed save nor by cancelling.
    EXPECT_TRUE(output->events.empty());
}

}  // namespace
}  // namespace kelvra
