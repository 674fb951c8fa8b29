#pragma once
// The looks of the picture rows: the images strip (a vertical stack or a sideways, optionally
// paged gallery), the photo preview row (a small picture, two lines and an action button) and the
// image stack (a centred column of pictures, one emphasised).
//
// Plain records: a default-made one has every number 0, every flag false and every reference
// none. Presets build a new record on every call from the current colour theme and application
// theme; a record keeps what it got when the theme switches later.

#include <cstdint>
#include <memory>
#include <optional>

#include "app/styles/style_values.h"

namespace kelvra {

class KLVImagesCellStyle {
public:
    using Ref = std::shared_ptr<KLVImagesCellStyle>;

    // Background of the cell's content view.
    ColorRef bgColor;
    // When set: background of every picture item.
    ColorRef imagesBgColor;
    // The strip inside the cell; in the vertical form also part of the height.
    EdgeInsets contentInsets;
    // Downloaded pictures fade in, and items about to show run the appear animation.
    bool animationEnabled = false;
    // Items spin an indicator while loading; the placeholder is tinted with throbberColor.
    bool showThrobber = false;
    ColorRef throbberColor;
    // Height of each item when there are two or more; the whole row in the horizontal form.
    double itemHeight = 0;
    double itemCornerRadius = 0;
    // View content mode of the pictures (0 scale to fill, 1 aspect fit, 2 aspect fill, 4 centre).
    std::int64_t imageContentMode = 0;
    // Gap between consecutive items along the scroll direction.
    double itemsGap = 0;
    EdgeInsets imageContentInsets;
    // 0 vertical (stacked, no scrolling); 1 horizontal (scrolls sideways).
    std::int64_t scrollDirection = 0;
    // Horizontal only: paging, a page control (at most 15 dots) and a bottom gradient.
    bool needPagingForHorizontalScrollDirection = false;
    // Advance one page every 4 seconds until the user swipes or taps.
    bool needAutoScrolling = false;
    double shadowRadius = 0;
    double shadowMaxOpacity = 0;
    double shadowFadeSpeed = 0;

    static Ref kbk_postPhotoStyle();
    static Ref userProfileStyle();
    static Ref pushStepPushStyle();
    // The spot's photo gallery: paged, advancing by itself, edge to edge.
    static Ref spotInfoStyle();
    // The picture of a spot without information: one centred picture, 260 high.
    static Ref noInfoStyle();
};

class KLVPhotoPreviewCellStyle {
public:
    using Ref = std::shared_ptr<KLVPhotoPreviewCellStyle>;

    EdgeInsets contentInsets;
    double imageGap = 0;
    double buttonGap = 0;
    double imageCornerRadius = 0;
    double buttonCornerRadius = 0;
    Size imagePreviewSize;
    EdgeInsets buttonInsets;
    EdgeInsets labelsInsets;
    double buttonBorderWidth = 0;
    ColorRef buttonBorderColor;
    TextAttributesRef buttonAttributes;
    TextAttributesRef titleAttributes;
    TextAttributesRef detailsAttributes;
    std::optional<Image> buttonBgImage;

    static Ref reportsStyle();
    static Ref kbk_photosPreviewStyle();
};

class KLVImageStackCellStyle {
public:
    using Ref = std::shared_ptr<KLVImageStackCellStyle>;

    EdgeInsets contentInsets;
    // Carried only: the stack always scales and animates its selection.
    bool scaleEnabled = false;
    bool animationEnabled = false;

    static Ref tutorialFullscreenStyle();
    static Ref tutorialStyle();
};

}  // namespace kelvra
