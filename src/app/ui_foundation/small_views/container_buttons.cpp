/*
 * Wraps a platform button in a plain view in two forms, both stretching the inner button over
 * their bounds at layout. The round form also picks the button's tint from its active state and
 * forwards taps to a stored block.
 */
#include "app/ui_foundation/small_views/container_buttons.h"

namespace kelvra {

KLVButton::KLVButton() {
    View::setBackgroundColor(std::nullopt);
    button_ = Button::withType(Button::Type::Custom);
    addSubview(button_);
}

void KLVButton::layoutSubviews() {
    View::layoutSubviews();
    button_->setFrame(bounds());
}

Size KLVButton::sizeThatFits(Size size) const { return button_->sizeThatFits(size); }

KLVRoundButton::KLVRoundButton() {
    button_ = Button::withType(Button::Type::Custom);
    button_->addAction([this](Control&, unsigned) { didTap(); }, ControlEvent::TouchUpInside);
    addSubview(button_);
}

void KLVRoundButton::didTap() {
    if (tapBlock_) tapBlock_();
}

void KLVRoundButton::setActive(bool active) {
    active_ = active;
    updateTint();
}

void KLVRoundButton::setActiveColor(std::optional<Color> color) {
    activeColor_ = std::move(color);
    updateTint();
}

void KLVRoundButton::setNonActiveColor(std::optional<Color> color) {
    nonActiveColor_ = std::move(color);
    updateTint();
}

// The setters for the state and both colours end here, so they can be called in any order. A tint
// given through setTintColor() lasts until the next such call.
void KLVRoundButton::updateTint() { button_->setTintColor(active_ ? activeColor_ : nonActiveColor_); }

void KLVRoundButton::layoutSubviews() {
    View::layoutSubviews();
    button_->setFrame(bounds());
    setClipsToBounds(true);
    // A view 40 wide gets a radius of 20; it is a circle only if the height is 40 too.
    layer().setCornerRadius(frame().width() / 2);
}

}  // namespace kelvra
