// The map's hot paths: one frame of a pan at zoom 10 on a phone screen with every tile in
// memory, and tile reads from an MBTiles file beside plain sqlite3 reads of the same rows. Also
// the memory that hostile tiles cost: eight small PNGs declaring 5,792 x 5,792 pixels each,
// decoded at once as the map's eight concurrent loads would (max RSS of the process reported).

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "picture_bombs.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/graphics_context.h"
#include "platform/map/map_core.h"
#include "platform/map/map_renderer.h"
#include "platform/map/tile_coverage.h"
#include "platform/store/database.h"
#include "platform/store/mbtiles.h"

namespace kelvra::map {
namespace {

// A tile that looks like map imagery (noise), decoded from PNG as a real tile would be.
std::vector<std::uint8_t> noisyTilePNG(unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> rgba(256 * 256 * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = static_cast<std::uint8_t>(180 + rng() % 60);
        rgba[i + 1] = static_cast<std::uint8_t>(180 + rng() % 60);
        rgba[i + 2] = static_cast<std::uint8_t>(160 + rng() % 60);
        rgba[i + 3] = 255;
    }
    return Image::fromRGBA(256, 256, rgba, 1).pngData();
}

class ImageryLayer : public AsyncTileLayer {
public:
    ImageryLayer() : png_(noisyTilePNG(1)) {}

protected:
    void requestTile(unsigned x, unsigned y, unsigned zoom, std::shared_ptr<TileReceiver> receiver) override {
        receiver->receiveTile(x, y, zoom, decodeTile(png_));
    }

private:
    std::vector<std::uint8_t> png_;
};

void BM_PanFrameZoom10Cached(benchmark::State& state) {
    const Size screen(375, 812);
    MapCore map(CameraPosition::cameraWithLatitude(36.0078, -5.6083, 10));
    map.setMapSize(screen);
    map.setScreenScale(2);
    auto layer = std::make_shared<ImageryLayer>();
    layer->setMemoryCostLimit(256u << 20);
    layer->setMaxConcurrentLoads(1000);
    layer->setMap(&map);
    ImageContext image(screen, true, 2);

    // The pan sweeps 300 points right and back; every tile on the way is loaded first.
    constexpr double kSweep = 300, kStep = 4;
    map.handlePanBegan();
    for (double dx : {0.0, kSweep}) {
        map.handlePanChanged(Point(dx, 0));
        map.prepareFrame();
        MapRenderer::draw(image.context(), map);
        RunLoop::runPending();
    }
    double dx = 0, direction = 1;
    for (auto _ : state) {
        dx += direction * kStep;
        if (dx >= kSweep || dx <= 0) direction = -direction;
        map.handlePanChanged(Point(dx, 0));
        map.prepareFrame();
        MapRenderer::draw(image.context(), map);
    }
    map.handlePanEnded(Point());
    const int level = tileZoomForLayer(*layer, map.camera().zoom, map.screenScale());
    state.counters["tilesPerFrame"] = static_cast<double>(tilesCoveringRect(map.projection(), level, Rect(Point(), screen)).size());
}
BENCHMARK(BM_PanFrameZoom10Cached)->Unit(benchmark::kMillisecond);

// Markers scattered over a box around a point (the default pin, z-indexes 0 … 3).
void addMarkers(MapCore& map, int count, Coordinate centre, double latSpan, double lonSpan, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> lat(-latSpan / 2, latSpan / 2), lon(-lonSpan / 2, lonSpan / 2);
    for (int i = 0; i < count; ++i) {
        auto marker = Marker::markerWithPosition({centre.latitude + lat(rng), centre.longitude + lon(rng)});
        marker->setZIndex(static_cast<int>(rng() % 4));
        marker->setMap(&map);
    }
}

// One frame of a pan at zoom 10 with the tiles in memory and markers on the map: arg 0 markers
// that stay in view all through the pan, arg 1 markers elsewhere in the world (they must cost
// next to nothing).
void BM_PanFrameZoom10Markers(benchmark::State& state) {
    const Size screen(375, 812);
    const Coordinate centre{36.0078, -5.6083};
    MapCore map(CameraPosition::cameraWithLatitude(centre.latitude, centre.longitude, 10));
    map.setMapSize(screen);
    map.setScreenScale(2);
    auto layer = std::make_shared<ImageryLayer>();
    layer->setMemoryCostLimit(256u << 20);
    layer->setMaxConcurrentLoads(1000);
    layer->setMap(&map);
    // The view spans about 0.51 degrees of longitude and 0.72 of latitude here; the pan moves it
    // 100 points (0.14 degrees) either way.
    addMarkers(map, static_cast<int>(state.range(0)), centre, 0.5, 0.25, 3);
    addMarkers(map, static_cast<int>(state.range(1)), {0, 60}, 100, 100, 4);
    ImageContext image(screen, true, 2);

    constexpr double kSweep = 100, kStep = 4;
    map.handlePanBegan();
    for (double dx : {-kSweep, kSweep}) {
        map.handlePanChanged(Point(dx, 0));
        map.prepareFrame();
        MapRenderer::draw(image.context(), map);
        RunLoop::runPending();
    }
    double dx = 0, direction = 1;
    int leastInView = static_cast<int>(map.markers().size());
    const Rect view(Point(), screen);
    for (auto _ : state) {
        dx += direction * kStep;
        if (dx >= kSweep || dx <= -kSweep) direction = -direction;
        map.handlePanChanged(Point(dx, 0));
        map.prepareFrame();
        MapRenderer::draw(image.context(), map);
        state.PauseTiming();
        int inView = 0;
        for (const auto& m : map.markers()) inView += m->iconRect(map.projection()).intersects(view);
        leastInView = std::min(leastInView, inView);
        state.ResumeTiming();
    }
    map.handlePanEnded(Point());
    state.counters["markersInView"] = leastInView;
}
BENCHMARK(BM_PanFrameZoom10Markers)->Args({2000, 0})->Args({2000, 50000})->Unit(benchmark::kMillisecond);

// ---- MBTiles reads

constexpr int kZoom = 10, kSide = 32;  // 1024 tiles

struct TileFile {
    std::filesystem::path path;
    TileFile() {
        path = std::filesystem::temp_directory_path() / ("kelvra-map-bench-" + std::to_string(getpid()) + ".mbtiles");
        std::filesystem::remove(path);
        auto db = store::Database::open(path, store::OpenOptions{.writeAheadLog = false});
        (void)db->execute("CREATE TABLE metadata (name TEXT, value TEXT)");
        (void)db->execute("CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_data BLOB)");
        (void)db->execute("CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row)");
        auto tx = store::Transaction::begin(*db);
        const auto png = noisyTilePNG(2);
        const store::Blob blob(png.begin(), png.end());
        for (int x = 0; x < kSide; ++x) {
            for (int y = 0; y < kSide; ++y) {
                (void)db->execute("INSERT INTO tiles VALUES (?, ?, ?, ?)",
                                  {std::int64_t{kZoom}, std::int64_t{x}, std::int64_t{y}, blob});
            }
        }
        (void)tx->commit();
    }
    ~TileFile() { std::filesystem::remove(path); }
};

TileFile& tileFile() {
    static TileFile file;
    return file;
}

void BM_MBTilesReaderReads(benchmark::State& state) {
    auto reader = store::MBTilesReader::open(tileFile().path);
    int i = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const int x = i % kSide, y = (i / kSide) % kSide;
        auto tile = reader->tileTMS(kZoom, x, y);
        bytes += tile->data.size();
        benchmark::DoNotOptimize(tile->data.data());
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_MBTilesReaderReads);

// The same rows through the bare C interface: one prepared statement, bytes copied out.
void BM_PlainSqlite3Reads(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(tileFile().path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT tile_data FROM tiles WHERE zoom_level = ? AND tile_column = ? AND tile_row = ? LIMIT 1;",
                       -1, &st, nullptr);
    int i = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const int x = i % kSide, y = (i / kSide) % kSide;
        sqlite3_bind_int(st, 1, kZoom);
        sqlite3_bind_int(st, 2, x);
        sqlite3_bind_int(st, 3, y);
        std::vector<std::uint8_t> data;
        if (sqlite3_step(st) == SQLITE_ROW) {
            const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(st, 0));
            data.assign(p, p + sqlite3_column_bytes(st, 0));
        }
        sqlite3_reset(st);
        bytes += data.size();
        benchmark::DoNotOptimize(data.data());
        ++i;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_PlainSqlite3Reads);

double maxRSSMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Run alone (--benchmark_filter=PictureBomb) for the max RSS to be this decode's.
void BM_DecodeEightPictureBombTiles(benchmark::State& state) {
    const auto png = testing::solidColourPng(5792, 5792);
    std::size_t largestSide = 0;
    for (auto _ : state) {
        std::vector<std::thread> loads;
        std::vector<TileResult> results(8);
        for (std::size_t i = 0; i < results.size(); ++i) {
            loads.emplace_back([&, i] { results[i] = decodeTile(png, tileDrawnPixels(256)); });
        }
        for (auto& load : loads) load.join();
        for (const auto& result : results) {
            largestSide = std::max<std::size_t>(largestSide, static_cast<std::size_t>(result.image.pixelWidth()));
        }
        benchmark::DoNotOptimize(results);
    }
    state.counters["png_kB"] = static_cast<double>(png.size()) / 1000.0;
    state.counters["tile_px"] = static_cast<double>(largestSide);
    state.counters["maxRSS_MB"] = maxRSSMegabytes();
}
BENCHMARK(BM_DecodeEightPictureBombTiles)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same pictures decoded whole (no size to fit, as a caller without one would): the decoding
// budget lets only as many run at once as fit in it. Run alone too (--benchmark_filter=WholeBomb).
void BM_DecodeEightWholeBombPictures(benchmark::State& state) {
    const auto png = testing::solidColourPng(5792, 5792);
    std::size_t decoded = 0;
    for (auto _ : state) {
        std::vector<std::thread> loads;
        std::vector<std::optional<Image>> results(8);
        for (std::size_t i = 0; i < results.size(); ++i) {
            loads.emplace_back([&, i] {
                auto image = Image::decode(png, 1.0);
                if (image) results[i] = std::move(*image);
            });
        }
        for (auto& load : loads) load.join();
        decoded = static_cast<std::size_t>(std::count_if(results.begin(), results.end(), [](const auto& r) { return r.has_value(); }));
    }
    state.counters["decoded"] = static_cast<double>(decoded);
    state.counters["maxRSS_MB"] = maxRSSMegabytes();
}
BENCHMARK(BM_DecodeEightWholeBombPictures)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace kelvra::map
