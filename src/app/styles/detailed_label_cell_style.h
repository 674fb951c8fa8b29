#pragma once
// The look of the detailed-label row: insets and gaps of the layout, whether title and details sit
// side by side or stacked, image and arrow sizing, the colours of the row and of its background
// card, the three texts' attributes, the title glare, the separator and the card's shadow.
//
// A plain record: a default-made one has every number 0, every flag false and every reference
// none, which the cell reads as "off". Colours, images and attribute maps are shared, never
// copied. Presets build a new record on every call from the current colour theme and application
// theme; a record keeps what it got when the theme switches later.

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/styles/style_values.h"
#include "platform/geometry/geometry.h"
#include "platform/graphics/attributed_string.h"
#include "platform/graphics/image.h"

namespace kelvra {

class View;

// Values of `alignment`; any other value lays out no text.
namespace KLVDetailedLabelAlignment {
constexpr unsigned Horizontal = 0;  // title left, details right in the same band
constexpr unsigned Vertical = 1;    // title, details and second details stacked
}  // namespace KLVDetailedLabelAlignment

// Values of `textVerticalAlignment`.
namespace KLVDetailedLabelTextVerticalAlignment {
constexpr int Center = 0;
constexpr int Top = 1;
constexpr int Bottom = 2;
}  // namespace KLVDetailedLabelTextVerticalAlignment

// Values of `imageVerticalAlignment`: Top, and centre for every other value.
namespace KLVDetailedLabelImageVerticalAlignment {
constexpr int Center = 0;
constexpr int Top = 1;
}  // namespace KLVDetailedLabelImageVerticalAlignment

class KLVDetailedLabelCellStyle {
public:
    using Ref = std::shared_ptr<KLVDetailedLabelCellStyle>;

    EdgeInsets contentInsets;
    // Only left and right are read, and only in vertical alignment.
    EdgeInsets titleAdditionalInsets;
    EdgeInsets bgContentInsets;
    double bgContentCorner = 0;
    unsigned alignment = KLVDetailedLabelAlignment::Horizontal;
    double verticalGap = 0;
    double horizontalGap = 0;
    int textVerticalAlignment = KLVDetailedLabelTextVerticalAlignment::Center;
    int imageVerticalAlignment = KLVDetailedLabelImageVerticalAlignment::Center;
    TextAlignment textAlignment = TextAlignment::Left;
    Size fixedImageSize;
    ColorRef imageTintColor;
    ColorRef placeholderImageTintColor;
    double imageCornerRadius = 0;
    ColorRef highlightedImageTintColor;
    // None: no arrow, which then takes no width and no gap.
    std::optional<Image> arrowImage;
    double fixedArrowImageWidth = 0;
    ColorRef bgContentColor;
    ColorRef backgroundColor;
    ColorRef highlightedBackgroundColor;
    // Shown inside the background card; one record's view is on screen in one cell at a time.
    std::shared_ptr<View> customBgView;
    ColorRef detailsBgColor;
    bool isDetailsRounded = false;
    double detailedCornerRadius = 0;
    double forcedHeight = 0;
    double forcedMinHeight = 0;
    TextAttributesRef titleAttributes;
    TextAttributesRef highligtedTitleAttributes;
    TextAttributesRef detailsAttributes;
    TextAttributesRef details2Attributes;
    // 0: as many lines as needed.
    unsigned titleNumberOfLines = 0;
    bool titleAnimation = false;
    ColorRef normalAnimationTitleColor;
    ColorRef glareAnimationTitleColor;
    double separatorHeight = 0;
    ColorRef separatorColor;
    bool dropBgShadow = false;

    // Base presets.
    static Ref horizontalStyle();
    static Ref verticalStyle();
    static Ref emptyViewStyle();
    static Ref discountStyle();
    static Ref offerTitleStyle();
    // Headers and titles.
    static Ref titleStyle();
    static Ref headerStyle();
    static Ref votedMessageStyle();
    static Ref mainStyle();
    static Ref mainWithClearButtonStyle();
    static Ref profileTitleStyle();
    static Ref publicProfileTitleStyle();
    static Ref settingsHeaderStyle();
    static Ref settingsInlineStyle();
    static Ref tutorialHeaderStyle();
    static Ref tutorialHeaderStyleAdScreenshot();
    static Ref tutorialDescriptionHeaderStyle();
    static Ref tutorialDescriptionStyle();
    // Messages and texts.
    static Ref messageStyle();
    static Ref messageOnMainStyle();
    static Ref descriptionStyle();
    static Ref appVersionStyle();
    static Ref gdprHeaderStyle();
    static Ref gdprSmallStyle();
    // Buttons and rows with a card.
    static Ref mainLocationStyle();
    static Ref weatherWidgetSpotStyle();
    static Ref mainButtonStyle();
    static Ref mainCommunityButtonStyle();
    static Ref onSpotCommunityButtonStyle();
    static Ref facebookConnectButtonStyle();
    static Ref profilePreviewButtonStyle();
    static Ref emailStyle();
    static Ref locationInputButtonStyle();
    static Ref settingsButtonStyle();
    static Ref settingsButtonWithArrowStyle();
    static Ref settingsStyle();
    static Ref gdprDetailsStyle();
    static Ref showForecastForCoordinatesButtonStyle();
    static Ref meteostationStyle();
    static Ref klvAppDefaultStyleClearDetails();
    static Ref klvAppDefaultStyleWhiteBgSmallDetails();
    // Spot menu buttons.
    static Ref spotMenuButtonStyle();
    static Ref spotMenuButtonWithLightBadgeStyle();
    static Ref spotMenuButtonWithNewBadgeStyle();
    static Ref spotMenuButtonWithBrightBadgeStyle();
    static Ref spotMenuButtonOrangeStyle();
    static Ref spotChatButtonStyle();
    static Ref spotMenuSelectedProfile();
    static Ref detailedArchiveButton();
    static Ref spotInfoLabelPhotoGalleryStyle();
    // Spot information page.
    static Ref spopInfoTitleStyle();       // heading rows
    static Ref spotInfoMapButtonStyle();   // the row that opens the map: a card with an arrow
    static Ref noInfoStyle();              // the message of a spot without information, centred
    // The map settings sheet's rows: stacked title and details, an arrow (not in presets()).
    static Ref mapSettingsStyle();

    struct Preset {
        const char* name;
        Ref (*make)();
    };
    // Every preset above with its name, in the order above.
    static const std::vector<Preset>& presets();
};

// The fields that differ from a default record, one per line, indented by two blanks.
std::ostream& operator<<(std::ostream& os, const KLVDetailedLabelCellStyle& style);

}  // namespace kelvra
