#pragma once
// Where a day header places its title block while the table scrolls sideways: the block keeps to
// the left edge of the visible area, never leaves the day's start and stops 6 points before its end.

#include <optional>

namespace kelvra {

struct KLVDayViewBlockPlacement {
    double x = 0;       // the block's x inside the header
    bool active = false;  // the header starts within 200 points of the scroll position
};

// viewX and viewWidth: the header's frame; blockWidth: the title block's width; scrollX: the
// posted scroll position. Nothing when the header is too narrow for the block (the block hides).
std::optional<KLVDayViewBlockPlacement> dayViewBlockPlacement(double viewX, double viewWidth, double blockWidth,
                                                              double scrollX);

}  // namespace kelvra
