#pragma once
// Web Mercator (EPSG:3857 on the sphere), as map tiles use it.
//
// A map point is a position on the square world map in units of the map's width: x runs from 0
// at 180° W to 1 at 180° E, y from 0 at the northern limit (85.0511287798°) to 1 at the southern
// one. At zoom z the world is 256 × 2^z points wide and tall, cut into 2^z × 2^z tiles numbered
// from the north-west corner (x to the east, y to the south).

#include <cmath>
#include <cstdint>
#include <iosfwd>

#include "platform/services/location_source.h"

namespace kelvra::map {

using Coordinate = LocationCoordinate2D;

// The latitude at which the square world map ends: atan(sinh(π)), in degrees.
inline constexpr double kMaxLatitude = 85.051128779806592;
// Points per tile edge, and so the world's size at zoom 0.
inline constexpr double kTileSize = 256.0;
// The semi-major axis of WGS 84, the sphere of Web Mercator.
inline constexpr double kEarthRadius = 6378137.0;
// The zoom levels the kit knows; a map's own limits lie within them.
inline constexpr float kMinZoomLevel = 0.0f;
inline constexpr float kMaxZoomLevel = 22.0f;

struct MapPoint {
    double x = 0;
    double y = 0;

    friend bool operator==(const MapPoint&, const MapPoint&) = default;
};
std::ostream& operator<<(std::ostream& os, const MapPoint& p);

// The map point of a coordinate; the latitude is clamped to ±kMaxLatitude, the longitude is not
// wrapped (190° gives x > 1).
MapPoint mapPointForCoordinate(Coordinate coordinate);
// The coordinate of a map point; y is clamped to 0 … 1 and the longitude wrapped to −180 … 180.
Coordinate coordinateForMapPoint(MapPoint point);

// Points across the whole world at a (fractional) zoom: 256 × 2^zoom.
inline double worldSize(double zoom) { return kTileSize * std::exp2(zoom); }
// Metres on the ground per point of the map at a latitude and zoom.
double metersPerPoint(double latitude, double zoom);
// A longitude brought into −180 … 180 (180 stays 180, 540 becomes 180, −190 becomes 170).
double wrapLongitude(double longitude);
// The difference b − a of two map x values, taken the short way round the world (−0.5 … 0.5).
double shortestDeltaX(double a, double b);

// One tile of a zoom level. `x` may lie outside 0 … 2^z − 1 for the copies of the world east and
// west of the first one; `wrapped()` gives the tile that holds the image.
struct TileID {
    int z = 0;
    int x = 0;
    int y = 0;

    static int tilesPerSide(int z) { return 1 << z; }
    TileID wrapped() const;
    // The tile of the zoom level above that holds this one.
    TileID parent() const { return {z - 1, x >> 1, y >> 1}; }
    // The tile's north-west corner and size as map points.
    MapPoint origin() const;
    double span() const { return 1.0 / tilesPerSide(z); }

    friend bool operator==(const TileID&, const TileID&) = default;
    friend auto operator<=>(const TileID&, const TileID&) = default;
};
std::ostream& operator<<(std::ostream& os, const TileID& t);

}  // namespace kelvra::map
