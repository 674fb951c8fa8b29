#pragma once
// The looks of the attribute rows: the attribute item (one icon-title-details item; its view is in
// app/ui_foundation) with its presets, the attributes collection cell (items laid out in columns),
// the view-controller container cell (another screen's view on a card) and the progress cell
// (title, details and a progress bar on a card).
//
// Plain records: a default-made one has every number 0, every flag false and every reference
// none. Presets build a new record on every call from the current colour theme and application
// theme; a record keeps what it got when the theme switches later.

#include <memory>
#include <optional>

#include "app/styles/style_values.h"
#include "platform/graphics/attributed_string.h"
#include "platform/geometry/geometry.h"

namespace kelvra {

// The look of an attribute item.
struct KLVAttributeItemStyle {
    std::optional<Color> bgColor;
    TextAttributes titleAttributes;
    TextAttributes descriptionAttributes;
    double contentPadding = 0;
    double contentCornerRadius = 0;
    double verticalGap = 0;    // between title and details
    double horizontalGap = 0;  // between icon and text
    // 0: icon before the text, anything else: after it.
    unsigned titleImagePosition = 0;
    unsigned detailsImagePosition = 0;
    std::optional<Color> titleImageTintColor;
    Size titleImageSize;  // of both icons
};

// Presets of the attribute item's look.
namespace KLVAttributeItemStylePresets {
using Ref = std::shared_ptr<KLVAttributeItemStyle>;
// Items of the spot information screen (heights, tickets, season).
Ref spotInfoStyle();
// Slope items: spotInfoStyle with both texts in `color` (none keeps spotInfoStyle's).
Ref slopeInfoStyleWithColor(const std::optional<Color>& color);
// Lift items and lift working hours.
Ref liftsStyle();
// Contact items of a spot: one small text on a tinted rounded background.
Ref contactStyle();
// Momentary readings of a weather station.
Ref meteostationsDataStyle();
// The phone item and the social-network icons of a public business profile's contacts.
Ref contactsPhoneStyle();
Ref contactsSocialStyle();
}  // namespace KLVAttributeItemStylePresets

class KLVAttributesCollectionCellStyle {
public:
    using Ref = std::shared_ptr<KLVAttributesCollectionCellStyle>;

    ColorRef bgColor;
    // A top or bottom inset that is not 0 frees that edge of the card for the shadow.
    EdgeInsets bgContentInsets;
    bool dropBgShadow = false;
    // Left and right also narrow the columns.
    EdgeInsets contentInsets;
    // The leading image is drawn as a template in this colour when set.
    ColorRef imageTintColor;
    Size attributesImageSize;
    double imageHorizontalGap = 0;
    double horizontalGap = 0;  // between columns
    double verticalGap = 0;    // between rows of items
    // True: columns are exactly the column width and the row of columns stretches; false: a
    // column is at most the column width.
    bool flexForWidth = false;
    // True: items centred in their column, columns spread with equal space around each.
    bool needCenteredColumnsContent = false;

    static Ref spotInfoStyle();
    static Ref meteostationsDataStyle();
    // The contacts row of a public business profile.
    static Ref userContactsStyle();
};

// Bits of a corner set: which corners of a card are rounded.
namespace KLVCorner {
constexpr unsigned TopLeft = 1;
constexpr unsigned TopRight = 2;
constexpr unsigned BottomLeft = 4;
constexpr unsigned BottomRight = 8;
}  // namespace KLVCorner

class KLVVcContainerCellStyle {
public:
    using Ref = std::shared_ptr<KLVVcContainerCellStyle>;

    EdgeInsets bgContentInsets;
    ColorRef bgContentColor;
    // KLVCorner bits, rounded with the application theme's content corner radius.
    unsigned contentBGCornerType = 0;
    bool dropBgShadow = false;
    double shadowRadius = 0;
    double shadowOpacity = 0;
    ColorRef shadowColor;
    // Of the hosted view.
    EdgeInsets contentInsets;
    // The row's height, whatever the width.
    double height = 0;
    double cornerRadius = 0;
    // Only top and right are read.
    EdgeInsets topRightImageInsets;
    ColorRef topRightImageTintColor;
    ColorRef topRightImageBgColor;  // kept; not drawn

    static Ref defaultStyle();
};

class KLVFormProgressCellStyle {
public:
    using Ref = std::shared_ptr<KLVFormProgressCellStyle>;

    EdgeInsets contentInsets;
    // Kept free at the right end of the texts (not of the bar).
    double switchGap = 0;
    double verticalGap = 0;
    double lineHeight = 0;     // bottom line, drawn over the content
    double topLineHeight = 0;  // top line; the title starts this much lower
    double progressHeight = 0;
    // Only left and right are read.
    EdgeInsets lineInsets;
    TextAttributesRef titleAttributes;
    TextAttributesRef detailsAttributes;
    ColorRef progressDoneColor;
    ColorRef progressExpectedColor;
    ColorRef lineColor;
    ColorRef backgroundColor;
    ColorRef contentBgColor;
    // A top or bottom inset greater than 1 frees that edge of the card for the shadow.
    EdgeInsets contentBgInsets;
    bool dropBgShadow = false;

    static Ref defaultStyle();
};

}  // namespace kelvra
