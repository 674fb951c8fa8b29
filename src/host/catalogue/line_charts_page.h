#pragma once
// The catalogue page of line chart rows and colour bars.

#include <memory>

#include "platform/geometry/geometry.h"

namespace kelvra {
class View;
}

namespace kelvra::catalogue {

// A 40-column model comparison that scrolls sideways (its models legend follows the scrolling)
// with a selected column, and colour bars in both presets.
std::shared_ptr<View> lineChartsCataloguePage(Size size = Size(375, 812));

}  // namespace kelvra::catalogue
