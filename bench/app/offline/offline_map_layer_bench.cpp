// Answering one 256-pixel tile of an offline region: the layer's lookup and decode, beside a plain
// sqlite3 read of the same rows (the floor the lookup stands on). Target: at most 2 ms a tile.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

#include "app/offline/klv_offline_map_layer.h"
#include "platform/graphics/image.h"
#include "platform/store/database.h"

namespace kelvra {
namespace {

constexpr int kZoom = 10;
constexpr int kSide = 8;  // an 8 x 8 block of tiles at zoom 10

// A tile set of each kind: map-like tiles (flat land and sea with coast lines, what the base map
// draws) and, as the worst case, tiles of noise that PNG cannot compress.
const std::filesystem::path& tileSetFile(bool noise) {
    static const auto make = [](bool withNoise) {
        auto path = std::filesystem::temp_directory_path() /
                    (withNoise ? "kelvra-offline-bench-noise.mbtiles" : "kelvra-offline-bench-map.mbtiles");
        std::filesystem::remove(path);
        auto db = store::Database::open(path);
        db->execute("CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_data BLOB)");
        db->execute("CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row)");
        std::mt19937 random(7);
        std::vector<std::uint8_t> rgba(256 * 256 * 4);
        for (int x = 0; x < kSide; ++x) {
            for (int y = 0; y < kSide; ++y) {
                for (int py = 0; py < 256; ++py) {
                    for (int px = 0; px < 256; ++px) {
                        const auto i = static_cast<std::size_t>(py * 256 + px) * 4;
                        const int coast = 96 + (px * (x + 1) + py * (y + 2)) % 64;  // a wavy edge
                        const bool land = px + py / 2 < coast + 64;
                        const auto n = withNoise ? static_cast<std::uint8_t>(random() % 24) : std::uint8_t{0};
                        const bool line = std::abs(px + py / 2 - coast - 64) < 2;
                        rgba[i] = static_cast<std::uint8_t>((line ? 120 : land ? 236 : 170) + n / 2);
                        rgba[i + 1] = static_cast<std::uint8_t>((line ? 120 : land ? 232 : 210) + n / 2);
                        rgba[i + 2] = static_cast<std::uint8_t>((line ? 130 : land ? 220 : 235) - n);
                        rgba[i + 3] = 255;
                    }
                }
                const auto png = Image::fromRGBA(256, 256, rgba).pngData();
                db->execute("INSERT INTO tiles VALUES (?, ?, ?, ?)",
                            {std::int64_t{kZoom}, std::int64_t{x}, std::int64_t{(1 << kZoom) - 1 - y}, store::Blob(png)});
            }
        }
        return path;
    };
    static const std::filesystem::path mapLike = make(false);
    static const std::filesystem::path noisy = make(true);
    return noise ? noisy : mapLike;
}

void BM_OfflineLayerTileLookupAndDecode(benchmark::State& state) {
    KLVOfflineMapLayer layer(tileSetFile(state.range(0) != 0));
    int i = 0;
    for (auto _ : state) {
        const auto tile = layer.tileFor(static_cast<unsigned>(i % kSide), static_cast<unsigned>((i / kSide) % kSide), kZoom);
        benchmark::DoNotOptimize(tile);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
// Argument 0: map-like tiles; 1: noise.
BENCHMARK(BM_OfflineLayerTileLookupAndDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PlainSqliteTileRead(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(tileSetFile(state.range(0) != 0).c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, KLVOfflineMapLayer::kTileQuery, -1, &query, nullptr);
    int i = 0;
    for (auto _ : state) {
        sqlite3_bind_int(query, 1, kZoom);
        sqlite3_bind_int(query, 2, i % kSide);
        sqlite3_bind_int(query, 3, (1 << kZoom) - 1 - (i / kSide) % kSide);
        if (sqlite3_step(query) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_blob(query, 0)), benchmark::DoNotOptimize(sqlite3_column_bytes(query, 0));
        sqlite3_reset(query);
        ++i;
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainSqliteTileRead)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelvra
