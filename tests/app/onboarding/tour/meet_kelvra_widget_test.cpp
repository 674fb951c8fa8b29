// The feature tour widget over doubles of its routers, the location manager and the spot store,
// with the A/B switch on: enabling, the three features and the tour's end, closing, and the
// nearest-spot search with its permission, no-spot and time-out paths.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "app/core/yq_location_manager.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/onboarding/tour/klv_meet_kelvra_widget.h"
#include "app/ui_foundation/popups/popup_router.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"
#include "pump.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// Drives the real interactor and presenter of the tour, with recording doubles around them. A
// press goes through the row's own block into the presenter, and its effects are read from the
// router, the popups, the event names and the rows. Services are closures over fixture fields, so
// a test scripts launches, permission, position and stored spots by assigning to those fields.
// Time is virtual and the spot store answers through the main queue, so nothing delayed happens
// until a helper pumps. Rebuilding the pair over the same defaults plays an app restart.
class RecordingTourRouter final : public KLVMeetKelvraWidgetRouterInput {
public:
    void presentSpotDetails(const KLVSpotViewModel& spot) override { opened.push_back("spot " + spot.ID); }
    void presentSpotDetailsForSpotID(const std::string& id) override { opened.push_back("spot id " + id); }
    void presentSpotDetailsForLocation(KLVCoordinate2D) override { opened.push_back("location"); }
    void presentMeteostationDetails(const KLVSpotViewModel& station) override { opened.push_back("station " + station.ID); }
    void presentMeteostationDetailsForMeteostationID(const std::string& id) override { opened.push_back("station " + id); }
    void presentMap() override { opened.push_back("map"); }
    void presentSearchFromView(View* view) override { opened.push_back(view ? "search from view" : "search"); }
    void presentReport(const std::string& id) override { opened.push_back("report " + id); }
    void presentGPSSettings() override { opened.push_back("settings"); }
    std::vector<std::string> opened;
};

// Keeps alerts as data and shows nothing. A test plays the user's answer by calling the stored
// action itself.
class RecordingPopupRouter final : public KLVPopupRouterInput {
public:
    struct Alert {
        std::optional<std::string> title, details, button;
        KLVPopupRouterBlock action;
    };
    // Showing counts up, but hiding goes straight to zero. A count of 0 therefore means the
    // throbber is hidden now, not that shows and hides were paired, while a count of 1 proves it
    // was shown once since the last hide.
    void showGlobalThrobber() override { ++throbbers; }
    void hideGlobalThrobber() override { throbbers = 0; }
    void showErrorAlertWithDetails(const std::optional<std::string>& details) override { alerts.push_back({{}, details, {}, {}}); }
    void showErrorAlertWithTitle(const std::optional<std::string>& title, const std::optional<std::string>& details) override {
        alerts.push_back({title, details, {}, {}});
    }
    // The block is dropped, so an alert recorded here has an empty action, and calling that action
    // would throw.
    void showErrorAlertWithTitle(const std::optional<std::string>& title, const std::optional<std::string>& details,
                                 KLVPopupRouterBlock) override {
        alerts.push_back({title, details, {}, {}});
    }
    // Only the button's action is kept. The last block is ignored, so no test can play that path
    // through this double.
    void showAlertWithTitle(const std::optional<std::string>& title, const std::optional<std::string>& details,
                            const std::optional<std::string>& button, KLVPopupRouterBlock action,
                            KLVPopupRouterBlock) override {
        alerts.push_back({title, details, button, std::move(action)});
    }
    void showActionSheetWithTitle(const std::optional<std::string>&, const std::optional<std::string>&,
                                  const std::vector<std::string>&, KLVPopupRouterIndexBlock, KLVPopupRouterBlock) override {}
    int throbbers = 0;
    std::vector<Alert> alerts;
};

class CountingTourOutput final : public KLVMainWidgetOutput {
public:
    void widgetDidReloadViewModels(KLVMainWidgetInput&) override { ++reloads; }
    void widgetAddChildViewController(const std::shared_ptr<ViewController>&) override {}
    void widgetPresentingMap() override { ++mapsPresented; }
    int reloads = 0;
    int mapsPresented = 0;
};

// The default type is an ordinary spot; pass the station type for a place that the nearest-spot
// search has to skip.
KLVSpotViewModel place(const std::string& id, double lat, double lon, std::int32_t type = KLVSpotViewModelTypeSpot) {
    KLVSpotViewModel spot;
    spot.ID = id;
    spot.lat = lat;
    spot.lon = lon;
    spot.type = type;
    return spot;
}

// Holds the scripted world and the pair under test. Every field has a default that lets the tour
// show and a search run at once, so a test sets only what it wants to differ.
class MeetKelvraWidgetTest : public ::testing::Test {
protected:
    void SetUp() override { make(); }

    // Builds a fresh interactor and presenter but keeps the defaults, the centre and the doubles.
    // A second call thus acts like a new launch that sees only what was stored. Counters and
    // recorded events carry over.
    void make() {
        KLVMeetKelvraWidgetInteractor::Services s;
        // These closures read the fields when they are called and not when they are made, so a
        // test can change launches, status or location after SetUp without building again.
        s.numberOfLaunches = [this] { return launches; };
        s.abMainMeetKelvraVisible = [this] { return abVisible; };
        s.defaults = &defaults;
        s.center = &center;
        s.authorizationStatus = [this] { return status; };
        s.requestAuthorization = [this] { ++authorizationRequests; };
        s.location = [this] { return location; };
        s.spotsInBox = [this](KLVCoordinate2D from, KLVCoordinate2D to, KLVMeetKelvraWidgetInteractor::SpotsBlock block) {
            // The store answers later, from its own queue.
            boxes.push_back({from, to});
            // The list is copied at the moment of the request, so `stored` must be filled before
            // the press. The whole list is returned whatever the box is; the box is only recorded
            // for the test to check.
            MainQueue::shared().async([block = std::move(block), spots = stored] { block(spots); });
        };
        interactor = std::make_shared<KLVMeetKelvraWidgetInteractor>(std::move(s));
        presenter = std::make_shared<KLVMeetKelvraWidgetPresenter>(
            interactor, router, popups, [this](const std::string& name) { events.push_back(name); });
        // The two refer to each other, so this link can only be made once the presenter exists,
        // and it must be in place before start().
        interactor->output = presenter;
        presenter->setWidgetOutput(output);
    }
    // Advancing the clock makes delayed work due, and the pump then lets it run. Both are needed
    // before a test looks at the result.
    void elapse(double seconds) {
        clock.advance(seconds);
        pump();
    }
    // Gives null when the tour is gone or when the rows are not exactly a header and a card row,
    // so callers must check it.
    std::shared_ptr<KLVMeetKelvraViewModel> tourRow() const {
        auto rows = presenter->viewModels();
        if (!rows || rows->size() != 2) return nullptr;
        return std::dynamic_pointer_cast<KLVMeetKelvraViewModel>(rows->at(1));
    }
    // The local pointer keeps the row alive during the call, even if the press makes the presenter
    // replace its rows. The pump delivers the store's answer, so a search with a usable position
    // is finished on return. A failed ASSERT leaves this helper only, not the test that called it.
    void press(const std::string& featureID) {
        auto row = tourRow();
        ASSERT_TRUE(row && row->onDidPressOnFeature);
        row->onDidPressOnFeature(row, featureID);
        pump();
    }
    // An empty set can mean that no card is ticked or that there is no row at all. Check
    // viewModels() where the difference matters.
    std::set<std::string> ticked() const {
        auto row = tourRow();
        return row ? row->checkedFeatureIds : std::set<std::string>{};
    }
    // Status and position are set before the notification is posted, because the interactor reads
    // them through its services when it hears of the update. Without a position this is an update
    // that carries nothing usable.
    void grant(std::optional<Location> position) {
        status = static_cast<std::int32_t>(LocationAuthorizationStatus::AuthorizedWhenInUse);
        location = std::move(position);
        center.post(kEventLocationManagerDidUpdateLocation);
        pump();
    }

    // Members are built in this order: the virtual clock stands before everything that may read
    // the time, and the directory before the defaults, whose path is inside it.
    testing::ScopedVirtualClock clock;
    testing::TempDir dir;
    UserDefaults defaults{dir / "defaults.json"};
    NotificationCenter center;
    std::int64_t launches = 3;
    bool abVisible = true;
    // With this status and the position below, whose accuracy is 65 m, a press on the nearest-spot
    // card queries the store without a prompt or a wait.
    std::int32_t status = 4;
    std::optional<Location> location = Location(36.0, -5.6, 65);
    int authorizationRequests = 0;
    std::vector<KLVSpotViewModel> stored;
    std::vector<std::pair<KLVCoordinate2D, KLVCoordinate2D>> boxes;
    std::vector<std::string> events;

    std::shared_ptr<RecordingTourRouter> router = std::make_shared<RecordingTourRouter>();
    std::shared_ptr<RecordingPopupRouter> popups = std::make_shared<RecordingPopupRouter>();
    std::shared_ptr<CountingTourOutput> output = std::make_shared<CountingTourOutput>();
    std::shared_ptr<KLVMeetKelvraWidgetInteractor> interactor;
    std::shared_ptr<KLVMeetKelvraWidgetPresenter> presenter;
};

TEST_F(MeetKelvraWidgetTest, EnabledOnlyWithinTheFirstTenLaunchesAndWhileTheSwitchIsOn) {
    struct Case {
        std::int64_t launches;
        std::optional<bool> storedEnabled;
        bool abVisible;
        bool shown;
    };
    // Launch 10 is the last that shows the tour on its own, and 11 is the first that does not. A
    // stored true still shows it at launch 11, a stored false hides it even at launch 1, and the
    // switch turned off hides it at launch 3.
    const Case cases[] = {
        {10, std::nullopt, true, true},  {11, std::nullopt, true, false}, {11, true, true, true},
        {1, false, true, false},         {3, std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        (void)defaults.remove(kKLVMeetKelvraEnabledKey);
        // The key is removed before each case, so a value stored during the case before cannot
        // decide this one. Only cases that name a value write it again.
        if (c.storedEnabled) (void)defaults.setBool(kKLVMeetKelvraEnabledKey, *c.storedEnabled);
        launches = c.launches;
        abVisible = c.abVisible;
        make();
        presenter->start();
        EXPECT_EQ(presenter->viewModels() != nullptr, c.shown) << "launch " << c.launches;
    }
}

TEST_F(MeetKelvraWidgetTest, BuildsTheHeaderAndTheThreeCardsInOrder) {
    presenter->start();
    auto rows = presenter->viewModels();
    ASSERT_TRUE(rows && rows->size() == 2);
    auto header = std::dynamic_pointer_cast<KLVDetailedLabelViewModel>(rows->at(0));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->identifier(), kKLVMeetKelvraHeaderIdentifier);
    // The arrow is the header's close control, so a header without its image would leave no
    // visible way to end the tour.
    ASSERT_TRUE(header->style && header->style->arrowImage);
    auto row = tourRow();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->identifier(), "meet_kelvra");
    std::vector<std::string> ids;
    for (const auto& f : row->features) ids.push_back(f->identifier);
    EXPECT_EQ(ids, (std::vector<std::string>{kKLVMeetKelvraNearestSpotIdentifier, kKLVMeetKelvraMapIdentifier,
                                             kKLVMeetKelvraSpotSearchIdentifier}));
    EXPECT_EQ(output->reloads, 1);
}

TEST_F(MeetKelvraWidgetTest, TheThirdFeatureShowsThreeTicksThenTheTourLeavesForGood) {
    presenter->start();
    press(kKLVMeetKelvraMapIdentifier);
    EXPECT_EQ(output->mapsPresented, 1);
    press(kKLVMeetKelvraSpotSearchIdentifier);
    EXPECT_EQ(router->opened, (std::vector<std::string>{"map", "search"}));
    // Filled before the press, since the store double copies the list when it is asked. The nearer
    // spot comes second, so taking the first result would be wrong.
    stored = {place("far", 36.9, -5.6), place("near", 36.01, -5.6)};
    press(kKLVMeetKelvraNearestSpotIdentifier);

    EXPECT_EQ(ticked().size(), 3u) << "the third tick is shown first";
    EXPECT_EQ(events, (std::vector<std::string>{"meetkelvra_windmap", "meetkelvra_search_spot", "meetkelvra_spot",
                                                "meetkelvra_all_done"}));
    // The finished tour stays for 0.3 s: at 0.29 s the rows are still there, and at 0.31 s they
    // are gone.
    elapse(0.29);
    EXPECT_TRUE(presenter->viewModels());
    elapse(0.02);
    EXPECT_FALSE(presenter->viewModels());

    // The new pair shares nothing with the old one but the defaults, so the end of the tour must
    // have been written there.
    make();
    presenter->start();
    EXPECT_FALSE(presenter->viewModels()) << "not rebuilt on the next start";
    EXPECT_TRUE(presenter->allFeaturesDisplayed());
}

TEST_F(MeetKelvraWidgetTest, RecordedFeaturesSurviveARestartInAnyOrder) {
    (void)defaults.setArray(kKLVMeetKelvraDisplayedFeatureIDsKey,
                            nlohmann::json::array({kKLVMeetKelvraSpotSearchIdentifier, kKLVMeetKelvraMapIdentifier}));
    // SetUp has already built a pair, so another is made after the list is stored. The stored
    // order, search before map, is not the order of the cards, and the ticks come out the same.
    make();
    presenter->start();
    EXPECT_EQ(ticked(), (std::set<std::string>{kKLVMeetKelvraMapIdentifier, kKLVMeetKelvraSpotSearchIdentifier}));
}

TEST_F(MeetKelvraWidgetTest, CloseRemovesTheTourAtOnceAndForGood) {
    presenter->start();
    press(kKLVMeetKelvraMapIdentifier);
    auto header = std::dynamic_pointer_cast<KLVDetailedLabelViewModel>(presenter->viewModels()->at(0));
    ASSERT_TRUE(header && header->onArrowDidPress);
    // There is no pump after this call, so the rows must go within the call itself, unlike the
    // delayed removal after the third tick.
    header->onArrowDidPress(header);
    EXPECT_FALSE(presenter->viewModels());
    EXPECT_EQ(events.back(), "meetkelvra_close");
    EXPECT_EQ(defaults.boolValue(kKLVMeetKelvraHiddenKey), true);
    // One feature of three was used, so it is the hidden flag and not a completed list that keeps
    // the tour away after the restart.
    make();
    presenter->start();
    EXPECT_FALSE(presenter->viewModels());
}

TEST_F(MeetKelvraWidgetTest, AnUnknownFeatureDoesNothing) {
    presenter->start();
    press("KLVMeetKelvraOtherIdentifier");
    EXPECT_TRUE(router->opened.empty());
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(ticked().empty());
}

TEST_F(MeetKelvraWidgetTest, AskingForPermissionThenGrantingFindsTheNearestSpotWithoutASecondTap) {
    // The press now asks for permission and leaves the search pending, with the throbber up and no
    // query sent, until a notification brings a usable position.
    status = 0;
    presenter->start();
    press(kKLVMeetKelvraNearestSpotIdentifier);
    EXPECT_EQ(authorizationRequests, 1);
    EXPECT_EQ(popups->throbbers, 1);
    EXPECT_TRUE(interactor->isFindingNearbySpots());
    EXPECT_TRUE(boxes.empty());

    // A station is nearer, and a position of 1000 m accuracy is not good enough.
    stored = {place("far", 37.2, -5.0), place("station", 36.0, -5.6, KLVSpotViewModelTypeMeteostation),
              place("near", 36.2, -5.7)};
    grant(Location(36.0, -5.6, 1000));
    EXPECT_TRUE(boxes.empty());
    // The limit is strict: 1000 m is refused and 999 m accepted. The refused update must leave the
    // search waiting, or this one would find nobody listening.
    grant(Location(36.0, -5.6, 999));

    ASSERT_EQ(boxes.size(), 1u);
    // The box reaches 1.3 degrees each way from the position: 36.0 gives 34.7 to 37.3, and -5.6
    // gives -6.9 to -4.3.
    EXPECT_DOUBLE_EQ(boxes[0].first.latitude, 34.7);
    EXPECT_DOUBLE_EQ(boxes[0].first.longitude, -6.9);
    EXPECT_DOUBLE_EQ(boxes[0].second.latitude, 37.3);
    EXPECT_DOUBLE_EQ(boxes[0].second.longitude, -4.3);
    // The station lies exactly at the position but is skipped by type. Of the two spots, one is
    // 0.2 and 0.1 degrees away, the other 1.2 and 0.6.
    EXPECT_EQ(router->opened, std::vector<std::string>{"spot near"});
    EXPECT_EQ(popups->throbbers, 0);
    EXPECT_EQ(ticked(), std::set<std::string>{kKLVMeetKelvraNearestSpotIdentifier});
    EXPECT_FALSE(interactor->isFindingNearbySpots());

    grant(Location(36.0, -5.6, 10));
    EXPECT_EQ(boxes.size(), 1u) << "no longer observing";
}

TEST_F(MeetKelvraWidgetTest, DeniedAccessShowsTheSettingsAlertAndTicksNothing) {
    status = static_cast<std::int32_t>(LocationAuthorizationStatus::Denied);
    presenter->start();
    press(kKLVMeetKelvraNearestSpotIdentifier);
    EXPECT_EQ(popups->throbbers, 0);
    ASSERT_EQ(popups->alerts.size(), 1u);
    EXPECT_FALSE(popups->alerts[0].title);
    EXPECT_EQ(popups->alerts[0].details, localizedString("main_screen_nearest_gps_disabled_title"));
    EXPECT_EQ(popups->alerts[0].button, localizedString("main_screen_nearest_gps_disabled_button"));
    popups->alerts[0].action();
    EXPECT_EQ(router->opened, std::vector<std::string>{"settings"});
    // The order of these two events is left open on purpose of the matcher; a third event or a
    // missing one still fails.
    EXPECT_THAT(events, ::testing::UnorderedElementsAre("meetkelvra_spot", "meetkelvra_spot_auth_error"));
    EXPECT_TRUE(ticked().empty());

    // The failed search must not block the rest of the tour, so another card still works and gets
    // its tick.
    press(kKLVMeetKelvraMapIdentifier);
    EXPECT_EQ(ticked(), std::set<std::string>{kKLVMeetKelvraMapIdentifier});
}

TEST_F(MeetKelvraWidgetTest, NoStoredSpotOrNoUsablePositionEndsQuietly) {
    presenter->start();
    // The query is made and answered, but nothing in the answer counts as a spot. The throbber
    // must still go, and the card stays unticked so that it can be tried again.
    stored = {place("station", 36.0, -5.6, KLVSpotViewModelTypeMeteostation)};
    press(kKLVMeetKelvraNearestSpotIdentifier);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(popups->throbbers, 0);
    EXPECT_TRUE(router->opened.empty());
    EXPECT_TRUE(popups->alerts.empty());
    EXPECT_TRUE(ticked().empty());

    // Permission is still given but there is no position, so the search waits. The limit is 30 s:
    // after 29.9 s the throbber is up, and after 30.1 s it is down.
    location.reset();
    press(kKLVMeetKelvraNearestSpotIdentifier);
    EXPECT_EQ(popups->throbbers, 1);
    elapse(29.9);
    EXPECT_EQ(popups->throbbers, 1) << "still waiting for a position";
    elapse(0.2);
    EXPECT_EQ(popups->throbbers, 0);
    EXPECT_FALSE(interactor->isFindingNearbySpots());
    // A good position after the time-out must not start a search. The count stays at the one box
    // from the first half of the test.
    grant(Location(36.0, -5.6, 10));
    EXPECT_EQ(boxes.size(), 1u) << "stopped observing";
    EXPECT_TRUE(popups->alerts.empty());
    EXPECT_TRUE(ticked().empty());
}

}  // namespace
}  // namespace kelvra
