#include "app/styles/special_offer_tags_view_style.h"

namespace kelvra {

KLVSpecialOfferTagsViewStyle::Ref KLVSpecialOfferTagsViewStyle::defaultStyle() {
    auto s = std::make_shared<KLVSpecialOfferTagsViewStyle>();
    s->chipColor = colorRefWithHex(0xE3F1F8);
    s->chipCornerRadius = 4;
    s->textAttributes = kelvra::textAttributes(ztmFontOfSize(14), colorRefWithHex(0x2A4559));
    s->chipInsets = {4, 8, 4, 8};
    s->horizontalGap = 8;
    s->verticalGap = 8;
    return s;
}

}  // namespace kelvra
