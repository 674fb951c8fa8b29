/*
 * Holds one process-wide reader function and passes spot information to it, giving back empty lift
 * altitudes while no reader is installed.
 */
#include "app/table/charts/klv_spot_lift_heights.h"

namespace kelvra {

namespace {
KLVSpotLiftHeightsReader& installedReader() {
    static KLVSpotLiftHeightsReader reader;
    return reader;
}
}  // namespace

void setSpotLiftHeightsReader(KLVSpotLiftHeightsReader reader) { installedReader() = std::move(reader); }

KLVSpotLiftHeights spotLiftHeights(const KLVSpotAttributesStorage& spotInfo) {
    const auto& reader = installedReader();
    return reader ? reader(spotInfo) : KLVSpotLiftHeights{};
}

}  // namespace kelvra
