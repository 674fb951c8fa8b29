/*
 * Builds the layout, colour and text records that the community rows are drawn with. A preset
 * takes its insets from the default theme, starts from a new record (kbkTextRow makes the one for
 * the detailed-label presets) and fills in what differs. Because such a record is new, a row may
 * change its own copy, as the post rows do with gaps, heights and tints, without affecting another
 * row. KlvKbkLikeCommentStyle::defaultStyle is the exception, since its callers share one object.
 * Fields that a preset does not assign keep the defaults of the style class.
 */
#include "app/posts/components/kbk_community_styles.h"

#include <algorithm>

#include "app/styles/app_theme.h"
#include "app/styles/images.h"
#include "platform/foundation/device_profile.h"

namespace kelvra {
namespace {

// Line spacing 3, truncating the tail: the author row's one paragraph.
ParagraphStyle kbkReporterParagraph() {
    ParagraphStyle p = paragraphStyle(3);
    p.lineBreakMode = LineBreakMode::TruncatingTail;
    return p;
}

// Sets the minimum line height alone, so the line spacing stays at the ParagraphStyle default,
// unlike in paragraphs made with paragraphStyle(3).
ParagraphStyle kbkMinimumLineHeight(double height) {
    ParagraphStyle p;
    p.minimumLineHeight = height;
    return p;
}

// Copies before changing, because an attributes object can be shared: kbk_sendCommentStyle, for
// one, uses the same object for title and details. A change in place would move the text of every
// holder. The argument is dereferenced, so it must not be null.
TextAttributesRef kbkWithBaseline(TextAttributesRef attributes, double offset) {
    auto copy = std::make_shared<TextAttributes>(*attributes);
    copy->baselineOffset = offset;
    return copy;
}

// The common ground of the stacked and side-by-side text presets.
KLVDetailedLabelCellStyle::Ref kbkTextRow(const EdgeInsets& insets, double verticalGap, unsigned alignment) {
    // Sets just the three values passed in. Fonts, colours, image sizes and the horizontal gap are
    // left for the preset to fill in.
    auto s = std::make_shared<KLVDetailedLabelCellStyle>();
    s->contentInsets = insets;
    s->verticalGap = verticalGap;
    s->alignment = alignment;
    return s;
}

// Touches only these three fields, so a preset may call it before or after its other assignments.
// kbk_commentStyle and kbk_specifyPostStyle do not call it and keep the class defaults for them.
void kbkClearCard(KLVDetailedLabelCellStyle& s) {
    s.bgContentInsets = EdgeInsets();
    s.backgroundColor = makeColor(Color::clearColor());
    s.forcedMinHeight = 12;
}

}  // namespace

KlvKbkReporterCellStyle::Ref KlvKbkReporterCellStyle::kbk_reporterStyle() {
    const auto theme = KLVAppTheme::defaultTheme();
    const double L = theme->screenLeftPadding(), R = theme->screenRightPadding(), T = theme->topPadding();
    auto s = std::make_shared<KlvKbkReporterCellStyle>();
    // The bottom inset is 0, so the space below the author row has to come from the row that
    // follows.
    s->contentInsets = EdgeInsets(T, 1.5 * L, 0, 1.5 * R);
    // The top inset plus the 36-point avatar: with T = 10 the row is 46 high. Change this together
    // with fixedImageSize, or the avatar no longer fits the row exactly.
    s->forcedHeight = T + 36;
    s->verticalGap = 5;
    s->horizontalGap = L;
    s->fixedImageSize = Size(36, 36);
    // Half of the 36-point side, which makes the avatar a circle. A new avatar size needs a new
    // radius.
    s->imageCornerRadius = 18;
    s->placeholderImageTintColor = makeColor(Color(0, 0, 0, 0.35));
    s->onBottomFixedImageSize = Size(11, 11);
    s->onBottomImageTintColor = makeColor(Color::fromHex(0x006080, 0.65));
    // The three texts of the row share this paragraph, so a long name, time or spot name ends in
    // an ellipsis instead of wrapping.
    const auto paragraph = kbkReporterParagraph();
    s->titleAttributes = textAttributes(ztmMediumFontOfSize(15), makeColor(Color::blackColor()), paragraph);
    s->onRightDetailsAttributes = textAttributes(ztmFontOfSize(13), colorRefWithHex(0x647F92), paragraph);
    s->onBottomDetailsAttributes = textAttributes(ztmFontOfSize(13), colorRefWithHex(0x006080), paragraph);
    return s;
}

KlvKbkLikeCommentStyle::Ref KlvKbkLikeCommentStyle::defaultStyle() {
    // The theme's paddings are read on the first call only, so a later change of theme does not
    // reach this style. As the rows share the object, a row that needs other values must make its
    // own record.
    static const Ref style = [] {
        const auto theme = KLVAppTheme::defaultTheme();
        const double L = theme->screenLeftPadding(), R = theme->screenRightPadding();
        auto s = std::make_shared<KlvKbkLikeCommentStyle>();
        s->contentInsets = EdgeInsets(L / 3, 1.5 * L, 0, 1.5 * R);
        s->buttonsGap = 2 * L;
        s->imageToTitleGap = 4;
        s->titleAttributes = textAttributes(ztmMediumFontOfSize(13), colorRefWithHex(0xA5B8C9));
        return s;
    }();
    return style;
}

namespace KbkCommunityStyles {

KLVDetailedLabelCellStyle::Ref kbk_postDescriptionStyle() {
    const auto theme = KLVAppTheme::defaultTheme();
    const double L = theme->screenLeftPadding(), R = theme->screenRightPadding();
    // With L = 12 the insets are 16 at the top, 18 at the left and 12 at the bottom, and the gap
    // between the texts is 9. The description row sets that gap to 0 when the post has no comment.
    auto s = kbkTextRow(EdgeInsets(L + L / 3, 1.5 * L, L, 1.5 * R), 0.75 * L, KLVDetailedLabelAlignment::Vertical);
    s->textVerticalAlignment = KLVDetailedLabelTextVerticalAlignment::Center;
    kbkClearCard(*s);
    s->titleAttributes = textAttributes(ztmFontOfSize(13), makeColor(Color::blackColor()), paragraphStyle(3));
    s->detailsAttributes = textAttributes(ztmFontOfSize(13), colorRefWithHex(0x647F92), paragraphStyle(3));
    return s;
}

KLVDetailedLabelCellStyle::Ref kbk_sendCommentStyle() {
    const auto theme = KLVAppTheme::defaultTheme();
    const double L = theme->screenLeftPadding(), R = theme->screenRightPadding();
    auto s = kbkTextRow(EdgeInsets(L, 1.5 * L, L, 1.5 * R), 0.75 * L, KLVDetailedLabelAlignment::Horizontal);
    kbkClearCard(*s);
    s->titleAttributes = textAttributes(ztmMediumFontOfSize(14), makeColor(Color::blackColor()), paragraphStyle(3));
    // Title and details point to the same attributes object, so both texts look alike. To restyle
    // one of them, give it an object of its own.
    s->detailsAttributes = s->titleAttributes;
    return s;
}

KLVDetailedLabelCellStyle::Ref kbk_commentStyle() {
    const auto theme = KLVAppTheme::defaultTheme();
    const double L = theme->screenLeftPadding(), R = theme->screenRightPadding();
    // The left inset is twice the 1.5 x L of the post rows, which sets comments further in: 36
    // against 18 when L = 12.
    auto s = kbkTextRow(EdgeInsets(L, 3 * L, 0, 1.5 * R), 8, KLVDetailedLabelAlignment::Vertical);
    s->horizontalGap = L;
    s->textVerticalAlignment = KLVDetailedLabelTextVerticalAlignment::Top;
    s->imageVerticalAlignment = KLVDetailedLabelImageVerticalAlignment::Top;
    s->titleNumberOfLines = 1;
    s->fixedImageSize = Size(36, 36);
    // Half of the 36-point image side, so the commenter's picture is round, as in the author row.
    s->imageCornerRadius = 18;
    s->placeholderImageTintColor = makeColor(Color(0, 0, 0, 0.35));
    s->titleAttributes = textAttributes(ztmMediumFontOfSize(15), makeColor(Color::blackColor()), kbkMinimumLineHeight(27));
    // Both detail texts get the same line height and baseline offset, so they differ in colour
    // alone.
    s->detailsAttributes = kbkWithBaseline(
        textAttributes(ztmFontOfSize(13), makeColor(Color::blackColor()), kbkMinimumLineHeight(15)), 1);
    s->details2Attributes =
        kbkWithBaseline(textAttributes(ztmFontOfSize(13), colorRefWithHex(0x647F92), kbkMinimumLineHeight(15)), 1);
    return s;
}

KLVDetailedLabelCellStyle::Ref kbk_sendPostSuccessStyle() {
    const auto theme = KLVAppTheme::defaultTheme();
    const double L = theme->screenLeftPadding(), R = theme->screenRightPadding();
    // Both sides are inset by three paddings, which keeps the message and its 70-point image in a
    // narrower column than the post text.
    auto s = kbkTextRow(EdgeInsets(L + L / 3, 3 * L, L, 3 * R), 0.75 * L, KLVDetailedLabelAlignment::Vertical);
    s->horizontalGap = 2 * L;
    s->textVerticalAlignment = KLVDetailedLabelTextVerticalAlignment::Center;
    s->fixedImageSize = Size(70, 70);
    kbkClearCard(*s);
    s->titleAttributes = textAttributes(ztmMediumFontOfSize(15), makeColor(Color::blackColor()), paragraphStyle(3));
    s->detailsAttributes = textAttributes(ztmFontOfSize(13), colorRefWithHex(0x647F92), paragraphStyle(3));
    return s;
}

KLVDetailedLabelCellStyle::Ref kbk_specifyPostStyle() {
    const auto theme = KLVAppTheme::defaultTheme();
    const double L = theme->screenLeftPadding(), R = theme->screenRightPadding(), T = theme->topPadding();
    auto s = kbkTextRow(EdgeInsets(0, L, T, R), 0, KLVDetailedLabelAlignment::Vertical);
    s->horizontalGap = 5;
    s->titleNumberOfLines = 2;
    s->fixedImageSize = Size(12, 12);
    s->imageTintColor = makeColor(Color::fromHex(0x006080, 0.65));
    ParagraphStyle paragraph = paragraphStyle(3);
    // This preset needs spacing, minimum height and truncation at once, so it completes a
    // paragraph here rather than using one of the helpers above.
    paragraph.minimumLineHeight = 16;
    paragraph.lineBreakMode = LineBreakMode::TruncatingTail;
    // The add-post form reads titleAttributes and detailsAttributes separately to build one
    // string, the spot name followed by the edit label. The equal font, paragraph and offset keep
    // both parts on one line level.
    s->titleAttributes = kbkWithBaseline(textAttributes(ztmFontOfSize(14), colorRefWithHex(0x006080), paragraph), -2);
    s->detailsAttributes = kbkWithBaseline(textAttributes(ztmFontOfSize(14), colorRefWithHex(0x647F92), paragraph), -2);
    return s;
}

KLVButtonCellStyle::Ref kbk_selectPhotoButtonStyle() {
    const auto theme = KLVAppTheme::defaultTheme();
    auto s = std::make_shared<KLVButtonCellStyle>();
    s->contentInsets = theme->elementOnlyHorizontalInsets();
    s->buttonHeight = 52;
    s->buttonAlignment = KLVButtonContentAlignment::Center;
    s->backgroundColor = makeColor(Color::clearColor());
    s->iconGap = 15;
    s->cornerRadius = theme->contentCornerRadius();
    s->contentBgColor = makeColor(Color(1, 1, 1, 0.07));
    s->contentBgInsets = theme->elementInsets();
    s->contentBgCornerType = 15;
    s->buttonContentInsets = theme->elementInsets();
    s->borderWidth = 1;
    s->borderColor = makeColor(Color::blackColor());
    // The normal image is clear and the pressed one is black at 20 %, so the button shows its
    // faint fill and border and darkens while it is held.
    s->backgroundImage = imageWithColor(Color::clearColor());
    s->pressedBackgroundImage = imageWithColor(Color(0, 0, 0, 0.2));
    s->iconTintColor = makeColor(Color::blackColor());
    s->pressedIconTintColor = s->iconTintColor;
    // textAttributes has no argument for kerning or baseline here, so its result is copied and the
    // copy is adjusted. Both button states then share that copy, and pressing does not shift the
    // title.
    auto title = std::make_shared<TextAttributes>(*textAttributes(ztmMediumFontOfSize(13), makeColor(Color::blackColor())));
    title->kern = -0.1;
    title->baselineOffset = -0.5;
    s->titleAttributes = title;
    s->pressedTitleAttributes = title;
    return s;
}

KLVButtonCellStyle::Ref kbk_sendButtonStyle() {
    const auto theme = KLVAppTheme::defaultTheme();
    const double L = theme->screenLeftPadding(), R = theme->screenRightPadding();
    const double G = theme->reportsBaseVerticalGap();
    const DeviceProfile device = DeviceProfile::current();
    // The larger side is compared, so turning the device does not change the answer: 375 x 812 and
    // 812 x 375 both count as tall, 414 x 736 does not.
    const bool tallPhone = device.idiom == UserInterfaceIdiom::Phone &&
                           std::max(device.screenWidth, device.screenHeight) >= 812;
    auto s = std::make_shared<KLVButtonCellStyle>();
    // With G = 8 the bottom inset is 14 on a tall phone and 8 elsewhere.
    s->contentInsets = EdgeInsets(G, L, tallPhone ? G * 1.75 : G, R);
    s->buttonHeight = 52;
    s->buttonAlignment = KLVButtonContentAlignment::Center;
    s->backgroundColor = makeColor(Color::clearColor());
    s->iconGap = 10;
    s->cornerRadius = theme->contentCornerRadius();
    s->backgroundImage = imageWithColor(Color::fromHex(0x00FEB5));
    s->pressedBackgroundImage = imageWithColor(Color::fromHex(0x2B8A72));
    s->iconTintColor = makeColor(Color::whiteColor());
    s->pressedIconTintColor = s->iconTintColor;
    s->titleAttributes = textAttributes(ztmSemiboldFontOfSize(16), makeColor(Color::blackColor()));
    // Pressing changes only the background image, as title and icon use the same values in both
    // states.
    s->pressedTitleAttributes = s->titleAttributes;
    return s;
}

}  // namespace KbkCommunityStyles
}  // namespace kelvra
