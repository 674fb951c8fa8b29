#pragma once
// Two older buttons that wrap a platform button in a plain view (screens use KLVNewButton now):
// KLVButton, whose inner button fills it, and KLVRoundButton, a circle with an active and an
// inactive tint and a tap block. Main thread only.

#include <functional>
#include <memory>
#include <optional>

#include "platform/ui/button.h"

namespace kelvra {

class KLVButton : public View {
public:
    KLVButton();
    const std::shared_ptr<Button>& button() const { return button_; }
    void layoutSubviews() override;
    // The inner button's fitting size.
    Size sizeThatFits(Size size) const override;
    std::string debugName() const override { return "KLVButton"; }

private:
    std::shared_ptr<Button> button_;
};

// Tint, background, alpha, image and image insets set on the round button go to its inner button,
// also when set through a View& (the platform's setters are virtual for this); the wrapping view's
// own values stay untouched (View::setAlpha and the like reach them).
class KLVRoundButton : public View {
public:
    KLVRoundButton();
    const std::shared_ptr<Button>& button() const { return button_; }
    void setTapBlock(std::function<void()> block) { tapBlock_ = std::move(block); }
    // The inner button's action: runs the tap block.
    void didTap();

    bool active() const { return active_; }
    void setActive(bool active);
    const std::optional<Color>& activeColor() const { return activeColor_; }
    void setActiveColor(std::optional<Color> color);
    const std::optional<Color>& nonActiveColor() const { return nonActiveColor_; }
    void setNonActiveColor(std::optional<Color> color);
    // Kept for callers; not drawn.
    const std::optional<Color>& borderColor() const { return borderColor_; }
    void setBorderColor(std::optional<Color> color) { borderColor_ = std::move(color); }

    Color tintColor() const override { return button_->tintColor(); }
    void setTintColor(std::optional<Color> color) override { button_->setTintColor(std::move(color)); }
    void setBackgroundColor(std::optional<Color> color) override { button_->setBackgroundColor(std::move(color)); }
    void setAlpha(double alpha) override { button_->setAlpha(alpha); }
    std::optional<Image> image() const { return button_->imageForState(ControlState::Normal); }
    void setImage(std::optional<Image> image) { button_->setImage(std::move(image), ControlState::Normal); }
    EdgeInsets imageEdgeInsets() const { return button_->imageEdgeInsets(); }
    void setImageEdgeInsets(const EdgeInsets& insets) { button_->setImageEdgeInsets(insets); }

    // Fills the view, clipped to a circle of half the view's width.
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVRoundButton"; }

private:
    void updateTint();

    std::shared_ptr<Button> button_;
    std::function<void()> tapBlock_;
    bool active_ = false;
    std::optional<Color> activeColor_;
    std::optional<Color> nonActiveColor_;
    std::optional<Color> borderColor_;
};

}  // namespace kelvra
