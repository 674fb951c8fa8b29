/*
 * Drives the location manager with a session over a temporary store and checks its position, its
 * notifications and what reaches the store. Positions arrive in two ways: straight through the
 * delegate method, where the effect shows at once, or through the simulated source, where the run
 * loop has to run first. The source keeps its state in static functions, so the fixture resets it
 * around each test. The last tests need no manager and cover the two coordinate parsers and the
 * distance formula.
 */
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/yq_location_manager.h"
#include "notification_counter.h"
#include "platform/foundation/run_loop.h"
#include "session_fixture.h"

namespace kelvra::testing {
namespace {

// A point `metres` north of (45, 10).
Location north(double metres) { return Location(45 + metres / 111195.08, 10); }

class LocationManagerTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        LocationSource::resetForTesting();
        LocationSource::setAuthorizationStatus(LocationAuthorizationStatus::NotDetermined);
        // Runs whatever the reset and the status change have queued before a manager exists, so
        // that it cannot arrive in the middle of a test.
        RunLoop::runPending();
    }
    void TearDown() override {
        // The manager goes first, while the session and the source are still there. The queue is
        // then drained before the source is reset and the base class drops the session and its
        // store.
        manager.reset();
        RunLoop::runPending();
        LocationSource::resetForTesting();
        SessionTest::TearDown();
    }
    // Calls the delegate method directly, so the source's authorisation and distance filter play
    // no part and no run loop is needed.
    void update(std::vector<Location> locations) {
        manager->locationManagerDidUpdateLocations(*manager->locationManager(), locations);
    }

    std::shared_ptr<YQLocationManager> manager;
};

TEST_F(LocationManagerTest, OnlyMovesOfMoreThanAKilometreAreAccepted) {
    manager = YQLocationManager::create(session);
    NotificationCounter posted(kEventLocationManagerDidUpdateLocation);

    update({north(0)});
    EXPECT_EQ(posted.count(), 1);
    // 800 m is refused and the reference stays at north(0). The 1200 m that follow are therefore
    // measured from there; measured from the refused point they would be only 400 m and would be
    // refused too.
    update({north(800)});
    EXPECT_EQ(posted.count(), 1);
    EXPECT_NEAR(manager->location()->coordinate().latitude, 45, 1e-12);
    update({north(1200)});
    EXPECT_EQ(posted.count(), 2);
    EXPECT_NEAR(manager->location()->distanceFromLocation(north(0)), 1200, 0.5);
    // Every accepted position reaches the session's store.
    EXPECT_EQ(session->lastLocation(), manager->location());
    EXPECT_NEAR(defaults->dictionary("kLastLocationKey")->at("lat").get<double>(), north(1200).coordinate().latitude, 1e-12);
}

TEST_F(LocationManagerTest, TheStoredLastLocationIsTheFallbackOfANewProcess) {
    session->setLastLocation(north(0));
    restart();
    manager = YQLocationManager::create(session);
    NotificationCounter posted(kEventLocationManagerDidUpdateLocation);
    EXPECT_EQ(manager->location()->coordinate(), north(0).coordinate());

    // The stored position is also the reference for the kilometre rule: this manager has received
    // nothing yet, but 500 m from the stored point is refused and 1500 m accepted.
    update({north(500)});
    EXPECT_EQ(posted.count(), 0);
    EXPECT_EQ(manager->location()->coordinate(), north(0).coordinate());
    EXPECT_EQ(session->lastLocation()->coordinate(), north(0).coordinate());

    update({north(1500)});
    EXPECT_EQ(posted.count(), 1);
    EXPECT_EQ(manager->location()->coordinate(), north(1500).coordinate());
}

TEST_F(LocationManagerTest, ABatchUsesItsFirstLocationAndAnEmptyOneNothing) {
    manager = YQLocationManager::create(session);
    update({});
    EXPECT_FALSE(manager->location());
    update({north(0), north(5000)});
    EXPECT_EQ(manager->location()->coordinate(), north(0).coordinate());
}

TEST_F(LocationManagerTest, DistanceWithoutAPositionIsZero) {
    manager = YQLocationManager::create(session);
    EXPECT_EQ(manager->metersToLat(10, 10), 0);
    update({north(0)});
    // The position is (45, 10), so the first term is 0 and the second spans one degree of
    // latitude, 111195.08 m, the same scale that north() divides by.
    EXPECT_NEAR(manager->metersToLat(45, 10) + manager->metersToLat(46, 10), 111195.08, 1);
}

TEST_F(LocationManagerTest, AnAuthorisationChangePostsOnceAndARepeatNothing) {
    manager = YQLocationManager::create(session);
    NotificationCounter posted(kEventLocationManagerDidUpdateLocation);
    EXPECT_FALSE(manager->enabled());
    LocationSource::setAuthorizationStatus(LocationAuthorizationStatus::AuthorizedWhenInUse);
    RunLoop::runPending();
    EXPECT_EQ(posted.count(), 1);
    // The status is exposed as a number; 4 corresponds to AuthorizedWhenInUse.
    EXPECT_EQ(manager->status(), 4);
    EXPECT_TRUE(manager->enabled());
    LocationSource::setAuthorizationStatus(LocationAuthorizationStatus::AuthorizedWhenInUse);
    RunLoop::runPending();
    EXPECT_EQ(posted.count(), 1);
    LocationSource::setAuthorizationStatus(LocationAuthorizationStatus::Denied);
    RunLoop::runPending();
    EXPECT_EQ(posted.count(), 2);
    EXPECT_FALSE(manager->enabled());
}

TEST_F(LocationManagerTest, TheSourceDeliversSimulatedPositionsOnTheMainQueueOnceAuthorised) {
    manager = YQLocationManager::create(session);
    EXPECT_EQ(manager->locationManager()->desiredAccuracy(), kLocationAccuracyKilometer);
    EXPECT_EQ(manager->locationManager()->distanceFilter(), 1000);
    LocationSource::simulateLocation(north(0));
    RunLoop::runPending();
    EXPECT_FALSE(manager->location());  // not authorised yet

    manager->requestLocationAuthorization();  // granted: nothing was decided
    // Waits for the position itself, since the grant and the delivery both go through the run
    // loop. The position simulated before the grant is the one that arrives; it is not simulated
    // again.
    RunLoop::runUntil([&] { return manager->location().has_value(); }, 5);
    EXPECT_EQ(manager->status(), 4);
    ASSERT_TRUE(manager->location());
    EXPECT_EQ(manager->location()->coordinate(), north(0).coordinate());

    // The source's own filter holds back small moves; larger ones come through.
    LocationSource::simulateLocation(north(600));
    LocationSource::simulateLocation(north(2000));
    RunLoop::runPending();
    EXPECT_EQ(manager->location()->coordinate(), north(2000).coordinate());
}

TEST_F(LocationManagerTest, ADeniedRequestStaysDenied) {
    // Set before the manager exists, so the request meets a decision already made and does not
    // lead to a grant, as it does from NotDetermined.
    LocationSource::setAuthorizationStatus(LocationAuthorizationStatus::Denied);
    manager = YQLocationManager::create(session);
    manager->requestLocationAuthorization();
    RunLoop::runPending();
    EXPECT_EQ(LocationSource::authorizationStatus(), LocationAuthorizationStatus::Denied);
}

// An empty coordinate means that the text has to be refused.
struct SettingCase {
    std::string text;
    std::optional<LocationCoordinate2D> coordinate;
};

TEST(LocationSourceSetting, ReadsLatitudeCommaLongitude) {
    // The strict parser: spaces around a number are accepted, but a trailing character, a missing
    // half, NaN, a latitude beyond 90 or a longitude beyond 180 refuses the whole text.
    const std::vector<SettingCase> rows = {
        {"52.52,13.405", LocationCoordinate2D{52.52, 13.405}},
        {" -33.9 , 151.2 ", LocationCoordinate2D{-33.9, 151.2}},
        {"91,0", std::nullopt},
        {"0,181", std::nullopt},
        {"52.52", std::nullopt},
        {"nan,1", std::nullopt},
        {"1,2x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(LocationSource::parseSetting(row.text), row.coordinate) << row.text;
}

struct ParseCase {
    std::string text;
    std::optional<LocationCoordinate2D> coordinate;
};

TEST(LocationFromString, Table) {
    // More lenient than the setting parser: a comma, a space or an ampersand separates, repeated
    // separators count as one, and "12abc" reads as 12. There must still be exactly two numbers,
    // and the limits are inclusive, so 90 and -180 pass while 95 and 181 do not.
    const std::vector<ParseCase> rows = {
        {"45.5, 12.25", LocationCoordinate2D{45.5, 12.25}},
        {"45.5 12.25", LocationCoordinate2D{45.5, 12.25}},
        {"45.5&12.25", LocationCoordinate2D{45.5, 12.25}},
        {" 45.5 ,, 12.25 ", LocationCoordinate2D{45.5, 12.25}},
        {"90, -180", LocationCoordinate2D{90, -180}},
        {"12abc, 3", LocationCoordinate2D{12, 3}},
        {"45.5", std::nullopt},
        {"1,2,3", std::nullopt},
        {"95, 10", std::nullopt},
        {"45, 181", std::nullopt},
        {"north, 10", std::nullopt},
        {"nan, 10", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows) {
        auto location = locationFromString(row.text);
        // Both sides must agree on whether there is a value before either is dereferenced; the
        // assertion leaves the test otherwise.
        ASSERT_EQ(location.has_value(), row.coordinate.has_value()) << "[" << row.text << "]";
        if (location) {
            EXPECT_EQ(location->coordinate(), *row.coordinate) << "[" << row.text << "]";
        }
    }
    // Each number is read in single precision.
    EXPECT_EQ(locationFromString("0.1,0.2")->coordinate().latitude, static_cast<double>(0.1f));
}

TEST(LocationDistance, HaversineOnTheMeanRadius) {
    // At latitude 60, 3 degrees of longitude are shorter than 1.9 degrees of latitude.
    const Location origin(60, 0);
    // The cosine of 60 degrees is 0.5, so 3 degrees of longitude are about 3 * 111.195 * 0.5 =
    // 166.8 km, while 1.9 degrees of latitude are 1.9 * 111.195 = 211.3 km.
    EXPECT_NEAR(origin.distanceFromLocation(Location(60, 3)) / 1000, 166.8, 0.2);
    EXPECT_NEAR(origin.distanceFromLocation(Location(61.9, 0)) / 1000, 211.3, 0.2);
    EXPECT_EQ(origin.distanceFromLocation(origin), 0);
}

}  // namespace
}  // namespace kelvra::testing
