#pragma once
// The look of the slider row: insets and gaps of its small layout, the track height, the value and
// unit text attributes, the thumb picture and two colour functions that paint the two sides of the
// track from the value range (sampled by the cell at ten values).
//
// A plain record: a default-made one has every number 0 and every reference none. Presets build a
// new record on every call from the current colour theme and application theme.

#include <memory>
#include <optional>

#include "app/forecast/color_gradient.h"
#include "app/styles/style_values.h"
#include "platform/geometry/geometry.h"
#include "platform/graphics/image.h"

namespace kelvra {

class KLVSliderCellStyle {
public:
    using Ref = std::shared_ptr<KLVSliderCellStyle>;

    EdgeInsets contentInsets;
    // Left margin of the value text after the optional picture.
    double imageToTitleGap = 0;
    // Bottom margin of the picture-and-text row above the slider.
    double titleToSliderGap = 0;
    // 0 keeps the slider's own track height.
    double sliderHeight = 0;
    TextAttributesRef valueAttributes;
    TextAttributesRef unitAttributes;
    // None: the slider's own thumb.
    std::optional<Image> thumbImage;
    // Colour of the minimum (left) and maximum (right) side of the track at a value; none: no
    // colour for that value.
    KLVColorFunctor trackMinColorFunctor;
    KLVColorFunctor trackMaxColorFunctor;

    static Ref reportsWindSliderStyle();
    static Ref reportsKiteSizeSliderSize();
    static Ref mapSettingsStyle();
};

}  // namespace kelvra
