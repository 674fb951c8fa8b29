/*
 * Lays out and animates three stacked views: a background, a content area and a toggle button at
 * the right edge. The flag expanded_ drives everything: the frame functions, the colours and the
 * corner radii all read it, so it has to change before any of them runs. A press goes through
 * didPressOnToggleButton to setExpanded, which applies the new state through applyChanges and then
 * calls the owner's block. Layout passes compute the same frames from the bounds, so a resize and
 * a toggle end in the same geometry.
 */
#include "app/ui_foundation/pop_expanded_view.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/images.h"
#include "platform/ui/animation.h"

namespace kelvra {

namespace {

Color themeColor(const ColorRef& color, const Color& fallback) { return color ? *color : fallback; }

Color expandedTint() { return themeColor(KLVAppTheme::colorTheme()->mainTintColor, Color::whiteColor()); }

double themeCornerRadius() { return KLVAppTheme::defaultTheme()->contentCornerRadius(); }

}  // namespace

KLVPopExpandedView::KLVPopExpandedView(const Rect& frame) : View(frame) {
    contentBgColor_ = themeColor(KLVAppTheme::colorTheme()->mainBgColor, Color::blackColor()).withAlpha(0.9);

    // Subviews are added back to front: background, content, then the toggle, which therefore
    // stays on top where the expanded background runs beneath it.
    bgView_ = View::create<KLVHitSlopView>();
    bgView_->setHitSlop(EdgeInsets(10, 0, 10, 0));
    addSubview(bgView_);

    contentView_ = View::create<KLVHitSlopView>();
    contentView_->setHitSlop(EdgeInsets(10, 0, 10, 0));
    contentView_->setAlpha(0);
    addSubview(contentView_);

    toggleButton_ = std::make_shared<KLVNewButton>(Button::Type::Custom);
    toggleButton_->setContentEdgeInsets(EdgeInsets(8, 8, 8, 8));
    toggleButton_->setTitleColor(expandedTint(), ControlState::Normal);
    toggleButton_->setTintColor(expandedTint());
    toggleButton_->setImage(imageNamed("main_menu", std::nullopt), ControlState::Normal);
    // If the close image can't be loaded, no image is set for the selected state.
    if (auto close = imageNamed("cmn_close", std::nullopt)) {
        // Drawn as a template in the theme's tint.
        toggleButton_->setImage(klv_tinted(*close, expandedTint()), ControlState::Selected);
    }
    // The press goes through the virtual method, so a subclass override also receives it.
    toggleButton_->addAction([this](Control&, unsigned) { didPressOnToggleButton(); }, ControlEvent::TouchUpInside);
    addSubview(toggleButton_);

    updateBgColorOnViews();
}

void KLVPopExpandedView::setExpanded(bool expanded, bool animated) {
    if (expanded == expanded_) return;
    // Set before applyChanges, whose frames and colours depend on it. The owner's block below runs
    // once the animation has been handed over and does not wait for its completion; setting the
    // current state again reaches neither.
    expanded_ = expanded;
    applyChanges(animated);
    if (onExpandedChange_) onExpandedChange_(*this, expanded_);
}

void KLVPopExpandedView::setRounded(bool rounded) {
    rounded_ = rounded;
    setNeedsLayout();
}

void KLVPopExpandedView::setContentBgColor(const Color& color) {
    if (color == contentBgColor_) return;
    contentBgColor_ = color;
    applyChanges(false);
}

void KLVPopExpandedView::setContentInsets(const EdgeInsets& insets) {
    contentInsets_ = insets;
    setNeedsLayout();
}

void KLVPopExpandedView::didPressOnToggleButton() {
    // The tint is read again after each flip, so a theme changed since construction shows in the
    // title and tint.
    setExpanded(!expanded_, true);
    toggleButton_->setTitleColor(expandedTint(), ControlState::Normal);
    toggleButton_->setTintColor(expandedTint());
    setNeedsLayout();
}

View* KLVPopExpandedView::hitTest(Point point, const Event* event) {
    View* result = View::hitTest(point, event);
    // The toggle is compared by identity: while collapsed, a hit on the background or the content
    // gives null.
    if (!expanded_ && result != toggleButton_.get()) return nullptr;
    return result;
}

Rect KLVPopExpandedView::toggleButtonFrame() const {
    const double W = bounds().size.width;
    const double H = bounds().size.height;
    // The shorter side is the minimum for both dimensions, so a small icon still gets a square
    // button. With bounds 300 x 44 and a fitting size of 60 x 36, m is 44 and the result is (240,
    // 0, 60, 44).
    const double m = std::min(W, H);
    const Size fit = toggleButton_->sizeThatFits(Size(DBL_MAX, H));
    const double w = std::min(std::max(m, fit.width), W);
    const double h = std::min(std::max(m, fit.height), H);
    return Rect(W - w, H / 2 - h / 2, w, h);
}

Rect KLVPopExpandedView::contentViewFrame() const {
    const EdgeInsets in = contentInsets_;
    const double tx = toggleButtonFrame().minX();
    const double room = tx - in.left - in.right;
    const double preferred = contentSize().width;
    // The preferred width counts only if it is positive and smaller than the room. With the toggle
    // at x 240 and insets of 8, room is 224; a preferred 300 gives 224, a preferred 100 gives 100.
    const double cw = preferred > 0 && preferred < room ? preferred : room;
    const double height = bounds().size.height - in.top - in.bottom;
    double x = tx - in.right - cw;
    // Collapsed, the content waits half its width to the right: with a width of 224 it rests at x
    // 120 and slides to 8.
    if (!expanded_) x += cw / 2;
    return Rect(x, in.top, cw, height);
}

Rect KLVPopExpandedView::bgViewFrame() const {
    const Rect toggle = toggleButtonFrame();
    if (!expanded_) return toggle;
    const Rect c = contentViewFrame();
    const EdgeInsets in = contentInsets_;
    // Adds the insets back around the content and joins the toggle: content (8, 8, 224, 28) and
    // toggle (240, 0, 60, 44) give (0, 0, 300, 44).
    return toggle.unionWith(Rect(c.minX() - in.left, c.minY() - in.top, c.size.width + in.left + in.right,
                                 c.size.height + in.top + in.bottom));
}

void KLVPopExpandedView::updateBgColorOnViews() {
    // One view carries the colour at a time, because two layers of a translucent colour would look
    // darker where they overlap.
    if (expanded_) {
        bgView_->setBackgroundColor(contentBgColor_);
        toggleButton_->setBackgroundImage(std::nullopt, ControlState::Normal);
    } else {
        bgView_->setBackgroundColor(Color::clearColor());
        toggleButton_->setBackgroundImage(imageWithColor(contentBgColor_), ControlState::Normal);
    }
}

void KLVPopExpandedView::applyCornerRadii() {
    // The pill radius comes from the current bounds, so frames must be set first. A height of 45
    // gives 22.
    if (rounded_ && !expanded_) {
        bgView_->layer().setCornerRadius(std::floor(bgView_->bounds().size.height / 2));
        toggleButton_->layer().setCornerRadius(std::floor(toggleButton_->bounds().size.height / 2));
    } else {
        bgView_->layer().setCornerRadius(themeCornerRadius());
        toggleButton_->layer().setCornerRadius(themeCornerRadius());
    }
}

void KLVPopExpandedView::applyChanges(bool animated) {
    // The selected state goes first because the frames below depend on the button's fitting size,
    // which may differ between its two images.
    toggleButton_->setSelected(expanded_);
    const Rect target = contentViewFrame();
    AnimationOptions options = AnimationOptions::withCurve(expanded_ ? AnimationCurve::EaseOut : AnimationCurve::EaseIn);
    std::weak_ptr<View> weak = weak_from_this();
    ViewAnimation::animateWithSpring(
        animated ? 0.3 : 0, 0, 0.8, 5, options,
        [this, target] {
            updateBgColorOnViews();
            bgView_->setFrame(bgViewFrame());
            contentView_->setFrame(target);
            contentView_->setAlpha(expanded_ ? 1 : 0);
            applyCornerRadii();
        },
        [this, weak](bool) {
            // The frame is computed afresh from the state at completion, so a toggle during the
            // animation isn't overwritten with an old frame. The weak pointer skips this once the
            // panel is gone.
            if (weak.lock()) bgView_->setFrame(bgViewFrame());
        });
}

void KLVPopExpandedView::layoutSubviews() {
    View::layoutSubviews();
    bgView_->setFrame(bgViewFrame());
    // Masking makes the corner radius cut the button's background image too.
    toggleButton_->layer().setMasksToBounds(true);
    toggleButton_->setFrame(toggleButtonFrame());
    applyCornerRadii();
    contentView_->setFrame(contentViewFrame());
}

}  // namespace kelvra
