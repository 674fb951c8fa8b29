#pragma once
// The look of the compact profile row: a round avatar on the left, the name and an optional
// details line beside it, and a log-in hint for users without an account.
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
    double avatarSize = 0;
    double avatarGap = 0;          // between the avatar and the texts
    double height = 0;             // the row's height
    std::optional<Image> avatarPlaceholder;
    ColorRef avatarBgColor;
    TextAttributesRef nameAttributes;
    TextAttributesRef detailsAttributes;
    TextAttributesRef loginAttributes;
    ColorRef bottomLineColor;      // none: no hairline

    // The side menu's first row: a 48-point avatar, a semibold 18-point name in the theme's tint.
    static Ref menuStyle();
};

}  // namespace kelvra
