#pragma once
// A tip bubble: one line of advice in a rounded bubble whose arrow points at an anchor view. The
// bubble takes the first side of the anchor (top, bottom, right, left) on which it fits inside its
// container, keeps a horizontal inset from the container's edges, fades and slides in and out, and
// closes on a tap on itself (touches elsewhere pass by). `onWillDismiss` runs just before it
// closes, whatever closes it.
//
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/geometry/color.h"
#include "platform/geometry/geometry.h"
#include "platform/graphics/font.h"
#include "platform/ui/view.h"

namespace kelvra {

class Label;

class TipBubbleView : public View {
public:
    enum class Side { Top, Bottom, Right, Left };

    struct Appearance {
        Color bubbleColor = Color::blackColor();
        Color textColor = Color::whiteColor();
        Font font = Font::systemFont(14);
        double horizontalInset = 8;
        double animationDuration = 0.5;
        // Where the bubble starts and ends, relative to its resting place.
        Point animationOffset = Point(0, -15);
        Color shadowColor = Color::blackColor();
        Size shadowOffset = Size(0, 2);
        double shadowOpacity = 0.3;
        double shadowRadius = 10;
        double cornerRadius = 8;
        double arrowSize = 8;
        EdgeInsets textInsets = EdgeInsets(8, 12, 8, 12);
        double maxWidth = 260;
    };

    // The bubble's frame (arrow included) on a side of `anchor` inside `container`, or none when
    // it does not fit there.
    static std::optional<Rect> frameOnSide(Side side, const Rect& anchor, Size bubble, const Rect& container,
                                           const Appearance& appearance);

    TipBubbleView();
    explicit TipBubbleView(Appearance appearance);

    const Appearance& appearance() const { return appearance_; }
    std::string text() const;
    // The side the bubble sits on; none while not shown or when no side fits (it then sits below).
    std::optional<Side> side() const { return side_; }
    bool isDismissing() const { return dismissing_; }

    // Adds the bubble to `container` (none: the key window) pointing at `anchor`, animated.
    void showAnimated(const std::string& text, const std::shared_ptr<View>& anchor,
                      const std::shared_ptr<View>& container);
    // Tells `onWillDismiss`, then fades out and leaves its container.
    void dismissAnimated();

    std::function<void(TipBubbleView&)> onWillDismiss;

    void drawRect(const Rect& rect) override;
    void layoutSubviews() override;
    std::string debugName() const override { return "TipBubbleView"; }

private:
    Size p_bubbleSize(double containerWidth) const;

    Appearance appearance_;
    std::shared_ptr<Label> label_;
    std::optional<Side> side_;
    Rect anchorInSelf_;
    bool dismissing_ = false;
};

}  // namespace kelvra
