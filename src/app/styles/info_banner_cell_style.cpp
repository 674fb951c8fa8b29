/*
 * Builds the info banner's style records in two stages. A preset first gathers fonts, colours and
 * line spacing in a BannerLook, which makeBannerStyle turns into text attributes, button images
 * and a card colour; then setBannerLayout and direct assignments add insets, gaps and flags. The
 * look is read once, so changes to it after makeBannerStyle have no effect on the record. Some
 * presets start from the finished record of another and overwrite a few fields, which is possible
 * because each call yields a separate record.
 */
#include "app/styles/info_banner_cell_style.h"

#include "app/styles/app_theme.h"
#include "app/styles/images.h"

namespace kelvra {
namespace {

// The font and colour of one of a banner's texts.
struct BannerText {
    std::optional<Font> font;
    ColorRef color;
};

// What distinguishes the presets' texts, button backgrounds and card.
struct BannerLook {
    BannerText title, details, button;
    double lineSpacing = 0;  // of the title and details
    // Either may be none; the record then has no image for that button state.
    ColorRef normalButton, pressedButton;
    ColorRef card;
};

// Anything other than the Main type counts as light, so a further theme type would get the light
// variants in the presets below.
bool bannerThemeIsLight() { return KLVAppTheme::colorTheme()->type != KLVColorThemeType::Main; }

// Turns a look into a new record. Title and details share one centred paragraph style with the
// look's line spacing, while the button text gets no paragraph style. Insets and gaps remain zero
// until the caller sets them, usually through setBannerLayout.
KLVInfoBannerCellStyle::Ref makeBannerStyle(const BannerLook& look) {
    auto s = std::make_shared<KLVInfoBannerCellStyle>();
    s->buttonCornerRadius = KLVAppTheme::defaultTheme()->contentCornerRadius();
    const auto centred = paragraphStyle(look.lineSpacing, TextAlignment::Center);
    s->titleAttributes = textAttributes(look.title.font, look.title.color, centred);
    s->detailsAttributes = textAttributes(look.details.font, look.details.color, centred);
    s->buttonAttributes = textAttributes(look.button.font, look.button.color);
    // The colour references may be none, so each is checked before it is dereferenced.
    if (look.normalButton) s->normalButtonBgImage = imageWithColor(*look.normalButton);
    if (look.pressedButton) s->pressedButtonBgImage = imageWithColor(*look.pressedButton);
    s->bgContentColor = look.card;
    return s;
}

// The tinted button backgrounds of the main presets: 0.5 / 0.2 on the dark theme, 0.1 / 0.27 on
// the light one.
void setMainButtonImages(BannerLook& look, const ColorRef& tint, bool light) {
    // Pressing strengthens the tint on the light theme and weakens it on the dark one. The colours
    // must be set before the look is passed to makeBannerStyle, which makes the images from them.
    look.normalButton = colorWithAlpha(tint, light ? 0.1 : 0.5);
    look.pressedButton = colorWithAlpha(tint, light ? 0.27 : 0.2);
}

// Insets are in the order top, left, bottom, right: here 8 above and below the button's text and
// 23 at its sides.
constexpr EdgeInsets kMainButtonInsets{8, 23, 8, 23};
// The 60 on each side narrows the text column by 120 in total, so a row 320 wide leaves 200 for
// the text.
constexpr EdgeInsets kClearContentInsets{40, 60, 35, 60};

// The content insets, the two gaps and the button's content insets.
void setBannerLayout(KLVInfoBannerCellStyle& s, const EdgeInsets& content, double titleToDetail, double detailsToButton,
                     const EdgeInsets& button) {
    s.contentInsets = content;
    s.titleToDetailGap = titleToDetail;
    s.detailsToButtonGap = detailsToButton;
    s.buttonContentInsets = button;
}

// The presets that lie over a screen's content (clear or overlay cards): wide side insets, the
// image 40 below the button.
KLVInfoBannerCellStyle::Ref makeFramelessBannerStyle(const BannerLook& look, double detailsToButton,
                                                     const EdgeInsets& card) {
    // The gap between title and details is fixed at 10 for these presets; only the gap above the
    // button and the card's insets vary.
    auto s = makeBannerStyle(look);
    setBannerLayout(*s, kClearContentInsets, 10, detailsToButton, kMainButtonInsets);
    s->bgContentInsets = card;
    s->toImageGap = 40;
    return s;
}

// The plain presets: light type, a slate title over grey details, slate buttons that turn pale blue
// when pressed, no card.
KLVInfoBannerCellStyle::Ref makePlainBannerStyle(double titleSize, double textSize) {
    // Line spacing stays 0 and the card colour none. The button's text uses the same size as the
    // details, and the caller still has to set the layout.
    BannerLook look;
    look.title = {ztmLightFontOfSize(titleSize), colorRefWithHex(0x2A4559)};
    look.details = {ztmLightFontOfSize(textSize), makeColor(Color(0.5, 0.5, 0.5, 1))};
    look.button = {ztmLightFontOfSize(textSize), makeColor(Color::whiteColor())};
    look.normalButton = colorRefWithHex(0x2A4559);
    look.pressedButton = colorRefWithHex(0xBAD5ED);
    return makeBannerStyle(look);
}


}  // namespace

KLVInfoBannerCellStyle::Ref KLVInfoBannerCellStyle::mainStyle() {
    const auto app = KLVAppTheme::defaultTheme();
    const auto colors = KLVAppTheme::colorTheme();
    const bool light = bannerThemeIsLight();
    BannerLook look;
    look.title = {ztmMediumFontOfSize(11), colors->mainTintColor};
    look.details = {ztmFontOfSize(12), colors->mainTintColor};
    // On the dark theme the button carries the theme's background colour as text over the
    // half-opaque tint; on the light one the tint itself is the text colour over a much fainter
    // fill.
    look.button = {ztmMediumFontOfSize(11), light ? colors->mainTintColor : colors->mainBgColor};
    look.lineSpacing = 4;
    setMainButtonImages(look, colors->mainTintColor, light);
    look.card = colors->substrateColor;
    auto s = makeBannerStyle(look);
    // The vertical insets are the card's own insets plus 35, which keeps 35 points between the
    // card's edge and the content. With a contentTopPadding of 10 the card starts at 10 and the
    // content at 45. If the card's insets below change, these have to change with them.
    setBannerLayout(*s, EdgeInsets{app->contentTopPadding() + 35, 60, app->topPadding() + 35, 60}, 10, 10,
                    kMainButtonInsets);
    s->bgContentInsets = {app->contentTopPadding(), app->screenLeftPadding(), app->topPadding(),
                          app->screenRightPadding()};
    s->dropBgShadow = colors->dropSubstrateShadow;
    // 1 + 2 + 4 + 8: all four corners are rounded.
    s->bgCornerType = 15;
    s->canFitToScreen = true;
    return s;
}

KLVInfoBannerCellStyle::Ref KLVInfoBannerCellStyle::mainClearStyle() {
    const auto colors = KLVAppTheme::colorTheme();
    const bool light = bannerThemeIsLight();
    BannerLook look;
    // Only the title and button shrink to 13 on the light theme; the details stay at 15 on both.
    look.title = {ztmMediumFontOfSize(light ? 13 : 15), colors->mainTintColor};
    look.details = {ztmFontOfSize(15), colors->mainTintColor};
    // BannerText is named in both branches because a bare braced list cannot be an operand of the
    // conditional operator.
    look.button = light ? BannerText{ztmMediumFontOfSize(13), colors->mainTintColor}
                        : BannerText{ztmMediumFontOfSize(15), colors->mainBgColor};
    look.lineSpacing = 5;
    setMainButtonImages(look, colors->mainTintColor, light);
    look.card = makeColor(Color::clearColor());
    return makeFramelessBannerStyle(look, 30, {0, 17, 0, 17});
}

KLVInfoBannerCellStyle::Ref KLVInfoBannerCellStyle::mainOverlayStyle() {
    const auto colors = KLVAppTheme::colorTheme();
    const bool light = bannerThemeIsLight();
    BannerLook look;
    look.title = {ztmMediumFontOfSize(15), colors->mainTintColor};
    look.details = {ztmFontOfSize(15), colors->mainTintColor};
    look.button = {ztmMediumFontOfSize(11), light ? colors->mainTintColor : colors->mainBgColor};
    look.lineSpacing = 5;
    setMainButtonImages(look, colors->mainTintColor, light);
    // At 0.6 opacity the screen's content still shows through the card.
    look.card = colorWithAlpha(colors->mainBgColor, 0.6);
    // The empty insets let the card cover the whole row.
    return makeFramelessBannerStyle(look, 10, {});
}

KLVInfoBannerCellStyle::Ref KLVInfoBannerCellStyle::mainOverlayWithBgStyle() {
    auto s = mainOverlayStyle();
    // Replaces the translucent card colour that mainOverlayStyle has just set; texts, buttons and
    // layout are kept.
    s->bgContentColor = KLVAppTheme::colorTheme()->substrateColor;
    return s;
}

KLVInfoBannerCellStyle::Ref KLVInfoBannerCellStyle::mainWeatherStyle() {
    const auto app = KLVAppTheme::defaultTheme();
    auto s = mainStyle();
    // Only the card's insets change. The content insets keep the paddings mainStyle added, and the
    // shadow and canFitToScreen carry over too.
    s->bgContentInsets = {0, app->screenLeftPadding(), 0, app->screenRightPadding()};
    // 4 + 8: the two bottom corners.
    s->bgCornerType = 12;
    s->forcedHeight = 210;
    return s;
}

// Takes no colour from the colour theme, so the banner looks the same on light and dark; only the
// button's corner radius comes from the application theme.
KLVInfoBannerCellStyle::Ref KLVInfoBannerCellStyle::reportsClearStyle() {
    const auto white = makeColor(Color::whiteColor());
    BannerLook look;
    look.title = {ztmSemiboldFontOfSize(15), white};
    look.details = {ztmFontOfSize(15), white};
    look.button = {ztmBoldFontOfSize(11), colorRefWithHex(0x27465A)};
    look.lineSpacing = 5;
    look.normalButton = colorWithAlpha(white, 0.5);
    look.pressedButton = colorWithAlpha(white, 0.2);
    look.card = makeColor(Color::clearColor());
    return makeFramelessBannerStyle(look, 10, {0, 17, 0, 17});
}

KLVInfoBannerCellStyle::Ref KLVInfoBannerCellStyle::defaultStyle() {
    auto s = makePlainBannerStyle(24, 20);
    setBannerLayout(*s, EdgeInsets{32, 16, 32, 16}, 16, 16, EdgeInsets{16, 8, 16, 8});
    return s;
}

KLVInfoBannerCellStyle::Ref KLVInfoBannerCellStyle::errorStyle() {
    const auto white = makeColor(Color::whiteColor());
    BannerLook look;
    look.title = {ztmMediumFontOfSize(20), colorWithAlpha(white, 0.9)};
    look.details = {ztmFontOfSize(18), white};
    look.button = {ztmSemiboldFontOfSize(20), colorRefWithHex(0x27465A)};
    look.lineSpacing = 4;
    look.normalButton = colorWithAlpha(white, 0.5);
    look.pressedButton = colorWithAlpha(white, 0.2);
    // The look has no card colour, so the record's bgContentColor stays none.
    auto s = makeBannerStyle(look);
    setBannerLayout(*s, EdgeInsets{50, 20, 35, 20}, 15, 15, kMainButtonInsets);
    s->canFitToScreen = true;
    return s;
}

KLVInfoBannerCellStyle::Ref KLVInfoBannerCellStyle::kbk_errorStyle() {
    const auto app = KLVAppTheme::defaultTheme();
    const double P = app->topPadding();
    const double L = app->screenLeftPadding();
    const double R = app->screenRightPadding();
    const auto black = makeColor(Color::blackColor());
    BannerLook look;
    look.title = {ztmFontOfSize(15), black};
    look.details = {ztmMediumFontOfSize(15), black};
    look.button = {ztmMediumFontOfSize(15), black};
    look.normalButton = colorRefWithHex(0xF0F0F0);
    // Same colour as the normal state, so a press does not change the button's background.
    look.pressedButton = colorRefWithHex(0xF0F0F0);
    auto s = makeBannerStyle(look);
    // All insets scale with the theme's paddings. With P = 12 and L = R = 16 the content gets 36
    // above, 48 at each side and 12 below, and the button's text 8 above and below and 24 at the
    // sides.
    setBannerLayout(*s, EdgeInsets{3 * P, 3 * L, P, 3 * R}, 16, 20,
                    EdgeInsets{P / 1.5, 1.5 * L, P / 1.5, 1.5 * R});
    return s;
}

KLVInfoBannerCellStyle::Ref KLVInfoBannerCellStyle::smallStyle() {
    auto s = makePlainBannerStyle(20, 16);
    setBannerLayout(*s, EdgeInsets{16, 16, 16, 16}, 8, 8, EdgeInsets{8, 8, 8, 8});
    return s;
}

}  // namespace kelvra
