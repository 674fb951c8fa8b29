#pragma once
// The looks of the carousel row (a sideways strip of cards) and of its cards, with the presets of
// the home screen's stories strip and the spot screen's photo gallery. Plain records; every preset
// builds a new one from the themes in force at the call.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/styles/style_values.h"

namespace kelvra {

class KLVCarouselCellStyle {
public:
    using Ref = std::shared_ptr<KLVCarouselCellStyle>;

    bool hideShadow = false;
    // Kept for the screens; the row does not apply it.
    double contentCornerRadius = 0;
    double itemCellWidth = 0;
    double itemCellHeight = 0;
    ColorRef backgroundColor;
    // Around the strip inside the row.
    EdgeInsets contentInsets;
    // The strip's section insets.
    EdgeInsets itemCellInsets;

    static Ref mainStoriesStyle();
    static Ref spotPhotoGalleryStyle();
};

class KLVCarouselItemCellStyle {
public:
    using Ref = std::shared_ptr<KLVCarouselItemCellStyle>;

    bool dropBgShadow = false;
    // The flexbox engine's align-items (1 flex-start) and justify-content (0 flex-start) of the
    // card's texts.
    std::int32_t dataAlignment = 0;
    std::int32_t dataJustify = 0;
    double cornerRadius = 0;
    ColorRef backgroundColor;
    // Top to bottom over the card's image.
    std::vector<Color> gradientColors;
    TextAttributesRef titleAttributes;
    TextAttributesRef detailAttributes;
    // 0: no limit.
    double maxTitleWidth = 0;
    double maxDetailsWidth = 0;
    double titleImageBottomMargin = 0;
    double titleLabelPadding = 0;
    double detailLabelPadding = 0;
    // None: no top-right button.
    std::optional<Image> topRightButtonImage;
    ColorRef topRightButtonImageColor;
    ColorRef topRightButtonBgColor;
    EdgeInsets contentInsets;
    // Set by the presets; the card does not read it.
    bool needGradient = false;

    static Ref mainStoriesStyle();
    static Ref spotPhotoGalleryStyle();
};

}  // namespace kelvra
