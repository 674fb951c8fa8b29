/*
 * Places, draws and animates a text bubble that points at an anchor rectangle. Showing it measures
 * the text against the host's width, tries the four sides in turn through the static geometry
 * function, and stores the side taken and the anchor in the bubble's own coordinates. Layout and
 * drawing later read those two stored values, so they must be set before either runs. The frame
 * covers bubble and arrow together, and both passes take the arrow's strip off it again. Dismissal
 * reports to the callback, fades the view out and then removes it from its parent.
 */
#include "platform/ui/tip_bubble_view.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/graphics_context.h"
#include "platform/graphics/path.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/label.h"
#include "platform/ui/window.h"

namespace kelvra {

// Works on plain rectangles in the container's coordinates and touches no view. The frame returned
// touches the anchor's edge and includes the arrow's strip. With an arrow of 8, a 100 by 40 bubble
// above an anchor at (150, 100) sized 20 by 20 gets y = 100 - 8 - 40 = 52 and x = 160 - 50 = 110,
// so the frame is (110, 52, 100, 48).
std::optional<Rect> TipBubbleView::frameOnSide(Side side, const Rect& anchor, Size bubble, const Rect& container,
                                               const Appearance& appearance) {
    const double inset = appearance.horizontalInset, arrow = appearance.arrowSize;
    const double minX = container.minX() + inset, maxX = container.maxX() - inset;
    auto clampX = [&](double x) { return std::clamp(x, minX, std::max(minX, maxX - bubble.width)); };
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. A bubble taller than the container therefore starts at the container's top. Unlike
    // the horizontal clamp, this one applies no inset.
    auto clampY = [&](double y) { return std::clamp(y, container.minY(), std::max(container.minY(), container.maxY() - bubble.height)); };
    // Too wide between the insets means too wide for every side, so this is settled before any
    // side is looked at.
    if (bubble.width > maxX - minX) return std::nullopt;
    switch (side) {
        case Side::Top: {
            const double y = anchor.minY() - arrow - bubble.height;
            if (y < container.minY()) return std::nullopt;
            return Rect(clampX(anchor.midX() - bubble.width / 2), y, bubble.width, bubble.height + arrow);
        }
        case Side::Bottom: {
            const double y = anchor.maxY();
            if (y + arrow + bubble.height > container.maxY()) return std::nullopt;
            return Rect(clampX(anchor.midX() - bubble.width / 2), y, bubble.width, bubble.height + arrow);
        }
        case Side::Right: {
            // Beside the anchor the arrow takes width instead of height, so its size goes into the
            // horizontal test and the frame's width.
            const double x = anchor.maxX();
            if (x + arrow + bubble.width > maxX) return std::nullopt;
            return Rect(x, clampY(anchor.midY() - bubble.height / 2), bubble.width + arrow, bubble.height);
        }
        case Side::Left: {
            const double x = anchor.minX() - arrow - bubble.width;
            if (x < minX) return std::nullopt;
            return Rect(x, clampY(anchor.midY() - bubble.height / 2), bubble.width + arrow, bubble.height);
        }
    }
    return std::nullopt;
}

TipBubbleView::TipBubbleView() : TipBubbleView(Appearance()) {}

TipBubbleView::TipBubbleView(Appearance appearance) : appearance_(std::move(appearance)) {
    label_ = View::create<Label>();
    label_->setFont(appearance_.font);
    label_->setTextColor(appearance_.textColor);
    label_->setNumberOfLines(0);
    // Touches on the text are meant for the bubble itself, whose tap recognizer closes it.
    label_->setUserInteractionEnabled(false);
    addSubview(label_);
    // The view's own background stays clear because drawRect paints the rounded body and the
    // arrow; a filled background would show as a rectangle behind them.
    setBackgroundColor(Color::clearColor());
    layer().setShadowColor(appearance_.shadowColor);
    layer().setShadowOffset(appearance_.shadowOffset);
    layer().setShadowOpacity(appearance_.shadowOpacity);
    layer().setShadowRadius(appearance_.shadowRadius);
    addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& tap) {
        if (tap.state() == kGestureRecognized) dismissAnimated();
    }));
}

std::string TipBubbleView::text() const { return label_->text(); }

// Gives the size without the arrow. In a container 320 wide the defaults leave min(260, 320 - 16)
// - 24 = 236 for the text; a measured text of 100.3 by 16.7 then gives 101 + 24 = 125 by 17 + 16 =
// 33. Rounding up keeps the label from being narrower than its measured text.
Size TipBubbleView::p_bubbleSize(double containerWidth) const {
    const auto& a = appearance_;
    const double maxText = std::min(a.maxWidth, containerWidth - 2 * a.horizontalInset) - a.textInsets.left -
                           a.textInsets.right;
    const Size text = label_->sizeThatFits(Size(std::max(0.0, maxText), 1e6));
    return Size(std::ceil(text.width) + a.textInsets.left + a.textInsets.right,
                std::ceil(text.height) + a.textInsets.top + a.textInsets.bottom);
}

// The bubble must be owned by a shared_ptr, since it hands itself to the host. Without a container
// or a key window nothing happens and the text is left as it was. Without an anchor it points at
// the centre of the host.
void TipBubbleView::showAnimated(const std::string& text, const std::shared_ptr<View>& anchor,
                                 const std::shared_ptr<View>& container) {
    std::shared_ptr<View> host = container;
    if (!host) host = Application::shared().keyWindow();
    if (!host) return;
    label_->setText(text);
    const Rect bounds = host->bounds();
    const Rect anchorRect = anchor ? anchor->convertRectToView(anchor->bounds(), host.get())
                                   : Rect(bounds.midX(), bounds.midY(), 0, 0);
    const Size bubble = p_bubbleSize(bounds.size.width);
    // This frame, at the left inset and just under the anchor, stands when no side fits; side_
    // then stays empty.
    Rect frame(bounds.minX() + appearance_.horizontalInset, anchorRect.maxY(), bubble.width, bubble.height + appearance_.arrowSize);
    side_.reset();
    // The order of the list is the preference: the first side that fits wins.
    for (Side side : {Side::Top, Side::Bottom, Side::Right, Side::Left}) {
        if (auto fits = frameOnSide(side, anchorRect, bubble, bounds, appearance_)) {
            side_ = side;
            frame = *fits;
            break;
        }
    }
    setFrame(frame);
    // Moves the anchor into the bubble's coordinates, for drawRect to aim the arrow. An anchor at
    // (150, 100) with a frame at (110, 52) becomes (40, 48), so an anchor 20 wide has its middle
    // at x = 50.
    anchorInSelf_ = Rect(anchorRect.origin.x - frame.origin.x, anchorRect.origin.y - frame.origin.y,
                         anchorRect.size.width, anchorRect.size.height);
    host->addSubview(sharedFromThis());
    setNeedsLayout();
    setNeedsDisplay();
    const Point offset = appearance_.animationOffset;
    // The hidden, shifted state is set outside the animation block, so it is the starting point
    // from which the block moves to rest.
    setAlpha(0);
    setTransform(AffineTransform::translation(offset.x, offset.y));
    ViewAnimation::animate(appearance_.animationDuration, [this] {
        setAlpha(1);
        setTransform(AffineTransform::translation(0, 0));
    });
}

void TipBubbleView::dismissAnimated() {
    // A second tap during the fade ends here, so the callback is not run twice.
    if (dismissing_) return;
    dismissing_ = true;
    if (onWillDismiss) onWillDismiss(*this);
    const Point offset = appearance_.animationOffset;
    // The completion runs after the fade, when the view may already be gone; the weak pointer
    // neither keeps it alive nor touches a dead view.
    std::weak_ptr<View> weak = sharedFromThis();
    ViewAnimation::animate(
        appearance_.animationDuration,
        [this, offset] {
            setAlpha(0);
            setTransform(AffineTransform::translation(offset.x, offset.y));
        },
        [weak](bool) {
            if (auto self = weak.lock()) self->removeFromSuperview();
        });
}

// Takes the arrow's strip off the side facing the anchor, then the text insets. A frame 48 tall
// above its anchor leaves a body of 40 and, with insets of 8 and 8, a label of 24, the height that
// was measured for the text.
void TipBubbleView::layoutSubviews() {
    View::layoutSubviews();
    const auto& a = appearance_;
    Rect body = bounds();
    const double arrow = side_ ? a.arrowSize : 0;
    switch (side_.value_or(Side::Bottom)) {
        case Side::Top: body.size.height -= arrow; break;
        case Side::Bottom: body.origin.y += arrow; body.size.height -= arrow; break;
        case Side::Right: body.origin.x += arrow; body.size.width -= arrow; break;
        case Side::Left: body.size.width -= arrow; break;
    }
    label_->setFrame(Rect(body.origin.x + a.textInsets.left, body.origin.y + a.textInsets.top,
                          body.size.width - a.textInsets.left - a.textInsets.right,
                          body.size.height - a.textInsets.top - a.textInsets.bottom));
}

void TipBubbleView::drawRect(const Rect&) {
    GraphicsContext* c = currentGraphicsContext();
    if (!c) return;
    const auto& a = appearance_;
    const Rect b = bounds();
    const double arrow = a.arrowSize;
    Rect body = b;
    Path tip;
    const Side side = side_.value_or(Side::Bottom);
    // The arrow aims at the anchor's middle but stays clear of the rounded corners. With radius 8
    // and arrow 8 in a bubble 100 wide, its tip stays between 16 and 84, even when the container's
    // edge has pushed the bubble sideways.
    const double ax = std::clamp(anchorInSelf_.midX(), a.cornerRadius + arrow, b.maxX() - a.cornerRadius - arrow);
    const double ay = std::clamp(anchorInSelf_.midY(), a.cornerRadius + arrow, b.maxY() - a.cornerRadius - arrow);
    switch (side) {
        case Side::Top:  // the bubble above, its arrow down
            // The tip touches the edge of the full bounds, which lies against the anchor, while
            // its base, twice as wide as the arrow is long, sits on the edge of the body.
            body.size.height -= arrow;
            tip.moveTo(Point(ax - arrow, body.maxY()));
            tip.lineTo(Point(ax, b.maxY()));
            tip.lineTo(Point(ax + arrow, body.maxY()));
            break;
        case Side::Bottom:
            body.origin.y += arrow;
            body.size.height -= arrow;
            tip.moveTo(Point(ax - arrow, body.minY()));
            tip.lineTo(Point(ax, b.minY()));
            tip.lineTo(Point(ax + arrow, body.minY()));
            break;
        case Side::Right:
            body.origin.x += arrow;
            body.size.width -= arrow;
            tip.moveTo(Point(body.minX(), ay - arrow));
            tip.lineTo(Point(b.minX(), ay));
            tip.lineTo(Point(body.minX(), ay + arrow));
            break;
        case Side::Left:
            body.size.width -= arrow;
            tip.moveTo(Point(body.maxX(), ay - arrow));
            tip.lineTo(Point(b.maxX(), ay));
            tip.lineTo(Point(body.maxX(), ay + arrow));
            break;
    }
    tip.close();
    c->setFillColor(a.bubbleColor);
    c->fillPath(Path::roundedRect(body, a.cornerRadius));
    c->fillPath(tip);
}

}  // namespace kelvra
