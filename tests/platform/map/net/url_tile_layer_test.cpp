/*
 * Runs URL tile layers against a local HTTP server, from the map's view through address, fetch and
 * decoding to the tile cache. The server notes the paths it is asked for, so the tests can tell a
 * network fetch from a tile served from disk or never requested. A test attaches a data loader,
 * sets the map, waits for the loads to end, then compares cache and paths.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>

#include "loopback_server.h"
#include "platform/foundation/run_loop.h"
#include "platform/map/map_core.h"
#include "platform/map/tile_coverage.h"
#include "platform/net/image_data_loader.h"
#include "platform/net/url_session.h"
#include "temp_dir.h"

namespace kelvra::map {
namespace {

// Serves /tiles/{z}/{x}/{y}.png as PNG tiles, except row 1: column 0 is missing (404), the others
// fail (503).
class URLTileLayerTest : public ::testing::Test {
protected:
    // The picture and the handler are ready before the server starts. The pattern captures zoom,
    // column and row as matches 1, 2 and 3.
    URLTileLayerTest() {
        png_ = Image::withColor(Color::greenColor(), Size(256, 256), 1).pngData();
        server_.http().Get(R"(/tiles/(\d+)/(\d+)/(\d+)\.png)", [this](const httplib::Request& req, httplib::Response& res) {
            {
                // Requests arrive on the server's threads while the test reads the paths on its
                // own. The lock covers just the insertion and is released before the answer is
                // written.
                std::lock_guard lock(mutex_);
                paths_.insert(req.path);
            }
            if (req.matches[3] == "1") {
                res.status = req.matches[2] == "0" ? 404 : 503;
                return;
            }
            res.set_content(std::string(png_.begin(), png_.end()), "image/png");
        });
        server_.start();
    }

    // Returns a copy made under the lock, so the caller can compare it while requests still
    // arrive.
    std::set<std::string> paths() {
        std::lock_guard lock(mutex_);
        return paths_;
    }

    void clearPaths() {
        std::lock_guard lock(mutex_);
        paths_.clear();
    }

    // The layer gets a bare pointer to the loader, so callers declare the loader first and it
    // outlives their own handle on the layer.
    std::shared_ptr<URLTileLayer> makeLayer(net::ImageDataLoader& loader) {
        auto layer = URLTileLayer::tileLayerWithTemplate(server_.url("/tiles/{z}/{x}/{y}.png"));
        layer->setDataLoader(&loader);
        return layer;
    }

    // Returns false if loads are still running at the time limit. A failed fetch also ends its
    // load, so true does not mean that the tiles have images.
    bool allAnswered(MapCore& map, TileLayer& layer) {
        map.updateTileRequests();
        return RunLoop::runUntil([&] { return layer.loadingCount() == 0; }, 10);
    }

    kelvra::testing::LoopbackServer server_;
    kelvra::testing::TempDir disk_{"kelvra-map-tiles"};
    std::shared_ptr<net::URLSession> session_ = net::URLSession::create(net::URLSessionConfiguration::defaultConfiguration());
    std::vector<std::uint8_t> png_;
    std::mutex mutex_;
    std::set<std::string> paths_;
};

TEST_F(URLTileLayerTest, FetchesTheTilesOfTheViewByTemplateAndKeepsThemOnDisk) {
    // At zoom 1 the world is 512 points wide, so a 256 point view on its centre touches all four
    // tiles.
    MapCore map(CameraPosition::cameraWithLatitude(0, 0, 1));
    map.setMapSize(Size(256, 256));
    {
        net::ImageDataLoader loader(*session_, {disk_.path(), 3600, 10});
        auto layer = makeLayer(loader);
        layer->setMap(&map);
        ASSERT_TRUE(allAnswered(map, *layer));
        EXPECT_EQ(paths(), (std::set<std::string>{"/tiles/1/0/0.png", "/tiles/1/1/0.png", "/tiles/1/0/1.png",
                                                  "/tiles/1/1/1.png"}));
        EXPECT_EQ(layer->cachedTile({1, 0, 0})->kind, TileResult::Kind::image);
        EXPECT_EQ(layer->cachedTile({1, 0, 1})->kind, TileResult::Kind::noTile) << "the server has no such tile";
        EXPECT_FALSE(layer->cachedTile({1, 1, 1})) << "a failed fetch is asked again later, not kept";
        // The map outlives this block but the loader does not, so the layer leaves the map first.
        layer->setMap(nullptr);
    }
    // A new layer with a new loader over the same disk cache: no request for the tiles it has.
    clearPaths();
    net::ImageDataLoader loader(*session_, {disk_.path(), 3600, 10});
    auto again = makeLayer(loader);
    again->setMap(&map);
    ASSERT_TRUE(allAnswered(map, *again));
    // Both tiles of row 0 come from disk. Those of row 1 were answered with 404 and 503, which
    // left no picture to store, so they are requested again.
    EXPECT_EQ(paths(), (std::set<std::string>{"/tiles/1/0/1.png", "/tiles/1/1/1.png"}));
}

TEST_F(URLTileLayerTest, ConstructorWithoutAddressMeansNoTile) {
    net::ImageDataLoader loader(*session_, {disk_.path(), 3600, 10});
    auto layer = URLTileLayer::tileLayerWithURLConstructor([&](unsigned x, unsigned y, unsigned zoom) -> std::optional<std::string> {
        // No address settles column 0 as noTile without a fetch; the loop at the end checks that
        // the server never saw that column.
        if (x == 0) return std::nullopt;
        return server_.url("/tiles/" + std::to_string(zoom) + "/" + std::to_string(x) + "/" + std::to_string(y) + ".png");
    });
    layer->setDataLoader(&loader);
    MapCore map(CameraPosition::cameraWithLatitude(0, 0, 1));
    map.setMapSize(Size(256, 256));
    layer->setMap(&map);
    ASSERT_TRUE(allAnswered(map, *layer));
    EXPECT_EQ(layer->cachedTile({1, 0, 0})->kind, TileResult::Kind::noTile);
    EXPECT_EQ(layer->cachedTile({1, 1, 0})->kind, TileResult::Kind::image);
    for (const auto& p : paths()) EXPECT_EQ(p.find("/tiles/1/0/"), std::string::npos) << p;
}

}  // namespace
}  // namespace kelvra::map
