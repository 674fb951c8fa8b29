#pragma once
// The look of a button: its content insets, title font, tint and normal background. Screens hand
// a record to klv_applyStyle below, which puts it on a button in one call.
//
// A plain record: a default-made one has zero insets and no font, tint or background, which the
// button reads as its defaults (and no background image).

#include <memory>
#include <optional>

#include "app/styles/style_values.h"
#include "platform/geometry/geometry.h"
#include "platform/graphics/font.h"
#include "platform/graphics/image.h"

namespace kelvra {

class Button;

class KLVButtonStyle {
public:
    using Ref = std::shared_ptr<KLVButtonStyle>;

    EdgeInsets contentEdgeInsets;
    std::optional<Font> font;
    // The normal title colour, the image's tint and the button's tint.
    ColorRef tintColor;
    std::optional<Image> bgImage;
};

// The style's values put on the button through klv_applyStyle of app/ui_foundation/
// standard_buttons.h: content insets, font, tint colours, then the normal background image.
void klv_applyStyle(Button& button, const KLVButtonStyle& style);

}  // namespace kelvra
