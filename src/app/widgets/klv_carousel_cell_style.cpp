/*
 * Supplies the ready-made looks of the carousel row and of its cards. Each has a private maker
 * that fills what its two presets share, and the public presets add their own sizes, colours and
 * text settings. A strip preset and the card preset of the same name belong together, since the
 * text limits of the stories card are cut to the stories strip's card width.
 */
#include "app/widgets/klv_carousel_cell_style.h"

#include "app/styles/app_theme.h"

namespace kelvra {
namespace {

// The row's height is the card height plus the top and bottom of contentInsets, so bottomInset
// adds straight to it.
KLVCarouselCellStyle::Ref makeCarouselStyle(double bottomInset, double itemWidth, double itemHeight) {
    const auto app = KLVAppTheme::defaultTheme();
    auto s = std::make_shared<KLVCarouselCellStyle>();
    s->contentInsets = {app->contentTopPadding(), 0, bottomInset, 0};
    s->itemCellWidth = itemWidth;
    s->itemCellHeight = itemHeight;
    // Side paddings go into the section insets, not contentInsets, so the strip spans the whole
    // row and the paddings scroll along with the cards.
    s->itemCellInsets = {0, app->screenLeftPadding(), 0, app->screenRightPadding()};
    s->backgroundColor = makeColor(Color::clearColor());
    s->hideShadow = true;
    return s;
}

KLVCarouselItemCellStyle::Ref makeCarouselItemStyle() {
    auto s = std::make_shared<KLVCarouselItemCellStyle>();
    s->cornerRadius = KLVAppTheme::defaultTheme()->contentCornerRadius();
    s->needGradient = false;
    s->dropBgShadow = KLVAppTheme::colorTheme()->dropSubstrateShadow;
    return s;
}

}  // namespace

KLVCarouselCellStyle::Ref KLVCarouselCellStyle::mainStoriesStyle() {
    return makeCarouselStyle(KLVAppTheme::defaultTheme()->contentBottomPadding(), 247, 67);
}

KLVCarouselCellStyle::Ref KLVCarouselCellStyle::spotPhotoGalleryStyle() {
    return makeCarouselStyle(KLVAppTheme::defaultTheme()->topPadding(), 104, 104);
}

KLVCarouselItemCellStyle::Ref KLVCarouselItemCellStyle::mainStoriesStyle() {
    auto s = makeCarouselItemStyle();
    s->contentInsets = {8, 12, 8, 12};
    const auto ink = colorRefWithHex(0x244152);
    const auto paragraph = paragraphStyle(3);
    s->titleAttributes = textAttributes(ztmSemiboldFontOfSize(17), ink, paragraph);
    s->detailAttributes = textAttributes(ztmFontOfSize(12), ink, paragraph);
    s->titleImageBottomMargin = 0;
    s->titleLabelPadding = 0;
    s->detailLabelPadding = 5;
    s->dataAlignment = 1;  // flex-start
    s->dataJustify = 0;    // flex-start
    // On a card 247 wide the insets of 12 + 12 leave 223, so a title stops 32 short of the right
    // inset, on the side of the top-right button.
    s->maxTitleWidth = 191;
    s->maxDetailsWidth = 131;
    s->topRightButtonImage = imageNamed("cmn_close");
    s->topRightButtonBgColor = makeColor(Color::clearColor());
    s->topRightButtonImageColor = makeColor(Color::blackColor());
    return s;
}

KLVCarouselItemCellStyle::Ref KLVCarouselItemCellStyle::spotPhotoGalleryStyle() {
    auto s = makeCarouselItemStyle();
    const auto colors = KLVAppTheme::colorTheme();
    s->backgroundColor =
        colors->type == KLVColorThemeType::Main ? colors->substrateColor : colors->additionalSubstrateColor;
    return s;
}

}  // namespace kelvra
