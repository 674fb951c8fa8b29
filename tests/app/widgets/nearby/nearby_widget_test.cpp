// The nearby widget over stand-in location and box services: what each authorisation shows, the
// load around the position (search type, smart sort, 50 kept, 5 shown), the position-keyed cache,
// no load without any position, the banners' button and the home factory's nearby kind.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/widgets/nearby/klv_nearby_widget_presenter.h"
#include "app/widgets/nearby/klv_nearby_widget_state.h"
#include "app/widgets/spots_list/klv_spots_widget_assembly.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"
#include "platform/services/location_settings_page.h"
#include "platform/services/location_source.h"
#include "pump.h"
#include "../spots_list/spots_list_support.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

using spots_list_test::makeSpot;
using spots_list_test::sendRowAction;
using Spots = std::vector<KLVSpotViewModel>;

// Fixture for the widget with its real interactor and presenter. The service lambdas read the
// fixture's fields when called, so a test changes status or position and then starts, reloads or
// posts an event to have the new value seen. A box request does not answer by itself: it waits in
// boxes until answer() runs its block.
class NearbyWidgetTest : public ::testing::Test {
protected:
    struct BoxRequest {
        KLVCoordinate2D from;
        KLVCoordinate2D to;
        KLVNearbyWidgetInteractor::BoxBlock block;
    };

    void SetUp() override {
        KLVSpotsWidgetInteractor::Services s;
        s.position = [this] { return position; };
        // Statuses 0, 1 and 2 count as refused here; the fixture's default of 4 counts as allowed.
        s.locationAuthorized = [this] { return status >= 3; };
        // Neither block is called, so reports stay pending and the rows under test come from the
        // box answers alone.
        s.loadReports = [](const std::vector<std::string>&, KLVSpotsWidgetInteractor::ReportsSuccess,
                           KLVSpotsWidgetInteractor::ReportsFailure) {};
        s.windAlertSpotIDs = [] { return std::set<std::string>{}; };
        s.events.logOld = [](const std::string&, const nlohmann::json&) {};
        s.events.logNew = [](const std::string&, const nlohmann::json&) {};
        // The cache is shared with the fixture so that a test can look up the entries the
        // interactor leaves in it.
        s.spotsCache = cache;
        s.center = &center;
        s.defaults = &defaults;
        KLVNearbyWidgetInteractor::NearbyServices n;
        n.authorizationStatus = [this] { return status; };
        n.requestWhenInUseAuthorization = [this] { ++permissionRequests; };
        // Storing the block instead of calling it lets a test check the requested corners before
        // any spots arrive.
        n.spotsInBox = [this](KLVCoordinate2D from, KLVCoordinate2D to, KLVNearbyWidgetInteractor::BoxBlock block) {
            boxes.push_back({from, to, std::move(block)});
        };
        interactor = std::make_shared<KLVNearbyWidgetInteractor>(std::move(s), std::move(n));
        widget = KLVNearbyWidgetPresenter::create(interactor, std::make_shared<KLVNearbyWidgetRouter>());
        widget->setConfiguration(KLVSpotsWidgetConfiguration::nearbyWidgetConfiguration());
        // The settings page is one shared object that outlives a test, so a page opened by an
        // earlier test has to be reset here.
        LocationSettingsPage::shared().resetForTesting();
    }

    // Answers the latest box request and lets the answer reach the main queue.
    void answer(const Spots& spots) {
        // back() on an empty vector is undefined, so a missing request ends this helper with a
        // failure first.
        ASSERT_FALSE(boxes.empty());
        // The answered request stays in the vector, so boxes.size() counts all requests made so
        // far, not the pending ones.
        boxes.back().block(spots);
        pump();
    }

    std::vector<std::string> rowIDs() const {
        std::vector<std::string> ids;
        for (const auto& row : *widget->viewModels()) ids.push_back(row->identifier());
        return ids;
    }
    std::string header() const { return widget->viewModelBuilder()->vmPrefix() + "-header"; }
    std::string more() const { return widget->viewModelBuilder()->vmPrefix() + "-more"; }

    std::int32_t status = 4;
    // These values and the 1.5 degree margin are exact in binary, so the expected box edges carry
    // no rounding.
    std::optional<KLVCoordinate2D> position = KLVCoordinate2D{45.5, 10.25};
    int permissionRequests = 0;
    std::vector<BoxRequest> boxes;
    std::shared_ptr<KLVSpotsCache> cache = std::make_shared<KLVSpotsCache>();
    // The interactor gets plain pointers to center and defaults. Members are destroyed in reverse
    // order, so both must stay declared before interactor and widget.
    NotificationCenter center;
    // Must come before defaults, whose file lies in this folder.
    testing::TempDir home{"kelvra-nearby-widget"};
    UserDefaults defaults{home / "defaults.json"};
    std::shared_ptr<KLVNearbyWidgetInteractor> interactor;
    std::shared_ptr<KLVNearbyWidgetPresenter> widget;
};

TEST_F(NearbyWidgetTest, WithoutPermissionTheHeaderAndTheMatchingBannerShowAndNothingLoads) {
    const struct {
        std::int32_t status;
        const char* banner;
    } cases[] = {{0, "nearby-turn-gps"}, {1, "nearby-gps-disabled"}, {2, "nearby-gps-disabled"}};
    // The same widget is started again in each round without a stop. The banner differs between
    // status 0 and 1, so a repeated start() has to read the status anew.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        status = c.status;
        widget->start();
        EXPECT_EQ(rowIDs(), (std::vector<std::string>{header(), c.banner}));
    }
    // The default position is still set, so it is the missing permission alone that holds the load
    // back.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(NearbyWidgetTest, BannerButtonAsksPermissionOnceUndeterminedAndOpensTheSettingsPageWhenDenied) {
    status = 0;
    widget->start();
    EXPECT_EQ(sendRowAction(widget->viewModels()->back(), "infoBannerButtonDidPress"), 1);
    EXPECT_EQ(permissionRequests, 1);
    EXPECT_FALSE(LocationSettingsPage::shared().isOpen());

    status = 2;
    // The status change sends no event of its own; the reload makes the interactor read it and
    // replace the banner before the last row is fetched again.
    interactor->reloadSpots();
    sendRowAction(widget->viewModels()->back(), "infoBannerButtonDidPress");
    // Still 1 from the first press: once denied, the button must not ask for permission again.
    EXPECT_EQ(permissionRequests, 1);
    EXPECT_TRUE(LocationSettingsPage::shared().isOpen());
}

TEST_F(NearbyWidgetTest, SettingsPageChoiceReachesTheLocationSource) {
    // This test works on the process-wide location source, not on the fixture's status field. It
    // is reset before and after, or the denial set below would carry over into later tests.
    LocationSource::resetForTesting();
    LocationSettingsPage::shared().allowWhileInUse();
    EXPECT_EQ(LocationSource::authorizationStatus(), LocationAuthorizationStatus::AuthorizedWhenInUse);
    EXPECT_EQ(LocationSettingsPage::permissionText(), "While Using the App");
    LocationSettingsPage::shared().deny();
    EXPECT_EQ(LocationSource::authorizationStatus(), LocationAuthorizationStatus::Denied);
    EXPECT_FALSE(LocationSettingsPage::shared().open("https://example.com"));
    LocationSource::resetForTesting();
}

TEST_F(NearbyWidgetTest, EightySpotsInTheBoxKeepTheBestFiftyAndShowFiveWithTheMoreButton) {
    widget->start();
    ASSERT_EQ(boxes.size(), 1u);
    // The box reaches 1.5 degrees each way: 45.5 - 1.5 = 44 and 45.5 + 1.5 = 47 in latitude, 8.75
    // to 11.75 in longitude.
    EXPECT_DOUBLE_EQ(boxes[0].from.latitude, 44.0);
    EXPECT_DOUBLE_EQ(boxes[0].from.longitude, 8.75);
    EXPECT_DOUBLE_EQ(boxes[0].to.latitude, 47.0);
    EXPECT_DOUBLE_EQ(boxes[0].to.longitude, 11.75);

    Spots spots;
    // Each spot lies 0.001 degrees farther north than the one before, so the index is also the
    // order by distance.
    for (int i = 0; i < 80; ++i) {
        auto spot = makeSpot(i, i >= 70 ? 60 : 5);  // the ten farthest are popular
        spot.lat = 45.5 + i * 0.001;
        spot.lon = 10.25;
        spots.push_back(spot);
    }
    answer(spots);
    const auto& state = widget->lastState();
    // Spots 70 to 79 come first, then 0 to 39, and 40 to 69 are dropped. Cutting to the nearest
    // fifty before sorting would lose the popular ones.
    ASSERT_EQ(state->spots.size(), 50u);
    EXPECT_EQ(state->spots.front().ID, "70") << "popular first, nearest of them first";
    EXPECT_EQ(state->spots[10].ID, "0");
    const auto ids = rowIDs();
    EXPECT_EQ(ids.front(), header());
    EXPECT_EQ(ids.back(), more());
    EXPECT_EQ(ids.size(), 1u + 5 + 5 + 1) << "header, five rows each followed by a line, more";
}

TEST_F(NearbyWidgetTest, PositionKeyedCacheAsksTheDataSourceOnlyForANewPositionOrType) {
    EXPECT_EQ(KLVNearbyWidgetInteractor::locationKey({45.5, 10.25}, 0), "45.500000,10.250000-0");
    widget->start();
    answer({makeSpot(1), makeSpot(2)});
    interactor->reloadSpots();
    EXPECT_EQ(boxes.size(), 1u) << "same position and type: from the cache";
    EXPECT_EQ(widget->lastState()->spots.size(), 2u);

    // One millionth of a degree is the smallest step that the six decimals of the key can show:
    // 10.250000 becomes 10.250001.
    position->longitude += 0.000001;
    interactor->reloadSpots();
    EXPECT_EQ(boxes.size(), 2u);
    // Answering fills the cache for the moved position, so the third request below comes from the
    // changed type and not from a missing entry.
    answer({makeSpot(1)});
    // Setting the query loads by itself, with no reloadSpots() call.
    widget->setQuery(KLVSpotsWidgetNearbyQuery::nearbyQueryWithSearchType(1));
    EXPECT_EQ(boxes.size(), 3u);
}

TEST_F(NearbyWidgetTest, EmptyResultClearsBothCacheEntries) {
    widget->start();
    answer({makeSpot(1)});
    ASSERT_TRUE(cache->objectForKey(KLVNearbyWidgetInteractor::kLastLocationSpotsKey));
    // The move leaves the cached key behind; without it the reload would be served from the cache
    // and no request would go out.
    position->latitude += 1;
    interactor->reloadSpots();
    answer({});
    EXPECT_FALSE(cache->objectForKey(KLVNearbyWidgetInteractor::kLastLocationKey));
    EXPECT_FALSE(cache->objectForKey(KLVNearbyWidgetInteractor::kLastLocationSpotsKey));
    interactor->reloadSpots();
    EXPECT_EQ(boxes.size(), 3u) << "nothing cached: the same position asks again";
}

TEST_F(NearbyWidgetTest, StationTypeNearOnlySpotsShowsNothingAtAll) {
    widget->start();
    // The query adds a second request, and answer() serves that one; the request from start()
    // stays unanswered.
    widget->setQuery(KLVSpotsWidgetNearbyQuery::nearbyQueryWithSearchType(2));
    answer({makeSpot(1), makeSpot(2)});
    EXPECT_TRUE(widget->lastState()->spots.empty());
    // Even the header goes, unlike the case without permission, where it stays above the banner.
    EXPECT_TRUE(widget->viewModels()->empty());
}

TEST_F(NearbyWidgetTest, WithoutAnyPositionNothingLoadsUntilALocationUpdate) {
    position.reset();
    widget->start();
    EXPECT_TRUE(boxes.empty());
    // A state is delivered even though nothing was requested, which tells an empty widget from one
    // that has not reported yet.
    ASSERT_TRUE(widget->lastState());
    EXPECT_TRUE(widget->viewModels()->empty());

    position = KLVCoordinate2D{45.5, 10.25};
    // The update event alone triggers the load; the widget is not started again.
    center.post(KLVSpotsWidgetInteractor::kEventLocationManagerDidUpdateLocation);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_DOUBLE_EQ(boxes[0].from.latitude, 44.0);
}

TEST(NearbyWidgetFactoryTest, NearbyKindComesFromItsMaker) {
    KLVApplicationWidgetFactory factory;
    factory.setMaker(KLVMainWidgetKind::Nearby, KLVNearbyWidgetAssembly::homeWidgetMaker());
    auto widget = std::dynamic_pointer_cast<KLVNearbyWidgetPresenter>(factory.makeWidget(KLVMainWidgetKind::Nearby, nullptr));
    ASSERT_TRUE(widget);
    ASSERT_TRUE(widget->cfg());
    // The test sets no configuration itself, so this one has to come from the maker.
    EXPECT_EQ(widget->cfg()->cfgID(), "nearest");
}

}  // namespace
}  // namespace kelvra
