#pragma once
// The looks of the kit's small generic rows: the link row (icon and title), the round logo, the
// titled tag list, the vertical spacer and the row that hosts a view built by a callback.
//
// Plain records (default-made: all zero, none, off); presets build a new record on every call
// from the current colour theme and application theme.

#include <cstdint>
#include <memory>

#include "app/styles/special_offer_tags_view_style.h"
#include "app/styles/style_values.h"

namespace kelvra {

class KLVLinkCellStyle {
public:
    using Ref = std::shared_ptr<KLVLinkCellStyle>;

    EdgeInsets contentInsets;
    // Width and height of the square icon.
    double iconSide = 0;
    double horizontalGap = 0;
    TextAttributesRef titleAttributes;
    // The icon is drawn as a template in this colour.
    ColorRef iconColor;

    static Ref defaultStyle();
    // The address link of a public business profile.
    static Ref businessAddressStyle();
};

class KLVLogoCellStyle {
public:
    using Ref = std::shared_ptr<KLVLogoCellStyle>;

    // Set: the logo is drawn as a template in this colour; none: its own colours.
    ColorRef tintColor;
    // The ring over the logo's edge.
    ColorRef borderColor;
    double borderWidth = 0;
    // Upper bound of the logo's side; its height also gives the row's natural height.
    Size maxLogoSize;
    // Not 0: the row's height.
    double customHeight = 0;
    EdgeInsets contentInsets;

    static Ref defaultStyle();
};

class KLVTagsCellStyle {
public:
    using Ref = std::shared_ptr<KLVTagsCellStyle>;

    EdgeInsets contentInsets;
    double verticalGap = 0;
    TextAttributesRef titleAttributes;
    std::shared_ptr<KLVSpecialOfferTagsViewStyle> tagsStyle;

    static Ref defaultStyle();
};

class KLVGapCellStyle {
public:
    using Ref = std::shared_ptr<KLVGapCellStyle>;

    // The spacer is top + bottom high; left and right are not used.
    EdgeInsets contentInsets;
    // The spacer's background card (none in the presets).
    EdgeInsets bgContentInsets;
    ColorRef bgContentColor;
    std::uint64_t bgContentCornerType = 0;

    static Ref defaultVerticalSectionsGapStyle();
    static Ref defaultVerticalElementsGapStyle();
    static Ref defaultHalfVerticalElementsGapStyle();
};

// The style type of the manual-view row: no fields.
class KLVManualViewCellStyle {
public:
    using Ref = std::shared_ptr<KLVManualViewCellStyle>;
};

}  // namespace kelvra
