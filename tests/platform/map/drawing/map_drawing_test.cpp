#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "../map_test_layers.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/graphics_context.h"
#include "platform/map/info_window.h"
#include "platform/map/map_core.h"
#include "platform/map/map_renderer.h"
#include "virtual_clock.h"

namespace kelvra::map {
namespace {

using testing::ColorLayer;
using testing::RecordingLayer;

Image render(MapCore& map) {
    return renderImage(map.mapSize(), 1, true, [&](GraphicsContext& ctx) {
        map.prepareFrame();
        MapRenderer::draw(ctx, map);
    });
}

// Draws, lets the answers in, and draws again.
Image renderLoaded(MapCore& map) {
    render(map);
    RunLoop::runPending();
    return render(map);
}

void expectColor(const Image& image, int x, int y, const Color& expected, double tolerance = 0.02) {
    auto c = image.pixelColor(x, y);
    ASSERT_TRUE(c) << x << "," << y;
    EXPECT_NEAR(c->red, expected.red, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(c->green, expected.green, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(c->blue, expected.blue, tolerance) << "at " << x << "," << y;
}

Color checker(const TileID& t) { return (t.x + t.y) % 2 ? Color::blueColor() : Color::redColor(); }

class MapDrawingTest : public ::testing::Test {
protected:
    MapDrawingTest() { map.setMapSize(Size(256, 256)); }
    kelvra::testing::ScopedVirtualClock clock;
    MapCore map{CameraPosition::cameraWithLatitude(0, 0, 1)};
};

TEST_F(MapDrawingTest, TilesLandWhereTheProjectionPutsThem) {
    auto layer = std::make_shared<ColorLayer>(checker);
    layer->setMap(&map);
    const Image image = renderLoaded(map);
    // Zoom 1 centred on (0, 0): a quarter of each of the four tiles of level 1.
    expectColor(image, 64, 64, Color::redColor());     // 1/0/0
    expectColor(image, 192, 64, Color::blueColor());   // 1/1/0
    expectColor(image, 64, 192, Color::blueColor());   // 1/0/1
    expectColor(image, 192, 192, Color::redColor());   // 1/1/1
    expectColor(image, 127, 64, Color::redColor());    // no seam at the tile edges
    expectColor(image, 128, 64, Color::blueColor());
    EXPECT_EQ(layer->requests, 4);

    // Half a tile to the east: the tile edge moves 64 points to the west.
    map.moveCamera(CameraUpdate::scrollBy(64, 0));
    const Image moved = renderLoaded(map);
    expectColor(moved, 60, 10, Color::redColor());
    expectColor(moved, 70, 10, Color::blueColor());
}

TEST_F(MapDrawingTest, ALowerLevelStandsInWhileTilesLoad) {
    auto layer = std::make_shared<RecordingLayer>();
    layer->setMap(&map);
    map.setCamera(CameraPosition::cameraWithLatitude(0, 0, 0));
    render(map);
    layer->answer({0, 0, 0}, TileResult::withImage(Image::withColor(Color::greenColor(), Size(256, 256), 1)));

    map.setCamera(CameraPosition::cameraWithLatitude(0, 0, 1));
    Image image = render(map);
    expectColor(image, 64, 64, Color::greenColor());
    expectColor(image, 192, 192, Color::greenColor());

    layer->answer({1, 1, 1}, TileResult::withImage(Image::withColor(Color::redColor(), Size(256, 256), 1)));
    image = render(map);
    expectColor(image, 192, 192, Color::redColor());
    expectColor(image, 64, 64, Color::greenColor());
    // A tile known to have no image shows the background, not the stand-in.
    layer->answer({1, 0, 0}, TileResult::noTile());
    image = render(map);
    expectColor(image, 64, 64, map.backgroundColor());
}

// A base map whose source lacks some tiles: the nearest lower level with an image stands in,
// enlarged, and the layer asks for it.
TEST_F(MapDrawingTest, AFillingLayerShowsTheNearestParentWhereItsSourceHasNoTile) {
    auto layer = std::make_shared<RecordingLayer>();
    layer->setFillsMissingTilesFromParents(true);
    layer->setMap(&map);
    map.setCamera(CameraPosition::cameraWithLatitude(0, 0, 2));
    render(map);
    const Image green = Image::withColor(Color::greenColor(), Size(256, 256), 1);
    // At zoom 2 the view's top left quarter is tile 2/1/1; the source has none there, nor at 1/0/0.
    layer->answer({2, 1, 1}, TileResult::noTile());
    render(map);
    ASSERT_EQ(layer->requested.back(), (TileID{1, 0, 0}));
    layer->answer({1, 0, 0}, TileResult::noTile());
    render(map);
    ASSERT_EQ(layer->requested.back(), (TileID{0, 0, 0}));
    layer->answer({0, 0, 0}, TileResult::withImage(green));
    layer->answer({2, 2, 1}, TileResult::withImage(Image::withColor(Color::redColor(), Size(256, 256), 1)));
    const Image image = render(map);
    expectColor(image, 64, 64, Color::greenColor());  // the world tile, enlarged 4 times
    expectColor(image, 192, 64, Color::redColor());   // a tile of its own
    EXPECT_EQ(std::count(layer->requested.begin(), layer->requested.end(), TileID{2, 1, 1}), 1)
        << "a tile known to be missing is not asked again";
}

TEST_F(MapDrawingTest, OverlayLayersBlendByOpacityInZOrder) {
    auto base = std::make_shared<ColorLayer>([](const TileID&) { return Color::blueColor(); });
    auto overlay = std::make_shared<ColorLayer>([](const TileID&) { return Color::redColor(); });
    overlay->setOpacity(0.5f);
    overlay->setZIndex(2);
    overlay->setMap(&map);
    base->setMap(&map);
    expectColor(renderLoaded(map), 100, 100, Color(0.5, 0, 0.5));

    overlay->setZIndex(-1);
    expectColor(render(map), 100, 100, Color::blueColor());
    overlay->setZIndex(3);
    overlay->setOpacity(0);
    expectColor(render(map), 100, 100, Color::blueColor());
}

TEST_F(MapDrawingTest, LayersAreEnlargedBeyondTheirHighestLevelAndHiddenBelowTheirLowest) {
    auto layer = std::make_shared<ColorLayer>(checker);
    layer->setZoomRange(2, 2);
    layer->setMap(&map);
    map.setCamera(CameraPosition::cameraWithLatitude(0, 0, 4));
    const Image image = renderLoaded(map);
    // At zoom 4 the view shows the middle of tile 2/1/1 and 2/2/2 … all four level-2 tiles
    // meet at the centre; each quarter of the view lies in one of them, enlarged 4 times.
    expectColor(image, 64, 64, checker({2, 1, 1}));
    expectColor(image, 192, 64, checker({2, 2, 1}));
    map.setCamera(CameraPosition::cameraWithLatitude(0, 0, 1));
    expectColor(renderLoaded(map), 64, 64, map.backgroundColor());
}

// Enlarged tiles blend into their neighbours at the seam, as one picture would, rather than each
// stopping at its own edge pixel.
TEST_F(MapDrawingTest, EnlargedTilesBlendAcrossTheirSeams) {
    auto layer = std::make_shared<ColorLayer>(checker);
    layer->setZoomRange(2, 2);
    layer->setMap(&map);
    map.setCamera(CameraPosition::cameraWithLatitude(0, 0, 5));  // each tile pixel 8 points wide
    const Image image = renderLoaded(map);
    expectColor(image, 100, 100, checker({2, 1, 1}));
    expectColor(image, 156, 100, checker({2, 2, 1}));
    // Half a tile pixel each side of the seams between 2/1/1 and its neighbours east and south.
    for (const auto& [x, y] : {std::pair{126, 100}, std::pair{129, 100}, std::pair{100, 126}, std::pair{100, 129}}) {
        const auto c = image.pixelColor(x, y);
        ASSERT_TRUE(c);
        EXPECT_GT(c->red, 0.2) << x << "," << y;
        EXPECT_GT(c->blue, 0.2) << x << "," << y;
    }
}

TEST_F(MapDrawingTest, OverlaysMarkersAndTheInfoWindowDrawOverTheTiles) {
    auto layer = std::make_shared<ColorLayer>([](const TileID&) { return Color::blueColor(); });
    layer->setMap(&map);
    map.setCamera(CameraPosition::cameraWithLatitude(10, 20, 5));
    Projection seen;
    map.addOverlay([&](GraphicsContext& ctx, const Projection& p) {
        seen = p;
        const Point at = p.pointForCoordinate({11, 21});
        ctx.setFillColor(Color::yellowColor());
        ctx.fillRect(Rect(at.x - 3, at.y - 3, 6, 6));
    });
    auto marker = Marker::markerWithPosition({10, 20});
    marker->setIcon(Image::withColor(Color::greenColor(), Size(10, 10), 1));
    marker->setMap(&map);

    Image image = renderLoaded(map);
    EXPECT_EQ(seen.camera(), map.camera());
    const Point overlayAt = map.projection().pointForCoordinate({11, 21});
    expectColor(image, static_cast<int>(overlayAt.x), static_cast<int>(overlayAt.y), Color::yellowColor());
    // The icon's bottom middle stands on the coordinate, at the centre of the view.
    expectColor(image, 128, 123, Color::greenColor());
    expectColor(image, 128, 133, Color::blueColor());

    marker->setTitle("Tarifa");
    marker->setSnippet("36.0, -5.6");
    map.setSelectedMarker(marker);
    image = render(map);
    const Rect window = infoWindowRect(*marker, map.projection());
    EXPECT_LT(window.maxY(), 118);
    expectColor(image, static_cast<int>(window.minX()) + 3, static_cast<int>(window.midY()), Color::whiteColor());
}

TEST_F(MapDrawingTest, TheStylesLandColourFillsWhereNoTileIs) {
    auto style = MapStyle::styleWithJSONString(R"([{"elementType":"geometry","stylers":[{"color":"#242f3e"}]}])");
    ASSERT_TRUE(style.ok());
    map.setMapStyle(*style);
    expectColor(render(map), 10, 10, Color::fromHex(0x242f3e));
}

}  // namespace
}  // namespace kelvra::map
