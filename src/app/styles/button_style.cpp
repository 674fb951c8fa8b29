/*
 * Builds the looks of button cells and, at the end, of plain buttons. A preset starts from an
 * empty record or from another preset, reads the current theme where needed and sets only some of
 * the fields; solid, kerned and fillWithAccent do the repeated parts. Fills are one-colour images,
 * with separate ones for the normal and the pressed state. Literal colours stay the same under
 * both colour themes, whereas a style that took its colours from t.colors must be built again
 * after a switch.
 */
#include "app/styles/button_style.h"

#include "app/styles/preset_colors.h"

#include "app/styles/preset_theme.h"
#include "app/styles/images.h"
#include "platform/foundation/device_profile.h"

namespace kelvra {
namespace {

using ButtonStyle = KLVButtonCellStyle;
using ButtonRef = KLVButtonCellStyle::Ref;

using Theme = KLVPresetTheme;

using namespace preset_colors;
// An unset colour gives a clear image, not an absent one; tutorialSkipBorderStyle shows the other
// case.
Image solid(const ColorRef& color) { return imageWithColor(color ? *color : Color::clearColor()); }
Image solid(const Color& color) { return imageWithColor(color); }

// A title map with kerning.
TextAttributesRef kerned(const std::optional<Font>& font, const ColorRef& color, double kern) {
    // Without a colour, foregroundColor keeps its default. The finished map is read-only, so a
    // variant in another colour needs a map of its own.
    TextAttributes attributes;
    attributes.font = font;
    if (color) attributes.foregroundColor = *color;
    attributes.kern = kern;
    return std::make_shared<const TextAttributes>(attributes);
}

// A phone (or a device that cannot tell) whose main screen's longer side is below 568 points.
bool isSmallScreen() {
    // Exactly 568 is not small here, although contactStyle gives it the small font. The profile is
    // read at each call, whereas the gaps in KLVAppTheme stay as they were when that instance was
    // made.
    const DeviceProfile device = DeviceProfile::current();
    return device.isPhone() && device.longSide() < 568;
}
// A phone whose longer side is 812 points or more.
bool isTallPhone() {
    const DeviceProfile device = DeviceProfile::current();
    return device.isPhone() && device.longSide() >= 812;
}

// A new record for each call, so a preset can alter what another preset returned without affecting
// other users of it.
ButtonRef makeButton() { return std::make_shared<ButtonStyle>(); }

// An accent-filled button with a white icon and a title in the background colour, half the tint
// when pressed.
void fillWithAccent(ButtonStyle& s, const Theme& t) {
    // Writes the two images, the two icon tints and the two title maps, and nothing else: size,
    // insets and any disabled title are left to the caller. Values set earlier in these six fields
    // are lost, so a preset that wants its own must set them after this call.
    s.backgroundImage = solid(t.colors->mainAccentColor);
    s.pressedBackgroundImage = solid(colorWithAlpha(t.colors->mainTintColor, 0.5));
    s.iconTintColor = white();
    s.pressedIconTintColor = white();
    s.titleAttributes = kerned(ztmMediumFontOfSize(14), t.colors->mainBgColor, 0.4);
    s.pressedTitleAttributes = kerned(ztmMediumFontOfSize(14), t.colors->mainBgColor, 0.4);
}

}  // namespace

ButtonRef ButtonStyle::defaultStyle() {
    const Theme t;
    auto s = makeButton();
    s->contentInsets = {8, 16, 8, 16};
    s->buttonHeight = 45;
    s->cornerRadius = t.r;
    s->buttonAlignment = KLVButtonContentAlignment::Center;
    s->backgroundColor = makeColor(Color::clearColor());
    s->backgroundImage = solid(Color::fromHex(0x2A4559));
    s->pressedBackgroundImage = solid(Color::fromHex(0xBAD5ED));
    s->iconTintColor = white();
    s->pressedIconTintColor = white();
    s->titleAttributes = textAttributes(Font::systemFont(16), white());
    s->pressedTitleAttributes = textAttributes(Font::systemFont(16), white());
    s->disabledTitleAttributes = textAttributes(Font::systemFont(16), grey(0.4));
    return s;
}

ButtonRef ButtonStyle::lightStyle() {
    auto s = makeButton();
    // The main theme's blue, whichever theme is current.
    const ColorRef blue = KLVColorTheme::mainColorTheme()->mainBlueColor;
    s->contentInsets = {8, 16, 8, 16};
    s->buttonHeight = 45;
    s->buttonAlignment = KLVButtonContentAlignment::Left;
    s->backgroundColor = blue;
    s->backgroundImage = solid(blue);
    // Both fills are the same blue, so a press shows in the title, which goes from white to
    // grey(0.5).
    s->pressedBackgroundImage = solid(blue);
    s->iconTintColor = white();
    s->titleAttributes = textAttributes(Font::systemFont(16), white());
    s->pressedTitleAttributes = textAttributes(Font::systemFont(16), grey(0.5));
    s->disabledTitleAttributes = textAttributes(Font::systemFont(16), grey(0.4));
    return s;
}

ButtonRef ButtonStyle::gdprStyle() {
    const Theme t;
    auto s = makeButton();
    // A phone below 568 points gets 10 on each side; other devices get the wide margins, with more
    // room below (33) than above (25).
    s->contentInsets = isSmallScreen() ? EdgeInsets(10, 10, 10, 10) : EdgeInsets(25, 23, 33, 23);
    s->buttonHeight = 50;
    s->cornerRadius = t.r;
    s->buttonAlignment = KLVButtonContentAlignment::Center;
    s->backgroundColor = makeColor(Color::clearColor());
    s->backgroundImage = solid(Color::fromHex(0x00FEB5));
    s->pressedBackgroundImage = solid(Color::fromHex(0x2B8A72));
    const ColorRef text = colorRefWithHex(0x27465A);
    s->titleAttributes = textAttributes(ztmMediumFontOfSize(14), text);
    s->pressedTitleAttributes = textAttributes(ztmMediumFontOfSize(14), text);
    s->disabledTitleAttributes = textAttributes(ztmMediumFontOfSize(14), text);
    return s;
}

ButtonRef ButtonStyle::mainMoreStyle() {
    const Theme t;
    auto s = makeButton();
    s->contentInsets = {0, t.L, t.T, t.R};
    s->buttonHeight = 30;
    s->buttonAlignment = KLVButtonContentAlignment::Center;
    s->backgroundColor = makeColor(Color::clearColor());
    // The clear fill lets the card colour show through, and a press lays the tint over it. The
    // card insets below equal contentInsets; change both together to keep card and button aligned.
    s->backgroundImage = solid(Color::clearColor());
    s->pressedBackgroundImage = solid(colorWithAlpha(t.colors->mainTintColor, 0.27));
    s->iconTintColor = t.isLight() ? t.colors->mainTintColor : colorRefWithHex(0x113044);
    s->pressedIconTintColor = t.colors->mainBgColor;
    s->contentBgColor = t.isLight() ? t.colors->substrateColor : colorWithAlpha(t.colors->mainTintColor, 0.14);
    s->contentBgInsets = {0, t.L, t.T, t.R};
    s->dropBgShadow = t.colors->dropSubstrateShadow;
    return s;
}

ButtonRef ButtonStyle::mainOfflineStyle() {
    const Theme t;
    auto s = makeButton();
    s->contentInsets = {0, 17, 25, 17};
    s->buttonHeight = 38;
    s->cornerRadius = t.r;
    s->buttonAlignment = KLVButtonContentAlignment::Left;
    s->backgroundColor = makeColor(Color::clearColor());
    // White in two strengths whichever theme is current; the tint is not used here.
    s->backgroundImage = solid(white(0.17));
    s->pressedBackgroundImage = solid(white(0.27));
    s->iconTintColor = white();
    s->pressedIconTintColor = white();
    s->titleAttributes = textAttributes(ztmBoldFontOfSize(12), white());
    return s;
}

ButtonRef ButtonStyle::offlineStyle() {
    const Theme t;
    auto s = makeButton();
    const ColorRef tint = t.colors->mainTintColor;
    s->contentInsets = {0, 30, 33, 30};
    s->dropBgShadow = t.colors->dropSubstrateShadow;
    // The card ends 10 above the bottom and the button 33, which leaves 23 of card below the
    // button; at the top both insets are 0.
    s->contentBgInsets = {0, t.L, 10, t.R};
    s->buttonHeight = 50;
    s->cornerRadius = t.r;
    s->buttonAlignment = KLVButtonContentAlignment::Center;
    s->backgroundColor = makeColor(Color::clearColor());
    s->backgroundImage = solid(colorWithAlpha(tint, 0.1));
    s->pressedBackgroundImage = solid(colorWithAlpha(tint, 0.27));
    s->iconTintColor = tint;
    s->pressedIconTintColor = tint;
    s->titleAttributes = textAttributes(ztmMediumFontOfSize(14), tint);
    s->pressedTitleAttributes = textAttributes(ztmMediumFontOfSize(14), tint);
    s->disabledTitleAttributes = textAttributes(ztmMediumFontOfSize(14), colorWithAlpha(tint, 0.6));
    s->contentBgColor = t.colors->substrateColor;
    return s;
}

ButtonRef ButtonStyle::reportsGrayButtonStyle() {
    const Theme t;
    auto s = makeButton();
    const ColorRef tint = t.colors->mainTintColor;
    s->contentBgColor = t.colors->substrateColor;
    // With gaps of 12 the card is inset by 12 on all four sides, but the button only at left and
    // right. buttonContentInsets then applies the same 12 on each side within the button.
    s->contentBgInsets = t.app->elementInsets();
    s->contentInsets = t.app->elementOnlyHorizontalInsets();
    s->buttonAlignment = KLVButtonContentAlignment::Center;
    s->backgroundColor = makeColor(Color::clearColor());
    s->iconGap = 12;
    s->contentBgCornerType = RectCorner::All;
    s->rounded = true;
    s->buttonContentInsets = t.app->elementInsets();
    s->buttonHeight = t.L + 50 + t.R;
    // Both fills are clear, and the pressed tints and titles equal the normal ones, so none of
    // these fields marks a press.
    s->backgroundImage = solid(Color::clearColor());
    s->pressedBackgroundImage = solid(Color::clearColor());
    s->iconTintColor = tint;
    s->pressedIconTintColor = tint;
    s->titleAttributes = kerned(t.app->buttonTitleFont1(), tint, 0.4);
    s->pressedTitleAttributes = kerned(t.app->buttonTitleFont1(), tint, 0.4);
    return s;
}

ButtonRef ButtonStyle::reportsMainActionButtonStyle() {
    const Theme t;
    auto s = makeButton();
    const double gap = t.app->reportsBaseVerticalGap();
    // On a tall phone a gap of 12 becomes 21 at the bottom (12 * 1.75); elsewhere top and bottom
    // are equal, such as 8 and 8 on a phone of 568.
    s->contentInsets = {gap, t.L, isTallPhone() ? gap * 1.75 : gap, t.R};
    s->buttonHeight = 50;
    s->buttonAlignment = KLVButtonContentAlignment::Center;
    s->backgroundColor = makeColor(Color::clearColor());
    s->iconGap = 10;
    s->cornerRadius = t.r;
    fillWithAccent(*s, t);
    return s;
}

ButtonRef ButtonStyle::addReportOnMainButtonStyle() {
    const Theme t;
    auto s = makeButton();
    s->contentInsets = {0, 2 * t.L, t.L, 2 * t.R};
    s->buttonHeight = 40;
    s->buttonAlignment = KLVButtonContentAlignment::Center;
    s->iconGap = 10;
    s->cornerRadius = t.r;
    s->contentBgColor = t.colors->substrateColor;
    // The button is inset by one more t.L at the left, one more t.R at the right and t.L at the
    // bottom, so the card shows around it there; at the top the two start level.
    s->contentBgInsets = {0, t.L, 0, t.R};
    fillWithAccent(*s, t);
    return s;
}

// Base of the other three tutorial presets: a change to size, insets or paragraph here reaches
// tutorialNextStyle, tutorialNextInMainStyle and tutorialSkipBorderStyle as well.
ButtonRef ButtonStyle::tutorialSkipStyle() {
    const Theme t;
    auto s = makeButton();
    s->contentInsets = {19, t.L, 22, t.R};
    s->buttonHeight = 59;
    s->buttonAlignment = KLVButtonContentAlignment::Center;
    s->backgroundColor = makeColor(Color::clearColor());
    s->iconGap = 0;
    s->cornerRadius = t.r;
    // With no line limit a long title can wrap; the centred paragraph style below then applies to
    // each line.
    s->unlimitedNumberOfLines = true;
    s->titleAlignment = KLVButtonTitleAlignment::Center;
    s->buttonContentInsets = {0, 8, 0, 8};
    s->backgroundImage = solid(white(0.2));
    s->pressedBackgroundImage = solid(white(0.05));
    s->iconTintColor = white();
    s->pressedIconTintColor = white();
    // One paragraph style for both maps.
    const ParagraphStyle paragraph = paragraphStyle(3, TextAlignment::Center);
    s->titleAttributes = textAttributes(ztmMediumFontOfSize(14), white(), paragraph);
    s->pressedTitleAttributes = textAttributes(ztmMediumFontOfSize(14), white(), paragraph);
    return s;
}

ButtonRef ButtonStyle::tutorialNextStyle() {
    auto s = tutorialSkipStyle();
    s->backgroundImage = solid(white());
    s->pressedBackgroundImage = solid(white(0.8));
    // Starts from the skip style's own maps instead of repeating font and paragraph; its white
    // title would not show on the white fill.
    s->titleAttributes = textAttributesWithColor(s->titleAttributes, colorRefWithHex(0x27465A));
    s->pressedTitleAttributes = textAttributesWithColor(s->pressedTitleAttributes, colorRefWithHex(0x27465A));
    return s;
}

ButtonRef ButtonStyle::tutorialNextInMainStyle() {
    auto s = tutorialNextStyle();
    // Replaces only the two fills, with the same pair that gdprStyle uses; the title colour of
    // tutorialNextStyle stays.
    s->backgroundImage = solid(Color::fromHex(0x00FEB5));
    s->pressedBackgroundImage = solid(Color::fromHex(0x2B8A72));
    return s;
}

ButtonRef ButtonStyle::tutorialSkipBorderStyle() {
    auto s = tutorialSkipStyle();
    // Leaves the normal state without a fill image, so the border outlines the button; the pressed
    // fill, white(0.05), is kept from tutorialSkipStyle.
    s->backgroundImage.reset();
    s->borderWidth = 1.5;
    s->borderColor = white(0.14);
    return s;
}

// Holds pointers to the functions, not finished styles, so calling an entry builds a style from
// the theme of that moment. The list is made once, on the first call, and the reference stays
// valid afterwards. A new preset appears here only when it is added by hand, under a name typed to
// match its function.
const std::vector<ButtonStyle::Preset>& ButtonStyle::presets() {
    static const std::vector<Preset> list = {
        {"defaultStyle", &defaultStyle},
        {"lightStyle", &lightStyle},
        {"gdprStyle", &gdprStyle},
        {"mainMoreStyle", &mainMoreStyle},
        {"mainOfflineStyle", &mainOfflineStyle},
        {"offlineStyle", &offlineStyle},
        {"reportsGrayButtonStyle", &reportsGrayButtonStyle},
        {"reportsMainActionButtonStyle", &reportsMainActionButtonStyle},
        {"addReportOnMainButtonStyle", &addReportOnMainButtonStyle},
        {"tutorialSkipStyle", &tutorialSkipStyle},
        {"tutorialNextStyle", &tutorialNextStyle},
        {"tutorialNextInMainStyle", &tutorialNextInMainStyle},
        {"tutorialSkipBorderStyle", &tutorialSkipBorderStyle},
        {"logoutStyle", &logoutStyle},
        {"businessStyle", &businessStyle},
        {"businessInfoStyle", &businessInfoStyle},
    };
    return list;
}

// --- KLVButtonStyle.

KLVButtonStyle::Ref KLVButtonStyle::klv_simpleMapDefaultStyle() {
    // Reads no theme and sets no background image: the white tint stays the same under both colour
    // themes.
    auto s = std::make_shared<KLVButtonStyle>();
    s->contentEdgeInsets = {6, 12, 6, 12};
    s->font = Font::systemFont(11);
    s->tintColor = white();
    return s;
}

KLVButtonStyle::Ref KLVButtonStyle::klv_weatherMapWidgetStyle() {
    const Theme t;
    auto s = std::make_shared<KLVButtonStyle>();
    s->contentEdgeInsets = {6, 12, 6, 12};
    s->font = Font::systemFont(11);
    s->tintColor = t.colors->mainTintColor;
    // Alpha 1.0 under the light theme, 0.9 otherwise, which lets a little of what lies behind show
    // through.
    s->bgImage = solid(colorWithAlpha(t.colors->mainBgColor, t.isLight() ? 1.0 : 0.9));
    return s;
}

}  // namespace kelvra
