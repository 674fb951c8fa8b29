#pragma once
// The look of the colour bar row: padding, the bar's height, corners and border, its background
// card with optional substrate shadow, and the icon left of the bar.
//
// A plain record (default-made: all zero, none, off); presets build a new record on every call
// from the current colour theme and application theme.

#include <cstdint>
#include <memory>

#include "app/styles/style_values.h"

namespace kelvra {

class KLVColorBarCellStyle {
public:
    using Ref = std::shared_ptr<KLVColorBarCellStyle>;

    EdgeInsets contentInsets;
    // 0: the bar is as tall as the cell.
    double barHeight = 0;
    double barCornerRadius = 0;
    EdgeInsets bgInsets;
    ColorRef bgColor;
    // Corner mask of the background card (1 top left, 2 top right, 4 bottom left, 8 bottom right).
    std::uint64_t bgCornerType = 0;
    bool dropBgShadow = false;
    ColorRef barBackgroundColor;
    // Border of the bar; separators are twice as wide.
    double borderWidth = 0;
    ColorRef borderColor;
    ColorRef leftImageTintColor;
    Size leftImageSize;
    double leftImageGap = 0;

    static Ref weatherOnMainStyle();
    static Ref favoritesOnMainStyle();
};

}  // namespace kelvra
