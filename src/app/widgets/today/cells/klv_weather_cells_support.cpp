/*
 * Answers two layout questions for the weather cells: whether the phone is small, and which edge
 * offsets a card's shadow takes.
 */
#include "app/widgets/today/cells/klv_weather_cells_support.h"

#include "platform/foundation/device_profile.h"

namespace kelvra {

bool KLVWeatherCellsIsSmallPhone() {
    const DeviceProfile device = DeviceProfile::current();
    return device.isPhone() && device.longSide() <= 568;
}

KLVCardShadow::Edges KLVWeatherCardShadowEdges(const EdgeInsets& bgContentInsets) {
    KLVCardShadow::Edges edges;
    edges.top = -10;
    // Only an inset of exactly 0 gives -10; 8 gives 0.
    edges.bottom = bgContentInsets.bottom == 0 ? -10 : 0;
    return edges;
}

}  // namespace kelvra
