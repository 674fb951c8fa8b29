#pragma once
// Standard buttons: a solid background colour per control state, a button style's four values
// applied in one call, an image stacked above the title, and the application's older standard
// buttons (feed, settings, tutorial and social sign-in buttons) made in one call each.
//
// Factory buttons are custom buttons. Unless said otherwise their per-state values are set for
// the normal, highlighted and selected states; built-in background images are stretchable with
// caps (6, 5, 6, 5); a built-in image that does not exist is simply left out. Main thread only.

#include <memory>
#include <optional>
#include <string_view>

#include "app/styles/button_style.h"
#include "platform/geometry/color.h"
#include "platform/geometry/geometry.h"
#include "platform/graphics/font.h"
#include "platform/graphics/image.h"
#include "platform/ui/button.h"

namespace kelvra {

// --- On any button.

// The state's background image becomes a plain view of the button's bounds (10 × 10 points while
// the bounds are empty) with the colour as background, rendered at scale 1.
void setBackgroundColor(Button& button, const Color& color, unsigned state);
// The same with a view of the given size.
void setBackgroundColor(Button& button, const Color& color, Size size, unsigned state);

// Applies a button style, in this order: the content insets; the title label's font (none: the
// system font at 17 points, what a label shows without a font); the normal title colour, the
// image view's tint and the button's tint (none: each goes back to its default); the normal
// background image (none clears it). The style record itself lives in the style catalogue, which
// passes its four values here.
void klv_applyStyle(Button& button, const EdgeInsets& contentEdgeInsets, const std::optional<Font>& font,
                    const std::optional<Color>& tintColor, const std::optional<Image>& bgImage);
// A style record's values put on the button the same way.
void klv_applyStyle(Button& button, const KLVButtonStyle& style);

// Puts the image above the title: the button sizes itself to fit, then takes the insets of
// activityInsets (button_images.h) for its current image's size and its title's size in the title
// label's font.
void adjustSizeForActivity(Button& button);

// --- Factory buttons.

// 1 × 1, white background, the font (none: the platform's) truncating the tail; titles black,
// blue when highlighted or selected.
std::shared_ptr<Button> sbButtonForFeedWithFontSize(const std::optional<Font>& font);
// 1 × 1, blue background, the font truncating the tail; titles light grey.
std::shared_ptr<Button> sbBlueButtonWithFontSize(const std::optional<Font>& font);
// The frame, white background, the platform's font; titles black / blue.
std::shared_ptr<Button> sbGrayButtonWithFrame(const Rect& frame);
// The frame, white background, bold 12; titles black / blue.
std::shared_ptr<Button> sbTutorialButtonWithFrame(const Rect& frame);
// The title in regular 14, framed at its text size plus 20 each way; "defaultButtonBg.png" /
// "defaultButtonBgActive.png"; titles black / blue.
std::shared_ptr<Button> sbStandardButtonWithTitle(std::string_view title);
// The frame with the standard backgrounds and the platform's font; titles black / blue.
std::shared_ptr<Button> sbStandardButtonWithFrame(const Rect& frame);
// As sbStandardButtonWithTitle with "defaultButtonBgActive.png" / "whiteBorderedBlueBgButton"
// and titles blue / white.
std::shared_ptr<Button> sbBlueBorderButtonWithTitle(std::string_view title);
// Regular 12, text width + 10 by text height + 12; "whiteBorderButtonBg.png" /
// "whiteBorderButtonBgActive.png"; titles white / 0x7997DA.
std::shared_ptr<Button> sbWhiteBorderButtonWithTitle(std::string_view title);
// The frame, content aligned left, regular 17, "settingsButtonBg.png" for the normal state only,
// titles black / blue, image "icon_settings.png" / "icon_settings_act.png".
std::shared_ptr<Button> sbSettingsButtonWithFrame(const Rect& frame);
// Image-only buttons framed at their normal image's size: "3dots.png" / "3dots_act.png",
// "gear.png" / "gear_act.png", and "icon_select_noact.png" (normal only).
std::shared_ptr<Button> sbThreeDotsButton();
std::shared_ptr<Button> sbGearButton();
std::shared_ptr<Button> sbSelectButton();

// Social sign-in and invite buttons: sbButtonWithAction with the localised action ("Войти с" or
// "Пригласить из") and service ("Facebook" or "Вконтакте"), and the service's background images
// ("main_button_<service>_noact.png" / "_act.png") tiled with caps (10, 50, 10, 10).
std::shared_ptr<Button> sbFacebookButtonWithWidth(double width);
std::shared_ptr<Button> sbFacebookInviteButtonWithWidth(double width);
std::shared_ptr<Button> sbVkontakteButtonWithWidth(double width);
std::shared_ptr<Button> sbVkontakteInviteButtonWithWidth(double width);

// A width × 48 button with the backgrounds (normal / highlighted and selected) and the attributed
// title "<action> <service>": the action in regular 16, the service in bold 16, white (white at
// 0.8 when highlighted); the title inset 48 from the left, where the background shows the
// service's logo.
std::shared_ptr<Button> sbButtonWithAction(std::string_view action, std::string_view service,
                                           const std::optional<Image>& backgroundImage,
                                           const std::optional<Image>& highlightedBackgroundImage, double width);

// A title in regular 13, white (0.8 when highlighted), with an icon and, when given, a
// highlighted icon; title insets (0, 8, 0, 6 without icon else 0); framed at the origin as wide as
// the title's bounding width + the icon's width + 20 and as high as its bounding height + 10.
std::shared_ptr<Button> sbButtonWithTitle(std::string_view title, const std::optional<Image>& icon,
                                          const std::optional<Image>& iconHighlighted);

}  // namespace kelvra
