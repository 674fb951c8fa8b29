#include "app/styles/button_style.h"

#include "app/ui_foundation/standard_buttons.h"

namespace kelvra {

void klv_applyStyle(Button& button, const KLVButtonStyle& style) {
    klv_applyStyle(button, style.contentEdgeInsets, style.font,
                   style.tintColor ? std::optional<Color>(*style.tintColor) : std::nullopt, style.bgImage);
}

}  // namespace kelvra
