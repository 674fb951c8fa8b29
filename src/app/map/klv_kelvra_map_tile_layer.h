#pragma once
// The program's own base map: raster tiles of the maker's map-data server, drawn over the map
// kit's base map when the user picks the map type 3. The address of a tile is the server's base
// followed by "/styles/basic2/<zoom>/<x>/<y>.png", the numbers as the map kit gives them.
//
// The server is https://<backendMapHost of resources/config/services.json>; KELVRA_BACKEND_URL,
// when set, takes its place.

#include <memory>
#include <string>

#include "platform/map/tile_layer.h"

namespace kelvra {

class KLVKelvraMapTileLayer {
public:
    KLVKelvraMapTileLayer() = delete;

    // A new URL tile layer of the own tiles, with the map kit's defaults but for the zoom range,
    // which stops at the server's deepest level, and tiles the server lacks, which show their
    // parent enlarged.
    static std::shared_ptr<map::URLTileLayer> basic();
    static std::string tileUrlForX(unsigned long x, unsigned long y, unsigned long zoom);
    // The server's base address, without a trailing slash.
    static std::string tileServerBaseURL();
};

}  // namespace kelvra
