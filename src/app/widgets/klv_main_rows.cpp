/*
 * Supplies the look of the home screen's "what is" banner: a style filled from the application
 * theme, and the colour for the marked words of its title.
 */
#include "app/widgets/klv_main_rows.h"

#include "app/styles/app_theme.h"
#include "app/styles/fonts.h"

namespace kelvra {

Color KlvWhatIsBannerHighlightColor(KlvWhatIsBannerType type) {
    // There is no default label, so compilers that check enum switches can point out a newly added
    // type; values not listed get the colour below.
    switch (type) {
        case KlvWhatIsBannerType::Default:
            break;
    }
    return Color::fromHex(0xFEB940);
}

KlvWhatIsBannerStyle::Ref KlvWhatIsBannerStyle::onMainDefaultStyle() {
    const auto theme = KLVAppTheme::defaultTheme();
    const auto colors = KLVAppTheme::colorTheme();
    auto s = std::make_shared<KlvWhatIsBannerStyle>();
    s->fixedCellHeight = 110;
    s->bgInsets = EdgeInsets{theme->contentTopPadding(), theme->screenLeftPadding(), theme->contentBottomPadding(),
                             theme->screenRightPadding()};
    // Without a colour theme the banner simply has no shadow.
    s->dropBgShadow = colors && colors->dropSubstrateShadow;
    s->contentInsets = EdgeInsets{20, 20, 20, 20};
    s->cornerRadius = theme->contentCornerRadius();
    TextAttributes title;
    ParagraphStyle paragraph;
    paragraph.lineSpacing = 4;
    title.paragraphStyle = paragraph;
    title.font = ztmBoldFontOfSize(26);
    title.foregroundColor = Color::whiteColor();
    s->titleAttributes = title;
    return s;
}

}  // namespace kelvra
