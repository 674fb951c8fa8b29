// Markers and tiles drawn on a screen of scale 2 (pixel for pixel), the pop animation, and the
// information window left to other content.

#include <gtest/gtest.h>

#include "../map_test_layers.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/graphics_context.h"
#include "platform/map/map_core.h"
#include "platform/map/map_renderer.h"
#include "virtual_clock.h"

namespace kelvra::map {
namespace {

using testing::ColorLayer;

bool near(const std::optional<Color>& c, const Color& expected) {
    return c && std::abs(c->red - expected.red) < 0.02 && std::abs(c->green - expected.green) < 0.02 &&
           std::abs(c->blue - expected.blue) < 0.02;
}

class MarkersDrawingTest : public ::testing::Test {
protected:
    MarkersDrawingTest() {
        map.setMapSize(Size(256, 256));
        map.setScreenScale(2);
        layer->setMap(&map);
    }
    Image render() {
        auto draw = [&] {
            return renderImage(map.mapSize(), 2, true, [&](GraphicsContext& ctx) {
                map.prepareFrame();
                MapRenderer::draw(ctx, map);
            });
        };
        draw();
        RunLoop::runPending();
        return draw();
    }

    kelvra::testing::ScopedVirtualClock clock;
    MapCore map{CameraPosition::cameraWithLatitude(0, 0, 1)};
    std::shared_ptr<ColorLayer> layer =
        std::make_shared<ColorLayer>([](const TileID& t) { return (t.x + t.y) % 2 ? Color::blueColor() : Color::redColor(); });
};

TEST_F(MarkersDrawingTest, TilesAndIconsLandOnTheirDevicePixels) {
    // Zoom 1 at scale 2: level-2 tiles of 256 pixels, meeting in the middle of the 512-pixel image.
    Image image = render();
    EXPECT_TRUE(near(image.pixelColor(255, 100), Color::redColor()));  // tile 2/1/0
    EXPECT_TRUE(near(image.pixelColor(256, 100), Color::blueColor()));  // tile 2/2/0

    // A 10-point icon of scale 1 centred on a point that falls between device pixels.
    auto marker = Marker::markerWithPosition(map.projection().coordinateForPoint(Point(100.3, 60.2)));
    marker->setIcon(Image::withColor(Color::greenColor(), Size(10, 10), 1));
    marker->setGroundAnchor(Point(0.5, 0.5));
    marker->setMap(&map);
    image = render();
    // 20 pixels square from (191, 110): round((100.3 − 5) × 2), round((60.2 − 5) × 2).
    for (int x : {191, 200, 210}) {
        for (int y : {110, 120, 129}) EXPECT_TRUE(near(image.pixelColor(x, y), Color::greenColor())) << x << "," << y;
    }
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{190, 120}, {211, 120}, {200, 109}, {200, 130}}) {
        EXPECT_TRUE(near(image.pixelColor(x, y), Color::redColor())) << x << "," << y;
    }
    // Half transparent, over the red tile.
    marker->setOpacity(0.5f);
    image = render();
    EXPECT_TRUE(near(image.pixelColor(200, 120), Color(0.5, 0.5, 0)));
}

TEST_F(MarkersDrawingTest, APopGrowsOutOfTheGroundAnchor) {
    auto marker = Marker::markerWithPosition({0, -45});  // 64 points left of the centre
    marker->setIcon(Image::withColor(Color::greenColor(), Size(20, 40), 1));
    marker->setAppearAnimation(MarkerAnimation::Pop);
    marker->setMap(&map);
    const Point foot = map.projection().pointForCoordinate({0, -45});
    // Sample points in device pixels: just above the foot, and near the icon's top.
    const int x = static_cast<int>(foot.x * 2), low = static_cast<int>((foot.y - 2) * 2),
              high = static_cast<int>((foot.y - 36) * 2);
    Image image = render();
    EXPECT_FALSE(near(image.pixelColor(x, low), Color::greenColor()));  // not there yet

    clock.advance(Marker::kAppearDuration * 0.1);
    image = render();
    EXPECT_TRUE(near(image.pixelColor(x, low), Color::greenColor()));  // growing from the foot
    EXPECT_FALSE(near(image.pixelColor(x, high), Color::greenColor()));

    clock.advance(Marker::kAppearDuration);
    image = render();
    EXPECT_TRUE(near(image.pixelColor(x, high), Color::greenColor()));
}

TEST_F(MarkersDrawingTest, TheMapLeavesOutItsWindowWhenTheContentComesFromElsewhere) {
    auto marker = Marker::markerWithPosition({0, 0});
    marker->setIcon(Image::withColor(Color::greenColor(), Size(10, 10), 1));
    marker->setTitle("Tarifa");
    marker->setMap(&map);
    map.setSelectedMarker(marker);
    const Rect window = *map.infoWindowFrame();
    const int x = static_cast<int>((window.minX() + 3) * 2), y = static_cast<int>(window.midY() * 2);
    EXPECT_TRUE(near(render().pixelColor(x, y), Color::whiteColor()));
    map.setCustomInfoWindowSize(Size(100, 40));
    EXPECT_FALSE(near(render().pixelColor(x, y), Color::whiteColor()));
}

}  // namespace
}  // namespace kelvra::map
