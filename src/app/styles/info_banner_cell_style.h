#pragma once
// The look of the info banner row (a card with a title, a text and an optional button): insets
// and gaps, the card's fill and corner, the three texts' attributes, the button's fill, and a
// forced height. A plain record; `mainStyle` builds a new one on every call from the current
// colour theme and application theme.

#include <memory>

#include "app/styles/style_values.h"

namespace kelvra {

class KLVInfoBannerCellStyle {
public:
    using Ref = std::shared_ptr<KLVInfoBannerCellStyle>;

    // Above 0: the row's height instead of its measured one.
    double forcedHeight = 0;
    // The card inside the row.
    EdgeInsets bgContentInsets;
    // The texts and the button inside the card.
    EdgeInsets contentInsets;
    double verticalGap = 0;
    ColorRef bgContentColor;
    double bgCornerRadius = 0;
    TextAttributesRef titleAttributes;
    TextAttributesRef detailsAttributes;
    TextAttributesRef buttonAttributes;
    ColorRef buttonBgColor;
    double buttonHeight = 0;

    static Ref mainStyle();
};

}  // namespace kelvra
