#pragma once
// The look of the compact spot row: an icon, the name, a star with the favourite count and the
// distance on a rounded card. A plain record (default-made: all zero, none, off); the presets
// build a new record from the themes in force, the shared ones are kept until the theme changes.

#include <memory>
#include <optional>

#include "app/styles/style_values.h"

namespace kelvra {

class KLVSpotCompactCellStyle {
public:
    using Ref = std::shared_ptr<KLVSpotCompactCellStyle>;

    EdgeInsets contentInsets;
    EdgeInsets bgContentInsets;
    double iconToTitleGap = 0;
    double titleToStarGap = 0;
    double starToFavGap = 0;
    double favToDistGap = 0;
    double iconWidth = 0;
    double favWidth = 0;
    double distWidth = 0;
    ColorRef bgColor;
    ColorRef bgContentColor;
    ColorRef selectedBgContentColor;
    bool dropBgShadow = false;
    TextAttributesRef titleAttributes;
    TextAttributesRef favAttributes;
    TextAttributesRef distAttributes;
    std::optional<Image> favStarImage;
    // When set the star is drawn as a template in this colour.
    ColorRef favStarTintColor;
    // Always drawn as a template.
    std::optional<Image> iconImage;
    // The icon of a favourite (and the alert bell), and of any other place.
    ColorRef favIconTintColor;
    ColorRef normalIconTintColor;

    static Ref spotStyle();
    static Ref meteostationStyle();
    // One instance each per process until `resetSharedSpotStyles` (the theme switch) drops them.
    static Ref sharedSpotStyle();
    static Ref sharedMeteostationStyle();
    static void resetSharedSpotStyles();
    // The first (onTop) and last (onBottom) row of a card of several rows: with d = topPadding / 3,
    // the top of both insets grows by d; the card's bottom inset becomes 2d and the content's
    // bottom grows by 2d.
    static Ref spotStyleWithAdditionalInsets(bool onTop, bool onBottom);
    static Ref meteostationStyleWithAdditionalInsets(bool onTop, bool onBottom);
    // The spot rows under a user's reports on the profile: a new spotStyle with content insets
    // 15, 2 x screenLeftPadding, 7.5, 2 x screenLeftPadding.
    static Ref userProfileReportsWidgetSpotStyle();
};

}  // namespace kelvra
