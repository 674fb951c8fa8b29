#pragma once
// The lift altitudes of a spot as the forecast table reads them from the spot information that a
// forecast carries. The spot information itself belongs to the spot information screens, which
// install the reader at start-up; without a reader a spot has no lift altitudes.

#include <functional>
#include <optional>

#include "app/forecast/gfs_data_storage.h"

namespace kelvra {

struct KLVSpotLiftHeights {
    // Metres above sea level.
    std::optional<double> bottom;
    std::optional<double> top;
};

using KLVSpotLiftHeightsReader = std::function<KLVSpotLiftHeights(const KLVSpotAttributesStorage& spotInfo)>;

// Installs the reader (nullptr removes it). Main thread.
void setSpotLiftHeightsReader(KLVSpotLiftHeightsReader reader);
// The lift altitudes of the spot information; none of them without a reader.
KLVSpotLiftHeights spotLiftHeights(const KLVSpotAttributesStorage& spotInfo);

}  // namespace kelvra
