/*
 * Makes preconfigured buttons and applies styles to existing ones. The helpers in the unnamed
 * namespace do the shared work: creating a custom button, setting colours and images for the
 * normal and active states, and measuring a title to derive a frame. The public factories combine
 * them with particular fonts, artwork and margins. Some return a button already sized to its
 * content, others a given or 1 x 1 frame that the caller has to replace. Missing fonts and images
 * are tolerated by the helpers.
 */
#include "app/ui_foundation/standard_buttons.h"

#include <string>

#include "app/ui_foundation/attributed_strings.h"
#include "app/ui_foundation/button_images.h"
#include "app/styles/fonts.h"
#include "platform/foundation/localized_strings.h"
#include "platform/graphics/text_layout.h"

namespace kelvra {
namespace {

// The states that share one "active" look. The setters below loop over them, so a state added here
// reaches titles, images and backgrounds alike.
constexpr unsigned kActiveStates[] = {ControlState::Highlighted, ControlState::Selected};

// Cap insets: the border of the artwork that keeps its size while the middle is stretched, or
// tiled for the social buttons, to fill the frame.
const EdgeInsets kStandardCaps(6, 5, 6, 5);
const EdgeInsets kSocialCaps(10, 50, 10, 10);

// The size of the text on one line in the font, as the phone's sizeWithAttributes measures it.
Size textSize(std::string_view text, const Font& font) {
    TextAttributes attributes;
    attributes.font = font;
    // The unlimited extent in both directions keeps the text from wrapping, so the width is that
    // of the unbroken text.
    return measureText(AttributedString(text, attributes), Size(kUnlimitedTextExtent, kUnlimitedTextExtent)).size;
}

std::optional<Image> builtIn(std::string_view name, const EdgeInsets& caps, ImageResizingMode mode) {
    auto image = Image::named(name);
    // Artwork that cannot be found yields no image, which the callers pass on as an empty
    // background.
    if (!image) return std::nullopt;
    return image->resizable(caps, mode);
}

std::optional<Image> standardBackground(std::string_view name) {
    return builtIn(name, kStandardCaps, ImageResizingMode::Stretch);
}

std::shared_ptr<Button> customButton(const Rect& frame) {
    auto button = Button::withType(Button::Type::Custom);
    button->setFrame(frame);
    return button;
}

// The normal colour goes to the normal state and the other one to both active states, so a
// selected button looks the same as a pressed one.
void setTitleColors(Button& button, const Color& normal, const Color& active) {
    button.setTitleColor(normal, ControlState::Normal);
    for (unsigned state : kActiveStates) button.setTitleColor(active, state);
}

void setBackgroundImages(Button& button, const std::optional<Image>& normal, const std::optional<Image>& active) {
    button.setBackgroundImage(normal, ControlState::Normal);
    for (unsigned state : kActiveStates) button.setBackgroundImage(active, state);
}

void setImages(Button& button, const std::optional<Image>& normal, const std::optional<Image>& active) {
    button.setImage(normal, ControlState::Normal);
    for (unsigned state : kActiveStates) button.setImage(active, state);
}

void setFont(Button& button, const std::optional<Font>& font) {
    // Without a font the label keeps its current one, and code that measures the title reads that
    // same font back from the label.
    if (font) button.titleLabel().setFont(*font);
}

// White background, black titles turning blue.
std::shared_ptr<Button> whiteButton(const Rect& frame, const std::optional<Font>& font) {
    auto button = customButton(frame);
    setFont(*button, font);
    button->setBackgroundColor(Color::whiteColor());
    setTitleColors(*button, Color::blackColor(), Color::blueColor());
    return button;
}

// A titled button framed at its text size plus the margins.
std::shared_ptr<Button> titledButton(std::string_view title, const std::optional<Font>& font, Size margins) {
    // The font comes first, because the title is measured with whatever font the label really has.
    // A text of 60 x 17 with margins of 20 x 20 gives a frame of 80 x 37.
    auto button = customButton(Rect());
    setFont(*button, font);
    button->setTitle(std::string(title), ControlState::Normal);
    const Size size = textSize(title, button->titleLabel().font());
    button->setFrame(Rect(0, 0, size.width + margins.width, size.height + margins.height));
    return button;
}

// Framed at the normal image's size.
std::shared_ptr<Button> imageButton(std::string_view normal, std::optional<std::string_view> active) {
    auto button = customButton(Rect());
    const auto image = Image::named(normal);
    if (active) {
        setImages(*button, image, Image::named(*active));
    } else {
        // Without an active image only the normal state is set; the other states get no picture of
        // their own here.
        button->setImage(image, ControlState::Normal);
    }
    // If the normal image is missing, the frame stays the empty rectangle the button was created
    // with.
    if (image) button->setFrame(Rect(Point(), image->size()));
    return button;
}

std::shared_ptr<Button> socialButton(std::string_view actionKey, std::string_view serviceKey, std::string_view normal,
                                     std::string_view active, double width) {
    // Both keys are localized here, so sbButtonWithAction receives finished texts and does no
    // lookup itself. The backgrounds are tiled, unlike the stretched standard ones.
    return sbButtonWithAction(localizedString(actionKey), localizedString(serviceKey),
                              builtIn(normal, kSocialCaps, ImageResizingMode::Tile),
                              builtIn(active, kSocialCaps, ImageResizingMode::Tile), width);
}

}  // namespace

void setBackgroundColor(Button& button, const Color& color, unsigned state) {
    // The image is made for the bounds at the moment of the call: give the button its frame first,
    // and call again if it is resized.
    button.setBackgroundImage(buttonBackgroundImage(color, button.bounds()), state);
}

void setBackgroundColor(Button& button, const Color& color, Size size, unsigned state) {
    // Takes the size from the caller, which suits a button that has no frame yet.
    button.setBackgroundImage(buttonBackgroundImage(color, size), state);
}

void klv_applyStyle(Button& button, const EdgeInsets& contentEdgeInsets, const std::optional<Font>& font,
                    const std::optional<Color>& tintColor, const std::optional<Image>& bgImage) {
    button.setContentEdgeInsets(contentEdgeInsets);
    // Unlike the factories' font helper, a missing font resets the label to the 17-point system
    // font instead of leaving it alone, so restyling a button does not keep the previous font.
    button.titleLabel().setFont(font ? *font : Font::systemFont(17));
    // One colour drives the title, the image and the button itself. None is passed on as none, and
    // so is a missing background image, so an earlier style's values are replaced too. Title
    // colour and background are set for the normal state only.
    button.setTitleColor(tintColor, ControlState::Normal);
    button.imageView().setTintColor(tintColor);
    button.setTintColor(tintColor);
    button.setBackgroundImage(bgImage, ControlState::Normal);
}

void klv_applyStyle(Button& button, const KLVButtonStyle& style) {
    // Unpacks the style into the overload above; the tint is dereferenced only when the style has
    // one.
    klv_applyStyle(button, style.contentEdgeInsets, style.font,
                   style.tintColor ? std::optional<Color>(*style.tintColor) : std::nullopt, style.bgImage);
}

void adjustSizeForActivity(Button& button) {
    // The fitting happens once, before the insets are computed and set; the button is not fitted
    // again afterwards.
    button.sizeToFit();
    const auto image = button.imageView().image();
    // A button without an image counts as having an image of zero size, so the insets then depend
    // on the title alone.
    const Size imageSize = image ? image->size() : Size();
    const Size titleSize = textSize(button.titleLabel().text(), button.titleLabel().font());
    const KLVActivityInsets insets = activityInsets(imageSize, titleSize);
    button.setTitleEdgeInsets(insets.titleEdgeInsets);
    button.setImageEdgeInsets(insets.imageEdgeInsets);
    button.setContentEdgeInsets(insets.contentEdgeInsets);
}

std::shared_ptr<Button> sbButtonForFeedWithFontSize(const std::optional<Font>& font) {
    // The 1 x 1 frame is a placeholder; the caller must set the real one. Titles that do not fit
    // are cut with an ellipsis at the end.
    auto button = whiteButton(Rect(0, 0, 1, 1), font);
    button->titleLabel().setLineBreakMode(LineBreakMode::TruncatingTail);
    return button;
}

std::shared_ptr<Button> sbBlueButtonWithFontSize(const std::optional<Font>& font) {
    auto button = customButton(Rect(0, 0, 1, 1));
    setFont(*button, font);
    button->titleLabel().setLineBreakMode(LineBreakMode::TruncatingTail);
    button->setBackgroundColor(Color::blueColor());
    // The title keeps the same light gray in the normal, highlighted and selected states, so it
    // gives no sign of a press.
    setTitleColors(*button, Color::lightGrayColor(), Color::lightGrayColor());
    return button;
}

// Passes no font, so the title label keeps its default.
std::shared_ptr<Button> sbGrayButtonWithFrame(const Rect& frame) { return whiteButton(frame, std::nullopt); }

std::shared_ptr<Button> sbTutorialButtonWithFrame(const Rect& frame) {
    return whiteButton(frame, ztmBoldFontOfSize(12));
}

std::shared_ptr<Button> sbStandardButtonWithTitle(std::string_view title) {
    // Sized from its title at creation. A title changed later does not alter the frame, so the
    // caller has to resize the button.
    auto button = titledButton(title, ztmFontOfSize(14), Size(20, 20));
    setBackgroundImages(*button, standardBackground("defaultButtonBg.png"), standardBackground("defaultButtonBgActive.png"));
    setTitleColors(*button, Color::blackColor(), Color::blueColor());
    return button;
}

std::shared_ptr<Button> sbStandardButtonWithFrame(const Rect& frame) {
    // Same look as the titled variant, but the frame is the caller's and neither a title nor a
    // font is set.
    auto button = customButton(frame);
    setBackgroundImages(*button, standardBackground("defaultButtonBg.png"), standardBackground("defaultButtonBgActive.png"));
    setTitleColors(*button, Color::blackColor(), Color::blueColor());
    return button;
}

std::shared_ptr<Button> sbBlueBorderButtonWithTitle(std::string_view title) {
    auto button = titledButton(title, ztmFontOfSize(14), Size(20, 20));
    // The artwork that marks the standard button as active is the resting look here; the active
    // states switch to a different background with white titles.
    setBackgroundImages(*button, standardBackground("defaultButtonBgActive.png"),
                        standardBackground("whiteBorderedBlueBgButton"));
    setTitleColors(*button, Color::blueColor(), Color::whiteColor());
    return button;
}

std::shared_ptr<Button> sbWhiteBorderButtonWithTitle(std::string_view title) {
    // Tighter than the other titled buttons: a text of 50 x 15 becomes a button of 60 x 27.
    auto button = titledButton(title, ztmFontOfSize(12), Size(10, 12));
    setBackgroundImages(*button, standardBackground("whiteBorderButtonBg.png"),
                        standardBackground("whiteBorderButtonBgActive.png"));
    setTitleColors(*button, Color::whiteColor(), Color::fromHex(0x7997DA));
    return button;
}

std::shared_ptr<Button> sbSettingsButtonWithFrame(const Rect& frame) {
    auto button = customButton(frame);
    button->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
    setFont(*button, ztmFontOfSize(17));
    // The background is set for the normal state only; pressing shows through the title colour and
    // the icon, which do have active variants.
    button->setBackgroundImage(standardBackground("settingsButtonBg.png"), ControlState::Normal);
    setTitleColors(*button, Color::blackColor(), Color::blueColor());
    setImages(*button, Image::named("icon_settings.png"), Image::named("icon_settings_act.png"));
    return button;
}

std::shared_ptr<Button> sbThreeDotsButton() { return imageButton("3dots.png", "3dots_act.png"); }
std::shared_ptr<Button> sbGearButton() { return imageButton("gear.png", "gear_act.png"); }
// Has no active image, so only the normal state receives one.
std::shared_ptr<Button> sbSelectButton() { return imageButton("icon_select_noact.png", std::nullopt); }

std::shared_ptr<Button> sbFacebookButtonWithWidth(double width) {
    // The Russian phrases are lookup keys for the localized strings, not fixed titles; changing
    // one here means changing it in the string tables as well.
    return socialButton("Войти с", "Facebook", "main_button_facebook_noact.png", "main_button_facebook_act.png", width);
}

std::shared_ptr<Button> sbFacebookInviteButtonWithWidth(double width) {
    // Differs from the sign-in button in the action phrase alone; the artwork is shared. The
    // Vkontakte pair below works the same way.
    return socialButton("Пригласить из", "Facebook", "main_button_facebook_noact.png", "main_button_facebook_act.png",
                        width);
}

std::shared_ptr<Button> sbVkontakteButtonWithWidth(double width) {
    return socialButton("Войти с", "Вконтакте", "main_button_vkontakte_noact.png", "main_button_vkontakte_act.png",
                        width);
}

std::shared_ptr<Button> sbVkontakteInviteButtonWithWidth(double width) {
    return socialButton("Пригласить из", "Вконтакте", "main_button_vkontakte_noact.png",
                        "main_button_vkontakte_act.png", width);
}

std::shared_ptr<Button> sbButtonWithAction(std::string_view action, std::string_view service,
                                           const std::optional<Image>& backgroundImage,
                                           const std::optional<Image>& highlightedBackgroundImage, double width) {
    // The height is fixed at 48; only the width is the caller's.
    auto button = customButton(Rect(0, 0, width, 48));
    setBackgroundImages(*button, backgroundImage, highlightedBackgroundImage);
    // The action and the space between carry the regular face, the service the bold one: every
    // character has a font, also when one text contains the other.
    auto title = [&](const Color& color) {
        TextAttributes regular;
        regular.font = ztmFontOfSize(16);
        regular.foregroundColor = color;
        // Copied after the colour is set, so both parts of the title share it and differ only in
        // the font.
        TextAttributes bold = regular;
        bold.font = ztmBoldFontOfSize(16);
        AttributedString text(std::string(action) + " ", regular);
        text.append(service, bold);
        return text;
    };
    // The colour is part of the attributed text, so each state needs a complete title of its own;
    // the highlighted one is the same white at 80 percent opacity.
    button->setAttributedTitle(title(Color::whiteColor()), ControlState::Normal);
    button->setAttributedTitle(title(Color::whiteColor().withAlpha(0.8)), ControlState::Highlighted);
    button->setTitleEdgeInsets(EdgeInsets(0, 48, 0, 0));
    return button;
}

std::shared_ptr<Button> sbButtonWithTitle(std::string_view title, const std::optional<Image>& icon,
                                          const std::optional<Image>& iconHighlighted) {
    auto button = customButton(Rect());
    setFont(*button, ztmFontOfSize(13));
    button->setTitle(std::string(title), ControlState::Normal);
    button->setTitleColor(Color::whiteColor(), ControlState::Normal);
    button->setTitleColor(Color::whiteColor().withAlpha(0.8), ControlState::Highlighted);
    button->setImage(icon, ControlState::Normal);
    // A missing highlighted icon leaves that state unset instead of assigning an empty image to
    // it.
    if (iconHighlighted) button->setImage(iconHighlighted, ControlState::Highlighted);
    // The last inset is 6 without an icon and 0 with one.
    button->setTitleEdgeInsets(EdgeInsets(0, 8, 0, icon ? 0 : 6));
    // Measured after the font and title are set, with the label's actual font. A text of 60 x 16
    // with an icon 20 wide gives 60 + 20 + 20 = 100 by 26, and without an icon 80 by 26. The
    // icon's height does not count, so a tall icon does not make the button taller.
    const Size text = textSize(title, button->titleLabel().font());
    const double iconWidth = icon ? icon->size().width : 0;
    const Point origin = button->frame().origin;
    button->setFrame(Rect(origin.x, origin.y, text.width + iconWidth + 20, text.height + 10));
    return button;
}

}  // namespace kelvra
