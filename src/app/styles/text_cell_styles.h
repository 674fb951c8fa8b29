#pragma once
// The looks of the form kit's text rows: the one-line text input row, the multi-line text view row
// and the formatted label row (rich text with an optional icon, markdown on request).
//
// Plain records: a default-made one has every number 0, every flag false and every reference
// none. Presets build a new record on every call from the current colour theme and application
// theme; a record keeps what it got when the theme switches later.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/styles/klv_markdown_text_style.h"
#include "app/styles/style_values.h"
#include "platform/foundation/date.h"
#include "platform/geometry/geometry.h"
#include "platform/graphics/attributed_string.h"
#include "platform/graphics/image.h"
#include "platform/ui/text_input.h"

namespace kelvra {

class KLVTextInputCellStyle {
public:
    using Ref = std::shared_ptr<KLVTextInputCellStyle>;

    ColorRef bgColor;
    EdgeInsets bgContentInsets;
    double bgCornerRadius = 0;
    // Not 0: the row's height whatever its content.
    double forcedCellHeight = 0;
    TextAttributesRef textAttributes;
    TextAttributesRef placeholderAttributes;
    ColorRef textFieldTintColor;
    EdgeInsets contentInsets;
    double horizontalGap = 0;
    Size iconFixedSize;
    ColorRef iconTintColor;
    KeyboardType keyboardType = KeyboardType::Default;
    ReturnKeyType keyboardReturnKeyType = ReturnKeyType::Default;
    KeyboardAppearance keyboardAppearance = KeyboardAppearance::Default;
    // False: the first letter of each sentence is capitalised.
    bool disableAutocapitalization = false;

    static Ref nameEditStyle();
    static Ref contactsUserProfileStyle();
};

class KLVTextViewCellStyle {
public:
    using Ref = std::shared_ptr<KLVTextViewCellStyle>;

    EdgeInsets contentInsets;
    EdgeInsets textContainerInset;
    // The text view's height; longer text scrolls inside it.
    double maxHeight = 0;
    // Longest text in UTF-16 code units; none: no limit.
    std::optional<std::size_t> maxCharactersCount;
    ColorRef normalBgColor;
    ColorRef activeBgColor;
    double bgCornerRadius = 0;
    ColorRef textViewTintColor;
    TextAttributesRef textAttributes;
    TextAttributesRef placeholderAttributes;
    ReturnKeyType keyboardReturnKeyType = ReturnKeyType::Default;
    KeyboardAppearance keyboardAppearance = KeyboardAppearance::Default;

    static Ref reportsStyle();
    // Shorter on small phones (long side 667 points exactly, or at most 568).
    static Ref kbk_addDescriptionStyle();
    static Ref kbk_addPostCommentStyle();
    // The business description input of the profile screen.
    static Ref descriptionEditStyle();
};

class KLVFormattedLabelCellStyle {
public:
    using Ref = std::shared_ptr<KLVFormattedLabelCellStyle>;

    EdgeInsets contentInsets;
    // Side of the (square) icon when `iconSize` has no width.
    double iconWidth = 0;
    double iconGap = 0;
    // 0: as many lines as needed.
    int numberOfLine = 0;
    Size iconSize;
    // 0: icon left of the label; anything else: right of it.
    int imageAlignment = 0;
    EdgeInsets bgContentInsets;
    // None hides the background.
    ColorRef bgColor;
    // RectCorner bits of the background; 0: none rounded.
    std::uint64_t bgCornerType = 0;
    // True: the icon takes the spare width; false: the label does.
    bool flexImage = false;
    std::shared_ptr<const KLVMarkdownTextStyle> markdownStyle;

    static Ref reportsStyle();
    static Ref reportsGustStyle();
    static Ref reportsDescStyle();
    static Ref reportsSpotNameStyle();
    static Ref brandSpotStyle();
    static Ref klv_defaultStyleForDetails();

    // Texts of the weather-report views, white on the report's picture.
    // The rounded value (halves away from zero) in the localised wind format, then the units.
    static AttributedString reportStyleViewWindSpeed(const std::string& units, float value);
    static AttributedString reportStyleViewGust(const std::string& text);
    static AttributedString reportStyleViewKiteSize(unsigned kiteSize);
    static AttributedString reportStyleViewDescr(const std::string& text);
    static AttributedString reportStyleViewSpotName(const std::string& text);
    // Day title, time of day and (when not empty) the user name, joined with ", ".
    static AttributedString reportStyleViewDate(const Date& date, double timezoneOffset, const std::string& username);
    // The white wind arrow in a circle of the forecast table.
    static Image reportStyleViewImageForWind(float wind, float directionTo);
    // A 30 x 30 kite silhouette in `color` with the size printed on its left 22 points.
    static Image reportStyleViewImageWithKiteColor(const Color& color, unsigned kiteSize);
};

}  // namespace kelvra
