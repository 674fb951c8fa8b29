// Any bytes as a downloaded MBTiles file: opening, tile lookups and metadata must end with a value
// or an Error, run none of the file's own SQL and never crash; every tile found is decoded as an
// image, as the map does.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_input.h"
#include "platform/graphics/image.h"
#include "platform/store/mbtiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto folder = kelvra::fuzz::freshScratchFolder("mbtiles");
    kelvra::fuzz::writeFile(folder / "region.mbtiles", kelvra::fuzz::inputText(data, size));
    auto reader = kelvra::store::MBTilesReader::open(folder / "region.mbtiles");
    if (!reader.ok()) return 0;
    (void)reader->metadata();
    (void)reader->metadataValue("format");
    for (std::uint32_t zoom : {0u, 1u, 3u, 31u}) {
        for (std::uint32_t row : {0u, 1u, 7u}) {
            auto tile = reader->tile(zoom, 0, row);
            if (tile.ok() && tile->state == kelvra::store::TileLookup::State::data) {
                (void)kelvra::Image::decode(
                    std::string_view(reinterpret_cast<const char*>(tile->data.data()), tile->data.size()));
            }
        }
    }
    return 0;
}
