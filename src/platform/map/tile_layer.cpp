/*
 * Loads, caches and retries map tiles, and provides sources that fetch them from callbacks, URLs
 * and MBTiles files. The map hands a layer its wanted tiles; the layer drops loads no longer
 * wanted and starts new ones up to a limit through the subclass's startLoad. A source answers
 * through TileLoad::finish from whatever thread it runs on, and the answer hops to the main queue,
 * where didFinish caches it or schedules a retry, tells the map and fills the free slot. The cache
 * also remembers tiles known not to exist, which lets a lower-level tile stand in for them.
 */
#include "platform/map/tile_layer.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/foundation/clock.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/timer.h"
#include "platform/map/map_core.h"
#include "platform/store/mbtiles.h"

namespace kelvra::map {

TileResult TileResult::withImage(Image image) {
    // A null image counts as no tile, so a result made here with kind image has something to draw.
    if (image.isNull()) return noTile();
    return {Kind::image, std::move(image)};
}

TileResult decodeTile(std::span<const std::uint8_t> bytes, int drawnPixels) {
    // Only raster formats: tile bytes come from files and servers we do not control.
    static constexpr std::uint8_t kPNG[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const bool png = bytes.size() >= 8 && std::equal(std::begin(kPNG), std::end(kPNG), bytes.begin());
    const bool jpeg = bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
    // Unknown formats and images that fail to decode count as no tile. That answer is cached, so
    // the tile is not retried like an unavailable one.
    if (!png && !jpeg) return TileResult::noTile();
    auto image = Image::decode(bytes, PixelBox{drawnPixels, drawnPixels}, 1.0);
    if (!image) return TileResult::noTile();
    return TileResult::withImage(std::move(*image));
}

// ---- TileLoad

TileLoad::TileLoad(Key, TileID tile, std::function<void(TileResult)> deliver)
    : tile_(tile), deliver_(std::move(deliver)) {}

void TileLoad::finish(TileResult result) {
    // The exchange lets one caller through when several finish at once. After a cancel nothing is
    // delivered.
    if (cancelled_.load() || finished_.exchange(true)) return;
    if (deliver_) deliver_(std::move(result));
}

void TileLoad::setCancelHandler(std::function<void()> handler) {
    std::unique_lock lock(mutex_);
    // The cancel may arrive before the source has registered its handler; the handler then runs at
    // once. The lock is released first, since the mutex is not recursive and the handler may call
    // back into this load.
    if (cancelled_.load()) {
        lock.unlock();
        if (handler) handler();
        return;
    }
    onCancel_ = std::move(handler);
}

void TileLoad::cancel() {
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        if (cancelled_.exchange(true)) return;
        // Taken out under the lock and run outside it, so the handler is free to use the load. It
        // is skipped when the load has already finished.
        handler = std::move(onCancel_);
    }
    if (handler && !finished_.load()) handler();
}

// ---- TileLayer

TileLayer::TileLayer() { cache_.setTotalCostLimit(kDefaultMemoryCostLimit); }

TileLayer::~TileLayer() { cancelAll(); }

void TileLayer::setMap(MapCore* map) {
    if (map == map_) return;
    auto self = shared_from_this();  // keeps the layer alive while it moves
    if (map_) map_->removeTileLayer(*this);
    if (map) map->addTileLayer(self);
}

void TileLayer::setZIndex(int zIndex) {
    if (zIndex_ == zIndex) return;
    zIndex_ = zIndex;
    // Stacking and opacity change how tiles are drawn but not which are needed, so a redraw is
    // enough. Tile size and zoom range ask for a tile update instead.
    if (map_) map_->setNeedsMapDisplay();
}

void TileLayer::setOpacity(float opacity) {
    opacity = std::isnan(opacity) ? 1.0f : std::clamp(opacity, 0.0f, 1.0f);
    if (opacity_ == opacity) return;
    opacity_ = opacity;
    if (map_) map_->setNeedsMapDisplay();
}

void TileLayer::setTileSize(int pixels) {
    pixels = std::clamp(pixels, 16, 4096);
    if (tileSize_ == pixels) return;
    tileSize_ = pixels;
    if (map_) map_->setNeedsTileUpdate();
}

void TileLayer::setZoomRange(int minimumZoom, int maximumZoom) {
    minimumZoom_ = std::clamp(minimumZoom, 0, 30);
    // The upper limit is raised to the lower one if needed: (12, 5) becomes 12 … 12. The bound of
    // 30 keeps tilesPerSide within an int.
    maximumZoom_ = std::clamp(maximumZoom, minimumZoom_, 30);
    if (map_) map_->setNeedsTileUpdate();
}

void TileLayer::setFillsMissingTilesFromParents(bool fills) {
    if (fillsFromParents_ == fills) return;
    fillsFromParents_ = fills;
    if (map_) map_->setNeedsTileUpdate();
}

void TileLayer::clearTileCache() {
    cancelAll();
    cache_.removeAllObjects();
    // Forgetting the retry times lets tiles that were unavailable be asked for again at once.
    retryAt_.clear();
    if (map_) map_->setNeedsTileUpdate();
}

void TileLayer::detach() {
    cancelAll();
    wanted_.clear();
    // With no map, startPending returns at once, so a retry timer still running starts nothing.
    // The cache is kept.
    map_ = nullptr;
}

void TileLayer::cancelAll() {
    // The loads are moved out first, so cancel handlers run while inFlight_ is already empty and
    // cannot disturb the loop.
    auto loads = std::move(inFlight_);
    inFlight_.clear();
    for (auto& [tile, load] : loads) load->cancel();
}

std::string TileLayer::cacheKey(const TileID& t) {
    return std::to_string(t.z) + "/" + std::to_string(t.x) + "/" + std::to_string(t.y);
}

std::optional<TileResult> TileLayer::cachedTile(const TileID& tile) const {
    // The level is checked before tilesPerSide shifts by it. Rows do not wrap, columns do. An
    // empty result means nothing is known yet, unlike a cached noTile.
    if (tile.z < 0 || tile.z > 30 || tile.y < 0 || tile.y >= TileID::tilesPerSide(tile.z)) return std::nullopt;
    return cache_.object(cacheKey(tile.wrapped()));
}

// Climbs while the tile is known to be missing, for at most kStandInLevels steps. If 12/5/6 is
// cached as noTile and 11/2/3 is not cached, it returns 11/2/3, which is then loaded. Cache keys
// use wrapped columns, so the tile must be wrapped already.
TileID TileLayer::standInFor(const TileID& tile) const {
    TileID up = tile;
    for (int k = 0; k < kStandInLevels && up.z > 0; ++k) {
        const auto cached = cache_.object(cacheKey(up));
        if (!cached || cached->kind != TileResult::Kind::noTile) break;
        up = up.parent();
    }
    return up;
}

void TileLayer::updateWantedTiles(const std::vector<TileID>& tiles) {
    std::vector<TileID> wanted;
    std::set<TileID> seen;
    wanted.reserve(tiles.size());
    for (const auto& t : tiles) {
        const TileID w = fillsFromParents_ ? standInFor(t.wrapped()) : t.wrapped();
        if (seen.insert(w).second) wanted.push_back(w);
    }
    for (auto it = inFlight_.begin(); it != inFlight_.end();) {
        if (seen.count(it->first)) {
            ++it;
            continue;
        }
        // The local reference keeps the load alive after the erase. Erasing before cancelling
        // means a result already queued for it no longer finds an entry.
        auto load = it->second;
        it = inFlight_.erase(it);
        load->cancel();
    }
    wanted_ = std::move(wanted);
    startPending();
}

void TileLayer::startPending() {
    if (!map_) return;
    const double now = Clock::current().monotonic();
    for (const auto& tile : wanted_) {
        // The remaining tiles wait in wanted_; each load that finishes calls startPending again.
        if (inFlight_.size() >= maxConcurrent_) break;
        if (inFlight_.count(tile)) continue;
        if (auto r = retryAt_.find(tile); r != retryAt_.end()) {
            if (r->second > now) continue;
            retryAt_.erase(r);
        }
        // A cached noTile counts too, so a tile known to be missing is not requested again while
        // the entry lasts.
        if (cache_.object(cacheKey(tile))) continue;
        std::weak_ptr<TileLayer> weak = weak_from_this();
        // The callback has to name its own load, which does not exist yet. A strong pointer would
        // make the load own itself through deliver_, so a weak one is filled in below, before
        // startLoad can finish the load.
        auto holder = std::make_shared<std::weak_ptr<TileLoad>>();
        auto load = std::make_shared<TileLoad>(TileLoad::Key{}, tile, [weak, tile, holder](TileResult result) {
            // Sources may finish on another thread, or inside startLoad itself. Going through the
            // main queue keeps didFinish from changing inFlight_ in the middle of startPending's
            // loop.
            MainQueue::shared().async([weak, tile, holder, result = std::move(result)]() mutable {
                auto layer = weak.lock();
                auto pending = holder->lock();
                if (layer && pending) layer->didFinish(tile, pending, std::move(result));
            });
        });
        *holder = load;
        inFlight_[tile] = load;
        startLoad(load);
    }
}

void TileLayer::didFinish(const TileID& tile, const std::shared_ptr<TileLoad>& load, TileResult result) {
    auto it = inFlight_.find(tile);
    // A tile may have been dropped and requested again, so the load is compared as well as the
    // tile; a late answer from the old load must not end the new one.
    if (it == inFlight_.end() || it->second != load || load->isCancelled()) return;
    inFlight_.erase(it);
    switch (result.kind) {
        case TileResult::Kind::image: {
            // The cost is the decoded size at 4 bytes a pixel: 512 × 512 counts as 1,048,576. The
            // cast comes first so the product is not computed in int.
            const std::size_t cost =
                static_cast<std::size_t>(std::max(1, result.image.pixelWidth())) * std::max(1, result.image.pixelHeight()) * 4;
            cache_.setObject(cacheKey(tile), std::move(result), cost);
            break;
        }
        case TileResult::Kind::noTile:
            // A small nominal cost, as there are no pixels to hold.
            cache_.setObject(cacheKey(tile), std::move(result), 64);
            // The parent that stands in for it is asked for with the next frame.
            if (fillsFromParents_ && map_) map_->setNeedsTileUpdate();
            break;
        case TileResult::Kind::unavailable: {
            // Nothing is cached, so the tile stays open. The timer merely wakes startPending,
            // which loads the tile again if it is still wanted, and the weak pointer does not keep
            // the layer alive for it.
            retryAt_[tile] = Clock::current().monotonic() + kRetryInterval;
            std::weak_ptr<TileLayer> weak = weak_from_this();
            dispatchAfter(kRetryInterval, MainQueue::shared(), [weak] {
                if (auto layer = weak.lock()) layer->startPending();
            });
            break;
        }
    }
    if (map_) map_->tileLayerDidLoadTile(*this);
    startPending();
}

// ---- receivers, async and sync layers

void TileReceiver::receiveTile(unsigned, unsigned, unsigned, TileResult result) { load_->finish(std::move(result)); }

void AsyncTileLayer::startLoad(const std::shared_ptr<TileLoad>& load) {
    const TileID& t = load->tile();
    // The receiver ignores the numbers it is handed back and finishes the load it was made for.
    requestTile(static_cast<unsigned>(t.x), static_cast<unsigned>(t.y), static_cast<unsigned>(t.z),
                std::make_shared<TileReceiver>(load));
}

void SyncTileLayer::startLoad(const std::shared_ptr<TileLoad>& load) {
    // The strong reference keeps the layer alive while tileFor runs on the global queue.
    auto self = std::static_pointer_cast<SyncTileLayer>(shared_from_this());
    globalQueue(QualityOfService::UserInitiated).async([self, load] {
        if (load->isCancelled()) return;
        const TileID& t = load->tile();
        load->finish(self->tileFor(static_cast<unsigned>(t.x), static_cast<unsigned>(t.y), static_cast<unsigned>(t.z)));
    });
}

// ---- URL layers

URLTileLayer::URLTileLayer(Key, URLConstructor constructor) : constructor_(std::move(constructor)) {}

std::shared_ptr<URLTileLayer> URLTileLayer::tileLayerWithURLConstructor(URLConstructor constructor) {
    return std::make_shared<URLTileLayer>(Key{}, std::move(constructor));
}

// Replaces every {x}, {y} and {z} and copies other text, unknown placeholders included. For x = 3,
// y = 1, zoom 2, "{z}/{x}/{y}.png" becomes "2/3/1.png".
std::string URLTileLayer::expandTemplate(const std::string& urlTemplate, unsigned x, unsigned y, unsigned zoom) {
    std::string out;
    out.reserve(urlTemplate.size() + 16);
    for (std::size_t i = 0; i < urlTemplate.size();) {
        if (urlTemplate.compare(i, 3, "{z}") == 0) {
            out += std::to_string(zoom);
            i += 3;
        } else if (urlTemplate.compare(i, 3, "{x}") == 0) {
            out += std::to_string(x);
            i += 3;
        } else if (urlTemplate.compare(i, 3, "{y}") == 0) {
            out += std::to_string(y);
            i += 3;
        } else {
            out += urlTemplate[i++];
        }
    }
    return out;
}

std::shared_ptr<URLTileLayer> URLTileLayer::tileLayerWithTemplate(std::string urlTemplate) {
    return tileLayerWithURLConstructor([t = std::move(urlTemplate)](unsigned x, unsigned y, unsigned zoom) {
        return std::optional<std::string>(expandTemplate(t, x, y, zoom));
    });
}

net::ImageDataLoader& URLTileLayer::sharedDataLoader() {
    // Never destroyed, so the references to it in cancel handlers stay valid until the process
    // ends.
    static net::ImageDataLoader* loader = [] {
        net::ImageDataLoader::Options options;
        options.diskDirectory = Paths::cachesDirectory() / "map-tiles";
        options.maxAge = 30 * 24 * 3600.0;
        return new net::ImageDataLoader(net::URLSession::shared(), options);
    }();
    return *loader;
}

void URLTileLayer::startLoad(const std::shared_ptr<TileLoad>& load) {
    const TileID& t = load->tile();
    auto url = constructor_ ? constructor_(static_cast<unsigned>(t.x), static_cast<unsigned>(t.y),
                                           static_cast<unsigned>(t.z))
                            : std::nullopt;
    // No URL means the layer has no such tile. The answer is cached and not retried.
    if (!url || url->empty()) {
        load->finish(TileResult::noTile());
        return;
    }
    // The cancel handler below keeps this reference, so a loader set on the layer has to outlive
    // the loads it serves.
    net::ImageDataLoader& loader = loader_ ? *loader_ : sharedDataLoader();
    std::weak_ptr<TileLoad> weak = load;
    // Read now and captured by value, so the callback does not touch the layer.
    const int drawnPixels = tileDrawnPixels(tileSize());
    auto token = loader.load(*url, globalQueue(QualityOfService::UserInitiated),
                             [weak, drawnPixels](Result<net::ImageDataLoader::Bytes> bytes) {
        auto pending = weak.lock();
        if (!pending || pending->isCancelled()) return;
        if (!bytes) {
            // The server saying it has no such tile is an answer; anything else is tried again.
            const nlohmann::json& info = *bytes.error().userInfo;
            const auto status = info.find("statusCode");
            // A 404 or 204 is cached as noTile, while a 500, or a failure without a status such as
            // a lost connection, is tried again after kRetryInterval.
            const bool none = status != info.end() && status->is_number_integer() &&
                              (status->get<long>() == 404 || status->get<long>() == 204);
            pending->finish(none ? TileResult::noTile() : TileResult::unavailable());
            return;
        }
        if (!*bytes) {
            pending->finish(TileResult::unavailable());
            return;
        }
        pending->finish(decodeTile(**bytes, drawnPixels));
    });
    // The token exists only once the request has started. If the load was cancelled meanwhile,
    // setCancelHandler runs the handler immediately.
    load->setCancelHandler([&loader, token] { loader.cancel(token); });
}

// ---- MBTiles layers

MBTilesTileLayer::MBTilesTileLayer(Key, std::shared_ptr<store::MBTilesReader> reader, std::filesystem::path path)
    : reader_(std::move(reader)), path_(std::move(path)),
      queue_(SerialQueue::create("map.mbtiles", QualityOfService::UserInitiated)) {}

Result<std::shared_ptr<MBTilesTileLayer>> MBTilesTileLayer::open(const std::filesystem::path& path) {
    auto reader = store::MBTilesReader::open(path);
    if (!reader) return reader.error();
    auto shared = std::make_shared<store::MBTilesReader>(std::move(*reader));
    auto layer = std::make_shared<MBTilesTileLayer>(Key{}, shared, path);
    auto level = [&](const char* name) -> std::optional<int> {
        auto v = shared->metadataValue(name);
        if (!v || !*v) return std::nullopt;
        const std::string& s = **v;
        int out = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        // The whole text must be a number from 0 to 30: "12" is taken, while "12.5", "+3" and "31"
        // are ignored as if the entry were absent.
        if (ec != std::errc() || end != s.data() + s.size() || out < 0 || out > 30) return std::nullopt;
        return out;
    };
    const auto lo = level("minzoom"), hi = level("maxzoom");
    // One limit alone is enough, and the other falls back to 0 or 22. With neither, the layer
    // keeps its default range.
    if (lo || hi) layer->setZoomRange(lo.value_or(0), hi.value_or(static_cast<int>(kMaxZoomLevel)));
    return layer;
}

void MBTilesTileLayer::startLoad(const std::shared_ptr<TileLoad>& load) {
    // The serial queue makes this layer's reads run one at a time. The task holds the reader and
    // not the layer, so the layer can go away while reads are still queued.
    queue_->async([reader = reader_, load, drawnPixels = tileDrawnPixels(tileSize())] {
        if (load->isCancelled()) return;
        const TileID& t = load->tile();
        auto found = reader->tile(static_cast<std::uint32_t>(t.z), static_cast<std::uint32_t>(t.x),
                                  static_cast<std::uint32_t>(t.y));
        // A failed read is tried again later, whereas a lookup that finds no data is a lasting
        // noTile.
        if (!found) {
            load->finish(TileResult::unavailable());
            return;
        }
        if (found->state != store::TileLookup::State::data) {
            load->finish(TileResult::noTile());
            return;
        }
        load->finish(decodeTile(found->data, drawnPixels));
    });
}

}  // namespace kelvra::map
