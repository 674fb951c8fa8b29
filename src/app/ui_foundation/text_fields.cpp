/*
 * Keeps text clear of a field's edges and shows a field's state by its border colour. One inset
 * calculation serves both the displayed and the edited text, so the text does not shift when
 * editing starts.
 */
#include "app/ui_foundation/text_fields.h"

#include "app/categories/color_shades.h"
#include "platform/foundation/localized_strings.h"

namespace kelvra {

void YQTextFieldWithInsets::setTextInsets(const EdgeInsets& insets) {
    textInsets_ = insets;
    setNeedsLayout();
}

void YQTextFieldWithInsets::awakeFromNib() {
    const std::string key = placeholder();
    if (!key.empty()) setPlaceholder(localizedString(key));
}

// Insets of 10 left and 30 right in a field 200 wide give text 160 wide, starting at x = 10.
Rect YQTextFieldWithInsets::textRectForBounds(const Rect& bounds) const {
    return Rect(textInsets_.left, textInsets_.top, bounds.size.width - textInsets_.left - textInsets_.right,
                bounds.size.height - textInsets_.top - textInsets_.bottom);
}

Rect YQTextFieldWithInsets::editingRectForBounds(const Rect& bounds) const { return textRectForBounds(bounds); }

// The member's initial value colours nothing; only setState touches the border, so both
// constructors go through it.
IndicatableTextField::IndicatableTextField() { setState(kStateNeutral); }

IndicatableTextField::IndicatableTextField(const Rect& frame) : YQTextFieldWithInsets(frame) { setState(kStateNeutral); }

void IndicatableTextField::setState(std::uint64_t state) {
    state_ = state;
    switch (state) {
        case kStateNeutral: layer().setBorderColor(Color::whiteColor().withAlpha(0.4)); break;
        case kStateEditing: layer().setBorderColor(colorWithHex(0x00FEB5)); break;
        case kStateError: layer().setBorderColor(colorWithHex(0xFF7684)); break;
        default: layer().setBorderColor(Color::clearColor()); break;
    }
}

}  // namespace kelvra
