#pragma once
// A sparse latitude/longitude grid of map objects: cells of `dx` × `dy` degrees, each centred on a
// multiple of its size, keyed by round(lat / dy) × 1,000,000 + round(lon / dx). Longitudes beyond
// ±180 (a view across the antimeridian) fold back into range, and −180 is the same place as 180:
// a cell centred on the antimeridian is one cell, both halves under one key.
//
// A grid object is anything with `lat` and `lon` in degrees: the grid stores copies of the objects
// it is given (cheap handles in practice, such as shared pointers to view models) and reads the
// position through `KLVGridLat` / `KLVGridLon`.
//
// Not thread-safe: a grid is filled by one thread and then only read.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/search/model/klv_spot_view_model.h"

namespace kelvra {

// The minimal grid object.
struct KLVMarkerManagerGridableObject {
    double lat = 0;
    double lon = 0;
};

inline double KLVGridLat(const KLVMarkerManagerGridableObject& o) { return o.lat; }
inline double KLVGridLon(const KLVMarkerManagerGridableObject& o) { return o.lon; }
inline double KLVGridLat(const std::shared_ptr<const KLVSpotViewModel>& o) { return o->lat; }
inline double KLVGridLon(const std::shared_ptr<const KLVSpotViewModel>& o) { return o->lon; }

// The value rounded to the nearest power of two on a logarithmic scale, a tie to the larger one
// (3 -> 4, 40 / 7 -> 8, 0.1 -> 0.125). A value that is not finite and positive comes back as it is.
double KLVMarkerManagerRoundToPowerOfTwo(double value);

// The cell key of a point in a grid of `dx` × `dy` cells.
double KLVMarkerManagerGridKey(double lat, double lon, double dx, double dy);

template <typename Object>
class KLVMarkerManagerGridOf {
public:
    using Cell = std::vector<Object>;

    // Cells of `dx` × `dy` degrees; both must be finite and positive.
    KLVMarkerManagerGridOf(double dx, double dy) : dx_(dx), dy_(dy) {}

    double dx() const { return dx_; }
    double dy() const { return dy_; }

    double keyForLat(double lat, double lon) const { return KLVMarkerManagerGridKey(lat, lon, dx_, dy_); }
    static double round(double value) { return KLVMarkerManagerRoundToPowerOfTwo(value); }

    // Appends the object to its cell.
    void addObject(Object object) {
        dict_[keyForLat(KLVGridLat(object), KLVGridLon(object))].push_back(std::move(object));
    }

    // The objects of the cell that holds the point, in the order they were added; nullptr when
    // the cell is empty.
    const Cell* objectsForLat(double lat, double lon) const { return objectsForKey(keyForLat(lat, lon)); }
    const Cell* objectsForKey(double key) const {
        auto it = dict_.find(key);
        return it == dict_.end() ? nullptr : &it->second;
    }

    // Calls `visit(object)` for every object inside the box: latitudes from `lat1` (south) to
    // `lat2` (north), longitudes east from `lon1` (west) to `lon2` (east; a box across the
    // antimeridian has lon2 < lon1), edges included. Cells are walked from south to north and
    // west to east with one cell of margin; each cell is visited once, even when the box spans
    // the whole world.
    template <typename Visitor>
    void forEachObjectInBounds(double lat1, double lat2, double lon1, double lon2, Visitor&& visit) const {
        if (!std::isfinite(lat1) || !std::isfinite(lat2) || !std::isfinite(lon1) || !std::isfinite(lon2)) return;
        const double e = round(dx_);
        const double f = round(dy_);
        double first = 0;
        double last = 0;
        const bool crossesAntimeridian = lon2 < lon1;
        if (crossesAntimeridian) {
            first = std::floor(lon1 / e);
            last = std::ceil((lon2 + 360) / e);
        } else {
            first = std::ceil(lon1 / e);
            last = std::floor(lon2 / e);
        }
        const double east = crossesAntimeridian ? lon2 + 360 : lon2;
        // No cell lies beyond the poles, and one turn round the earth holds every column.
        const double latStart = std::max(f * std::floor(lat1 / f) - f, f * std::floor(-90 / f) - f);
        const double latEnd = std::min(f * std::ceil(lat2 / f) + f, f * std::ceil(90 / f) + f);
        const double lonStart = e * first - e;
        const double lonEnd = std::min(e * last + e, lonStart + 360 + 2 * e);
        std::unordered_set<double> visited;
        for (double lat = latStart; lat <= latEnd; lat += f) {
            for (double lon = lonStart; lon <= lonEnd; lon += e) {
                const double key = keyForLat(lat, lon);
                if (!visited.insert(key).second) continue;
                const Cell* cell = objectsForKey(key);
                if (!cell) continue;
                for (const Object& object : *cell) {
                    const double la = KLVGridLat(object);
                    const double lo = KLVGridLon(object);
                    if (la < lat1 || la > lat2) continue;
                    if ((lon1 <= lo && lo <= east) || (lon1 <= lo + 360 && lo + 360 <= east)) visit(object);
                }
            }
        }
    }

    std::vector<Object> objectsInBoundsLat1(double lat1, double lat2, double lon1, double lon2) const {
        std::vector<Object> found;
        forEachObjectInBounds(lat1, lat2, lon1, lon2, [&found](const Object& o) { found.push_back(o); });
        return found;
    }

    std::vector<double> allKeys() const {
        std::vector<double> keys;
        keys.reserve(dict_.size());
        for (const auto& entry : dict_) keys.push_back(entry.first);
        return keys;
    }
    // Cell after cell (in no particular order of cells), each in the order of adding.
    std::vector<Object> allObjects() const {
        std::vector<Object> objects;
        for (const auto& entry : dict_) objects.insert(objects.end(), entry.second.begin(), entry.second.end());
        return objects;
    }
    std::size_t cellCount() const { return dict_.size(); }

private:
    double dx_;
    double dy_;
    std::unordered_map<double, Cell> dict_;
};

// The grid of the marker manager: spots and stations as shared view models.
using KLVMarkerManagerGrid = KLVMarkerManagerGridOf<std::shared_ptr<const KLVSpotViewModel>>;

}  // namespace kelvra
