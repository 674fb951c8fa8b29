#pragma once
// The look of the favourites widget's compact row: an icon, the name with an optional subtitle, a
// weather block and a wind block on a card with an optional shadow, and a pin mark. A plain record
// (default-made: all zero, none, off; a copy is a new record); the presets build a new record from
// the themes in force, the shared ones are kept until the colour theme changes.

#include <memory>
#include <optional>

#include "app/styles/style_values.h"

namespace kelvra {

class KLVFavoriteSpotCompactCellStyle {
public:
    using Ref = std::shared_ptr<KLVFavoriteSpotCompactCellStyle>;

    EdgeInsets contentInsets;
    EdgeInsets bgContentInsets;
    double iconToTitleGap = 0;
    // Half of it separates the text, the weather block and the wind block.
    double horizontalGap = 0;
    double tempWidth = 0;
    double windWidth = 0;
    double iconWidth = 0;
    ColorRef bgColor;
    ColorRef bgContentColor;
    bool dropBgShadow = false;
    // No preset sets it: a selected card turns clear.
    ColorRef selectedBgContentColor;
    TextAttributesRef titleAttributes;
    TextAttributesRef subtitleAttributes;
    TextAttributesRef temperatureAttributes;
    TextAttributesRef windAttributes;
    // Always drawn as a template.
    std::optional<Image> iconImage;
    ColorRef favIconTintColor;
    ColorRef normalIconTintColor;
    Size pinIconSize;
    // Top: from the cell's top; right: from the card's right edge.
    EdgeInsets pinIconInsets;

    static Ref spotStyle();
    // The spot style with a taller bottom, a card with its own bottom margin and the station icon.
    static Ref meteostationStyle();
    // A copy of `style` with the insets of `meteostationStyle` (a spot card without forecast rows).
    static Ref noForecastSpotStyleFromStyle(const Ref& style);
    // One instance each per process until `resetSharedSpotStyles` (the theme switch) drops them.
    static Ref sharedSpotStyle();
    static Ref sharedMeteostationStyle();
    static void resetSharedSpotStyles();
};

}  // namespace kelvra
