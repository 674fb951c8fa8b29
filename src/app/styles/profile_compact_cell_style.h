#pragma once
// The look of the compact profile row: a round avatar on the left with the name and a details
// line beside it, or, for a user who can still log in, a log-in row with an arrow in their place.
//
// A plain record (default-made: all zero, none, off); presets build a new record on every call
// from the colour theme in force.

#include <memory>
#include <optional>

#include "app/styles/style_values.h"

namespace kelvra {

class KLVProfileCompactCellStyle {
public:
    using Ref = std::shared_ptr<KLVProfileCompactCellStyle>;

    EdgeInsets contentInsets;
    // Right of the avatar; also the log-in row's left padding.
    double imageRightGap = 0;
    TextAttributesRef nameAttributes;
    TextAttributesRef detailsAttributes;
    // Shown when there is no avatar or it fails to load.
    std::optional<Image> placeholderImage;
    // The log-in text.
    TextAttributesRef buttonAttributes;
    ColorRef loginBgColor;
    // The bottom line.
    ColorRef lineColor;
    double lineHeight = 0;
    std::optional<Image> loginArrowImage;
    // A shadow under the log-in row.
    bool dropBgShadow = false;

    // The side menu's first row.
    static Ref menuStyle();
};

}  // namespace kelvra
