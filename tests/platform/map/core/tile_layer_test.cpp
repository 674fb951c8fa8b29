/*
 * Exercises how tile layers choose, load, cache and drop tiles, how a map feeds and orders its
 * layers, and how stored bytes become images. The layer tests use a recording layer that holds the
 * receivers, so the test decides when and how a tile is answered, while a virtual clock drives
 * retries. Control runs from a wanted list or a map's view to requests, then answers, then the
 * cache. Later tests cover base maps and styles, a tile database written to a temporary file, and
 * the size limit in decoding.
 */
#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "../map_test_layers.h"
#include "picture_bombs.h"
#include "platform/foundation/run_loop.h"
#include "platform/map/map_core.h"
#include "platform/map/tile_coverage.h"
#include "platform/store/database.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra::map {
namespace {

using testing::RecordingLayer;

// Tiles {5, 0, 3}, {5, 1, 3} and so on, as zoom, column, row. The order matters: a layer treats
// the front of the list as most wanted.
std::vector<TileID> rowOfTiles(int count) {
    std::vector<TileID> out;
    for (int i = 0; i < count; ++i) out.push_back({5, i, 3});
    return out;
}

Image tileImage() { return Image::withColor(Color::greenColor(), Size(256, 256), 1); }

// The limit of four loads is what the slot counts in the tests rest on. The clock is declared
// first, so it is in place before the map is built and outlives it.
class TileLayerTest : public ::testing::Test {
protected:
    TileLayerTest() {
        map.setMapSize(Size(400, 300));
        layer->setMaxConcurrentLoads(4);
        layer->setMap(&map);
    }
    kelvra::testing::ScopedVirtualClock clock;
    MapCore map{CameraPosition::cameraWithLatitude(0, 0, 3)};
    std::shared_ptr<RecordingLayer> layer = std::make_shared<RecordingLayer>();
};

TEST_F(TileLayerTest, LoadsMostWantedFirstAFewAtATimeAndCancelsTilesThatLeave) {
    // Ten tiles are wanted but four slots exist, so tiles 0 to 3 start and the other six wait.
    layer->updateWantedTiles(rowOfTiles(10));
    EXPECT_EQ(layer->requested, rowOfTiles(4));
    EXPECT_EQ(layer->loadingCount(), 4u);

    // An answer frees a slot for the next wanted tile.
    layer->answer({5, 1, 3}, TileResult::withImage(tileImage()));
    // Tiles 0, 2, 3 and 4 are now in flight, and tile 1 is cached.
    ASSERT_EQ(layer->requested.size(), 5u);
    EXPECT_EQ(layer->requested.back(), (TileID{5, 4, 3}));
    EXPECT_EQ(layer->cachedTile({5, 1, 3})->kind, TileResult::Kind::image);

    // Tiles 0 and 2 leave the view: their loads are cancelled, their late answers dropped.
    std::vector<TileID> now = {{5, 9, 3}, {5, 3, 3}, {5, 4, 3}};
    // Tiles 3 and 4 are still wanted and keep their running loads. Dropping 0 and 2 frees two
    // slots, and tile 9 takes one of them.
    layer->updateWantedTiles(now);
    EXPECT_TRUE((layer->receivers[TileID{5, 0, 3}]->isCancelled()));
    EXPECT_TRUE((layer->receivers[TileID{5, 2, 3}]->isCancelled()));
    EXPECT_FALSE((layer->receivers[TileID{5, 3, 3}]->isCancelled()));
    EXPECT_EQ(layer->requested.back(), (TileID{5, 9, 3}));
    // The receiver is still held by the test, so it can be answered after its cancellation; the
    // image must not reach the cache.
    layer->answer({5, 0, 3}, TileResult::withImage(tileImage()));
    EXPECT_FALSE(layer->cachedTile({5, 0, 3}));

    // A cached tile, and a tile with no image, are not asked for again; copies of the world share
    // their tile.
    layer->answer({5, 9, 3}, TileResult::noTile());
    const auto asked = layer->requested.size();
    // Level 5 is 32 tiles wide, so column 9 − 32 = −23 wraps to 9 and column 1 + 64 = 65 wraps to
    // 1. Both are already settled, one as noTile and one as an image.
    layer->updateWantedTiles({{5, 1, 3}, {5, 9, 3}, {5, 9 - 32, 3}, {5, 1 + 64, 3}});
    EXPECT_EQ(layer->requested.size(), asked);
    EXPECT_EQ(layer->cachedTile({5, 9 - 32, 3})->kind, TileResult::Kind::noTile);
    // Columns wrap round the world but rows do not, so row −1 has no tile to share.
    EXPECT_FALSE(layer->cachedTile({5, 0, -1})) << "rows outside the world";
}

TEST_F(TileLayerTest, UnavailableTilesAreAskedAgainLaterAndClearingStartsOver) {
    layer->updateWantedTiles({{5, 1, 1}});
    layer->answer({5, 1, 1}, TileResult::unavailable());
    EXPECT_FALSE(layer->cachedTile({5, 1, 1}));
    // An unavailable answer leaves nothing in the cache, yet wanting the tile again at the same
    // virtual time must not send a second request.
    layer->updateWantedTiles({{5, 1, 1}});
    EXPECT_EQ(layer->requested.size(), 1u) << "not at once";
    // Going just past the interval makes the retry due, and running the loop lets it happen. The
    // layer asks by itself, with no new wanted list.
    clock.advance(TileLayer::kRetryInterval + 0.1);
    RunLoop::runPending();
    EXPECT_EQ(layer->requested.size(), 2u);
    layer->answer({5, 1, 1}, TileResult::withImage(tileImage()));
    ASSERT_TRUE(layer->cachedTile({5, 1, 1}));

    layer->clearTileCache();
    EXPECT_FALSE(layer->cachedTile({5, 1, 1}));
    // The wanted list now comes from the map's camera instead of the test, so several tiles may be
    // asked for and the check is only for more than two.
    map.updateTileRequests();
    EXPECT_GT(layer->requested.size(), 2u);
}

TEST_F(TileLayerTest, MapAsksEachLayerForExactlyTheTilesOfItsView) {
    for (double scale : {1.0, 2.0}) {
        for (float zoom : {3.0f, 4.6f}) {
            auto probe = std::make_shared<RecordingLayer>();
            // A limit far above the number of visible tiles keeps requests from waiting for a
            // slot; otherwise the unanswered layer would stop after the first few.
            probe->setMaxConcurrentLoads(1000);
            MapCore m(CameraPosition::cameraWithLatitude(12.3, -45.6, zoom));
            m.setMapSize(Size(375, 500));
            m.setScreenScale(scale);
            probe->setMap(&m);
            m.updateTileRequests();
            const int level = tileZoomFor(zoom, scale, 256, 0, 22);
            std::set<TileID> expected;
            // Wrapping folds copies of the world into one tile, the form in which the layer makes
            // its requests.
            for (const auto& t : tilesCoveringRect(m.projection(), level, Rect(0, 0, 375, 500))) expected.insert(t.wrapped());
            EXPECT_EQ(std::set<TileID>(probe->requested.begin(), probe->requested.end()), expected);
            // The set comparison above hides duplicates; equal sizes show that no tile was asked
            // for twice.
            EXPECT_EQ(probe->requested.size(), expected.size());
        }
    }
}

TEST_F(TileLayerTest, LayersMoveBetweenMapsAndLeaveWithTheirLoadsCancelled) {
    map.updateTileRequests();
    ASSERT_FALSE(layer->requested.empty());
    // Nothing has been answered, so this load is still in flight. Holding its receiver lets the
    // test see the cancellation after the move.
    auto first = layer->receivers.begin()->second;
    MapCore other;
    layer->setMap(&other);
    EXPECT_TRUE(first->isCancelled());
    EXPECT_TRUE(map.tileLayers().empty());
    ASSERT_EQ(other.tileLayers().size(), 1u);
    layer->setMap(nullptr);
    EXPECT_TRUE(other.tileLayers().empty());
    EXPECT_EQ(layer->map(), nullptr);

    // Drawing order: z-index, then the order added; the base map first.
    auto a = std::make_shared<RecordingLayer>(), b = std::make_shared<RecordingLayer>();
    auto base = std::make_shared<RecordingLayer>();
    // Added first, but its z-index of 2 puts it last. The next two tie on the default z-index, so
    // they keep the order in which they were added.
    a->setZIndex(2);
    a->setMap(&map);
    b->setMap(&map);
    layer->setMap(&map);
    map.setBaseLayer(base);
    const auto order = map.tileLayersInDrawingOrder();
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], base);
    EXPECT_EQ(order[1], b);
    EXPECT_EQ(order[2], layer);
    EXPECT_EQ(order[3], a);

    // The base map's layer leaves like any other.
    base->setMap(nullptr);
    EXPECT_EQ(map.baseLayer(), nullptr);
    EXPECT_EQ(base->map(), nullptr);
}

TEST(MapStyleTest, BaseMapsByNameAndStyles) {
    MapCore map;
    map.setMapType(MapType::Satellite);
    EXPECT_EQ(map.baseLayer(), nullptr) << "no template registered";
    BaseMapCatalog::registerStyle("satellite", "http://127.0.0.1:1/sat/{z}/{x}/{y}.jpg");
    // Setting the same type a second time must look in the catalog again, because the style was
    // registered after the first call.
    map.setMapType(MapType::Satellite);
    EXPECT_NE(map.baseLayer(), nullptr);
    map.setMapType(MapType::None);
    EXPECT_EQ(map.baseLayer(), nullptr);
    // The catalog is shared by the whole process, so the entry is taken out again for the sake of
    // other tests.
    BaseMapCatalog::removeStyle("satellite");
    // The arguments are column, row, zoom, while the template puts zoom first. The 2 in "basic2"
    // is not a placeholder and stays.
    EXPECT_EQ(URLTileLayer::expandTemplate("https://h/styles/basic2/{z}/{x}/{y}.png", 3, 5, 4),
              "https://h/styles/basic2/4/3/5.png");

    auto style = MapStyle::styleWithJSONString(
        R"([{"featureType":"water","stylers":[{"color":"#0000ff"}]},
            {"featureType":"landscape","elementType":"geometry","stylers":[{"color":"#1d2c4d"}]}])");
    ASSERT_TRUE(style.ok());
    EXPECT_EQ(*style->landColor(), Color::fromHex(0x1d2c4d));
    map.setMapStyle(*style);
    EXPECT_EQ(map.backgroundColor(), Color::fromHex(0x1d2c4d));
    // The top level must be an array and its elements must be rules. Three hundred nested arrays
    // must also end in an error result.
    EXPECT_FALSE(MapStyle::styleWithJSONString("{\"not\": \"an array\"}").ok());
    EXPECT_FALSE(MapStyle::styleWithJSONString("[1, 2]").ok());
    EXPECT_FALSE(MapStyle::styleWithJSONString(std::string(300, '[') + std::string(300, ']')).ok());
    EXPECT_FALSE(MapStyle::styleWithContentsOfFile("/nonexistent/style.json").ok());
}

class MBTilesLayerTest : public ::testing::Test {
protected:
    // Builds the database here and not in a constructor, since fatal assertions need a function
    // they can return from. Rows are numbered from the south in the file and from the north in the
    // map: stored row = 2^zoom − 1 − map row, so at zoom 3 map row 0 is stored as 7.
    void SetUp() override {
        auto db = store::Database::open(path, store::OpenOptions{.writeAheadLog = false});
        ASSERT_TRUE(db.ok());
        ASSERT_TRUE(db->execute("CREATE TABLE metadata (name TEXT, value TEXT)").ok());
        ASSERT_TRUE(db->execute("CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, "
                                "tile_data BLOB)").ok());
        ASSERT_TRUE(db->execute("INSERT INTO metadata VALUES ('minzoom', '2'), ('maxzoom', '10')").ok());
        const auto png = tileImage().pngData();
        const std::string insert = "INSERT INTO tiles VALUES (?, ?, ?, ?)";
        auto row = [&](int z, int x, int tmsRow, store::Value data) {
            // A failure here returns from the lambda, not from SetUp, so the remaining rows are
            // still inserted.
            ASSERT_TRUE(db->execute(insert, {std::int64_t{z}, std::int64_t{x}, std::int64_t{tmsRow}, data}).ok());
        };
        row(3, 2, 7, store::Blob(png.begin(), png.end()));   // the map's row 0
        row(3, 2, 6, nullptr);                               // row 1: NULL
        row(3, 2, 5, store::Blob{'<', 's', 'v', 'g', '>'});  // row 2: no raster image
        row(10, 0, 0, store::Blob(png.begin(), png.end()));  // the map's row 1023
    }

    // Makes the tile the whole wanted list and runs the loop until its load ends or the time limit
    // passes. An uncached tile comes back as unavailable, so a check for noTile or image fails
    // instead of reading an empty optional.
    TileResult load(MBTilesTileLayer& layer, const TileID& t) {
        layer.updateWantedTiles({t});
        RunLoop::runUntil([&] { return !layer.isLoading(t); }, 10);
        auto r = layer.cachedTile(t);
        return r ? *r : TileResult::unavailable();
    }

    // Must stay above the path, which is built from it.
    kelvra::testing::TempDir dir{"kelvra-map-mbtiles"};
    std::filesystem::path path = dir / "region.mbtiles";
};

TEST_F(MBTilesLayerTest, ReadsTilesWithRowsFlippedAndAnswersNoTileForTheRest) {
    auto opened = MBTilesTileLayer::open(path);
    ASSERT_TRUE(opened.ok()) << opened.error();
    auto layer = *opened;
    EXPECT_EQ(layer->minimumZoom(), 2);
    EXPECT_EQ(layer->maximumZoom(), 10);
    MapCore map;
    layer->setMap(&map);

    const TileResult top = load(*layer, {3, 2, 0});
    ASSERT_EQ(top.kind, TileResult::Kind::image);
    EXPECT_EQ(top.image.pixelWidth(), 256);
    EXPECT_EQ(load(*layer, {3, 2, 1}).kind, TileResult::Kind::noTile) << "NULL tile";
    EXPECT_EQ(load(*layer, {3, 2, 2}).kind, TileResult::Kind::noTile) << "not a raster image";
    // Map row 3 is stored row 7 − 3 = 4, which was never inserted.
    EXPECT_EQ(load(*layer, {3, 2, 3}).kind, TileResult::Kind::noTile) << "no row";
    EXPECT_EQ(load(*layer, {10, 0, 1023}).kind, TileResult::Kind::image);

    EXPECT_FALSE(MBTilesTileLayer::open(dir / "missing.mbtiles").ok());
}

// Runs a table of pictures through the decoder with the pixel size they are drawn at. Oversized
// pictures shrink to that size, while a 512 pixel picture for a 256 pixel layer keeps its full
// detail.
TEST(DecodeTileTest, TilesComeNoLargerThanDrawnAndOrdinaryTilesUnchanged) {
    struct Row {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int drawnPixels;
        int expectedSide;  // 0: no tile
    };
    const auto small = kelvra::testing::solidColourPng(8, 8);
    const auto bomb = kelvra::testing::solidColourPng(4096, 4096);  // 64 MiB decoded whole
    // In the last row, 40 bytes cover the PNG signature (8) and header chunk (25) but end before
    // any complete pixel data.
    const Row rows[] = {
        {"picture bomb for a 256 px tile", bomb, 256, 256},
        {"picture bomb for a layer of 256 px tiles", bomb, tileDrawnPixels(256), 512},
        {"ordinary tile", kelvra::testing::solidColourPng(256, 256), tileDrawnPixels(256), 256},
        {"retina tile kept", kelvra::testing::solidColourPng(512, 512), tileDrawnPixels(256), 512},
        {"PNG header only", std::vector<std::uint8_t>(small.begin(), small.begin() + 40), 256, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const TileResult result = decodeTile(row.bytes, row.drawnPixels);
        if (row.expectedSide == 0) {
            EXPECT_EQ(result.kind, TileResult::Kind::noTile);
            continue;
        }
        // Fatal, because the size checks below need an image; it ends the test for the remaining
        // rows too.
        ASSERT_EQ(result.kind, TileResult::Kind::image);
        EXPECT_EQ(result.image.pixelWidth(), row.expectedSide);
        EXPECT_EQ(result.image.pixelHeight(), row.expectedSide);
    }
}

}  // namespace
}  // namespace kelvra::map
