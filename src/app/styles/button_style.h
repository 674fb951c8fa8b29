#pragma once
// The look of buttons.
//
// KLVButtonCellStyle: one list button row (the button cell and the button pair cell): the row's
// insets, the button's height and corners, its backgrounds, icon tints and title attributes per
// state, and the optional background card with its shadow.
//
// KLVButtonStyle: a free-standing button outside lists: its content insets, title font, tint and
// normal background. Screens hand a record to klv_applyStyle below, which puts it on a button in
// one call.
//
// Plain records: a default-made one has every number 0, every flag false and every reference none.
// Presets build a new record on every call from the current colour theme and the application
// theme's metrics; a record keeps what it got when the theme switches later, and callers may
// change the record they got without touching other rows.

#include <memory>
#include <optional>
#include <vector>

#include "app/styles/style_values.h"
#include "platform/geometry/geometry.h"
#include "platform/graphics/font.h"
#include "platform/graphics/image.h"

namespace kelvra {

class Button;

// Values of KLVButtonCellStyle::titleAlignment (the platform's text alignment).
namespace KLVButtonTitleAlignment {
constexpr long Left = 0;
constexpr long Center = 1;
constexpr long Right = 2;
constexpr long Natural = 4;
}  // namespace KLVButtonTitleAlignment

// Values of KLVButtonCellStyle::buttonAlignment (the platform's horizontal content alignment).
namespace KLVButtonContentAlignment {
constexpr long Center = 0;
constexpr long Left = 1;
constexpr long Right = 2;
constexpr long Fill = 3;
}  // namespace KLVButtonContentAlignment

class KLVButtonCellStyle {
public:
    using Ref = std::shared_ptr<KLVButtonCellStyle>;

    // The button's frame inside the cell; top and bottom enter the row height, left and right the
    // fitted width.
    EdgeInsets contentInsets;
    // 0: the button fits its title (plus the vertical buttonContentInsets).
    double buttonHeight = 0;
    // Used when above 0 and not rounded.
    double cornerRadius = 0;
    // Title and icon inside the button; top and bottom also bound the icon's height.
    EdgeInsets buttonContentInsets;
    // A capsule: the radius is half the button's height.
    bool rounded = false;
    // Between icon and title: half on each side.
    double iconGap = 0;
    // A title with white space may wrap onto any number of lines.
    bool unlimitedNumberOfLines = false;
    long titleAlignment = KLVButtonTitleAlignment::Left;
    long buttonAlignment = KLVButtonContentAlignment::Center;
    // The whole cell's background.
    ColorRef backgroundColor;
    // None: the icon keeps its own colours.
    ColorRef iconTintColor;
    ColorRef pressedIconTintColor;
    double borderWidth = 0;
    ColorRef borderColor;
    std::optional<Image> backgroundImage;
    std::optional<Image> pressedBackgroundImage;
    TextAttributesRef titleAttributes;
    TextAttributesRef pressedTitleAttributes;
    TextAttributesRef disabledTitleAttributes;
    // The card behind the button.
    ColorRef contentBgColor;
    EdgeInsets contentBgInsets;
    // RectCorner bits, unless the view model names its own.
    unsigned contentBgCornerType = 0;
    bool dropBgShadow = false;

    static Ref defaultStyle();
    static Ref lightStyle();
    static Ref gdprStyle();
    static Ref mainMoreStyle();
    static Ref mainOfflineStyle();
    static Ref offlineStyle();
    static Ref reportsGrayButtonStyle();
    static Ref reportsMainActionButtonStyle();
    static Ref addReportOnMainButtonStyle();
    static Ref tutorialSkipStyle();
    static Ref tutorialNextStyle();
    static Ref tutorialNextInMainStyle();
    static Ref tutorialSkipBorderStyle();
    // The profile screens: log-out and remove-business, make-business, and the "?" beside it.
    static Ref logoutStyle();
    static Ref businessStyle();
    static Ref businessInfoStyle();

    struct Preset {
        const char* name;
        Ref (*make)();
    };
    // Every preset above with its name, in the order above.
    static const std::vector<Preset>& presets();
};

class KLVButtonStyle {
public:
    using Ref = std::shared_ptr<KLVButtonStyle>;

    EdgeInsets contentEdgeInsets;
    std::optional<Font> font;
    // The normal title colour, the image's tint and the button's tint.
    ColorRef tintColor;
    std::optional<Image> bgImage;

    // White title on a clear background.
    static Ref klv_simpleMapDefaultStyle();
    // The reload button of the weather map widget.
    static Ref klv_weatherMapWidgetStyle();
};

}  // namespace kelvra
