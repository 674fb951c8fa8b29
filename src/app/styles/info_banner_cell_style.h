#pragma once
// The look of the info banner (a card with a title, a details text, an action button and an image,
// laid out as one block centred in the row). A plain record; every preset builds a new one from
// the layout theme and the colour theme in force at the call, so a banner built after a theme
// switch has the new colours and one built before keeps the old.

#include <cstdint>
#include <memory>
#include <optional>

#include "app/styles/style_values.h"

namespace kelvra {

class KLVInfoBannerCellStyle {
public:
    using Ref = std::shared_ptr<KLVInfoBannerCellStyle>;

    // Space around the content block: left and right narrow the text column, top and bottom add to
    // the height.
    EdgeInsets contentInsets;
    // The card inside the row.
    EdgeInsets bgContentInsets;
    bool dropBgShadow = false;
    double titleToDetailGap = 0;
    double detailsToButtonGap = 0;
    EdgeInsets buttonContentInsets;
    double buttonCornerRadius = 0;
    // The button spans the text column.
    bool buttonOnAllWidth = false;
    // Above the image.
    double toImageGap = 0;
    // Above 0: the row's height whatever its content.
    double forcedHeight = 0;
    TextAttributesRef titleAttributes;
    TextAttributesRef detailsAttributes;
    ColorRef bgContentColor;
    // The card layer's own corner radius.
    double bgContentRadius = 0;
    // Corners the card rounds with the theme's content corner radius (RectCorner bits: 1 top-left,
    // 2 top-right, 4 bottom-left, 8 bottom-right).
    std::uint64_t bgCornerType = 0;
    TextAttributesRef buttonAttributes;
    std::optional<Image> normalButtonBgImage;
    std::optional<Image> pressedButtonBgImage;
    // A banner that is the only section of its list fills the list.
    bool canFitToScreen = false;

    // The form kit's error rows and the nearby prompts.
    static Ref mainStyle();
    // The empty spots lists.
    static Ref mainClearStyle();
    // The chat room's error overlay.
    static Ref mainOverlayStyle();
    // The weather station's error overlay: mainOverlayStyle on the substrate colour.
    static Ref mainOverlayWithBgStyle();
    // The today-forecast error: mainStyle flush with the top and bottom, bottom corners rounded,
    // 210 high.
    static Ref mainWeatherStyle();
    static Ref reportsClearStyle();
    // Business offers, and the row's fallback when its view model has no style.
    static Ref defaultStyle();
    static Ref errorStyle();
    static Ref kbk_errorStyle();
    // Not used by any screen.
    static Ref smallStyle();
};

}  // namespace kelvra
