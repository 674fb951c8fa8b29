/*
 * Clamps the title block's position inside its day header as the table scrolls.
 */
#include "app/table/klv_wind_table_day_view_layout.h"

#include <cmath>

namespace kelvra {

std::optional<KLVDayViewBlockPlacement> dayViewBlockPlacement(double viewX, double viewWidth, double blockWidth,
                                                              double scrollX) {
    if (viewWidth < blockWidth + 12.0) return std::nullopt;
    KLVDayViewBlockPlacement p;
    p.x = scrollX - viewX + 6.0;
    // Header 200 wide at 300, block 60, scroll 450: 156 would overrun, so x becomes 134.
    if (p.x + blockWidth + 6.0 > viewWidth) {
        p.x = viewWidth - blockWidth - 6.0;
    } else if (p.x < 6.0) {
        p.x = 6.0;
    }
    p.active = std::fabs(scrollX - viewX) < 200.0;
    return p;
}

}  // namespace kelvra
