#pragma once
// Draws a map: the background colour, the base map and the tile layers (tiles still loading are
// drawn from a cached tile of a lower level, enlarged), the application's overlays, the
// my-location dot, the markers and the selected marker's information window.

#include "platform/geometry/geometry.h"
#include "platform/map/camera.h"

namespace kelvra {
class GraphicsContext;
}

namespace kelvra::map {

class MapCore;
class Marker;
class TileLayer;

class MapRenderer {
public:
    // Levels above a missing tile searched for a stand-in.
    static constexpr int kFallbackLevels = 5;

    static void draw(GraphicsContext& context, const MapCore& map);
    static void drawTileLayer(GraphicsContext& context, const Projection& projection, double screenScale,
                              const TileLayer& layer);
    // The tile level a layer is drawn from at a camera zoom; −1 when the camera is below the
    // layer's lowest level.
    static int tileZoomForLayer(const TileLayer& layer, double cameraZoom, double screenScale);
    // Where the information window of a marker stands (above its icon's info-window anchor).
    static Rect infoWindowRect(const Marker& marker, const Projection& projection);
};

}  // namespace kelvra::map
