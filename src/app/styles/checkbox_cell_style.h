#pragma once
// The look of the two option rows of the form kit.
//
// KLVCheckboxCellStyle: the checkbox row: a filled square that shows a check mark when checked, a
// title and an optional icon, on a background card that may cast a shadow.
// KLVCheckmarkCellStyle: the check-mark row: a check mark on a small box, a title of any number of
// lines and an arrow button at the right.
//
// Plain records: a default-made one has every number 0, every flag false and every reference none.
// Presets build a new record on every call from the current colour theme and the application
// theme's metrics; callers may change the record they got.

#include <memory>
#include <optional>
#include <vector>

#include "app/styles/style_values.h"
#include "platform/geometry/geometry.h"
#include "platform/graphics/image.h"

namespace kelvra {

class KLVCheckboxCellStyle {
public:
    using Ref = std::shared_ptr<KLVCheckboxCellStyle>;

    // The content area (checkbox, icon, title); top and bottom enter the row height.
    EdgeInsets contentInsets;
    ColorRef bgColor;
    bool dropBgShadow = false;
    double bgCornerRadius = 0;
    // The card inside the cell.
    EdgeInsets bgContentInsets;
    // Between the checkbox or the icon and the title.
    double horizontalGap = 0;
    // Its height is the least content height.
    Size checkboxSize;
    Size imageSize;
    // None keeps the platform's default tint.
    ColorRef imageTintColor;
    ColorRef checkboxColor;
    ColorRef checkmarkColor;
    TextAttributesRef titleAttributes;
    // Above 0: the row is exactly this high.
    double forcedCellHeight = 0;
    // The checkbox at the right end (the icon, if any, at the left).
    bool checkboxOnRight = false;

    static Ref userProfileStyle();
    static Ref mapSettingsLayersSelection();
    static Ref klv_defaultOnWhiteBgStyle();
    static Ref colorTheme();

    struct Preset {
        const char* name;
        Ref (*make)();
    };
    static const std::vector<Preset>& presets();
};

class KLVCheckmarkCellStyle {
public:
    using Ref = std::shared_ptr<KLVCheckmarkCellStyle>;

    EdgeInsets contentInsets;
    EdgeInsets bgContentInsets;
    // Between mark and title; twice the gap is kept free in the title's width.
    double horizontalGap = 0;
    // Its width also places the title.
    Size checkmarkSize;
    // Its height is the least content height.
    Size checkmarkBgSize;
    ColorRef bgContentColor;
    ColorRef checkmarkTintColor;
    ColorRef checkmarkBgColor;
    std::optional<Image> checkmark;
    std::optional<Image> arrowImage;
    // Carried, not applied by the cell.
    ColorRef arrowTintColor;
    Size arrowSize;
    TextAttributesRef titleAttributes;

    // The consent rows of the privacy consent screen; the same in both themes.
    static Ref gdprStyle();
};

}  // namespace kelvra
