/*
 * Converts between coordinates, map points and tile numbers, and handles the wrap of the world at
 * 180°. The functions keep no state.
 */
#include "platform/map/mercator.h"

#include <algorithm>
#include <numbers>
#include <ostream>

namespace kelvra::map {

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kDegrees = 180.0 / kPi;
}  // namespace

MapPoint mapPointForCoordinate(Coordinate c) {
    const double latitude = std::clamp(c.latitude, -kMaxLatitude, kMaxLatitude);
    const double phi = latitude / kDegrees;
    // asinh(tan φ) = ln(tan φ + sec φ), the Mercator ordinate; π of it at the limit.
    return {(c.longitude + 180.0) / 360.0, 0.5 - std::asinh(std::tan(phi)) / (2 * kPi)};
}

// The inverse of mapPointForCoordinate: 1 − 2y undoes the 0.5 offset, so y = 0.5 gives the equator
// and y = 0 the northern limit.
Coordinate coordinateForMapPoint(MapPoint p) {
    const double y = std::clamp(p.y, 0.0, 1.0);
    const double latitude = std::atan(std::sinh(kPi * (1 - 2 * y))) * kDegrees;
    return {latitude, wrapLongitude(p.x * 360.0 - 180.0)};
}

double metersPerPoint(double latitude, double zoom) {
    const double phi = std::clamp(latitude, -kMaxLatitude, kMaxLatitude) / kDegrees;
    // The length of the parallel divided by the world's width in points: at the equator and zoom
    // 0, about 40,075,017 m / 256 = 156,543 m.
    return std::cos(phi) * 2 * kPi * kEarthRadius / worldSize(zoom);
}

double wrapLongitude(double longitude) {
    if (longitude >= -180.0 && longitude <= 180.0) return longitude;
    double r = std::fmod(longitude + 180.0, 360.0);
    if (r < 0) r += 360.0;
    // Multiples of a full turn land on 0 here, and the sign picks the edge: 540 gives 180, −540
    // gives −180.
    return r == 0 && longitude > 0 ? 180.0 : r - 180.0;
}

double shortestDeltaX(double a, double b) {
    // From 0.9 to 0.1 the plain difference is −0.8, which becomes 0.2 across the seam. Exactly
    // half the world comes out as −0.5.
    double d = std::fmod(b - a, 1.0);
    if (d < -0.5) d += 1.0;
    if (d >= 0.5) d -= 1.0;
    return d;
}

TileID TileID::wrapped() const {
    const int n = tilesPerSide(z);
    int wx = x % n;
    // The remainder of a negative x is negative in C++: at z = 2, x = −1 gives −1 and then 3.
    if (wx < 0) wx += n;
    return {z, wx, y};
}

MapPoint TileID::origin() const { return {x * span(), y * span()}; }

std::ostream& operator<<(std::ostream& os, const MapPoint& p) { return os << "MapPoint(" << p.x << ", " << p.y << ")"; }

std::ostream& operator<<(std::ostream& os, const TileID& t) {
    return os << "Tile(" << t.z << "/" << t.x << "/" << t.y << ")";
}

}  // namespace kelvra::map
