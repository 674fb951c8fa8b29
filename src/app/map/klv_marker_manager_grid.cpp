#include "app/map/klv_marker_manager_grid.h"

namespace kelvra {

double KLVMarkerManagerRoundToPowerOfTwo(double value) {
    if (!std::isfinite(value) || !(value > 0)) return value;
    const double x = std::log2(value);
    const double down = std::floor(x);
    const double up = std::ceil(x);
    return std::exp2(std::abs(up - x) > std::abs(x - down) ? down : up);
}

double KLVMarkerManagerGridKey(double lat, double lon, double dx, double dy) {
    if (lon < dx - 180) lon += 360;
    if (lon > 180) lon -= 360;
    double column = std::round(lon / dx);
    // A cell centred on the antimeridian is one cell: its western half (just east of −180) takes
    // the key of its eastern half (up to 180), where the bounds walk finds both.
    if (column * dx == -180) column = -column;
    return std::round(lat / dy) * 1000000.0 + column;
}

}  // namespace kelvra
