/*
 * Fills the two colour themes with their values and prints a theme as text. Each accessor makes
 * its theme on the first call and hands out the same constant object from then on, so readers
 * share it without locking. The constructors assign in a fixed order because some colours are
 * computed from fields set a few lines earlier. The printing operator goes through the fields one
 * by one and is the place to extend when a field is added.
 */
#include "app/styles/color_theme.h"

#include <ostream>

#include "platform/foundation/device_profile.h"

namespace kelvra {

// The language runs the initialisation of a local static once, even when several threads arrive
// together; the later ones wait for it. The object is const, so nobody can change a theme under
// its readers.
std::shared_ptr<const KLVColorTheme> KLVColorTheme::mainColorTheme() {
    static const std::shared_ptr<const KLVColorTheme> theme = std::make_shared<const KLVMainColorTheme>();
    return theme;
}

// The device profile is read while this object is being made, so a profile that changes after the
// first call no longer affects the status bar style.
std::shared_ptr<const KLVColorTheme> KLVColorTheme::lightColorTheme() {
    static const std::shared_ptr<const KLVColorTheme> theme = std::make_shared<const KLVLightColorTheme>();
    return theme;
}

KLVMainColorTheme::KLVMainColorTheme() {
    accentColor = colorRefWithHex(0x00FEB5);
    textOnAccentColor = makeColor(Color::blackColor());
    darkBlueTextColor = colorRefWithHex(0x27465A);
    mainBlueColor = colorRefWithHex(0x2A4559);
    darkBlueColor = colorRefWithHex(0x203240);
    mainOrangeColor = colorRefWithHex(0xFFB843);
    // Takes over the reference and not just the value: both fields point to one colour object,
    // which the printing operator below reports. solidNavigationBarColor has the same hex value
    // but is made by a call of its own.
    bgColor = mainBlueColor;
    solidNavigationBarColor = colorRefWithHex(0x2A4559);
    type = KLVColorThemeType::Main;
    statusBarStyle = KLVStatusBarStyle::LightContent;
    keyboardAppearance = KLVKeyboardAppearance::Dark;
    mainTintColor = makeColor(Color::whiteColor());
    tintPaleColor = colorRefWithHex(0x8DC6E0);
    mainBgColor = colorRefWithHex(0x27465A);
    mainBgColor2 = colorRefWithHex(0x2C5D72);
    // Needs mainTintColor from above, as does legendSeparatorColor further down; moved before it,
    // these would be computed from an empty reference.
    substrateColor = colorWithAlpha(mainTintColor, 0.07);
    dropSubstrateShadow = false;
    // This theme casts no shadow: opacity and radius are 0 and substrateShadowColor stays none, as
    // do the two additional substrate colours.
    substrateShadowOpacity = 0;
    substrateShadowRadius = 0;
    // A clear colour and not none: the separator is invisible here, yet readers still get a
    // colour.
    contentSeparatorColor = makeColor(Color::clearColor());
    mainLightBgColor = colorRefWithHex(0x307489);
    sideMenuBgColor = colorRefWithHex(0x003D52);
    sideMenuBgColor2 = colorRefWithHex(0x142835);
    blurEffectStyle = KLVBlurEffectStyle::Dark;
    legendSeparatorColor = colorWithAlpha(mainTintColor, 0.1);
    mainAccentColor = colorRefWithHex(0x00FEB5);
    spotHeaderInfoIcon = imageNamed("spot_header_info_icon");
    forecastWaterColor = makeColor(Color::fromHex(0x175D8D, 0.9));
    forecastSnowColor = makeColor(Color::fromHex(0xFFFFFF, 0.6));
    checkboxColor = makeColor(Color::blackColor().withAlpha(0.22));
    closeButtonBgColor = makeColor(Color::withWhite(0, 0.19));
}

KLVLightColorTheme::KLVLightColorTheme() {
    // This field and the seven after it, down to solidNavigationBarColor, have the same values as
    // in the main theme, so bgColor is dark blue here as well. What differs between the themes
    // starts at type; for the background that follows the theme use mainBgColor.
    accentColor = colorRefWithHex(0x00FEB5);
    textOnAccentColor = makeColor(Color::blackColor());
    darkBlueTextColor = colorRefWithHex(0x27465A);
    mainBlueColor = colorRefWithHex(0x2A4559);
    darkBlueColor = colorRefWithHex(0x203240);
    mainOrangeColor = colorRefWithHex(0xFFB843);
    bgColor = mainBlueColor;
    solidNavigationBarColor = colorRefWithHex(0x2A4559);
    type = KLVColorThemeType::Light;
    // Version 12 gives Default (0), version 13 and later DarkContent (3).
    statusBarStyle = DeviceProfile::current().systemMajorVersion() >= 13 ? KLVStatusBarStyle::DarkContent
                                                                         : KLVStatusBarStyle::Default;
    keyboardAppearance = KLVKeyboardAppearance::Light;
    mainTintColor = darkerBy(colorRefWithHex(0x27465A), 1);
    tintPaleColor = colorRefWithHex(0x758B9B);
    mainBgColor = makeColor(Color::whiteColor());
    mainBgColor2 = makeColor(Color::whiteColor());
    substrateColor = makeColor(Color::whiteColor());
    additionalSubstrateColor = colorRefWithHex(0xEDEDED);
    additionalSubstrateColor2 = colorRefWithHex(0xF2F2F2);
    dropSubstrateShadow = true;
    substrateShadowOpacity = 1.0;
    substrateShadowRadius = 4.0;
    substrateShadowColor = colorRefWithHex(0xC6C6C6);
    contentSeparatorColor = colorRefWithHex(0xEBEBEB);
    mainLightBgColor = makeColor(Color::whiteColor());
    sideMenuBgColor = makeColor(Color::whiteColor());
    sideMenuBgColor2 = makeColor(Color::whiteColor());
    blurEffectStyle = KLVBlurEffectStyle::ExtraLight;
    legendSeparatorColor = colorWithAlpha(mainTintColor, 0.1);
    mainAccentColor = colorRefWithHex(0x0081F6);
    spotHeaderInfoIcon = imageNamed("spot_header_info_icon_lght");
    forecastWaterColor = makeColor(Color::fromHex(0x56CCF2, 0.7));
    // Translucent black, because the white that the main theme uses would not show on this theme's
    // white backgrounds.
    forecastSnowColor = makeColor(Color::blackColor().withAlpha(0.15));
    // Derived from substrateColor, which must already be set.
    checkboxColor = darkerBy(substrateColor, 9);
    closeButtonBgColor = makeColor(Color::clearColor());
}

std::ostream& operator<<(std::ostream& os, const KLVColorTheme& t) {
    using styles::describe;
    auto line = [&os](const char* name, const std::string& value) { os << "  " << name << " " << value << "\n"; };
    line("type", std::to_string(t.type));
    line("dropSubstrateShadow", t.dropSubstrateShadow ? "yes" : "no");
    line("accentColor", describe(t.accentColor));
    line("textOnAccentColor", describe(t.textOnAccentColor));
    line("darkBlueTextColor", describe(t.darkBlueTextColor));
    line("mainBlueColor", describe(t.mainBlueColor));
    line("darkBlueColor", describe(t.darkBlueColor));
    line("mainOrangeColor", describe(t.mainOrangeColor));
    // Compares references, not colour values: the note appears only if both fields hold the same
    // object, and an equal colour made separately does not get it.
    line("bgColor", describe(t.bgColor) + (t.bgColor && t.bgColor == t.mainBlueColor ? " (the mainBlueColor object)" : ""));
    line("solidNavigationBarColor", describe(t.solidNavigationBarColor));
    line("statusBarStyle", std::to_string(t.statusBarStyle));
    line("keyboardAppearance", std::to_string(t.keyboardAppearance));
    line("mainTintColor", describe(t.mainTintColor));
    line("tintPaleColor", describe(t.tintPaleColor));
    line("mainBgColor", describe(t.mainBgColor));
    line("mainBgColor2", describe(t.mainBgColor2));
    line("substrateColor", describe(t.substrateColor));
    // In the main theme this field, the next one and substrateShadowColor are none and are still
    // passed on, so describe has to accept an empty reference.
    line("additionalSubstrateColor", describe(t.additionalSubstrateColor));
    line("additionalSubstrateColor2", describe(t.additionalSubstrateColor2));
    line("substrateShadowOpacity", describe(t.substrateShadowOpacity));
    line("substrateShadowRadius", describe(t.substrateShadowRadius));
    line("substrateShadowColor", describe(t.substrateShadowColor));
    line("contentSeparatorColor", describe(t.contentSeparatorColor));
    line("mainLightBgColor", describe(t.mainLightBgColor));
    line("sideMenuBgColor", describe(t.sideMenuBgColor));
    line("sideMenuBgColor2", describe(t.sideMenuBgColor2));
    line("blurEffectStyle", std::to_string(t.blurEffectStyle));
    line("legendSeparatorColor", describe(t.legendSeparatorColor));
    line("mainAccentColor", describe(t.mainAccentColor));
    line("spotHeaderInfoIcon", describe(t.spotHeaderInfoIcon));
    line("forecastWaterColor", describe(t.forecastWaterColor));
    line("forecastSnowColor", describe(t.forecastSnowColor));
    line("checkboxColor", describe(t.checkboxColor));
    line("closeButtonBgColor", describe(t.closeButtonBgColor));
    return os;
}

}  // namespace kelvra
