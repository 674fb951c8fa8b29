/*
 * Builds the default tag look from fixed sizes and colours, reading no theme.
 */
#include "app/styles/special_offer_tags_view_style.h"

namespace kelvra {

KLVSpecialOfferTagsViewStyle::Ref KLVSpecialOfferTagsViewStyle::defaultStyle() {
    auto s = std::make_shared<KLVSpecialOfferTagsViewStyle>();
    s->horizontalGap = 8;
    s->tagInnerInsets = {4, 6, 4, 6};
    s->priorityAttributes = textAttributes(ztmFontOfSize(12), makeColor(Color::whiteColor()));
    // Both kinds share one const attributes object; to make their text differ, assign a new object
    // to one of them.
    s->normalAttributes = s->priorityAttributes;
    s->verifiedAttributes = textAttributes(ztmFontOfSize(12), colorRefWithHex(0x27465A));
    s->tagBackgroundColor = colorRefWithHex(0x6A849B);
    s->priorityTagBackgroundColor = colorRefWithHex(0x2A4559);
    s->verifiedTagBackgroundColor = colorRefWithHex(0x00FEB5);
    return s;
}

}  // namespace kelvra
