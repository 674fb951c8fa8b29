#pragma once
// The look of a side-menu row: the content box inside the row (insets, background, border, corner
// radius, optional fit-to-content width), the icon tint and title attributes at rest and while
// pressed, the row background at rest and while pressed, and the bottom hairline.
//
// A plain record (default-made: all zero, none, off); `defaultStyle` builds a new record on every
// call from the colour theme and application theme in force.

#include <memory>

#include "app/styles/style_values.h"

namespace kelvra {

class KLVMenuCellStyle {
public:
    using Ref = std::shared_ptr<KLVMenuCellStyle>;

    EdgeInsets contentInsets;
    bool showBottomLine = false;
    bool contentSizedToFit = false;
    ColorRef contentBackgroundColor;
    ColorRef contentBorderColor;
    double contentBorderWidth = 0;
    double contentCornerRadius = 0;
    ColorRef normalIconColor;
    ColorRef pressedIconColor;
    TextAttributesRef normalTitleAttributes;
    TextAttributesRef pressedTitleAttributes;
    ColorRef normalBgColor;
    ColorRef pressedBgColor;

    // Insets (11, 15, 11, 15), no hairline; icon and title in the theme's tint, medium 14-point
    // title with line spacing 3, the same pressed; clear at rest, the substrate colour pressed.
    static Ref defaultStyle();
};

}  // namespace kelvra
