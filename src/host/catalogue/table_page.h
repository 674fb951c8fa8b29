#pragma once
// The catalogue page of the forecast table: ten days of hourly forecast of a coastal fixture spot
// in the default colour profile.

#include <memory>

#include "platform/geometry/geometry.h"

namespace kelvra {
class View;
class KLVWindTableView;
}  // namespace kelvra

namespace kelvra::catalogue {

struct TableCataloguePage {
    std::shared_ptr<View> root;
    std::shared_ptr<KLVWindTableView> table;
};

// The table fills the width; the page is as high as the table (at least `size`'s height).
TableCataloguePage makeTableCataloguePage(Size size = Size(375, 812));

}  // namespace kelvra::catalogue
