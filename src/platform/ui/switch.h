#pragma once
// An on/off switch of the phone's size (51 x 31 points): a tap flips it, animated, and sends
// ValueChanged; setOn does not send anything.

#include <optional>

#include "platform/ui/control.h"

namespace kelvra {

class Switch : public Control {
public:
    Switch();
    explicit Switch(const Rect& frame);

    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);

    // The track colour when on (system green by default) and the thumb's colour (white). The
    // switch draws at its own size at the top left of its bounds.
    Color onTintColor() const { return onTintColor_.value_or(Color::systemGreenColor()); }
    void setOnTintColor(std::optional<Color> color);
    Color thumbTintColor() const { return thumbTintColor_.value_or(Color::whiteColor()); }
    void setThumbTintColor(std::optional<Color> color);

    static constexpr double kWidth = 51;
    static constexpr double kHeight = 31;

    Size sizeThatFits(Size size) const override { (void)size; return Size(kWidth, kHeight); }
    void endTracking(const Touch* touch, const Event* event) override;
    bool needsDisplayForKey(const std::string& key) const override { return key == "progress"; }
    void drawRect(const Rect& rect) override;
    std::string debugName() const override { return "Switch"; }

private:
    bool on_ = false;
    std::optional<Color> onTintColor_;
    std::optional<Color> thumbTintColor_;
};

}  // namespace kelvra
