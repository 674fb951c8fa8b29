#pragma once
// The two colour themes: the main theme (dark blue with white content) and the light theme (white
// with dark blue content). A colour theme is a plain record of named colours and a few platform
// appearance settings; its two instances are made once and never changed afterwards, so readers
// on any thread treat them as constants. Which one is in use is the application theme's business.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>

#include "app/styles/style_values.h"
#include "platform/graphics/image.h"

namespace kelvra {

// Status bar styles of the platform.
namespace KLVStatusBarStyle {
constexpr int Default = 0;
constexpr int LightContent = 1;
constexpr int DarkContent = 3;
}  // namespace KLVStatusBarStyle

// Keyboard appearances of the platform.
namespace KLVKeyboardAppearance {
constexpr int Default = 0;
constexpr int Dark = 1;
constexpr int Light = 2;
}  // namespace KLVKeyboardAppearance

// Blur styles of the platform.
namespace KLVBlurEffectStyle {
constexpr int ExtraLight = 0;
constexpr int Light = 1;
constexpr int Dark = 2;
}  // namespace KLVBlurEffectStyle

// The value of `type`.
namespace KLVColorThemeType {
constexpr unsigned Main = 0;
constexpr unsigned Light = 1;
}  // namespace KLVColorThemeType

class KLVColorTheme {
public:
    virtual ~KLVColorTheme() = default;

    // The one instance of each theme in the process, made on first use (safe from any thread).
    static std::shared_ptr<const KLVColorTheme> mainColorTheme();
    static std::shared_ptr<const KLVColorTheme> lightColorTheme();

    // Fields a theme does not set stay false, 0 or none.
    bool dropSubstrateShadow = false;
    ColorRef accentColor;
    ColorRef textOnAccentColor;
    ColorRef darkBlueTextColor;
    ColorRef mainBlueColor;
    ColorRef darkBlueColor;
    ColorRef mainOrangeColor;
    ColorRef bgColor;
    ColorRef solidNavigationBarColor;
    unsigned type = KLVColorThemeType::Main;
    int statusBarStyle = KLVStatusBarStyle::Default;
    int keyboardAppearance = KLVKeyboardAppearance::Default;
    ColorRef mainTintColor;
    ColorRef tintPaleColor;
    ColorRef mainBgColor;
    ColorRef mainBgColor2;
    ColorRef substrateColor;
    ColorRef additionalSubstrateColor;
    ColorRef additionalSubstrateColor2;
    double substrateShadowOpacity = 0;
    double substrateShadowRadius = 0;
    ColorRef substrateShadowColor;
    ColorRef contentSeparatorColor;
    ColorRef mainLightBgColor;
    ColorRef sideMenuBgColor;
    ColorRef sideMenuBgColor2;
    int blurEffectStyle = KLVBlurEffectStyle::ExtraLight;
    ColorRef legendSeparatorColor;
    ColorRef mainAccentColor;
    std::optional<Image> spotHeaderInfoIcon;
    ColorRef forecastWaterColor;
    ColorRef forecastSnowColor;
    ColorRef checkboxColor;
    ColorRef closeButtonBgColor;
};

// Fields are filled in the order of their table, so derived values see what they derive from.
class KLVMainColorTheme : public KLVColorTheme {
public:
    KLVMainColorTheme();
};

class KLVLightColorTheme : public KLVColorTheme {
public:
    // The status bar style follows the operating-system version of the device profile in force.
    KLVLightColorTheme();
};

// Every field, one per line, indented by two blanks.
std::ostream& operator<<(std::ostream& os, const KLVColorTheme& theme);

}  // namespace kelvra
