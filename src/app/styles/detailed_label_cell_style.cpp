/*
 * Builds the style records of a row with title, details, image and arrow, and prints such a record
 * as text. A preset starts from a blank record or from the record of another preset and then
 * overwrites fields, so a change to a preset that others start from reaches them too. Presets that
 * follow the theme construct a KLVPresetTheme when called and keep the values it gave then; some
 * also read the device profile to choose font sizes or insets.
 */
#include "app/styles/detailed_label_cell_style.h"

#include "app/styles/preset_colors.h"

#include <ostream>

#include "app/styles/preset_theme.h"
#include "platform/foundation/device_profile.h"

namespace kelvra {
namespace {

using LabelStyle = KLVDetailedLabelCellStyle;
using LabelRef = KLVDetailedLabelCellStyle::Ref;

using Theme = KLVPresetTheme;

// The phone checks of the presets compare the main screen's longer side.
bool isPhoneWithLongSideAtMost(double side) {
    // The profile is read on each call and not cached. The limit is inclusive, and a device that
    // is no phone gives false whatever its size.
    const DeviceProfile device = DeviceProfile::current();
    return device.isPhone() && device.longSide() <= side;
}
// A long side of exactly 568 is small here but not in isPhoneBelow568(), so the two cannot be
// swapped: font sizes are chosen with this one, the insets of gdprHeaderStyle with the other.
bool isSmallPhone() { return isPhoneWithLongSideAtMost(568); }
// The same exclusive limit as in KLVCheckmarkCellStyle::gdprStyle, so both presets change to their
// narrow insets at the same screen size.
bool isPhoneBelow568() {
    const DeviceProfile device = DeviceProfile::current();
    return device.isPhone() && device.longSide() < 568;
}

using namespace preset_colors;

// Makes a new record per call, so a preset built on another one can overwrite fields without
// touching records handed out earlier.
LabelRef makeLabel() { return std::make_shared<LabelStyle>(); }

}  // namespace

// Base presets.

LabelRef LabelStyle::horizontalStyle() {
    // Reads no theme: the white background and the black and grey text are the same in both.
    // verticalStyle and discountStyle start from this record, and offerTitleStyle does so through
    // verticalStyle.
    auto s = makeLabel();
    s->contentInsets = {8, 16, 8, 16};
    s->verticalGap = 8;
    s->horizontalGap = 8;
    s->alignment = KLVDetailedLabelAlignment::Horizontal;
    s->backgroundColor = white();
    s->titleAttributes = textAttributes(ztmFontOfSize(16), black());
    s->detailsAttributes = textAttributes(ztmFontOfSize(16), grey());
    return s;
}

LabelRef LabelStyle::verticalStyle() {
    // Both gaps are already 8 in the base, so the alignment is the one thing to change.
    auto s = horizontalStyle();
    s->alignment = KLVDetailedLabelAlignment::Vertical;
    return s;
}

// Takes the system font where the other presets use the ztm fonts, and leaves the background
// colour unset.
LabelRef LabelStyle::emptyViewStyle() {
    auto s = makeLabel();
    s->contentInsets = {32, 16, 32, 16};
    s->verticalGap = 16;
    s->horizontalGap = 16;
    s->alignment = KLVDetailedLabelAlignment::Vertical;
    const auto centred = paragraphStyle(0, TextAlignment::Center);
    s->titleAttributes = textAttributes(Font::systemFont(24), colorRefWithHex(0x2A4559), centred);
    s->detailsAttributes = textAttributes(Font::systemFont(20), grey(), centred);
    return s;
}

LabelRef LabelStyle::discountStyle() {
    // Insets, gaps and the white background are kept; only the two text attributes are replaced.
    auto s = horizontalStyle();
    s->titleAttributes = textAttributes(ztmFontOfSize(18), black());
    s->detailsAttributes = textAttributes(ztmFontOfSize(20), colorRefWithHex(0x2A4559));
    return s;
}

LabelRef LabelStyle::offerTitleStyle() {
    auto s = verticalStyle();
    // The white text below needs this darker background, since the inherited one is white.
    s->backgroundColor = colorRefWithHex(0x6A849B);
    // Writing to top and bottom alone keeps the inherited 16 at the left and right.
    s->contentInsets.top = 10;
    s->contentInsets.bottom = 10;
    s->titleAttributes = textAttributes(ztmLightFontOfSize(26), white());
    s->detailsAttributes = textAttributes(ztmLightFontOfSize(14), white());
    return s;
}

// Headers and titles.

LabelRef LabelStyle::titleStyle() {
    const Theme t;
    auto s = makeLabel();
    s->contentInsets = {25, t.L, 15, 2 * t.R};
    // The tint is drawn into the image when it is made; setting a tint field of the record later
    // does not recolour it.
    s->arrowImage = imageNamed("cmn_close", t.tint());
    s->alignment = KLVDetailedLabelAlignment::Vertical;
    s->backgroundColor = clear();
    s->titleAttributes = textAttributes(ztmSemiboldFontOfSize(22), t.tint());
    s->detailsAttributes = textAttributes(ztmFontOfSize(14), t.tint());
    return s;
}

LabelRef LabelStyle::headerStyle() {
    const Theme t;
    auto s = makeLabel();
    s->bgContentColor = t.tint(0.07);
    s->bgContentInsets = {0, t.L, 0, t.L};
    // The left inset is a fixed 26 while the card starts at t.L, so the text begins 26 - t.L
    // inside the card: 16 for a t.L of 10, but 6 for a t.L of 20. At the right the distance is
    // always t.L.
    s->contentInsets = {1.5 * t.L, 26, t.L, 2 * t.L};
    s->verticalGap = 0;
    s->alignment = KLVDetailedLabelAlignment::Vertical;
    s->backgroundColor = clear();
    const auto spaced = paragraphStyle(5);
    s->titleAttributes = textAttributes(ztmSemiboldFontOfSize(13), t.tint(), spaced);
    s->detailsAttributes = textAttributes(ztmFontOfSize(14), t.tint(), spaced);
    return s;
}

LabelRef LabelStyle::votedMessageStyle() {
    const Theme t;
    // The card and the details attributes of headerStyle stay in place; just the insets and the
    // title change, and the title alone is centred.
    auto s = headerStyle();
    s->contentInsets = {2 * t.L, 2 * t.L, 2 * t.L + 5, 2 * t.R};
    s->titleAttributes = textAttributes(ztmSemiboldFontOfSize(14), t.tint(), paragraphStyle(0, TextAlignment::Center));
    return s;
}

LabelRef LabelStyle::mainStyle() {
    const Theme t;
    auto s = makeLabel();
    // Both vertical insets are differences and are not clamped: the bottom one falls below 0 once
    // t.CT exceeds 0.75 * t.T, the top one once t.CB exceeds 2 * t.T. For example, a t.T of 20 and
    // a t.CT of 5 give 15 - 5 = 10 at the bottom.
    s->contentInsets = {2 * t.T - t.CB, t.L, 0.75 * t.T - t.CT, t.R};
    s->alignment = KLVDetailedLabelAlignment::Vertical;
    s->backgroundColor = clear();
    s->titleAttributes = textAttributes(ztmSemiboldFontOfSize(22), t.colors->mainTintColor);
    s->detailsAttributes = textAttributes(ztmFontOfSize(14), t.colors->mainTintColor);
    return s;
}

LabelRef LabelStyle::mainWithClearButtonStyle() {
    auto s = mainStyle();
    s->arrowImage = imageNamed("main_search_clear");
    return s;
}

LabelRef LabelStyle::profileTitleStyle() {
    // publicProfileTitleStyle starts from this record, so edits here show there as well, except
    // for the bottom inset, which it sets to 0.
    const Theme t;
    auto s = makeLabel();
    s->contentInsets = {20, t.L, 5, t.R};
    s->alignment = KLVDetailedLabelAlignment::Vertical;
    s->backgroundColor = clear();
    s->titleAttributes = textAttributes(ztmSemiboldFontOfSize(22), t.colors->mainTintColor);
    s->detailsAttributes = textAttributes(ztmFontOfSize(14), t.colors->mainTintColor);
    return s;
}

LabelRef LabelStyle::publicProfileTitleStyle() {
    auto s = profileTitleStyle();
    s->contentInsets.bottom = 0;
    return s;
}

LabelRef LabelStyle::settingsHeaderStyle() {
    const Theme t;
    auto s = makeLabel();
    s->contentInsets = {16, t.L, 16, t.R};
    s->alignment = KLVDetailedLabelAlignment::Horizontal;
    s->backgroundColor = clear();
    s->separatorHeight = 1;
    s->separatorColor = white(0.15);
    s->titleAttributes = textAttributes(ztmSemiboldFontOfSize(22), t.colors->mainTintColor);
    s->detailsAttributes = textAttributes(ztmFontOfSize(12), t.colors->mainTintColor);
    return s;
}

LabelRef LabelStyle::settingsInlineStyle() {
    const Theme t;
    auto s = makeLabel();
    s->contentInsets = {24, t.L, 8, t.R};
    s->alignment = KLVDetailedLabelAlignment::Vertical;
    s->backgroundColor = clear();
    // A phone with a long side up to and including 568 gets size 20; larger phones and devices
    // that are no phones get 24. The details stay at 14.
    s->titleAttributes = textAttributes(ztmSemiboldFontOfSize(isSmallPhone() ? 20 : 24), t.colors->mainTintColor);
    s->detailsAttributes = textAttributes(ztmMediumFontOfSize(14), t.colors->mainTintColor);
    return s;
}

LabelRef LabelStyle::tutorialHeaderStyle() {
    const Theme t;
    auto s = makeLabel();
    s->contentInsets = {30, 2 * t.L, 21, 2 * t.R};
    s->verticalGap = 10;
    s->horizontalGap = 0;
    s->alignment = KLVDetailedLabelAlignment::Vertical;
    s->backgroundColor = clear();
    const auto paragraph = paragraphStyle(1.2, TextAlignment::Center);
    // These text colours do not follow the theme and count on a dark surface behind the row,
    // because the row's own background is clear.
    s->titleAttributes = textAttributes(ztmSemiboldFontOfSize(24), white(), paragraph);
    s->detailsAttributes = textAttributes(ztmFontOfSize(16), colorRefWithHex(0xD8D8D8), paragraph);
    return s;
}

LabelRef LabelStyle::tutorialHeaderStyleAdScreenshot() {
    auto s = tutorialHeaderStyle();
    // Removes the 21 below the text; everything else stays as in tutorialHeaderStyle.
    s->contentInsets.bottom = 0;
    return s;
}

LabelRef LabelStyle::tutorialDescriptionHeaderStyle() {
    const Theme t;
    auto s = makeLabel();
    s->contentInsets = {15, t.L, 15, t.R};
    s->verticalGap = 6;
    s->horizontalGap = 0;
    s->alignment = KLVDetailedLabelAlignment::Vertical;
    s->backgroundColor = clear();
    const auto paragraph = paragraphStyle(1.2, TextAlignment::Center);
    s->titleAttributes = textAttributes(ztmSemiboldFontOfSize(isSmallPhone() ? 18 : 22), white(), paragraph);
    s->detailsAttributes = textAttributes(ztmFontOfSize(15), white(0.7), paragraph);
    return s;
}

// Side insets and font size change in steps with the phone's long side. A device that is no phone
// fails all three size tests and gets the last value of both choices, k = 4 and size 15.
LabelRef LabelStyle::tutorialDescriptionStyle() {
    const Theme t;
    const DeviceProfile device = DeviceProfile::current();
    const double side = device.longSide();
    const bool phone = device.isPhone();
    const bool small = phone && side <= 568;
    // The upper bound is exclusive: 812 and 895 count as tall, 896 does not and gets the default
    // values.
    const bool tall = phone && side >= 812 && side < 896;
    // An exact match: a phone of 736, for instance, is not caught and gets k = 4 and size 15. No
    // two of the three flags can be true together, so the order of the tests below does not affect
    // the result.
    const bool exactly667 = phone && side == 667;
    const double k = small ? 3 : exactly667 ? 4 : tall ? 3.5 : 4;
    // Phones of 667 and tall phones share size 14 although their k differs, 4 against 3.5.
    const double size = small ? 12 : (exactly667 || tall) ? 14 : 15;

    auto s = makeLabel();
    // The right inset is 70 % of the left one. With a t.L of 10, a tall phone (k = 3.5) gets 35
    // and 24.5, a small one (k = 3) 30 and 21.
    s->contentInsets = {0, k * t.L, 0, 0.7 * k * t.L};
    s->alignment = KLVDetailedLabelAlignment::Vertical;
    s->backgroundColor = clear();
    const auto paragraph = paragraphStyle(5, phone ? TextAlignment::Left : TextAlignment::Center);
    s->titleAttributes = textAttributes(ztmFontOfSize(size), white(0.7), paragraph);
    s->detailsAttributes = textAttributes(ztmFontOfSize(size), white(0.7), paragraph);
    return s;
}

// Messages and texts.

LabelRef LabelStyle::messageStyle() {
    const Theme t;
    auto s = makeLabel();
    s->dropBgShadow = t.shadow();
    s->bgContentInsets = {1.5 * t.L, t.L, t.L, t.R};
    // The text starts (5 - 1.5) * t.L = 3.5 * t.L below the card's top edge and ends (5 - 1) * t.L
    // = 4 * t.L above its bottom edge.
    s->contentInsets = {5 * t.L, 2 * t.L, 5 * t.L, 2 * t.L};
    s->alignment = KLVDetailedLabelAlignment::Vertical;
    s->bgContentCorner = t.r;
    s->bgContentColor = t.colors->substrateColor;
    // Equal to the card's normal colour, so the highlighted state does not differ in colour.
    s->highlightedBackgroundColor = t.colors->substrateColor;
    s->backgroundColor = clear();
    const auto paragraph = paragraphStyle(3, TextAlignment::Center);
    const auto colour = colorWithAlpha(t.colors->mainTintColor, 0.7);
    s->titleAttributes = textAttributes(ztmLightFontOfSize(11), colour, paragraph);
    s->detailsAttributes = textAttributes(ztmLightFontOfSize(11), colour, paragraph);
    return s;
}

LabelRef LabelStyle::messageOnMainStyle() {
    const Theme t;
    // Has to come first: the lines below replace the insets and title attributes it sets, while
    // its card colour, image tint and details attributes are kept.
    auto s = mainLocationStyle();
    s->dropBgShadow = t.shadow();
    s->bgContentInsets = {t.CT, t.L, t.CB, t.L};
    s->contentInsets = {2 * t.L + t.CT, 2 * t.L, 3 * t.L, 2 * t.L};
    // Undoes the 18 by 18 that mainLocationStyle sets.
    s->fixedImageSize = Size(0, 0);
    s->titleAttributes = textAttributes(ztmFontOfSize(14), t.colors->mainTintColor, paragraphStyle(5, TextAlignment::Center));
    s->bgContentCorner = 4;
    return s;
}

LabelRef LabelStyle::descriptionStyle() {
    const Theme t;
    auto s = makeLabel();
    s->contentInsets = {1.5 * t.L, t.L, t.L + 5, t.L};
    s->alignment = KLVDetailedLabelAlignment::Vertical;
    s->bgContentCorner = t.r;
    s->highlightedBackgroundColor = t.colors->substrateColor;
    // The card is clear at rest and has a colour only for the highlighted state, so the corner
    // radius has nothing to shape until then.
    s->bgContentColor = clear();
    s->backgroundColor = clear();
    const auto paragraph = paragraphStyle(3);
    s->titleAttributes = textAttributes(ztmFontOfSize(15), t.colors->mainTintColor, paragraph);
    s->detailsAttributes = textAttributes(ztmFontOfSize(15), t.colors->mainTintColor, paragraph);
    return s;
}

LabelRef LabelStyle::appVersionStyle() {
    const Theme t;
    auto s = makeLabel();
    s->contentInsets = {t.L, t.L, t.L, t.L};
    s->alignment = KLVDetailedLabelAlignment::Vertical;
    s->titleAttributes = textAttributes(ztmFontOfSize(13), colorWithAlpha(t.colors->mainTintColor, 0.9),
                                        paragraphStyle(0, TextAlignment::Center));
    return s;
}

LabelRef LabelStyle::gdprHeaderStyle() {
    const Theme t;
    auto s = makeLabel();
    // A phone below 568 gives up 22 of the 42 points on each side, which leaves 44 more for the
    // text, and has 10 instead of 30 below it.
    s->contentInsets = isPhoneBelow568() ? EdgeInsets(0, 20, 10, 20) : EdgeInsets(0, 42, 30, 42);
    s->alignment = KLVDetailedLabelAlignment::Vertical;
    s->backgroundColor = clear();
    const auto paragraph = paragraphStyle(2, TextAlignment::Center);
    s->titleAttributes = textAttributes(ztmFontOfSize(16), t.colors->mainTintColor, paragraph);
    s->detailsAttributes = textAttributes(ztmFontOfSize(16), t.colors->mainTintColor, paragraph);
    return s;
}

LabelRef LabelStyle::gdprSmallStyle() {
    auto s = makeLabel();
    s->contentInsets = {3, 42, 33, 42};
    s->alignment = KLVDetailedLabelAlignment::Vertical;
    s->backgroundColor = clear();
    const auto centred = paragraphStyle(0, TextAlignment::Center);
    s->titleAttributes = textAttributes(ztmFontOfSize(12), white(), centred);
    s->detailsAttributes = textAttributes(ztmFontOfSize(12), white(), centred);
    // The flag belongs with the two colours below: an opaque grey of 0.6 as the normal colour and
    // white as the glare. The title attributes are white too, so the grey comes from the animation
    // colour alone.
    s->titleAnimation = true;
    s->normalAnimationTitleColor = makeColor(Color::withWhite(0.6, 1));
    s->glareAnimationTitleColor = white();
    return s;
}

// Buttons and rows with a card.

LabelRef LabelStyle::mainLocationStyle() {
    // messageOnMainStyle and weatherWidgetSpotStyle start from this record. It sets neither a
    // shadow nor an arrow, so they add what they need.
    const Theme t;
    auto s = makeLabel();
    s->bgContentColor = t.colors->substrateColor;
    s->bgContentInsets = {t.L, t.L, 0, t.L};
    // The content insets exceed the card's by t.L on all four sides: 2 * t.L - t.L at the top,
    // left and right, t.L - 0 at the bottom, where the card reaches the edge of the cell.
    s->contentInsets = {2 * t.L, 2 * t.L, t.L, 2 * t.L};
    s->verticalGap = 0;
    s->horizontalGap = 10;
    s->fixedImageSize = Size(18, 18);
    s->alignment = KLVDetailedLabelAlignment::Vertical;
    s->backgroundColor = clear();
    // The light theme softens the image with its pale tint at 85 %; the main theme uses its tint,
    // white, in full.
    s->imageTintColor = t.isLight() ? colorWithAlpha(t.colors->tintPaleColor, 0.85) : t.colors->mainTintColor;
    const auto paragraph = paragraphStyle(3);
    s->titleAttributes = textAttributes(ztmMediumFontOfSize(15), t.colors->mainTintColor, paragraph);
    s->detailsAttributes = textAttributes(ztmFontOfSize(14), t.colors->mainTintColor, paragraph);
    return s;
}

LabelRef LabelStyle::weatherWidgetSpotStyle() {
    const Theme t;
    auto s = mainLocationStyle();
    s->bgContentInsets = {t.CT, t.L, 0, t.L};
    // t.CT replaces t.L above the card in both sets of insets, so the text stays (t.L + t.CT) -
    // t.CT = t.L below the card's top edge. Change the two top values together.
    s->contentInsets = {t.L + t.CT, 2 * t.L, t.L, 2 * t.L};
    s->fixedArrowImageWidth = 18;
    // Repeats the colour choice of the inherited imageTintColor, because the arrow gets its colour
    // when the image is made and not from that field.
    s->arrowImage = imageNamed("icon_gear.png", t.isLight() ? colorWithAlpha(t.colors->tintPaleColor, 0.85)
                                                            : t.colors->mainTintColor);
    s->dropBgShadow = t.shadow();
    return s;
}

LabelRef LabelStyle::mainButtonStyle() {
    // The theme supplies just the card's side insets here; image, arrow, card and text are white
    // at fixed strengths in both themes.
    const Theme t;
    auto s = makeLabel();
    // With 11 above and 9 below, the middle of the content lies 1 point under the middle of the
    // cell.
    s->contentInsets = {11, 25, 9, 25};
    s->bgContentInsets = {0, t.L, 0, t.R};
    s->verticalGap = 0;
    s->horizontalGap = 13;
    s->alignment = KLVDetailedLabelAlignment::Vertical;
    s->backgroundColor = clear();
    s->fixedImageSize = Size(18, 18);
    s->imageTintColor = white();
    s->fixedArrowImageWidth = 18;
    s->arrowImage = imageNamed("cmn_arrow_right", white(0.6));
    s->bgContentCorner = 4;
    s->bgContentColor = white(0.07);
    s->highlightedBackgroundColor = white(0.07);
    s->titleAttributes = textAttributes(ztmSemiboldFontOfSize(12), white());
    s->detailsAttributes = textAttributes(ztmFontOfSize(13), white());
    return s;
}

LabelRef LabelStyle::mainCommunityButtonStyle() {
    const Theme t;
    auto s = makeLabel();
    // Top and bottom equal the card's insets, so the content has the full height of the card; with
    // the forced height that is t.T + 52 - t.CT - t.CB.
    s->contentInsets = {t.CT, 2 * t.L + 4, t.CB, 2 * t.R + 4};
    s->bgContentInsets = {t.CT, t.L, t.CB, t.R};
    s->dropBgShadow = t.shadow();
    s->verticalGap = 0;
    s->horizontalGap = 8;
    s->alignment = KLVDetailedLabelAlignment::Horizontal;
    s->backgroundColor = clear();
    s->forcedHeight = t.T + 52;
    s->bgContentCorner = t.r;
    s->imageTintColor = white();
    s->fixedArrowImageWidth = 24;
    s->arrowImage = imageNamed("cmn_arrow_right", colorWithAlpha(t.colors->mainTintColor, 0.6));
    s->highlightedBackgroundColor = t.colors->substrateColor;
    s->bgContentColor = t.colors->substrateColor;
    s->titleAttributes = textAttributes(ztmSemiboldFontOfSize(16), t.colors->mainTintColor);
    // The details are drawn as a badge with a fill, a corner radius and a text colour of its own.
    // Its text takes the theme's background colour: 0x27465A on 0x00FEB5 in the main theme, white
    // on 0x0081F6 in the light one.
    s->detailsBgColor = t.colors->mainAccentColor;
    s->detailedCornerRadius = t.r / 3;
    s->detailsAttributes = textAttributes(ztmSemiboldFontOfSize(12), t.colors->mainBgColor);
    return s;
}

LabelRef LabelStyle::onSpotCommunityButtonStyle() {
    const Theme t;
    auto s = mainCommunityButtonStyle();
    // Drops the extra 4 that mainCommunityButtonStyle has at the left and right.
    s->contentInsets = {t.CT, 2 * t.L, t.CB, 2 * t.R};
    // Shadow, card insets and forced height repeat the values of the base record, so a change to
    // them there does not arrive here unless it is made in both places.
    s->dropBgShadow = t.shadow();
    s->bgContentInsets = {t.CT, t.L, t.CB, t.R};
    s->forcedHeight = t.T + 52;
    s->fixedArrowImageWidth = 14;
    // Twice the t.r / 3 of the base: for a t.r of 6 the radius is 4 instead of 2.
    s->detailedCornerRadius = t.r / 1.5;
    s->detailsAttributes = textAttributes(ztmMediumFontOfSize(11), t.colors->mainBgColor);
    return s;
}

LabelRef LabelStyle::facebookConnectButtonStyle() {
    const Theme t;
    auto s = makeLabel();
    s->dropBgShadow = t.shadow();
    // t.CT and t.CB cancel out against the card's insets, so the text stays 17 inside the card at
    // the top and bottom whatever the theme supplies. The 30 at the sides does not move with the
    // card.
    s->contentInsets = {t.CT + 17, 30, t.CB + 17, 30};
    s->bgContentInsets = {t.CT, t.L, t.CB, t.R};
    s->verticalGap = 0;
    s->horizontalGap = 13;
    s->alignment = KLVDetailedLabelAlignment::Vertical;
    s->backgroundColor = clear();
    s->fixedImageSize = Size(18, 18);
    s->imageTintColor = colorWithAlpha(t.colors->mainTintColor, 0.9);
    s->fixedArrowImageWidth = 18;
    s->arrowImage = imageNamed("cmn_arrow_right", colorWithAlpha(t.colors->mainTintColor, 0.6));
    s->bgContentCorner = t.r;
    s->highlightedBackgroundColor = t.colors->substrateColor;
    s->bgContentColor = t.colors->substrateColor;
    s->titleAttributes = textAttributes(ztmSemiboldFontOfSize(13), colorWithAlpha(t.colors->mainTintColor, 0.9));
    s->detailsAttributes = textAttributes(ztmFontOfSize(13), t.colors->mainTintColor);
    return s;
}

LabelRef LabelStyle::profilePreviewButtonStyle() {
    const Theme t;
    auto s = makeLabel();
    s->dropBgShadow = t.shadow();
    s->bgContentInsets = {t.CT, t.L, t.CB, t.R};
    // The text lies 15 inside the card at the top, left and bottom. At the right the inset is
    // built from t.L but the card's from t.R, so it is 15 there only when the two are equal.
    s->contentInsets = {t.CT + 15, t.L + 15, t.CB + 15, t.L + 15};
    s->alignment = KLVDetailedLabelAlignment::Vertical;
    s->backgroundColor = clear();
    s->fixedImageSize = Size(20, 20);
    s->imageTintColor = colorWithAlpha(t.colors->mainTintColor, 0.9);
    s->fixedArrowImageWidth = 18;
    s->arrowImage = imageNamed("cmn_arrow_right", colorWithAlpha(t.colors->mainTintColor, 0.6));
    s->bgContentCorner = t.r;
    s->highlightedBackgroundColor = t.colors->substrateColor;
    s->bgContentColor = t.colors->substrateColor;
    const auto centred = paragraphStyle(0, TextAlignment::Center);
    s->titleAttributes = textAttributes(ztmMediumFontOfSize(14), colorWithAlpha(t.colors->mainTintColor, 0.9), centred);
    s->detailsAttributes = textAttributes(ztmFontOfSize(13), t.colors->mainTintColor, centred);
    return s;
}

LabelRef LabelStyle::emailStyle() {
    const Theme t;
    auto s = makeLabel();
    // The text starts 1.25 * t.L below the card's top edge. At the bottom the distance is 2.25 *
    // t.L - t.CT - t.CB, which is the same 1.25 * t.L when t.CT and t.CB add up to t.L.
    s->contentInsets = {1.25 * t.L + t.CT, 30, 2.25 * t.L - t.CT, 30};
    s->dropBgShadow = t.shadow();
    s->bgContentInsets = {t.CT, t.L, t.CB, t.L};
    s->alignment = KLVDetailedLabelAlignment::Vertical;
    s->backgroundColor = clear();
    s->bgContentCorner = t.r;
    s->highlightedBackgroundColor = white(0.07);
    s->bgContentColor = t.colors->substrateColor;
    s->verticalGap = 5;
    const auto paragraph = paragraphStyle(3);
    s->titleAttributes = textAttributes(ztmFontOfSize(17), t.colors->mainTintColor, paragraph);
    s->detailsAttributes = textAttributes(ztmFontOfSize(11), colorWithAlpha(t.colors->mainTintColor, 0.5), paragraph);
    // The icon has the colour and strength of the details text, so the title stays the strongest
    // part of the row.
    s->arrowImage = imageNamed("copy_icon", colorWithAlpha(t.colors->mainTintColor, 0.5));
    s->fixedArrowImageWidth = 24;
    return s;
}

LabelRef LabelStyle::locationInputButtonStyle() {
    const Theme t;
    auto s = makeLabel();
    s->bgContentInsets = {15, t.L, 20, t.R};
    // At the top (30 - 15) and bottom (35 - 20) the text is 15 inside the card, at the left 18.
    // The top and bottom pairs have to move together to keep this.
    s->contentInsets = {30, t.L + 18, 35, t.L + 15};
    s->verticalGap = 0;
    s->horizontalGap = 15;
    s->alignment = KLVDetailedLabelAlignment::Vertical;
    s->backgroundColor = clear();
    s->fixedImageSize = Size(20, 20);
    s->imageTintColor = colorWithAlpha(t.colors->mainTintColor, 0.9);
    s->fixedArrowImageWidth = 18;
    s->arrowImage = imageNamed("cmn_arrow_right", white(0.6));
    s->bgContentCorner = t.r;
    s->highlightedBackgroundColor = t.colors->substrateColor;
    s->bgContentColor = t.colors->substrateColor;
    s->titleAttributes = textAttributes(ztmFontOfSize(15), t.colors->mainTintColor);
    s->detailsAttributes = textAttributes(ztmFontOfSize(15), t.colors->mainTintColor);
    return s;
}

LabelRef LabelStyle::settingsButtonStyle() {
    const Theme t;
    auto s = makeLabel();
    s->dropBgShadow = t.shadow();
    s->contentInsets = {1.5 * t.L, 28, 1.5 * t.L, 30};
    // No vertical card insets and no corner radius: the cards of stacked rows meet edge to edge
    // and look like one block.
    s->bgContentInsets = {0, t.L, 0, t.L};
    s->verticalGap = 0;
    s->horizontalGap = 13;
    s->alignment = KLVDetailedLabelAlignment::Vertical;
    s->backgroundColor = clear();
    s->fixedImageSize = Size(18, 18);
    s->imageTintColor = colorWithAlpha(t.colors->mainTintColor, 0.9);
    s->highlightedBackgroundColor = t.colors->substrateColor;
    s->bgContentColor = t.colors->substrateColor;
    s->titleAttributes = textAttributes(ztmMediumFontOfSize(14), t.colors->mainTintColor);
    s->detailsAttributes = textAttributes(ztmMediumFontOfSize(14), t.colors->mainTintColor);
    return s;
}

LabelRef LabelStyle::settingsButtonWithArrowStyle() {
    const Theme t;
    // Adds an arrow and its width; a change to settingsButtonStyle shows in this preset too.
    auto s = settingsButtonStyle();
    s->fixedArrowImageWidth = 18;
    s->arrowImage = imageNamed("cmn_arrow_right", t.colors->mainTintColor);
    return s;
}

LabelRef LabelStyle::mapSettingsStyle() {
    const Theme t;
    auto s = makeLabel();
    s->contentInsets = t.app->elementDoubleHorizontalInsets();
    // The 1 at the bottom keeps neighbouring cards a point apart. At rest the card is clear, so
    // this matters for the highlighted fill.
    s->bgContentInsets = {0, t.L, 1, t.R};
    s->verticalGap = 6;
    s->horizontalGap = 8;
    s->alignment = KLVDetailedLabelAlignment::Vertical;
    s->imageTintColor = t.tint();
    s->fixedArrowImageWidth = 20;
    s->arrowImage = imageNamed("cmn_arrow_right", t.tint());
    s->highlightedBackgroundColor = t.tint(0.07);
    s->bgContentColor = clear();
    s->backgroundColor = clear();
    s->titleAttributes = textAttributes(ztmFontOfSize(15), t.tint());
    s->detailsAttributes = textAttributes(ztmFontOfSize(12), t.tint(0.7));
    return s;
}

LabelRef LabelStyle::settingsStyle() {
    const Theme t;
    // Has no card: what sets rows apart is the separator, 1 point high, in the theme's tint at 15
    // %.
    auto s = makeLabel();
    s->contentInsets = {16, t.L, 16, t.R};
    s->alignment = KLVDetailedLabelAlignment::Horizontal;
    s->backgroundColor = clear();
    s->arrowImage = imageNamed("cmn_arrow_right");
    s->fixedArrowImageWidth = 35;
    s->separatorHeight = 1;
    s->separatorColor = colorWithAlpha(t.colors->mainTintColor, 0.15);
    s->titleAttributes = textAttributes(ztmSemiboldFontOfSize(14), t.colors->mainTintColor);
    s->detailsAttributes = textAttributes(ztmFontOfSize(12), t.colors->mainTintColor);
    return s;
}

LabelRef LabelStyle::gdprDetailsStyle() {
    const Theme t;
    auto s = makeLabel();
    // The same 19, 43 and, for the card, 23 as the wide variant of
    // KLVCheckmarkCellStyle::gdprStyle, so the edges of both kinds of row line up. This preset has
    // no narrow variant for small phones.
    s->contentInsets = {19, 43, 19, 43};
    s->dropBgShadow = t.shadow();
    s->bgContentInsets = {0, 23, 1, 23};
    s->bgContentCorner = 0;
    s->verticalGap = 2;
    s->horizontalGap = 26;
    s->alignment = KLVDetailedLabelAlignment::Vertical;
    s->imageTintColor = t.colors->mainTintColor;
    s->fixedArrowImageWidth = 18;
    s->arrowImage = imageNamed("cmn_arrow_right", t.colors->mainTintColor);
    s->bgContentColor = t.colors->substrateColor;
    s->backgroundColor = clear();
    s->highlightedBackgroundColor = clear();
    s->titleAttributes = textAttributes(ztmSemiboldFontOfSize(13), t.colors->mainTintColor);
    s->detailsAttributes = textAttributes(ztmFontOfSize(13), colorWithAlpha(t.colors->mainTintColor, 0.5));
    return s;
}

LabelRef LabelStyle::showForecastForCoordinatesButtonStyle() {
    const Theme t;
    auto s = makeLabel();
    // The content and card insets both lose t.L / 3 at the bottom, so the text stays t.L inside
    // the card: a t.L of 15 gives 25 and 10, which are 15 apart.
    s->contentInsets = {2 * t.L, 2 * t.L, 2 * t.L - t.L / 3, 2 * t.L};
    s->bgContentInsets = {t.L, t.L, t.L - t.L / 3, t.L};
    s->dropBgShadow = t.shadow();
    s->bgContentCorner = 4;
    s->verticalGap = 0;
    s->alignment = KLVDetailedLabelAlignment::Vertical;
    s->backgroundColor = clear();
    s->highlightedBackgroundColor = t.colors->substrateColor;
    s->bgContentColor = t.colors->substrateColor;
    s->titleAttributes = textAttributes(ztmMediumFontOfSize(13), t.colors->mainTintColor);
    s->detailsAttributes = textAttributes(ztmMediumFontOfSize(13), t.colors->mainTintColor);
    return s;
}

LabelRef LabelStyle::meteostationStyle() {
    const Theme t;
    auto s = makeLabel();
    s->horizontalGap = t.L;
    s->bgContentColor = t.colors->substrateColor;
    s->dropBgShadow = t.shadow();
    s->bgContentInsets = {t.CT, t.L, 0, t.R};
    s->contentInsets = t.app->elementDoubleHorizontalInsets();
    s->alignment = KLVDetailedLabelAlignment::Horizontal;
    // The title is set in size 14 and the details in 12; this gives both a common top edge.
    s->textVerticalAlignment = KLVDetailedLabelTextVerticalAlignment::Top;
    s->titleAttributes = textAttributes(ztmMediumFontOfSize(14), t.colors->mainTintColor, paragraphStyle(2));
    // Right alignment comes from the paragraph style of the details; the title's paragraph style
    // names no alignment.
    s->detailsAttributes = textAttributes(ztmFontOfSize(12), colorWithAlpha(t.colors->mainTintColor, 0.9),
                                          paragraphStyle(2, TextAlignment::Right));
    return s;
}

LabelRef LabelStyle::klvAppDefaultStyleClearDetails() {
    const Theme t;
    auto s = makeLabel();
    s->contentInsets = {t.L, t.L, 2 * t.L, t.R};
    s->verticalGap = 0;
    s->horizontalGap = 10;
    s->alignment = KLVDetailedLabelAlignment::Vertical;
    s->textVerticalAlignment = KLVDetailedLabelTextVerticalAlignment::Center;
    s->imageTintColor = white();
    s->fixedArrowImageWidth = 18;
    s->bgContentCorner = 4;
    // White at 7 % marks the highlighted state; at rest the card is clear and the white text
    // stands on whatever lies behind the row.
    s->highlightedBackgroundColor = white(0.07);
    s->bgContentColor = clear();
    s->backgroundColor = clear();
    s->titleAttributes = textAttributes(ztmFontOfSize(12), white(), paragraphStyle(2));
    s->detailsAttributes = textAttributes(ztmFontOfSize(12), white(), paragraphStyle(2));
    return s;
}

LabelRef LabelStyle::klvAppDefaultStyleWhiteBgSmallDetails() {
    const Theme t;
    auto s = makeLabel();
    // Seen from the card, 3 stay free above the text and 20 - 10 = 10 below it.
    s->contentInsets = {3, 2 * t.L, 20, 2 * t.R};
    s->bgContentInsets = {0, t.L, 10, t.R};
    s->verticalGap = 0;
    s->horizontalGap = 11;
    s->alignment = KLVDetailedLabelAlignment::Vertical;
    s->textVerticalAlignment = KLVDetailedLabelTextVerticalAlignment::Center;
    // Alignment is set on the record itself, because the text attributes below carry no paragraph
    // style that could hold it.
    s->textAlignment = TextAlignment::Right;
    s->highlightedBackgroundColor = white(0.07);
    s->bgContentColor = white(0.07);
    s->backgroundColor = clear();
    s->titleAttributes = textAttributes(ztmFontOfSize(12), white(0.7));
    s->detailsAttributes = textAttributes(ztmFontOfSize(12), white(0.7));
    return s;
}

// Spot menu buttons.

LabelRef LabelStyle::spotMenuButtonStyle() {
    // The badge, chat, selected-profile and archive variants below start from this record and
    // replace parts of it. Check them before changing a value here, above all the title font,
    // which the bright variants keep while they swap its colour.
    const Theme t;
    auto s = makeLabel();
    s->dropBgShadow = t.shadow();
    s->contentInsets = t.app->elementDoubleHorizontalInsets();
    s->bgContentInsets = {0, t.L, 0, t.R};
    s->verticalGap = 0;
    s->horizontalGap = 8;
    s->alignment = KLVDetailedLabelAlignment::Horizontal;
    s->backgroundColor = clear();
    s->imageTintColor = t.colors->mainTintColor;
    s->fixedArrowImageWidth = 14;
    s->arrowImage = imageNamed("cmn_arrow_right", colorWithAlpha(t.colors->mainTintColor, 0.6));
    s->highlightedBackgroundColor = t.colors->substrateColor;
    s->bgContentColor = t.colors->substrateColor;
    s->titleAttributes = textAttributes(ztmSemiboldFontOfSize(14), t.colors->mainTintColor);
    s->detailsAttributes = textAttributes(ztmFontOfSize(11), t.colors->mainTintColor);
    return s;
}

LabelRef LabelStyle::spotMenuButtonWithLightBadgeStyle() {
    const Theme t;
    auto s = spotMenuButtonStyle();
    // The light theme's card is opaque white, and a badge in that same substrate colour would
    // vanish on it, so it gets 10 % of the tint instead. The main theme's substrate is white at 7
    // %, which still shows when laid over itself.
    s->detailsBgColor = t.isLight() ? colorWithAlpha(t.colors->mainTintColor, 0.1) : t.colors->substrateColor;
    s->detailedCornerRadius = t.r / 1.5;
    s->detailsAttributes = textAttributes(ztmMediumFontOfSize(11), t.colors->mainTintColor);
    return s;
}

LabelRef LabelStyle::spotMenuButtonWithNewBadgeStyle() {
    const Theme t;
    auto s = spotMenuButtonStyle();
    // Unlike the light badge this one needs no choice by theme: accent and background colour
    // contrast in both.
    s->detailsBgColor = t.colors->mainAccentColor;
    s->detailedCornerRadius = t.r / 1.5;
    s->detailsAttributes = textAttributes(ztmMediumFontOfSize(11), t.colors->mainBgColor);
    return s;
}

namespace {

// A bright badge button: a card of `card`, and `ink` for the details, the arrow and the title.
LabelRef brightBadgeButton(const ColorRef& card, const ColorRef& ink) {
    // Keeps the layout of spotMenuButtonStyle and repaints it. The highlighted card colour is not
    // replaced and stays the theme's substrate colour, whatever `card` is.
    const Theme t;
    auto s = LabelStyle::spotMenuButtonStyle();
    // Clear, so the details text stands directly on the card.
    s->detailsBgColor = clear();
    s->detailedCornerRadius = t.r / 1.5;
    s->detailsAttributes = textAttributes(ztmMediumFontOfSize(13), ink);
    s->bgContentColor = card;
    // The inherited arrow is already drawn in the theme's tint, so the image has to be made again
    // in `ink`.
    s->arrowImage = imageNamed("cmn_arrow_right", ink);
    // Starts from the inherited attributes, which keeps the semibold font of size 14 and changes
    // the colour alone.
    s->titleAttributes = textAttributesWithColor(s->titleAttributes, ink);
    return s;
}

}  // namespace

LabelRef LabelStyle::spotMenuButtonWithBrightBadgeStyle() {
    const Theme t;
    // Gives 0x27465A on 0x00FEB5 in the main theme and white on 0x0081F6 in the light one.
    return brightBadgeButton(t.colors->mainAccentColor, t.colors->mainBgColor);
}

// Card and ink are fixed, so the theme does not change them; the shadow still follows the theme
// through the base record.
LabelRef LabelStyle::spotMenuButtonOrangeStyle() { return brightBadgeButton(colorRefWithHex(0xFFB843), colorRefWithHex(0x291F0F)); }

LabelRef LabelStyle::spotChatButtonStyle() {
    const Theme t;
    auto s = spotMenuButtonStyle();
    // Set outright, where the base record leaves the shadow to the theme.
    s->dropBgShadow = true;
    s->bgContentInsets = {t.CT, t.L, t.CB, t.R};
    s->contentInsets = {t.T + t.CT, 2 * t.L, 2 * t.T - t.CT, 2 * t.R};
    // The right inset ends up as 2 * t.R + 5; the other three sides keep the values from the line
    // above.
    EdgeInsets insets = s->contentInsets;
    insets.right += 5;
    s->contentInsets = insets;
    s->fixedArrowImageWidth = 24;
    s->forcedHeight = t.T + 50;
    // The chat icon takes the arrow's place, at a width of 24 instead of the inherited 14.
    s->arrowImage = imageNamed("cmn_chat_icon", t.colors->mainBgColor);
    s->detailsBgColor = clear();
    s->detailedCornerRadius = t.r / 1.5;
    s->detailsAttributes = textAttributes(ztmMediumFontOfSize(13), t.colors->mainBgColor);
    s->bgContentColor = t.colors->mainAccentColor;
    // Reads the title attributes left by spotMenuButtonStyle, so it would lose the font if they
    // were cleared before.
    s->titleAttributes = textAttributesWithColor(s->titleAttributes, t.colors->mainBgColor);
    return s;
}

LabelRef LabelStyle::spotMenuSelectedProfile() {
    const Theme t;
    auto s = spotMenuButtonStyle();
    s->bgContentInsets = {t.T, t.L, t.CB, t.R};
    // The text starts 2 * t.T - t.T = t.T below the card's top edge and ends 2 * t.T - t.CT - t.CB
    // above its bottom edge.
    s->contentInsets = {2 * t.T, 2 * t.L, 2 * t.T - t.CT, 2 * t.R};
    s->alignment = KLVDetailedLabelAlignment::Vertical;
    s->fixedImageSize = Size(30, 30);
    s->imageTintColor = t.colors->mainTintColor;
    s->bgContentCorner = t.r;
    return s;
}

LabelRef LabelStyle::detailedArchiveButton() {
    const Theme t;
    auto s = spotMenuButtonStyle();
    s->bgContentInsets = {t.CT, t.L, t.T, t.R};
    // The text is t.T inside the card at both ends: (t.T + t.CT) - t.CT at the top and 2 * t.T -
    // t.T at the bottom.
    s->contentInsets = {t.T + t.CT, 2 * t.L, 2 * t.T, 2 * t.R};
    return s;
}

LabelRef LabelStyle::spotInfoLabelPhotoGalleryStyle() {
    const Theme t;
    auto s = makeLabel();
    s->contentInsets = {t.T, t.L, t.T, t.R + 12};
    s->bgContentInsets = {0, t.L, 0, t.R};
    s->verticalGap = 0;
    s->horizontalGap = 8;
    s->alignment = KLVDetailedLabelAlignment::Horizontal;
    s->backgroundColor = clear();
    s->imageTintColor = t.colors->mainTintColor;
    // Clear like the card's normal colour below, so neither state gives the card a fill.
    s->highlightedBackgroundColor = clear();
    s->arrowImage = imageNamed("plus_icon_bold");
    s->fixedArrowImageWidth = 14;
    s->bgContentColor = clear();
    s->titleAttributes = textAttributes(ztmSemiboldFontOfSize(14), t.colors->mainTintColor);
    s->detailsAttributes = textAttributes(ztmFontOfSize(11), t.colors->mainTintColor);
    return s;
}

// Spot information page.

LabelRef LabelStyle::spopInfoTitleStyle() {
    const Theme t;
    auto s = makeLabel();
    // Nothing is kept free below the text; the row that follows has to bring its own distance.
    s->contentInsets = {2 * t.L, 2 * t.L, 0, 2 * t.L};
    s->verticalGap = 4;
    s->horizontalGap = 0;
    s->alignment = KLVDetailedLabelAlignment::Vertical;
    s->backgroundColor = clear();
    s->titleAttributes = textAttributes(ztmSemiboldFontOfSize(22), t.tint());
    s->detailsAttributes = textAttributes(ztmFontOfSize(16), t.tint(0.7));
    return s;
}

LabelRef LabelStyle::spotInfoMapButtonStyle() {
    const Theme t;
    auto s = makeLabel();
    s->bgContentInsets = {2 * t.L, t.L, 2 * t.L, t.L};
    // One t.L more than the card's insets on each side, so the text has the same margin all round
    // inside the card.
    s->contentInsets = {3 * t.L, 2 * t.L, 3 * t.L, 2 * t.L};
    s->verticalGap = 3;
    s->horizontalGap = 13;
    s->alignment = KLVDetailedLabelAlignment::Vertical;
    s->backgroundColor = clear();
    s->fixedArrowImageWidth = 20;
    s->bgContentCorner = t.r;
    s->arrowImage = imageNamed("cmn_arrow_right", t.tint());
    s->highlightedBackgroundColor = t.colors->substrateColor;
    s->dropBgShadow = t.shadow();
    s->bgContentColor = t.colors->substrateColor;
    s->backgroundColor = clear();
    s->titleAttributes = textAttributes(ztmSemiboldFontOfSize(14), t.tint());
    s->detailsAttributes = textAttributes(ztmFontOfSize(13), t.tint(0.7));
    return s;
}

LabelRef LabelStyle::noInfoStyle() {
    const Theme t;
    auto s = makeLabel();
    const auto centred = paragraphStyle(3, TextAlignment::Center);
    s->contentInsets = {25, 3 * t.L, 20, 3 * t.R};
    s->verticalGap = 20;
    s->alignment = KLVDetailedLabelAlignment::Vertical;
    s->backgroundColor = clear();
    s->titleAttributes = textAttributes(ztmMediumFontOfSize(22), t.tint(), centred);
    s->detailsAttributes = textAttributes(ztmFontOfSize(15), t.tint(), centred);
    return s;
}

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. It holds function pointers and no records: calling an entry makes a new record
// under the theme in force at that moment.
const std::vector<LabelStyle::Preset>& LabelStyle::presets() {
// Takes the printed name and the function from one token, so the two cannot drift apart, and a
// misspelt preset does not compile. The macro is undefined after the list to keep it from leaking
// into the code below.
#define KLV_PRESET(name) Preset{#name, &LabelStyle::name}
    static const std::vector<Preset> all = {
        KLV_PRESET(horizontalStyle),
        KLV_PRESET(verticalStyle),
        KLV_PRESET(emptyViewStyle),
        KLV_PRESET(discountStyle),
        KLV_PRESET(offerTitleStyle),
        KLV_PRESET(titleStyle),
        KLV_PRESET(headerStyle),
        KLV_PRESET(votedMessageStyle),
        KLV_PRESET(mainStyle),
        KLV_PRESET(mainWithClearButtonStyle),
        KLV_PRESET(profileTitleStyle),
        KLV_PRESET(publicProfileTitleStyle),
        KLV_PRESET(settingsHeaderStyle),
        KLV_PRESET(settingsInlineStyle),
        KLV_PRESET(tutorialHeaderStyle),
        KLV_PRESET(tutorialHeaderStyleAdScreenshot),
        KLV_PRESET(tutorialDescriptionHeaderStyle),
        KLV_PRESET(tutorialDescriptionStyle),
        KLV_PRESET(messageStyle),
        KLV_PRESET(messageOnMainStyle),
        KLV_PRESET(descriptionStyle),
        KLV_PRESET(appVersionStyle),
        KLV_PRESET(gdprHeaderStyle),
        KLV_PRESET(gdprSmallStyle),
        KLV_PRESET(mainLocationStyle),
        KLV_PRESET(weatherWidgetSpotStyle),
        KLV_PRESET(mainButtonStyle),
        KLV_PRESET(mainCommunityButtonStyle),
        KLV_PRESET(onSpotCommunityButtonStyle),
        KLV_PRESET(facebookConnectButtonStyle),
        KLV_PRESET(profilePreviewButtonStyle),
        KLV_PRESET(emailStyle),
        KLV_PRESET(locationInputButtonStyle),
        KLV_PRESET(settingsButtonStyle),
        KLV_PRESET(settingsButtonWithArrowStyle),
        KLV_PRESET(settingsStyle),
        KLV_PRESET(gdprDetailsStyle),
        KLV_PRESET(showForecastForCoordinatesButtonStyle),
        KLV_PRESET(meteostationStyle),
        KLV_PRESET(klvAppDefaultStyleClearDetails),
        KLV_PRESET(klvAppDefaultStyleWhiteBgSmallDetails),
        KLV_PRESET(spotMenuButtonStyle),
        KLV_PRESET(spotMenuButtonWithLightBadgeStyle),
        KLV_PRESET(spotMenuButtonWithNewBadgeStyle),
        KLV_PRESET(spotMenuButtonWithBrightBadgeStyle),
        KLV_PRESET(spotMenuButtonOrangeStyle),
        KLV_PRESET(spotChatButtonStyle),
        KLV_PRESET(spotMenuSelectedProfile),
        KLV_PRESET(detailedArchiveButton),
        KLV_PRESET(spotInfoLabelPhotoGalleryStyle),
        KLV_PRESET(spopInfoTitleStyle),
        KLV_PRESET(spotInfoMapButtonStyle),
        KLV_PRESET(noInfoStyle),
    };
#undef KLV_PRESET
    return all;
}

// Prints one field per line and leaves out those at their default, so the output shows what a
// preset really sets. A field that a preset explicitly sets to its default cannot be told from one
// it never touched; a verticalGap of 0, for example, does not appear either way.
std::ostream& operator<<(std::ostream& os, const KLVDetailedLabelCellStyle& s) {
    using styles::describe;
    // A default-made record to compare with, so the defaults of insets, sizes and text alignment
    // are not repeated here.
    const KLVDetailedLabelCellStyle zero;
    auto line = [&os](const char* name, const std::string& value) { os << "  " << name << " " << value << "\n"; };
    auto insets = [&](const char* name, const EdgeInsets& v, const EdgeInsets& d) {
        if (v != d) line(name, describe(v));
    };
    auto number = [&](const char* name, double v) {
        if (v != 0) line(name, describe(v));
    };
    auto colour = [&](const char* name, const ColorRef& v) {
        if (v) line(name, describe(v));
    };
    auto attributes = [&](const char* name, const TextAttributesRef& v) {
        if (v) line(name, describe(v));
    };
    auto flag = [&](const char* name, bool v) {
        if (v) line(name, "yes");
    };
    // Indexed by the numeric value of the text alignment, so the order must match the enumeration,
    // and a new alignment needs its name added here.
    static const char* const kTextAlignments[] = {"natural", "left", "centre", "right", "justified"};

    insets("contentInsets", s.contentInsets, zero.contentInsets);
    insets("titleAdditionalInsets", s.titleAdditionalInsets, zero.titleAdditionalInsets);
    insets("bgContentInsets", s.bgContentInsets, zero.bgContentInsets);
    number("bgContentCorner", s.bgContentCorner);
    // Printed without a comparison, so even a record full of defaults gives one line.
    line("alignment", std::to_string(s.alignment));
    number("verticalGap", s.verticalGap);
    number("horizontalGap", s.horizontalGap);
    if (s.textVerticalAlignment != 0) line("textVerticalAlignment", std::to_string(s.textVerticalAlignment));
    if (s.imageVerticalAlignment != 0) line("imageVerticalAlignment", std::to_string(s.imageVerticalAlignment));
    if (s.textAlignment != zero.textAlignment) line("textAlignment", kTextAlignments[static_cast<int>(s.textAlignment)]);
    if (s.fixedImageSize != zero.fixedImageSize) line("fixedImageSize", describe(s.fixedImageSize));
    colour("imageTintColor", s.imageTintColor);
    colour("placeholderImageTintColor", s.placeholderImageTintColor);
    number("imageCornerRadius", s.imageCornerRadius);
    colour("highlightedImageTintColor", s.highlightedImageTintColor);
    if (s.arrowImage) line("arrowImage", describe(s.arrowImage));
    number("fixedArrowImageWidth", s.fixedArrowImageWidth);
    colour("bgContentColor", s.bgContentColor);
    colour("backgroundColor", s.backgroundColor);
    colour("highlightedBackgroundColor", s.highlightedBackgroundColor);
    // A view has no text form here; the line only tells that one is present.
    if (s.customBgView) line("customBgView", "set");
    colour("detailsBgColor", s.detailsBgColor);
    flag("isDetailsRounded", s.isDetailsRounded);
    number("detailedCornerRadius", s.detailedCornerRadius);
    number("forcedHeight", s.forcedHeight);
    number("forcedMinHeight", s.forcedMinHeight);
    attributes("titleAttributes", s.titleAttributes);
    attributes("highligtedTitleAttributes", s.highligtedTitleAttributes);
    attributes("detailsAttributes", s.detailsAttributes);
    attributes("details2Attributes", s.details2Attributes);
    if (s.titleNumberOfLines != 0) line("titleNumberOfLines", std::to_string(s.titleNumberOfLines));
    flag("titleAnimation", s.titleAnimation);
    colour("normalAnimationTitleColor", s.normalAnimationTitleColor);
    colour("glareAnimationTitleColor", s.glareAnimationTitleColor);
    number("separatorHeight", s.separatorHeight);
    colour("separatorColor", s.separatorColor);
    flag("dropBgShadow", s.dropBgShadow);
    return os;
}

}  // namespace kelvra
