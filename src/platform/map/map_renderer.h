#pragma once
// Draws a map: the background colour, the base map and the tile layers (tiles still loading, and
// the tiles a filling layer's source lacks, are drawn from a cached tile of a lower level,
// enlarged), the application's overlays, the my-location dot, the markers and the selected
// marker's information window.
//
// The renderer reads the map core and changes nothing in it; the core knows nothing of the
// renderer. Whoever draws a map (the map view, a headless drawing) readies the frame first with
// `MapCore::prepareFrame`, which asks the tile layers for the tiles of the view, and then calls
// `draw`. The tile level of a layer is `tileZoomForLayer` (tile_coverage.h) and the information
// window's place `infoWindowRect` (info_window.h), which the core uses as well.
//
// Markers outside the view cost a projection each. Icons are drawn pixel for pixel: each icon is
// kept redrawn at the context's scale, and placed on whole device pixels.

#include "platform/geometry/geometry.h"
#include "platform/map/camera.h"

namespace kelvra {
class GraphicsContext;
}

namespace kelvra::map {

class MapCore;
class TileLayer;

class MapRenderer {
public:
    // Draws the map into a context whose origin is the map's top left corner.
    static void draw(GraphicsContext& context, const MapCore& map);
    static void drawTileLayer(GraphicsContext& context, const Projection& projection, double screenScale,
                              const TileLayer& layer);
    static void drawMarkers(GraphicsContext& context, const MapCore& map, const Projection& projection);
};

}  // namespace kelvra::map
