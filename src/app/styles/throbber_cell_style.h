#pragma once
// The look of the loading row: the indicator and its one-line description, their insets and gap,
// an optional rounded background that may cast the colour theme's substrate shadow, and whether
// the row may take a whole empty list.
//
// A plain record: a default-made one has every number 0, every flag false and every reference
// none. Presets build a new record on every call from the current colour theme and application
// theme; a record keeps what it got when the theme switches later.

#include <cstdint>
#include <memory>

#include "app/styles/style_values.h"

namespace kelvra {

class KLVThrobberCellStyle {
public:
    using Ref = std::shared_ptr<KLVThrobberCellStyle>;

    // Top: the indicator's top when not centred; left and right narrow the measured width;
    // bottom: below the description.
    EdgeInsets contentInsets;
    double verticalGap = 0;
    // Centre the indicator vertically when the cell's height is known (layout, not measuring).
    bool throbberInCenter = false;
    // Above 0: the row's height.
    double forcedHeight = 0;
    // After layout, the indicator's centre moves onto the background's centre.
    bool throbberInCenterOfBg = false;
    EdgeInsets bgContentInset;
    ColorRef bgColor;
    // Corner bits of the background (1 top-left, 2 top-right, 4 bottom-left, 8 bottom-right).
    std::uint64_t bgCornerType = 0;
    bool dropBgShadow = false;
    // None: the indicator's own grey.
    ColorRef throbberColor;
    TextAttributesRef titleAttributes;
    // The loading row that is its list's only section takes the list's whole size.
    bool canFitToScreen = false;

    static Ref defaultStyle();
    // defaultStyle with the indicator in the theme's main tint.
    static Ref defaultWhiteStyle();
    static Ref defaultWhiteWithWhiteBgStyle();
    static Ref spotInfoStyle();
    static Ref weatherOnMainStyle();
};

}  // namespace kelvra
