// The nearby list over a stored catalogue around one position: what the box lets in, the
// popular places first and each group nearest first, spots and stations numbered alike kept
// apart, the distances in the user's unit (again after a change of unit), five rows and the
// more/less button.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/core/yq_session.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/search/klv_spot_compact_cell.h"
#include "app/widgets/nearby/klv_nearby_widget_presenter.h"
#include "app/widgets/spots_list/klv_spots_widget_assembly.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "../../data/spots_fixture.h"

namespace kelvra {
namespace {

constexpr KLVCoordinate2D kHere{36.01, -5.60};
constexpr double kMetresPerMile = 1609.344;
// Metres per degree of latitude on the sphere the distances are measured on.
constexpr double kMetresPerDegree = 6371008.8 * 3.14159265358979323846 / 180;

// A stored place `miles` north (south when negative) of the position, or `degrees` east of it.
struct Place {
    bool station;
    const char* id;
    const char* name;
    std::int32_t favorites;
    double miles;
    double degreesEast = 0;
    bool disabled = false;
};

// Spot 1 and station 1, spot 2 and station 2 share their numbers, as the catalogue numbers them.
const Place kCatalogue[] = {
    {false, "23140", "Los Lances", 2400, 0.4},
    {false, "2", "Reef", 218, -1.0},
    {true, "1", "Pier Station", 68, 2.6},
    {false, "1", "Cove", 1656, -3.4},
    {false, "9", "Fifty Point", 50, 10},
    {true, "3", "Beach Station", 88, -51},
    {false, "3", "Head", 2250, 54},
    {false, "7", "Forty-nine Bay", 49, 0.8},
    {false, "6", "Two Fans", 2, -1.5},
    {true, "2", "Buoy", 3, -53},
    // Left out: one favourite, a station switched off, and two places beyond the box.
    {false, "5", "One Fan", 1, 0.2},
    {true, "4", "Off Station", 90, -0.3, 0, true},
    {false, "8", "North Cape", 900, 1.6 * kMetresPerDegree / kMetresPerMile},
    {true, "5", "East Station", 300, 0, 1.6},
};

struct Row {
    const char* title;
    bool station;
    const char* miles;
    const char* km;
};

// Popular places (50 favourites or more, stations too) nearest first, then the others nearest
// first.
const Row kExpected[] = {
    {"Los Lances", false, "0.4 mi", "0.6 km"},     {"Reef", false, "1 mi", "1.6 km"},
    {"Pier Station", true, "2.6 mi", "4.2 km"},    {"Cove", false, "3 mi", "5 km"},
    {"Fifty Point", false, "10 mi", "16 km"},      {"Beach Station", true, "51 mi", "82 km"},
    {"Head", false, "54 mi", "87 km"},             {"Forty-nine Bay", false, "0.8 mi", "1.3 km"},
    {"Two Fans", false, "1.5 mi", "2.4 km"},       {"Buoy", true, "53 mi", "85 km"},
};

class NearbyOrderTest : public testing::SpotsDatabaseTest {
protected:
    void SetUp() override {
        // An empty catalogue: only the places below.
        useVersion("9.9.9", tmp / "no-seed.realm");
        for (const auto& p : kCatalogue) {
            const float lat = static_cast<float>(kHere.latitude + p.miles * kMetresPerMile / kMetresPerDegree);
            const float lon = static_cast<float>(kHere.longitude + p.degreesEast);
            if (p.station) {
                addStation(p.id, p.name, lat, lon, p.favorites, p.disabled);
            } else {
                addSpot(std::stoi(p.id), p.name, lat, lon, p.favorites);
            }
        }
        session = YQSession::session();
        unitBefore = session->distanceUnit();
        session->setDistanceUnit(1);

        KLVSpotsWidgetInteractor::Services s;
        s.position = [] { return std::optional<KLVCoordinate2D>(kHere); };
        s.locationAuthorized = [] { return true; };
        s.loadReports = [](const std::vector<std::string>&, KLVSpotsWidgetInteractor::ReportsSuccess,
                           KLVSpotsWidgetInteractor::ReportsFailure) {};
        s.windAlertSpotIDs = [] { return std::set<std::string>{"1", "2"}; };
        s.spotsCache = std::make_shared<KLVSpotsCache>();
        s.center = &center;
        s.defaults = &defaults;
        KLVNearbyWidgetInteractor::NearbyServices n;
        n.authorizationStatus = [] { return 4; };
        interactor = std::make_shared<KLVNearbyWidgetInteractor>(std::move(s), std::move(n));
        widget = KLVNearbyWidgetPresenter::create(interactor, std::make_shared<KLVNearbyWidgetRouter>());
        widget->setConfiguration(KLVSpotsWidgetConfiguration::nearbyWidgetConfiguration());
    }
    void TearDown() override {
        session->setDistanceUnit(unitBefore);
        SpotsDatabaseTest::TearDown();
    }

    // Starts the widget and waits for the catalogue's answer.
    void load() {
        widget->start();
        ASSERT_TRUE(RunLoop::runUntil([&] { return widget->lastState() != nullptr; }, 30));
    }

    std::vector<KLVSpotCompactViewModelPtr> rows() const {
        std::vector<KLVSpotCompactViewModelPtr> out;
        for (const auto& row : *widget->viewModels()) {
            if (auto spot = std::dynamic_pointer_cast<KLVSpotCompactViewModel>(row)) out.push_back(spot);
        }
        return out;
    }

    void expectRows(std::size_t count, bool km) const {
        const auto shown = rows();
        ASSERT_EQ(shown.size(), count);
        std::set<std::string> identifiers;
        for (std::size_t i = 0; i < count; ++i) {
            SCOPED_TRACE(kExpected[i].title);
            EXPECT_EQ(shown[i]->title, std::string(kExpected[i].title));
            EXPECT_EQ(shown[i]->isMeteostation, kExpected[i].station);
            EXPECT_EQ(shown[i]->dist, std::string(km ? kExpected[i].km : kExpected[i].miles));
            EXPECT_FALSE(shown[i]->haveAlert && shown[i]->isMeteostation) << "alerts belong to spots";
            EXPECT_TRUE(identifiers.insert(shown[i]->identifier()).second) << "every row its own identifier";
        }
    }

    std::shared_ptr<KLVSpotsViewModelBuilder> builder() const { return widget->viewModelBuilder(); }

    NotificationCenter center;
    std::shared_ptr<YQSession> session;
    std::int32_t unitBefore = 0;
    std::shared_ptr<KLVNearbyWidgetInteractor> interactor;
    std::shared_ptr<KLVNearbyWidgetPresenter> widget;
};

TEST_F(NearbyOrderTest, PopularFirstEachGroupNearestFirstFiveRowsThenAllAfterMore) {
    load();
    ASSERT_EQ(widget->lastState()->spots.size(), std::size(kExpected)) << "the box, the favourites and the switched-off station";
    expectRows(5, false);
    const auto more = std::dynamic_pointer_cast<KLVButtonViewModel>(widget->viewModels()->back());
    ASSERT_TRUE(more);
    more->didPressCallback(more, nullptr);
    expectRows(std::size(kExpected), false);
    more->didPressCallback(more, nullptr);
    expectRows(5, false);
}

TEST_F(NearbyOrderTest, ChangeOfUnitRewritesTheDistancesWithoutANewLoad) {
    load();
    const auto state = widget->lastState();
    session->setDistanceUnit(0);
    center.post(kEventDidUnitChanged);
    EXPECT_EQ(widget->lastState(), state);
    expectRows(5, true);
}

}  // namespace
}  // namespace kelvra
