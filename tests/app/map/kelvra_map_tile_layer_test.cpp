// The own base-map tiles: zoom first in the path, on the map-data host or the development backend.

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/map/klv_kelvra_map_tile_layer.h"
#include "platform/map/map_style.h"
#include "platform/map/tile_coverage.h"

namespace kelvra {
namespace {

TEST(KLVKelvraMapTileLayer, TileAddressPutsZoomFirst) {
    ::unsetenv("KELVRA_BACKEND_URL");
    EXPECT_EQ(KLVKelvraMapTileLayer::tileUrlForX(3, 5, 4), "https://maps.kelvrapro.example/styles/basic2/4/3/5.png");
    ::setenv("KELVRA_BACKEND_URL", "http://127.0.0.1:8123/", 1);
    EXPECT_EQ(KLVKelvraMapTileLayer::tileUrlForX(3, 5, 4), "http://127.0.0.1:8123/styles/basic2/4/3/5.png");
    ::unsetenv("KELVRA_BACKEND_URL");

    auto layer = KLVKelvraMapTileLayer::basic();
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->map(), nullptr);
    EXPECT_NE(KLVKelvraMapTileLayer::basic(), layer);  // a new layer each time
    // At the map's deepest zoom on a screen of scale 2 the server's deepest tiles are drawn,
    // enlarged; a tile it lacks shows its parent.
    EXPECT_EQ(map::tileZoomForLayer(*layer, 20, 2), map::BaseMapCatalog::kBasicStyleMaxZoom);
    EXPECT_EQ(map::tileZoomForLayer(*layer, 8, 2), 9);
    EXPECT_TRUE(layer->fillsMissingTilesFromParents());
}

}  // namespace
}  // namespace kelvra
