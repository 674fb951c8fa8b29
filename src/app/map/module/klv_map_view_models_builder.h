#pragma once
// Turns the map screen's state into what its view shows: the model and layer selectors, the colour
// legend, the date strip (on layer 1 the period selector) and the popup of a pinned spot, station
// or free point. Holds no state; the presenter makes one per reload. Texts are looked up in the
// application's localised strings.

#include <memory>
#include <vector>

#include "app/map/module/klv_map_state.h"

namespace kelvra {

class KLVMapViewModelsBuilder {
public:
    KLVMapViewState viewStateFromState(const KLVMapState& state) const;
    // Without a pinned item only the hint text and image are filled. Records the "ab_add_spot_map"
    // identity on both event loggers at every build.
    KLVMapSpotDetailViewModel pinDetailsForState(const KLVMapState& state) const;

    std::shared_ptr<KLVSegmentViewModel> p_modelSelector(const KLVMapState& state) const;
    std::shared_ptr<KLVSegmentViewModel> p_layerSelector(const KLVMapState& state) const;
    std::shared_ptr<KLVMapLegendViewModel> p_legendForLayer(KLVMapForecastLayer layer) const;
    // Nothing without dates.
    std::shared_ptr<KLVGroupedSegmentViewModel> p_datesViewModel(const KLVMapState& state) const;
    std::shared_ptr<KLVGroupedSegmentViewModel> p_precipitationDatesForState(const KLVMapState& state) const;
};

}  // namespace kelvra
