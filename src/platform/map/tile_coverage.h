#pragma once
// Which tiles cover a view, and at which level.

#include <vector>

#include "platform/geometry/geometry.h"
#include "platform/map/camera.h"
#include "platform/map/mercator.h"

namespace kelvra::map {

class TileLayer;

// The tile zoom level that draws a camera zoom sharpest on a screen of `screenScale` pixels per
// point with tiles of `tileSizePixels` pixels (the nearest level), limited to minZoom … maxZoom.
int tileZoomFor(double cameraZoom, double screenScale, int tileSizePixels, int minZoom, int maxZoom);

// The tile level a layer is drawn from at a camera zoom (its tiles asked for and drawn); −1 when
// the camera is below the layer's lowest level.
int tileZoomForLayer(const TileLayer& layer, double cameraZoom, double screenScale);

// Every tile of level `z` that shares some area with `rect` (view points) under the projection,
// nearest the projection's anchor first. Rows beyond the poles are left out; columns continue
// around the world (see TileID::wrapped).
std::vector<TileID> tilesCoveringRect(const Projection& projection, int z, const Rect& rect);

// The tile's rectangle in view points.
Rect rectForTile(const Projection& projection, const TileID& tile);

}  // namespace kelvra::map
