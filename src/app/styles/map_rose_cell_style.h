#pragma once
// The look of the rose-and-map row at the top of the spot screen. The row draws its buttons and
// rose from the colour theme; the style only carries what a screen may change.

#include "app/styles/style_values.h"

namespace kelvra {

struct KLVMapRoseCellStyle {
    // Vertical margin around the rose.
    double insetY = 10;
    // Room kept free at the bottom of the map and under the rose.
    double bottomMapInset = 0;
};

}  // namespace kelvra
