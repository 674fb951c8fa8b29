/*
 * Assembles the style record of the feedback button from the current themes: paddings and corner
 * radius from the app theme, colours from the colour theme, with a separate background and title
 * for the pressed state.
 */
#include "app/settings/cells/klv_feedback_button_style.h"

#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/fonts.h"
#include "app/styles/images.h"

namespace kelvra {

namespace {

TextAttributesRef feedbackTitleAttributes(const ColorRef& color) {
    // Copied first, so the letter spacing is not written into the record that textAttributes
    // returned.
    auto attributes = std::make_shared<TextAttributes>(*textAttributes(ztmMediumFontOfSize(14), color));
    attributes->kern = 0.4;
    return attributes;
}

}  // namespace

KLVButtonCellStyle::Ref KLVFeedbackButtonCellStyle::feedbackStyle() {
    const auto app = KLVAppTheme::defaultTheme();
    const auto colors = KLVAppTheme::colorTheme();
    const double left = app->screenLeftPadding();
    auto s = std::make_shared<KLVButtonCellStyle>();
    // The left padding also below the button.
    s->contentInsets = {25, 2 * left, 2 * left, 2 * app->screenRightPadding()};
    s->buttonHeight = 50;
    s->buttonAlignment = KLVButtonContentAlignment::Center;
    s->backgroundColor = makeColor(Color::clearColor());
    s->cornerRadius = app->contentCornerRadius();
    // The 12.5 above and below leave 25 of the 50-point height for the title.
    s->buttonContentInsets = {12.5, 5, 12.5, 5};
    s->backgroundImage = imageWithColor(colorOrBlack(colors->substrateColor));
    s->pressedBackgroundImage = imageWithColor(colorOrBlack(colorWithAlpha(colors->darkBlueTextColor, 0.5)));
    // Pressing keeps the tint and lowers its opacity from 0.9 to 0.7.
    s->titleAttributes = feedbackTitleAttributes(colorWithAlpha(colors->mainTintColor, 0.9));
    s->pressedTitleAttributes = feedbackTitleAttributes(colorWithAlpha(colors->mainTintColor, 0.7));
    return s;
}

}  // namespace kelvra
