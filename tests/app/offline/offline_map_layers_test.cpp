// Offline map tile layers: answering tiles from an MBTiles file, and the manager that keeps one
// layer per ready region on the map while offline.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/offline/klv_offline_map_layer.h"
#include "app/offline/klv_offline_map_layer_manager.h"
#include "app/offline/klv_offline_map_service_interface.h"
#include "app/offline/klv_offline_mode_detector.h"
#include "platform/graphics/image.h"
#include "platform/map/map_core.h"
#include "platform/store/database.h"
#include "pump.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

// A tile set with a few tiles by (zoom, column, file row); each a PNG of its own width, so the
// test can tell which row was read. A null entry stores SQL NULL.
void writeTileSet(const std::filesystem::path& file,
                  const std::vector<std::tuple<int, int, int, std::optional<store::Blob>>>& tiles) {
    auto db = store::Database::open(file);
    ASSERT_TRUE(db) << db.error().description;
    ASSERT_TRUE(db->execute("CREATE TABLE metadata (name TEXT, value TEXT)"));
    ASSERT_TRUE(db->execute("CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_data BLOB)"));
    for (const auto& [z, x, y, data] : tiles)
        ASSERT_TRUE(db->execute("INSERT INTO tiles VALUES (?, ?, ?, ?)",
                                {std::int64_t{z}, std::int64_t{x}, std::int64_t{y},
                                 data ? store::Value(*data) : store::Value(nullptr)}));
}

store::Blob pngOfWidth(int width) {
    return Image::withColor(Color(0.2, 0.4, 0.8), Size(width, 4), 1).pngData();
}

class OfflineMapLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeTileSet(file, {{3, 0, 7, pngOfWidth(7)},
                            {10, 5, 0, pngOfWidth(10)},
                            {10, 5, 1023, pngOfWidth(1023)},
                            {0, 0, 0, pngOfWidth(1)},
                            {4, 1, 1, std::nullopt},
                            {4, 2, 1, store::Blob{'n', 'o', 't', ' ', 'p', 'n', 'g'}}});
    }
    kelvra::testing::TempDir dir{"offline-map-layer"};
    std::filesystem::path file = dir.path() / "region.mbtiles";
};

TEST_F(OfflineMapLayerTest, MapRowsReadTheFileRowFromTheSouth) {
    KLVOfflineMapLayer layer(file);
    ASSERT_TRUE(layer.isOpen());
    struct Case {
        unsigned x, y, zoom;
        double width;  // of the tile read, 0 for no tile
    };
    for (const Case c : {Case{0, 0, 3, 7}, Case{5, 1023, 10, 10}, Case{5, 0, 10, 1023}, Case{0, 0, 0, 1},
                         Case{1, 0, 3, 0} /* missing */}) {
        SCOPED_TRACE(::testing::Message() << c.zoom << "/" << c.x << "/" << c.y);
        const auto tile = layer.tileFor(c.x, c.y, c.zoom);
        if (c.width == 0) {
            EXPECT_EQ(tile.kind, map::TileResult::Kind::noTile);
        } else {
            ASSERT_EQ(tile.kind, map::TileResult::Kind::image);
            EXPECT_EQ(tile.image.size().width, c.width);
        }
    }
}

TEST_F(OfflineMapLayerTest, BadRequestsAndBadFilesAnswerNoTile) {
    KLVOfflineMapLayer layer(file);
    struct Case {
        const char* what;
        unsigned x, y, zoom;
    };
    for (const Case c : {Case{"NULL tile", 1, 14, 4}, Case{"bytes that are no image", 2, 14, 4},
                         Case{"row beyond 2^zoom - 1", 0, 8, 3}, Case{"zoom above 30", 0, 0, 31}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(layer.tileFor(c.x, c.y, c.zoom).kind, map::TileResult::Kind::noTile);
    }
    {
        std::ofstream(dir.path() / "garbage.mbtiles") << "this is not a database";
    }
    for (const auto& path : {dir.path() / "missing.mbtiles", dir.path() / "garbage.mbtiles"}) {
        KLVOfflineMapLayer broken(path);
        EXPECT_FALSE(broken.isOpen());
        EXPECT_EQ(broken.tileFor(0, 0, 0).kind, map::TileResult::Kind::noTile);
    }
}

// A region service that tells its listeners what the test says.
class FakeMapService final : public KLVOfflineMapServiceInterface {
public:
    void addDelegate(const std::shared_ptr<KLVOfflineMapServiceDelegate>& d) override { delegates.push_back(d); }
    void removeDelegate(const KLVOfflineMapServiceDelegate* d) override {
        std::erase_if(delegates, [d](const auto& weak) { return weak.lock().get() == d; });
    }
    std::vector<KLVOfflineRegion> regions() override { return stored; }
    KLVOfflineRegion addRegionWithBBox(const KLVBBox& bbox) override { return KLVOfflineRegion("", bbox); }
    void removeRegionWithIdentifier(const std::string&) override {}

    void update(const KLVOfflineRegion& region) {
        std::erase_if(stored, [&](const auto& r) { return r.identifier() == region.identifier(); });
        stored.push_back(region);
        for (auto& weak : delegates)
            if (auto d = weak.lock()) d->offlineMapServiceDidUpdateRegion(*this, region);
    }
    void remove(const std::string& identifier) {
        std::optional<KLVOfflineRegion> removed;
        std::erase_if(stored, [&](const auto& r) {
            if (r.identifier() != identifier) return false;
            removed = r;
            return true;
        });
        for (auto& weak : delegates)
            if (auto d = weak.lock()) d->offlineMapServiceDidDeleteRegion(*this, removed);
    }

    std::vector<KLVOfflineRegion> stored;
    std::vector<std::weak_ptr<KLVOfflineMapServiceDelegate>> delegates;
};

class OfflineMapLayerManagerTest : public OfflineMapLayerTest {
protected:
    KLVOfflineRegion ready(const std::string& id) const {
        return KLVOfflineRegion(id, KLVBBoxZero()).mutateWithLocalFileURL(file);
    }
    void make(bool offline) {
        detector = std::make_shared<KLVOfflineModeDetector>(offline);
        manager = std::make_unique<KLVOfflineMapLayerManager>(service, detector, mapView);
    }
    // Layers on the map, by z-index.
    std::vector<int> zIndexes() const {
        std::vector<int> out;
        for (const auto& layer : mapView->tileLayers()) out.push_back(layer->zIndex());
        return out;
    }

    std::shared_ptr<FakeMapService> service = std::make_shared<FakeMapService>();
    std::shared_ptr<map::MapCore> mapView = std::make_shared<map::MapCore>();
    std::shared_ptr<KLVOfflineModeDetector> detector;
    std::unique_ptr<KLVOfflineMapLayerManager> manager;
};

TEST_F(OfflineMapLayerManagerTest, ZoomRangeAndLayersFollowOfflineModeAndRegions) {
    make(true);  // offline, no region
    EXPECT_EQ(mapView->maxZoom(), 22);
    EXPECT_TRUE(zIndexes().empty());

    // One region still downloading: the zoom is limited, no layer yet (its progress is ignored).
    service->stored.push_back(KLVOfflineRegion("A", KLVBBoxZero()));
    detector->p_unreachable();  // already on: no event; the manager is refreshed by the update
    service->update(KLVOfflineRegion("A", KLVBBoxZero()).mutateWithReceivedBytes(100));
    detector->p_reachable();
    pump();
    EXPECT_EQ(mapView->maxZoom(), 22);
    detector->p_unreachable();
    pump();
    EXPECT_FLOAT_EQ(mapView->maxZoom(), 9.4f);
    EXPECT_EQ(mapView->minZoom(), 0);
    EXPECT_TRUE(zIndexes().empty());

    // Two regions become ready, from a background queue; one is reported twice.
    globalQueue().sync([&] {
        service->update(ready("A"));
        service->update(ready("B"));
        service->update(ready("B"));
    });
    pump();
    EXPECT_EQ(zIndexes(), (std::vector<int>{1, 2}));
    EXPECT_EQ(manager->layerCount(), 2u);

    // Online: every layer goes, and the full zoom range returns.
    detector->p_reachable();
    pump();
    EXPECT_TRUE(zIndexes().empty());
    EXPECT_EQ(mapView->maxZoom(), 22);
    // A region removed while online leaves nothing behind; offline again shows the one left.
    service->remove("A");
    pump();
    detector->p_unreachable();
    pump();
    EXPECT_EQ(manager->layerCount(), 1u);
    EXPECT_EQ(manager->layerByID().count("B"), 1u);
    service->remove("B");
    pump();
    EXPECT_TRUE(zIndexes().empty());
}

TEST_F(OfflineMapLayerManagerTest, MadeOnlineShowsNothingAndIgnoresReadyRegions) {
    service->stored.push_back(ready("A"));
    make(false);
    service->update(ready("B"));
    pump();
    EXPECT_EQ(mapView->maxZoom(), 22);
    EXPECT_TRUE(zIndexes().empty());
    // A region whose file moved gets a layer over the new file.
    detector->p_unreachable();
    pump();
    ASSERT_EQ(manager->layerCount(), 2u);
    const auto moved = dir.path() / "moved.mbtiles";
    std::filesystem::copy_file(file, moved);
    service->update(KLVOfflineRegion("A", KLVBBoxZero()).mutateWithLocalFileURL(moved));
    pump();
    EXPECT_EQ(manager->layerByID().at("A")->fileURL(), moved);
    EXPECT_EQ(mapView->tileLayers().size(), 2u);
    // Calls that arrive after the manager is gone are dropped.
    service->update(ready("C"));
    manager.reset();
    pump();
    EXPECT_TRUE(mapView->tileLayers().empty());
}

}  // namespace
}  // namespace kelvra
