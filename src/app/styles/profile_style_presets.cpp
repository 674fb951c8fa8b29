// The looks of the profile and business rows of the user profile screen: its buttons, the
// business map, the description input, the address link and the public contacts.

#include "app/styles/attributes_cell_styles.h"
#include "app/styles/button_style.h"
#include "app/styles/images.h"
#include "app/styles/map_pins_cell_style.h"
#include "app/styles/preset_theme.h"
#include "app/styles/small_cell_styles.h"
#include "app/styles/text_cell_styles.h"
#include "platform/foundation/device_profile.h"

namespace kelvra {
namespace {

using ProfileTheme = KLVPresetTheme;

// A phone (or a device that cannot tell) whose longer screen side is at most 568 points.
bool profileIsSmallPhone() {
    // The two contact item presets ask this for a font size and an icon size; 568 itself counts as
    // small.
    const DeviceProfile device = DeviceProfile::current();
    return device.isPhone() && device.longSide() <= 568;
}

// A missing colour becomes a clear picture, so the null pointer is not dereferenced and the button
// still gets an image.
Image profileSolid(const ColorRef& color) { return imageWithColor(color ? *color : Color::clearColor()); }

// The kern goes in before the attributes are shared behind a pointer to const, after which they
// can no longer be changed through it. A null colour leaves the foreground colour unset.
TextAttributesRef profileKerned(const std::optional<Font>& font, const ColorRef& color, double kern) {
    TextAttributes attributes;
    attributes.font = font;
    if (color) attributes.foregroundColor = *color;
    attributes.kern = kern;
    return std::make_shared<const TextAttributes>(attributes);
}

// The fields the three profile buttons share: 50 high, centred, clear cell, theme corners, a
// substrate background pressed to the tint at 0.22, and the theme's substrate shadow.
KLVButtonCellStyle::Ref profileButton(const ProfileTheme& t) {
    // The insets are left unset, so each caller must fill `contentInsets` and `contentBgInsets`
    // itself. The record is new on each call, and a caller may replace the fill or the titles
    // without touching the other buttons.
    auto s = std::make_shared<KLVButtonCellStyle>();
    s->buttonHeight = 50;
    s->buttonAlignment = KLVButtonContentAlignment::Center;
    s->backgroundColor = makeColor(Color::clearColor());
    s->cornerRadius = t.r;
    s->backgroundImage = profileSolid(t.colors->substrateColor);
    s->pressedBackgroundImage = profileSolid(t.tint(0.22));
    s->titleAttributes = profileKerned(ztmMediumFontOfSize(14), t.tint(0.9), 0.4);
    s->pressedTitleAttributes = profileKerned(ztmMediumFontOfSize(14), t.tint(0.7), 0.4);
    s->dropBgShadow = t.shadow();
    return s;
}

// Sets what the map presets share. The editable row also gets 15 above and 20 below the map and an
// inset information panel; the panel's colours and text and the top-right button are left to the
// caller.
KLVMapPinsCellStyle::Ref businessMap(const ProfileTheme& t, bool editable) {
    auto s = std::make_shared<KLVMapPinsCellStyle>();
    s->contentInsets = editable ? EdgeInsets{15, t.L, 20, t.R} : EdgeInsets{0, t.L, 0, t.R};
    s->cornerRadius = t.r;
    s->pinImage = imageNamed("map_spot");
    if (editable) {
        s->infoBgInsets = {10, 10, 10, 10};
        s->infoLabelInsets = {10, 10, 10, 10};
    }
    return s;
}

}  // namespace

KLVButtonCellStyle::Ref KLVButtonCellStyle::logoutStyle() {
    // The theme is read once and handed to the helper, so the shared fields and the ones set here
    // come from the same reading.
    const ProfileTheme t;
    auto s = profileButton(t);
    s->contentInsets = {t.CT, t.L, t.CB, t.R};
    // The background box follows the content exactly; `businessInfoStyle` is the preset that sets
    // the two apart.
    s->contentBgInsets = s->contentInsets;
    s->buttonContentInsets = {12.5, 5, 12.5, 5};
    return s;
}

KLVButtonCellStyle::Ref KLVButtonCellStyle::businessStyle() {
    const ProfileTheme t;
    auto s = profileButton(t);
    // The bottom inset is derived from the left padding, not from the bottom one: a left padding
    // of 16 gives 24.
    s->contentInsets = {t.CT, t.L, 1.5 * t.L, t.R};
    s->contentBgInsets = s->contentInsets;
    s->contentBgColor = t.colors->mainAccentColor;
    s->contentBgCornerType = 15;
    s->buttonContentInsets = {12.5, 5, 12.5, 5};
    // Replaces the shared substrate fill, but the pressed picture stays the shared tint at 0.22.
    // The title has one colour in both states, so a press shows in the background alone.
    s->backgroundImage = profileSolid(t.colors->mainAccentColor);
    s->titleAttributes = profileKerned(ztmMediumFontOfSize(14), t.colors->mainBgColor, 0.4);
    s->pressedTitleAttributes = profileKerned(ztmMediumFontOfSize(14), t.colors->mainBgColor, 0.4);
    return s;
}

KLVButtonCellStyle::Ref KLVButtonCellStyle::businessInfoStyle() {
    const ProfileTheme t;
    auto s = profileButton(t);
    // The content starts one left padding further in than its background: with a padding of 16, at
    // 32 against 16. The other three sides agree.
    s->contentInsets = {t.CT, 2 * t.L, 1.5 * t.L, t.R};
    s->contentBgInsets = {t.CT, t.L, 1.5 * t.L, t.R};
    return s;
}

// Needs nothing beyond the shared part: its top-right image stays none, which hides the button.
KLVMapPinsCellStyle::Ref KLVMapPinsCellStyle::publicBusinessStyle() { return businessMap(ProfileTheme{}, false); }

KLVMapPinsCellStyle::Ref KLVMapPinsCellStyle::editableBusinessStyle() {
    const ProfileTheme t;
    auto s = businessMap(t, true);
    // The panel and the button below use the same background colour at half opacity, so the map
    // shows through both.
    s->infoBgColor = colorWithAlpha(t.colors->mainBgColor, 0.5);
    s->infoBgCornerRadius = t.r;
    s->infoTextAttributes = textAttributes(ztmFontOfSize(15), t.tint(), paragraphStyle(3));
    s->topRightButtonImage = imageNamed("pen");
    s->topRightButtonImageColor = t.tint();
    s->topRightButtonBgColor = colorWithAlpha(t.colors->mainBgColor, 0.5);
    return s;
}

KLVMapPinsCellStyle::Ref KLVMapPinsCellStyle::editableBusinessNoCoordinateStyle() {
    const ProfileTheme t;
    auto s = businessMap(t, true);
    // With a clear panel the text stands directly on the map, in the theme's background colour
    // instead of the tint and in a larger, heavier font. The arrow takes the same colour, so the
    // two should change together.
    s->infoBgColor = makeColor(Color::clearColor());
    s->infoBgCornerRadius = 2;
    s->infoTextAttributes = textAttributes(ztmMediumFontOfSize(18), t.colors->mainBgColor, paragraphStyle(3));
    s->topRightButtonImage = imageNamed("cmn_arrow_right");
    s->topRightButtonImageColor = t.colors->mainBgColor;
    s->topRightButtonBgColor = makeColor(Color::clearColor());
    return s;
}

KLVTextViewCellStyle::Ref KLVTextViewCellStyle::descriptionEditStyle() {
    const ProfileTheme t;
    auto s = std::make_shared<KLVTextViewCellStyle>();
    s->contentInsets = {t.CT, t.L, t.CB, t.R};
    s->maxHeight = 150;
    s->textContainerInset = {t.L, t.L, t.L, t.L};
    // The test is for "not Main", so any theme type other than Main gets the checkbox colour; Main
    // gets black at 0.18.
    s->normalBgColor = t.colors->type != KLVColorThemeType::Main
                           ? t.colors->checkboxColor
                           : makeColor(Color::blackColor().withAlpha(0.18));
    // Shares the colour just chosen, so becoming active does not change the background. This line
    // has to follow the one that sets `normalBgColor`.
    s->activeBgColor = s->normalBgColor;
    s->bgCornerRadius = t.r;
    s->textViewTintColor = t.colors->mainAccentColor;
    // The namespace is needed: inside this class the bare name finds the field `textAttributes`,
    // which hides the free function, and the call would not compile.
    s->textAttributes = kelvra::textAttributes(ztmMediumFontOfSize(16), t.tint(0.9), paragraphStyle(1.3));
    s->placeholderAttributes = kelvra::textAttributes(ztmFontOfSize(16), t.tint(0.5), paragraphStyle(1.3));
    s->keyboardReturnKeyType = ReturnKeyType::Done;
    s->keyboardAppearance = KeyboardAppearance::Dark;
    return s;
}

KLVLinkCellStyle::Ref KLVLinkCellStyle::businessAddressStyle() {
    const ProfileTheme t;
    auto s = std::make_shared<KLVLinkCellStyle>();
    // The top inset is twice the left padding, so with a padding of 16 the row starts 32 below its
    // top edge, against a fixed 20 at the bottom.
    s->contentInsets = {2 * t.L, t.L, 20, t.R};
    s->iconSide = 20;
    s->horizontalGap = 16;
    s->iconColor = t.tint();
    s->titleAttributes = textAttributes(ztmFontOfSize(15), t.tint());
    return s;
}

KLVAttributeItemStylePresets::Ref KLVAttributeItemStylePresets::contactsPhoneStyle() {
    const ProfileTheme t;
    auto s = std::make_shared<KLVAttributeItemStyle>();
    // The item style takes attributes and colours as values, hence the dereference here and
    // `colorOf` below. Only the font shrinks on a small phone, from 15 to 12.
    s->titleAttributes = *textAttributes(ztmFontOfSize(profileIsSmallPhone() ? 12 : 15), t.tint(), paragraphStyle(2));
    s->bgColor = colorOf(t.tint(0.07));
    s->contentPadding = 8;
    s->contentCornerRadius = 0.5 * t.r;
    s->horizontalGap = 30;
    return s;
}

KLVAttributeItemStylePresets::Ref KLVAttributeItemStylePresets::contactsSocialStyle() {
    const ProfileTheme t;
    auto s = std::make_shared<KLVAttributeItemStyle>();
    s->titleAttributes = *textAttributes(ztmFontOfSize(18), t.tint(), paragraphStyle(2));
    s->bgColor = Color::clearColor();
    s->contentPadding = 8;
    s->contentCornerRadius = t.r;
    s->horizontalGap = 35;
    // Here the icon shrinks on a small phone and the 18-point title does not, the reverse of the
    // phone preset, which changes its text.
    const double side = profileIsSmallPhone() ? 14 : 18;
    s->titleImageSize = Size(side, side);
    s->titleImageTintColor = colorOf(t.tint());
    s->titleImagePosition = 1;
    return s;
}

KLVAttributesCollectionCellStyle::Ref KLVAttributesCollectionCellStyle::userContactsStyle() {
    const ProfileTheme t;
    auto s = std::make_shared<KLVAttributesCollectionCellStyle>();
    s->bgColor = makeColor(Color::clearColor());
    // The left padding serves both sides, so the collection stays symmetrical even if the theme's
    // right padding differs. A padding of 16 gives 48 above and 32 below.
    s->contentInsets = {3 * t.L, t.L, 2 * t.L, t.L};
    s->attributesImageSize = Size(35, 35);
    s->imageHorizontalGap = 2 * t.L;
    s->horizontalGap = t.L;
    s->verticalGap = t.L;
    return s;
}

}  // namespace kelvra
