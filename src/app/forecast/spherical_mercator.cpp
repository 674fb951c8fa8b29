/*
 * Converts between latitude and longitude and the pixels of a square world map, and builds a
 * tile's box from two such conversions. Both directions take their scale from worldSize, so px
 * undoes ll up to its rounding and clamping. The tile size is the only state.
 */
#include "app/forecast/spherical_mercator.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>

namespace kelvra {

std::ostream& operator<<(std::ostream& os, const KLVBBox& box) {
    return os << "KLVBBox(NE " << box.northEast.latitude << ", " << box.northEast.longitude << "; SW "
              << box.southWest.latitude << ", " << box.southWest.longitude << ")";
}

KLVSphericalMercator::KLVSphericalMercator(double tileSize) : tileSize_(tileSize) {}

double KLVSphericalMercator::worldSize(std::uint32_t zoom) const {
    // The cap keeps the cast to int from turning a huge zoom negative, which would shrink the
    // world instead of growing it. A tile size of 256 at zoom 3 gives 2048.
    return std::ldexp(tileSize_, static_cast<int>(std::min<std::uint32_t>(zoom, 2048)));
}

LocationCoordinate2D KLVSphericalMercator::ll(Point pixel, std::uint32_t zoom) const {
    const double size = worldSize(zoom);
    const double latitude =
        (2 * std::atan(std::exp((pixel.y - size / 2) / (-size / (2 * std::numbers::pi)))) - std::numbers::pi / 2) *
        57.29577951308232;
    const double longitude = (pixel.x - size / 2) / (size / 360);
    return {latitude, longitude};
}

Point KLVSphericalMercator::px(LocationCoordinate2D coordinate, std::uint32_t zoom) const {
    const double size = worldSize(zoom);
    // Keeps f off ±1, where the logarithm below becomes infinite. In a world of 256 pixels the
    // north pole then lands at y = -74.
    const double f = std::clamp(std::sin(coordinate.latitude * 0.017453292519943295), -0.9999, 0.9999);
    double x = std::round(size / 2 + coordinate.longitude * size / 360);
    double y = std::round(size / 2 + 0.5 * std::log((1 + f) / (1 - f)) * (-size / (2 * std::numbers::pi)));
    if (x > size) x = size;
    if (y > size) y = size;
    return {x, y};
}

KLVBBox KLVSphericalMercator::bboxForX(std::uint64_t x, std::uint64_t y, std::uint32_t zoom) const {
    const double c = static_cast<double>(x);
    const double r = static_cast<double>(y);
    // Pixel rows grow southwards, so the southern edge is row r + 1.
    const LocationCoordinate2D southWest = ll({tileSize_ * c, tileSize_ * (r + 1)}, zoom);
    const LocationCoordinate2D northEast = ll({tileSize_ * (c + 1), tileSize_ * r}, zoom);
    return {northEast, southWest};
}

}  // namespace kelvra
