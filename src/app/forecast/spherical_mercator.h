#pragma once
// Spherical Mercator pixel maths of a web map for one tile size: the box of a tile, the coordinate
// of a world pixel and the world pixel of a coordinate at a zoom level. At zoom z the world is a
// square of tileSize × 2^z pixels; x grows eastwards from longitude −180, y southwards from the
// northern edge.

#include <cstdint>
#include <iosfwd>

#include "platform/geometry/geometry.h"
#include "platform/services/location_source.h"

namespace kelvra {

struct KLVBBox {
    LocationCoordinate2D northEast;
    LocationCoordinate2D southWest;

    friend bool operator==(const KLVBBox&, const KLVBBox&) = default;
};

std::ostream& operator<<(std::ostream& os, const KLVBBox& box);

class KLVSphericalMercator {
public:
    explicit KLVSphericalMercator(double tileSize);

    double tileSize() const { return tileSize_; }

    // The coordinate of a world pixel.
    LocationCoordinate2D ll(Point pixel, std::uint32_t zoom) const;
    // The world pixel of a coordinate, in whole numbers (halves away from zero), capped at the
    // world's size but not raised to 0; latitudes beyond about ±89.19° give pixels outside the world.
    Point px(LocationCoordinate2D coordinate, std::uint32_t zoom) const;
    // The box of tile (x, y), rows counted from the north.
    KLVBBox bboxForX(std::uint64_t x, std::uint64_t y, std::uint32_t zoom) const;

private:
    double worldSize(std::uint32_t zoom) const;

    double tileSize_;
};

}  // namespace kelvra
