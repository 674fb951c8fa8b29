#pragma once
// The looks of the community rows.
//
// - KlvKbkReporterCellStyle: the author row (round avatar, name with badges, the time at the right,
//   the spot under the name with a pin). `kbk_reporterStyle` is the row of every post.
// - KlvKbkLikeCommentStyle: the row of the like and comment buttons; every field may be none (a
//   zero inset or gap, unstyled numbers). `defaultStyle` is one object for the whole process.
// - KbkCommunityStyles: the community presets of the detailed-label and button rows.
//
// Presets read the application theme's paddings when they are made (L, R and T: the screen's left
// and right paddings and the top padding) and return a new record on each call, except
// `defaultStyle`.

#include <memory>
#include <optional>

#include "app/styles/button_style.h"
#include "app/styles/detailed_label_cell_style.h"
#include "app/styles/style_values.h"

namespace kelvra {

class KlvKbkReporterCellStyle {
public:
    using Ref = std::shared_ptr<KlvKbkReporterCellStyle>;

    EdgeInsets contentInsets;
    // The row's height when the spot name takes one line.
    double forcedHeight = 0;
    // Above the spot line.
    double verticalGap = 0;
    // After the avatar and before the time.
    double horizontalGap = 0;
    Size fixedImageSize;
    // When set, the avatar is drawn as a template in this colour.
    ColorRef imageTintColor;
    // 0 keeps square corners.
    double imageCornerRadius = 0;
    ColorRef placeholderImageTintColor;
    Size onBottomFixedImageSize;
    ColorRef onBottomImageTintColor;
    // For the view-model builder's author name.
    TextAttributesRef titleAttributes;
    TextAttributesRef onBottomDetailsAttributes;
    TextAttributesRef onRightDetailsAttributes;

    static Ref kbk_reporterStyle();
};

class KlvKbkLikeCommentStyle {
public:
    using Ref = std::shared_ptr<KlvKbkLikeCommentStyle>;

    std::optional<EdgeInsets> contentInsets;
    std::optional<double> imageToTitleGap;
    std::optional<double> buttonsGap;
    TextAttributesRef titleAttributes;

    // Made once (thread-safe), kept for the process; never changed after it is made.
    static Ref defaultStyle();
};

namespace KbkCommunityStyles {
// Detailed-label rows.
KLVDetailedLabelCellStyle::Ref kbk_postDescriptionStyle();
KLVDetailedLabelCellStyle::Ref kbk_sendCommentStyle();
KLVDetailedLabelCellStyle::Ref kbk_commentStyle();
KLVDetailedLabelCellStyle::Ref kbk_sendPostSuccessStyle();
KLVDetailedLabelCellStyle::Ref kbk_specifyPostStyle();
// Button rows of the add-post screen.
KLVButtonCellStyle::Ref kbk_selectPhotoButtonStyle();
// Its bottom inset is 1.75 x the top one on a phone of 812 points or more, else the same.
KLVButtonCellStyle::Ref kbk_sendButtonStyle();
}  // namespace KbkCommunityStyles

}  // namespace kelvra
