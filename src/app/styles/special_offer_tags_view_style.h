#pragma once
// The look of the business offers' tag chips: chip fill and corner, chip text, the chip's inner
// insets and the gaps between chips and between rows. A plain record; `defaultStyle` builds a new
// one on every call.

#include <memory>

#include "app/styles/style_values.h"

namespace kelvra {

class KLVSpecialOfferTagsViewStyle {
public:
    using Ref = std::shared_ptr<KLVSpecialOfferTagsViewStyle>;

    ColorRef chipColor;
    double chipCornerRadius = 0;
    TextAttributesRef textAttributes;
    // Around the text inside a chip.
    EdgeInsets chipInsets;
    // Between chips of a row, and between rows.
    double horizontalGap = 0;
    double verticalGap = 0;

    static Ref defaultStyle();
};

}  // namespace kelvra
