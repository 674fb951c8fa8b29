#pragma once
// The catalogue page of the spot forecast screen's rows.

#include <memory>

#include "platform/geometry/geometry.h"

namespace kelvra {
class View;
}

namespace kelvra::catalogue {

// The rose-and-map row with a rose of the first day, the wind bar over a past-days page and a
// forecast page, the options row, the wind bar on its past-days page, and the rose-and-map row
// showing one selected step's wind and swell.
std::shared_ptr<View> spotCellsCataloguePage(Size size = Size(375, 812));

}  // namespace kelvra::catalogue
