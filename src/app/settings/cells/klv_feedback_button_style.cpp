#include "app/settings/cells/klv_feedback_button_style.h"

#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/fonts.h"
#include "app/styles/images.h"

namespace kelvra {

KLVButtonCellStyle::Ref KLVFeedbackButtonCellStyle::feedbackStyle() {
    const auto colors = KLVAppTheme::colorTheme();
    const double padding = KLVAppTheme::defaultTheme()->screenLeftPadding();
    auto s = std::make_shared<KLVButtonCellStyle>();
    s->contentInsets = {padding, 2 * padding, 3 * padding, 2 * padding};
    s->buttonHeight = 45;
    s->rounded = true;
    s->buttonContentInsets = {8, 28, 8, 28};
    s->titleAlignment = KLVButtonTitleAlignment::Center;
    s->buttonAlignment = KLVButtonContentAlignment::Center;
    s->backgroundColor = makeColor(Color::clearColor());
    s->backgroundImage = imageWithColor(Color::clearColor());
    const ColorRef pressed = colorWithAlpha(colors->mainTintColor, 0.15);
    s->pressedBackgroundImage = imageWithColor(pressed ? *pressed : Color::clearColor());
    s->borderWidth = 1;
    s->borderColor = colors->mainTintColor;
    s->titleAttributes = textAttributes(ztmMediumFontOfSize(14), colors->mainTintColor);
    s->pressedTitleAttributes = textAttributes(ztmMediumFontOfSize(14), colorWithAlpha(colors->mainTintColor, 0.7));
    s->disabledTitleAttributes = textAttributes(ztmMediumFontOfSize(14), colorWithAlpha(colors->mainTintColor, 0.4));
    return s;
}

}  // namespace kelvra
