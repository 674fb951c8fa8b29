// The selected marker's information window as a view of the application's, on a map in a window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../map_test_layers.h"
#include "platform/foundation/run_loop.h"
#include "platform/map/view/map_view.h"
#include "platform/ui/window.h"
#include "virtual_clock.h"

namespace kelvra::map {
namespace {

class Heard : public MapViewDelegate {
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

class InfoWindowViewTest : public ::testing::Test {
protected:
    InfoWindowViewTest() {
        window->setFrame(Rect(0, 0, 375, 812));
        map = MapView::mapWithFrame(Rect(20, 50, 300, 400), CameraPosition::cameraWithLatitude(36, -5.6, 10));
        map->setDelegate(heard);
        window->addSubview(map);
        window->layoutIfNeeded();
        marker->setIcon(Image::withColor(Color::greenColor(), Size(20, 30), 1));
        marker->setTitle("Tarifa");
        marker->setMap(map.get());
        map->setInfoWindowProvider([this](const std::shared_ptr<Marker>& m) -> std::shared_ptr<View> {
            asked.push_back(m->title());
            if (m->userData().has_value()) return nullptr;  // this one keeps the map's own window
            auto view = std::make_shared<View>(Rect(0, 0, 120, 60));
            view->setBackgroundColor(Color::yellowColor());
            return view;
        });
        RunLoop::runPending();
    }
    // A tap at a point of the map view, recognised once the double tap has failed.
    void tap(Point inMap) {
        const Point at = inMap + map->frame().origin;
        window->handlePointer(PointerPhase::Down, at);
        clock.advance(0.05);
        window->handlePointer(PointerPhase::Up, at);
        clock.advance(0.4);
        RunLoop::runPending();
    }

    kelvra::testing::ScopedVirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<MapView> map;
    std::shared_ptr<Heard> heard = std::make_shared<Heard>();
    std::shared_ptr<Marker> marker = Marker::markerWithPosition({36, -5.6});
    std::vector<std::string> asked;
};

TEST_F(InfoWindowViewTest, TheViewStandsOverTheSelectedMarkerAndFollowsIt) {
    EXPECT_FALSE(map->infoWindowView());
    const Rect icon = marker->iconRect(map->projection());
    tap(Point(icon.midX(), icon.midY()));
    EXPECT_EQ(heard->events, std::vector<std::string>{"marker Tarifa"});
    ASSERT_EQ(map->selectedMarker(), marker);
    ASSERT_TRUE(map->infoWindowView());
    EXPECT_EQ(asked, std::vector<std::string>{"Tarifa"});
    EXPECT_EQ(map->infoWindowView()->superview(), map.get());
    auto placed = [&] {
        const Rect now = marker->iconRect(map->projection());
        return Rect(now.midX() - 60, now.minY() - 60, 120, 60);
    };
    EXPECT_EQ(map->infoWindowView()->frame(), placed());

    // The map centres on the marker (animated): the view goes along.
    testing::runFrames(clock, 1);
    EXPECT_EQ(map->infoWindowView()->frame(), placed());
    map->moveCamera(CameraUpdate::scrollBy(30, -20));
    EXPECT_EQ(map->infoWindowView()->frame(), placed());

    // The window shows it.
    const Image image = window->renderImage(1);
    const Rect onScreen = map->infoWindowView()->frame().offsetBy(map->frame().origin.x, map->frame().origin.y);
    auto c = image.pixelColor(static_cast<int>(onScreen.midX()), static_cast<int>(onScreen.midY()));
    ASSERT_TRUE(c);
    EXPECT_NEAR(c->blue, 0, 0.02);  // yellow

    // A tap on it is a tap on the information window; a tap beside it ends the selection.
    heard->events.clear();
    tap(Point(map->infoWindowView()->frame().midX(), map->infoWindowView()->frame().midY()));
    EXPECT_EQ(heard->events, std::vector<std::string>{"info Tarifa"});
    tap(Point(10, 390));
    EXPECT_EQ(map->selectedMarker(), nullptr);
    EXPECT_FALSE(map->infoWindowView());
    EXPECT_FALSE(map->customInfoWindowSize());
}

TEST_F(InfoWindowViewTest, AMarkerWithoutAViewKeepsTheMapsOwnWindow) {
    marker->setUserData(std::string("own window"));
    map->setSelectedMarker(marker);
    EXPECT_EQ(asked, std::vector<std::string>{"Tarifa"});
    EXPECT_FALSE(map->infoWindowView());
    EXPECT_FALSE(map->customInfoWindowSize());
    EXPECT_TRUE(map->showsInfoWindow());

    // A provider set later is asked at once for the marker already selected.
    marker->setUserData({});
    map->setInfoWindowProvider([](const std::shared_ptr<Marker>&) { return std::make_shared<View>(Rect(0, 0, 50, 20)); });
    ASSERT_TRUE(map->infoWindowView());
    EXPECT_EQ(map->customInfoWindowSize(), Size(50, 20));
    map->setInfoWindowProvider(nullptr);
    EXPECT_FALSE(map->infoWindowView());
}

}  // namespace
}  // namespace kelvra::map
