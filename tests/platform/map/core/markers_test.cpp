// Markers on the map core: finding the ones near the view, tap handlers, the appear animation, the
// information window's frame, my location from the location source, and the base map by name.

#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../map_test_layers.h"
#include "platform/foundation/run_loop.h"
#include "platform/map/map_core.h"
#include "platform/services/location_source.h"
#include "virtual_clock.h"

namespace kelvra::map {
namespace {

class Taps : public MapViewDelegate {
public:
    std::vector<std::string> events;
    bool mapViewDidTapMarker(MapCore&, const std::shared_ptr<Marker>& m) override {
        events.push_back("marker " + m->title());
        return false;
    }
    void mapViewDidTapInfoWindowOfMarker(MapCore&, const std::shared_ptr<Marker>& m) override {
        events.push_back("info " + m->title());
    }
    void mapViewDidTapAtCoordinate(MapCore&, Coordinate) override { events.push_back("map"); }
};

std::shared_ptr<Marker> iconMarker(Coordinate at, const std::string& title, int zIndex = 0) {
    auto m = Marker::markerWithPosition(at);
    m->setIcon(Image::withColor(Color::greenColor(), Size(20, 30), 1));
    m->setTitle(title);
    m->setZIndex(zIndex);
    return m;
}

class MarkersTest : public ::testing::Test {
protected:
    MarkersTest() { map.setMapSize(Size(300, 400)); }
    kelvra::testing::ScopedVirtualClock clock;
    MapCore map{CameraPosition::cameraWithLatitude(36, -5.6, 10)};
};

// Every marker whose icon reaches into the view, and in drawing order, for cameras anywhere
// (across the date line, the whole world at zoom 0); the index follows moves and new z-indexes.
TEST_F(MarkersTest, TheMarkersNearTheViewAreAllThoseWhoseIconsReachIntoIt) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> lat(-80, 80), lon(-180, 180), jitter(-0.4, 0.4);
    std::vector<std::shared_ptr<Marker>> all;
    const Coordinate spots[] = {{36, -5.6}, {-17, 179.9}, {65, -179.95}, {0, 0}};
    for (int i = 0; i < 3000; ++i) {
        const Coordinate c = i % 2 ? Coordinate{lat(rng), lon(rng)}
                                   : Coordinate{spots[(i / 2) % 4].latitude + jitter(rng), wrapLongitude(spots[(i / 2) % 4].longitude + jitter(rng))};
        auto m = Marker::markerWithPosition(c);
        if (i % 3 == 0) m->setIcon(Image::withColor(Color::redColor(), Size(60, 90), 1));  // big icons reach further
        m->setZIndex(static_cast<int>(rng() % 5));
        m->setMap(&map);
        all.push_back(m);
    }
    auto check = [&](const std::string& what) {
        SCOPED_TRACE(what);
        const Projection p = map.projection();
        const Rect view(Point(), map.mapSize());
        std::vector<Marker*> near;
        map.markersNearRect(view, near);
        std::vector<Marker*> expected;
        for (const auto& m : map.markersInDrawingOrder()) {
            if (m->iconRect(p).intersects(view)) expected.push_back(m.get());
        }
        std::vector<Marker*> drawn;
        for (Marker* m : near) {
            if (m->iconRect(p).intersects(view)) drawn.push_back(m);
        }
        EXPECT_EQ(drawn, expected);
        EXPECT_FALSE(expected.empty());
        for (std::size_t i = 1; i < near.size(); ++i) ASSERT_LE(near[i - 1]->zIndex(), near[i]->zIndex());
    };
    const struct {
        const char* name;
        CameraPosition camera;
    } cameras[] = {
        {"a coast at zoom 10", CameraPosition::cameraWithLatitude(36, -5.6, 10)},
        {"across the date line", CameraPosition::cameraWithLatitude(-17, 180, 8)},
        {"the date line from the west", CameraPosition::cameraWithLatitude(65, -179.99, 10)},
        {"the whole world", CameraPosition::cameraWithLatitude(0, 0, 0)},
        {"a continent", CameraPosition::cameraWithLatitude(10, 5, 4)},
    };
    for (const auto& c : cameras) {
        map.setCamera(c.camera);
        check(c.name);
    }
    // Moved and re-ordered markers are found where they now are.
    map.setCamera(CameraPosition::cameraWithLatitude(36, -5.6, 10));
    for (int i = 1; i < 400; i += 2) all[static_cast<std::size_t>(i)]->setPosition({36 + jitter(rng) / 4, -5.6 + jitter(rng) / 4});
    for (int i = 0; i < 400; i += 7) all[static_cast<std::size_t>(i)]->setZIndex(9);
    check("after moves");
    EXPECT_EQ(map.markersInDrawingOrder().back()->zIndex(), 9);
}

TEST_F(MarkersTest, ATapHandlerComesBeforeTheDelegateAndMayTakeTheTap) {
    auto taps = std::make_shared<Taps>();
    map.setDelegate(taps);
    auto marker = iconMarker({36, -5.6}, "Tarifa");
    marker->setMap(&map);
    const Point on = map.projection().pointForCoordinate({36, -5.6}) - Point(0, 10);
    std::vector<std::string> handled;

    marker->setTapHandler([&](const std::shared_ptr<Marker>& m) {
        handled.push_back(m->title());
        return true;
    });
    map.handleTap(on);
    EXPECT_EQ(handled, std::vector<std::string>{"Tarifa"});
    EXPECT_TRUE(taps->events.empty());
    EXPECT_EQ(map.selectedMarker(), nullptr);

    // A handler that lets the tap go: the delegate hears of it, and the map selects the marker.
    marker->setTapHandler([&](const std::shared_ptr<Marker>& m) {
        handled.push_back(m->title());
        return false;
    });
    map.handleTap(on);
    EXPECT_EQ(handled.size(), 2u);
    EXPECT_EQ(taps->events, std::vector<std::string>{"marker Tarifa"});
    EXPECT_EQ(map.selectedMarker(), marker);

    // A handler that takes the marker off the map ends the tap there.
    taps->events.clear();
    map.setSelectedMarker(nullptr);
    marker->setTapHandler([&](const std::shared_ptr<Marker>& m) {
        m->setMap(nullptr);
        return false;
    });
    map.handleTap(on);
    EXPECT_TRUE(taps->events.empty());
    EXPECT_EQ(map.selectedMarker(), nullptr);
}

TEST_F(MarkersTest, APopAppearsOverItsDurationAndTheMapRedrawsUntilItHasAppeared) {
    int redraws = 0;
    map.setMapDisplayHandler([&] { ++redraws; });
    auto plain = iconMarker({36, -5.6}, "plain");
    plain->setMap(&map);
    auto pop = iconMarker({36, -5.6}, "pop");
    pop->setAppearAnimation(MarkerAnimation::Pop);
    const double start = Clock::current().monotonic();
    pop->setMap(&map);

    EXPECT_DOUBLE_EQ(plain->appearScale(start), 1);
    EXPECT_NEAR(pop->appearScale(start), 0, 1e-9);
    EXPECT_TRUE(pop->isAppearing(start + Marker::kAppearDuration / 2));
    double largest = 0;
    for (int i = 1; i < 20; ++i) largest = std::max(largest, pop->appearScale(start + Marker::kAppearDuration * i / 20));
    EXPECT_GT(largest, 1.0);  // it overshoots a little
    EXPECT_LT(largest, 1.2);
    EXPECT_DOUBLE_EQ(pop->appearScale(start + Marker::kAppearDuration), 1);

    redraws = 0;
    testing::runFrames(clock, Marker::kAppearDuration);
    EXPECT_GE(redraws, 15);  // a frame at a time while it grows
    const int after = redraws;
    testing::runFrames(clock, 1);
    EXPECT_LE(redraws - after, 1);  // then the frames stop
    EXPECT_FALSE(pop->isAppearing(Clock::current().monotonic()));

    // Put on a map again, it appears again.
    pop->setMap(nullptr);
    pop->setMap(&map);
    EXPECT_TRUE(pop->isAppearing(Clock::current().monotonic()));
}

TEST_F(MarkersTest, TheInfoWindowStandsOnTheAnchorAndTakesItsTaps) {
    auto taps = std::make_shared<Taps>();
    map.setDelegate(taps);
    auto marker = iconMarker({36, -5.6}, "Tarifa");
    marker->setMap(&map);
    EXPECT_FALSE(map.infoWindowFrame());
    map.setSelectedMarker(marker);
    ASSERT_TRUE(map.infoWindowFrame());

    // Content from elsewhere: its size, its bottom middle on the top middle of the icon.
    map.setCustomInfoWindowSize(Size(100, 50));
    const Rect icon = marker->iconRect(map.projection());
    const Rect frame = *map.infoWindowFrame();
    EXPECT_EQ(frame, Rect(icon.midX() - 50, icon.minY() - 50, 100, 50));
    map.handleTap(Point(frame.midX(), frame.midY()));
    EXPECT_EQ(taps->events, std::vector<std::string>{"info Tarifa"});

    // A marker without title or snippet shows a window only with content from elsewhere.
    marker->setTitle("");
    EXPECT_TRUE(map.showsInfoWindow());
    map.setCustomInfoWindowSize(std::nullopt);
    EXPECT_FALSE(map.showsInfoWindow());
    EXPECT_FALSE(map.infoWindowFrame());
}

class MyLocationTest : public MarkersTest {
protected:
    MyLocationTest() { LocationSource::resetForTesting(); }
    ~MyLocationTest() override { LocationSource::resetForTesting(); }
};

TEST_F(MyLocationTest, TheMapFollowsTheLocationSourceWhileEnabled) {
    LocationSource::setAuthorizationStatus(LocationAuthorizationStatus::AuthorizedWhenInUse);
    LocationSource::simulateLocation(Location(36.01, -5.60));
    RunLoop::runPending();
    EXPECT_FALSE(map.myLocation());  // not enabled: not followed

    map.setMyLocationEnabled(true);
    RunLoop::runPending();
    ASSERT_TRUE(map.myLocation());
    EXPECT_DOUBLE_EQ(map.myLocation()->latitude, 36.01);

    LocationSource::simulateLocation(Location(36.05, -5.70));
    RunLoop::runPending();
    ASSERT_TRUE(map.myLocation());
    EXPECT_DOUBLE_EQ(map.myLocation()->longitude, -5.70);

    map.setMyLocationEnabled(false);
    EXPECT_FALSE(map.myLocation());
    LocationSource::simulateLocation(Location(37, -6));
    RunLoop::runPending();
    EXPECT_FALSE(map.myLocation());
}

TEST_F(MyLocationTest, WithoutAccessThereIsNoPosition) {
    LocationSource::setAuthorizationStatus(LocationAuthorizationStatus::Denied);
    LocationSource::simulateLocation(Location(36.01, -5.60));
    map.setMyLocationEnabled(true);
    RunLoop::runPending();
    EXPECT_FALSE(map.myLocation());
}

// Sets an environment variable for the test's life.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1); else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1); else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(BaseMapCatalogTest, TheBasicMapComesFromTheBackendUnlessRegistered) {
    {
        ScopedEnv env("KELVRA_BACKEND_URL", nullptr);
        EXPECT_FALSE(BaseMapCatalog::templateForStyle("basic2"));
        EXPECT_FALSE(MapCore().baseLayer());
    }
    ScopedEnv env("KELVRA_BACKEND_URL", "http://127.0.0.1:8080/");
    EXPECT_EQ(BaseMapCatalog::templateForStyle("basic2"), "http://127.0.0.1:8080/styles/basic2/{z}/{x}/{y}.png");
    EXPECT_EQ(BaseMapCatalog::templateForStyle("normal"), BaseMapCatalog::templateForStyle("basic2"));
    EXPECT_FALSE(BaseMapCatalog::templateForStyle("satellite"));
    EXPECT_EQ(URLTileLayer::expandTemplate(*BaseMapCatalog::templateForStyle("basic2"), 3, 5, 4),
              "http://127.0.0.1:8080/styles/basic2/4/3/5.png");
    // A new map shows it as its standard map, enlarging its deepest tiles beyond zoom 10 and
    // filling the tiles the server lacks from their parents.
    MapCore map;
    ASSERT_TRUE(map.baseLayer());
    EXPECT_EQ(map.baseLayer()->maximumZoom(), BaseMapCatalog::kBasicStyleMaxZoom);
    EXPECT_TRUE(map.baseLayer()->fillsMissingTilesFromParents());
    // Another name for the same tiles keeps the layer and what it loaded.
    const auto shown = map.baseLayer();
    map.setBaseStyleName("basic2");
    map.setMapType(MapType::Normal);
    EXPECT_EQ(map.baseLayer(), shown);

    BaseMapCatalog::registerStyle("basic2", "https://tiles.example/{z}/{x}/{y}.png");
    EXPECT_EQ(BaseMapCatalog::templateForStyle("basic2"), "https://tiles.example/{z}/{x}/{y}.png");
    // Another server's tiles go as deep as the map does.
    map.setBaseStyleName("basic2");
    ASSERT_TRUE(map.baseLayer());
    EXPECT_EQ(map.baseLayer()->maximumZoom(), static_cast<int>(kMaxZoomLevel));
    BaseMapCatalog::removeStyle("basic2");
    EXPECT_EQ(BaseMapCatalog::templateForStyle("basic2"), "http://127.0.0.1:8080/styles/basic2/{z}/{x}/{y}.png");
}

}  // namespace
}  // namespace kelvra::map
