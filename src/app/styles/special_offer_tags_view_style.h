#pragma once
// The look of the business offers' tags: the gap between tags and between lines, the tag's inner
// insets, the text looks of a normal, a priority (first, highlighted) and a verified first tag and
// their backgrounds. A plain record; `defaultStyle` builds a new one on every call.

#include <memory>

#include "app/styles/style_values.h"

namespace kelvra {

class KLVSpecialOfferTagsViewStyle {
public:
    using Ref = std::shared_ptr<KLVSpecialOfferTagsViewStyle>;

    // Between neighbouring tags of a line, and between lines.
    double horizontalGap = 0;
    // Around the text inside a tag.
    EdgeInsets tagInnerInsets;
    TextAttributesRef priorityAttributes;
    TextAttributesRef normalAttributes;
    TextAttributesRef verifiedAttributes;
    ColorRef tagBackgroundColor;
    ColorRef priorityTagBackgroundColor;
    ColorRef verifiedTagBackgroundColor;

    static Ref defaultStyle();
};

}  // namespace kelvra
