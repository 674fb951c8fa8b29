#pragma once
// Raster tile layers: sources of 256-pixel map tiles drawn over the base map.
//
// A layer belongs to at most one map (`setMap`); the map asks it for the tiles that cover the
// view, most wanted (nearest the centre) first. The layer keeps the answers in a memory cache,
// loads what is missing a few at a time in that order, cancels the loads of tiles that have left
// the view, and tells its map when a tile arrives. Tiles are numbered as the map numbers them: rows
// from the north.
//
// Kinds of layer:
//  - `URLTileLayer`: the tile at an address made from (x, y, zoom), through a URL constructor or a
//    template such as "https://host/{z}/{x}/{y}.png"; bytes are kept on disk by the image data
//    loader.
//  - `MBTilesTileLayer`: the tiles of an MBTiles file (rows from the south in the file).
//  - `AsyncTileLayer`: the application answers each request later through a receiver.
//  - `SyncTileLayer`: the application returns each tile from a call on a background queue.
//
// Threads: a layer is used on the main thread. Receivers and the sync call may be used on any
// thread; answers reach the layer through the main queue. A load that was cancelled (its tile left
// the view, the layer left its map, or the cache was cleared) is never stored; a receiver's
// answer to it is dropped.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/error.h"
#include "platform/graphics/image.h"
#include "platform/map/mercator.h"
#include "platform/net/image_data_loader.h"
#include "platform/store/memory_cache.h"

namespace kelvra::store {
class MBTilesReader;
}

namespace kelvra::map {

class MapCore;

// One answer for one tile.
struct TileResult {
    enum class Kind {
        image,        // draw this image
        noTile,       // nothing to draw here (kept, not asked again)
        unavailable,  // no answer now; asked again later
    };
    Kind kind = Kind::unavailable;
    Image image;

    static TileResult withImage(Image image);
    static TileResult noTile() { return {Kind::noTile, {}}; }
    static TileResult unavailable() { return {Kind::unavailable, {}}; }
};

// The "no tile" answer of an asynchronous or synchronous layer.
inline TileResult kTileLayerNoTile() { return TileResult::noTile(); }

// One tile being loaded. Finishing it more than once, or after it was cancelled, does nothing.
class TileLoad : public std::enable_shared_from_this<TileLoad> {
public:
    const TileID& tile() const { return tile_; }
    bool isCancelled() const { return cancelled_.load(); }
    // Hands the answer to the layer (any thread; it arrives through the main queue).
    void finish(TileResult result);
    // Called once, on the main thread, when the load is cancelled before it finished.
    void setCancelHandler(std::function<void()> handler);

    struct Key {};
    TileLoad(Key, TileID tile, std::function<void(TileResult)> deliver);
    void cancel();

private:
    TileID tile_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> finished_{false};
    std::mutex mutex_;
    std::function<void()> onCancel_;
    std::function<void(TileResult)> deliver_;
};

class TileLayer : public std::enable_shared_from_this<TileLayer> {
public:
    static constexpr std::size_t kDefaultMaxConcurrentLoads = 8;
    static constexpr std::size_t kDefaultMemoryCostLimit = 32u << 20;
    // Seconds before a tile that was unavailable is asked for again.
    static constexpr double kRetryInterval = 15.0;
    // Levels above a tile searched for a stand-in, enlarged: while the tile loads, and where the
    // source has no tile when the layer fills such places from its parents.
    static constexpr int kStandInLevels = 5;

    virtual ~TileLayer();
    TileLayer(const TileLayer&) = delete;
    TileLayer& operator=(const TileLayer&) = delete;

    // The map that shows the layer; setting another map (or none) takes it off the previous one.
    MapCore* map() const { return map_; }
    void setMap(MapCore* map);

    // Drawing order among the map's layers: higher above lower, equal ones in the order added.
    int zIndex() const { return zIndex_; }
    void setZIndex(int zIndex);
    // 0 … 1.
    float opacity() const { return opacity_; }
    void setOpacity(float opacity);
    // The edge of the layer's tile images in pixels (256 by default): with a screen of scale 2 a
    // 256-pixel tile covers 128 points, so the map asks for the next zoom level.
    int tileSize() const { return tileSize_; }
    void setTileSize(int pixels);
    // The zoom levels the source has (0 … 22 by default). Beyond the highest the map enlarges its
    // tiles; below the lowest it draws nothing.
    int minimumZoom() const { return minimumZoom_; }
    int maximumZoom() const { return maximumZoom_; }
    void setZoomRange(int minimumZoom, int maximumZoom);
    // Whether a place the source answers "no tile" for shows the nearest lower level that has an
    // image, enlarged (the layer then asks for that level): right for a base map whose server
    // lacks some deep tiles. Off by default: "no tile" leaves the layers below visible.
    bool fillsMissingTilesFromParents() const { return fillsFromParents_; }
    void setFillsMissingTilesFromParents(bool fills);

    // Forgets every cached tile and cancels every load; the map asks again.
    void clearTileCache();
    void setMemoryCostLimit(std::size_t bytes) { cache_.setTotalCostLimit(bytes); }
    void setMaxConcurrentLoads(std::size_t count) { maxConcurrent_ = count ? count : 1; }

    // For the map (main thread). The answer kept for a tile (any copy of the world): an image or
    // no tile; nothing while it is not known.
    std::optional<TileResult> cachedTile(const TileID& tile) const;
    // The tiles the map shows now, most wanted first: loads the missing ones, cancels the loads of
    // the others. A layer that fills missing tiles from its parents wants, in place of a tile
    // known to have none, its nearest parent not known to have none.
    void updateWantedTiles(const std::vector<TileID>& tiles);
    std::size_t loadingCount() const { return inFlight_.size(); }
    bool isLoading(const TileID& tile) const { return inFlight_.count(tile.wrapped()) > 0; }

protected:
    TileLayer();
    // Starts loading `load->tile()` (a tile of the first copy of the world). The layer calls it on
    // the main thread; the answer goes to `load->finish` exactly once, from any thread.
    virtual void startLoad(const std::shared_ptr<TileLoad>& load) = 0;

private:
    friend class MapCore;
    void attachTo(MapCore* map) { map_ = map; }
    void detach();
    void cancelAll();
    void startPending();
    void didFinish(const TileID& tile, const std::shared_ptr<TileLoad>& load, TileResult result);
    static std::string cacheKey(const TileID& tile);
    TileID standInFor(const TileID& tile) const;

    MapCore* map_ = nullptr;
    int zIndex_ = 0;
    float opacity_ = 1.0f;
    int tileSize_ = static_cast<int>(kTileSize);
    int minimumZoom_ = 0;
    int maximumZoom_ = static_cast<int>(kMaxZoomLevel);
    bool fillsFromParents_ = false;
    std::size_t maxConcurrent_ = kDefaultMaxConcurrentLoads;
    store::MemoryCache<TileResult> cache_;
    std::vector<TileID> wanted_;
    std::map<TileID, std::shared_ptr<TileLoad>> inFlight_;
    std::map<TileID, double> retryAt_;
};

// A layer whose tiles the application delivers later through a receiver.
class TileReceiver {
public:
    explicit TileReceiver(std::shared_ptr<TileLoad> load) : load_(std::move(load)) {}
    // The answer for the tile asked for (any thread; only the first answer counts).
    void receiveTile(unsigned x, unsigned y, unsigned zoom, TileResult result);
    bool isCancelled() const { return load_->isCancelled(); }

private:
    std::shared_ptr<TileLoad> load_;
};

class AsyncTileLayer : public TileLayer {
protected:
    // Called on the main thread; must return at once. Exactly one answer is expected on the
    // receiver, from any thread.
    virtual void requestTile(unsigned x, unsigned y, unsigned zoom, std::shared_ptr<TileReceiver> receiver) = 0;

private:
    void startLoad(const std::shared_ptr<TileLoad>& load) final;
};

// A layer whose tiles the application returns from a call on a background queue.
class SyncTileLayer : public TileLayer {
protected:
    virtual TileResult tileFor(unsigned x, unsigned y, unsigned zoom) = 0;

private:
    void startLoad(const std::shared_ptr<TileLoad>& load) final;
};

// Tiles from addresses.
class URLTileLayer : public TileLayer {
public:
    // The address of a tile (x, y, zoom); nothing means no tile there.
    using URLConstructor = std::function<std::optional<std::string>(unsigned x, unsigned y, unsigned zoom)>;

    static std::shared_ptr<URLTileLayer> tileLayerWithURLConstructor(URLConstructor constructor);
    // "{z}", "{x}" and "{y}" in the template are replaced by the zoom, column and row.
    static std::shared_ptr<URLTileLayer> tileLayerWithTemplate(std::string urlTemplate);
    static std::string expandTemplate(const std::string& urlTemplate, unsigned x, unsigned y, unsigned zoom);

    // The loader of every URL layer unless one is set: the shared URL session, bytes kept in
    // <caches>/map-tiles for 30 days.
    static net::ImageDataLoader& sharedDataLoader();
    // A loader for this layer (it must outlive the layer's loads).
    void setDataLoader(net::ImageDataLoader* loader) { loader_ = loader; }

    struct Key {};
    URLTileLayer(Key, URLConstructor constructor);

private:
    void startLoad(const std::shared_ptr<TileLoad>& load) override;

    URLConstructor constructor_;
    net::ImageDataLoader* loader_ = nullptr;
};

// Tiles of an MBTiles file, read on a serial queue of the layer. Missing tiles, NULL tiles and
// bytes that are no image are "no tile"; a failed read is "unavailable".
class MBTilesTileLayer : public TileLayer {
public:
    // Opens the file read-only; takes the zoom range from its "minzoom" and "maxzoom" metadata
    // when present.
    static Result<std::shared_ptr<MBTilesTileLayer>> open(const std::filesystem::path& path);
    const std::filesystem::path& path() const { return path_; }

    struct Key {};
    MBTilesTileLayer(Key, std::shared_ptr<store::MBTilesReader> reader, std::filesystem::path path);

private:
    void startLoad(const std::shared_ptr<TileLoad>& load) override;

    std::shared_ptr<store::MBTilesReader> reader_;
    std::filesystem::path path_;
    std::shared_ptr<SerialQueue> queue_;
};

// The largest edge in pixels a layer's tile is drawn at: between zoom levels the map enlarges a
// tile up to twice its size before it takes the next level.
inline int tileDrawnPixels(int tileSize) { return 2 * tileSize; }

// Decodes tile bytes (PNG, JPEG) into an image of scale 1 no larger than `drawnPixels` a side
// (a larger picture is scaled down while it is decoded, keeping its aspect ratio); "no tile" for
// bytes that are no image or declare a picture too large to decode.
TileResult decodeTile(std::span<const std::uint8_t> bytes, int drawnPixels = tileDrawnPixels(256));

}  // namespace kelvra::map
