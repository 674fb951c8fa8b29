/*
 * Builds the preset records for the link, logo, tag-list and spacer rows. The link, logo and tag
 * presets use fixed sizes and colours, so they look alike under every colour theme, while the
 * spacers read their height from the application theme at the moment of the call. Each call
 * allocates its own record, so a caller may adjust the result without changing another row.
 */
#include "app/styles/small_cell_styles.h"

#include "app/styles/app_theme.h"

namespace kelvra {

KLVLinkCellStyle::Ref KLVLinkCellStyle::defaultStyle() {
    auto s = std::make_shared<KLVLinkCellStyle>();
    s->contentInsets = {8, 16, 8, 16};
    s->iconSide = 20;
    s->horizontalGap = 16;
    s->iconColor = colorRefWithHex(0x2A4559);
    s->titleAttributes = textAttributes(ztmFontOfSize(16), colorRefWithHex(0x2A4559));
    return s;
}

KLVLogoCellStyle::Ref KLVLogoCellStyle::defaultStyle() {
    auto s = std::make_shared<KLVLogoCellStyle>();
    s->maxLogoSize = {204, 204};
    s->borderColor = colorRefWithHex(0x8DC6E0);
    s->borderWidth = 6;
    s->contentInsets = {0, 20, 20, 20};
    return s;
}

KLVTagsCellStyle::Ref KLVTagsCellStyle::defaultStyle() {
    auto s = std::make_shared<KLVTagsCellStyle>();
    s->contentInsets = {8, 16, 8, 16};
    s->verticalGap = 8;
    s->titleAttributes = textAttributes(ztmFontOfSize(16), makeColor(Color::blackColor()));
    s->tagsStyle = KLVSpecialOfferTagsViewStyle::defaultStyle();
    return s;
}

namespace {
// The whole height goes into the top inset and the bottom stays 0, so a `top` of 12 gives a spacer
// 12 + 0 = 12 high.
KLVGapCellStyle::Ref gapOf(double top) {
    auto s = std::make_shared<KLVGapCellStyle>();
    s->contentInsets = {top, 0, 0, 0};
    return s;
}
}  // namespace

KLVGapCellStyle::Ref KLVGapCellStyle::defaultVerticalSectionsGapStyle() {
    return gapOf(KLVAppTheme::defaultTheme()->verticalGap4());
}
KLVGapCellStyle::Ref KLVGapCellStyle::defaultVerticalElementsGapStyle() {
    return gapOf(KLVAppTheme::defaultTheme()->verticalGap2());
}
KLVGapCellStyle::Ref KLVGapCellStyle::defaultHalfVerticalElementsGapStyle() {
    return gapOf(KLVAppTheme::defaultTheme()->verticalGap1());
}

}  // namespace kelvra
