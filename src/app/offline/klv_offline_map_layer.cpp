/*
 * Serves map tiles from one MBTiles file. The constructor tries to open it and keeps a reader only
 * on success; tileFor turns the map's row into the file's row, looks the tile up under a lock and
 * decodes it. Failures end in the shared "no tile" answer, so the map gets a result for every
 * request.
 */
#include "app/offline/klv_offline_map_layer.h"

#include <utility>

#include "app/analytics/klv_log.h"
#include "platform/store/mbtiles.h"

namespace kelvra {

KLVOfflineMapLayer::KLVOfflineMapLayer(std::filesystem::path fileURL) : fileURL_(std::move(fileURL)) {
    auto reader = store::MBTilesReader::open(fileURL_);
    if (reader) {
        reader_ = std::make_unique<store::MBTilesReader>(std::move(*reader));
    } else {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "[OFFLINE_MAP] %@", reader.error().description);
    }
}

KLVOfflineMapLayer::~KLVOfflineMapLayer() = default;

map::TileResult KLVOfflineMapLayer::tileFor(unsigned x, unsigned y, unsigned zoom) {
    // The file counts rows from the south: at zoom 3 (rows 0 to 7) the map's y = 2 is row 5 in the
    // file.
    const auto fileRow = store::MBTilesReader::tmsRow(zoom, y);
    if (!fileRow || !reader_) return map::kTileLayerNoTile();
    const auto column = static_cast<std::uint32_t>(x);
    Result<store::TileLookup> lookup = [&] {
        // The lock covers the query only, so tiles are decoded outside it.
        std::lock_guard lock(databaseMutex_);
        return reader_->tileTMS(zoom, column, *fileRow);
    }();
    map::TileResult result = map::kTileLayerNoTile();
    if (!lookup) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "[OFFLINE_MAP] %@", lookup.error().description);
    } else if (lookup->state == store::TileLookup::State::null) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Error %@/%@/%@", static_cast<int>(zoom), static_cast<int>(column),
                      static_cast<int>(*fileRow));
    } else if (lookup->state == store::TileLookup::State::data) {
        result = map::decodeTile(lookup->data);
    }
    const double width = result.kind == map::TileResult::Kind::image ? result.image.size().width : 0.0;
    KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "%i, %i, %i size = %f", static_cast<int>(zoom), static_cast<int>(column),
                  static_cast<int>(*fileRow), width);
    return result;
}

}  // namespace kelvra
