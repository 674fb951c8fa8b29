#pragma once
// Which tiles cover a view.

#include <vector>

#include "platform/geometry/geometry.h"
#include "platform/map/camera.h"
#include "platform/map/mercator.h"

namespace kelvra::map {

// The tile zoom level that draws a camera zoom sharpest on a screen of `screenScale` pixels per
// point with tiles of `tileSizePixels` pixels (the nearest level), limited to minZoom … maxZoom.
int tileZoomFor(double cameraZoom, double screenScale, int tileSizePixels, int minZoom, int maxZoom);

// Every tile of level `z` that shares some area with `rect` (view points) under the projection,
// nearest the projection's anchor first. Rows beyond the poles are left out; columns continue
// around the world (see TileID::wrapped).
std::vector<TileID> tilesCoveringRect(const Projection& projection, int z, const Rect& rect);

// The tile's rectangle in view points.
Rect rectForTile(const Projection& projection, const TileID& tile);

}  // namespace kelvra::map
