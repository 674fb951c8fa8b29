#pragma once
// A translucent, blurred pane (the phone's visual effect view with a blur effect): it draws what
// lies behind it among its superview's content (the superview's background and the sibling views
// below it) blurred, under a wash of the style's colour. Its alpha is settable like any view's.
// What lies behind is read when the pane draws; call setNeedsDisplay after the backdrop changed.

#include "platform/ui/view.h"

namespace kelvra {

class BlurView : public View {
public:
    enum class Style { ExtraLight, Light, Dark };

    explicit BlurView(Style style = Style::Light);

    Style style() const { return style_; }
    void setStyle(Style style);
    // Points of blur (20 by default).
    double blurRadius() const { return radius_; }
    void setBlurRadius(double radius);
    // The wash over the blurred backdrop.
    Color tintOverlayColor() const;

    void layoutSubviews() override;
    void drawRect(const Rect& rect) override;
    std::string debugName() const override { return "BlurView"; }

private:
    Style style_;
    double radius_ = 20;
};

}  // namespace kelvra
