#pragma once
// A map tile layer that answers from one MBTiles file (rows numbered from the south in the file,
// from the north by the map). The file is opened read-only once, when the layer is made; lookups
// run on the map kit's background queue, one query at a time per file. Every request gets one
// answer: the decoded tile, or "no tile" for a zoom above 30, a row outside 0 … 2^zoom − 1, a tile
// that is missing, NULL or no image, and for every request when the file could not be opened.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/map/tile_layer.h"

namespace kelvra {

namespace store {
class MBTilesReader;
}  // namespace store

class KLVOfflineMapLayer final : public map::SyncTileLayer {
public:
    static constexpr const char* kTileQuery =
        "SELECT tile_data FROM tiles WHERE zoom_level = ? AND tile_column = ? AND tile_row = ? LIMIT 1;";

    explicit KLVOfflineMapLayer(std::filesystem::path fileURL);
    ~KLVOfflineMapLayer() override;

    const std::filesystem::path& fileURL() const { return fileURL_; }
    bool isOpen() const { return reader_ != nullptr; }

    // The answer for one tile as the map counts it (any thread).
    map::TileResult tileFor(unsigned x, unsigned y, unsigned zoom) override;

private:
    const std::filesystem::path fileURL_;
    std::mutex databaseMutex_;  // one query at a time on the file's connection
    std::unique_ptr<store::MBTilesReader> reader_;
};

}  // namespace kelvra
