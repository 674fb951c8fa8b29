/*
 * Builds the bezel and its contents once, then drives the HUD through showing, hiding and gone
 * with the flags hiding_ and finished_. Both forms of hideAnimated end in finish(), directly or
 * after the fade, and finish() takes the HUD off its host and runs the completion block.
 * delayedHide_ holds at most one waiting hide, which any later show or hide replaces or cancels.
 * Mode and custom view changes only request a layout, where the visible items are chosen and the
 * bezel is sized around them.
 */
#include "platform/ui/progress_hud.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/timer.h"
#include "platform/ui/animation.h"

namespace kelvra {

namespace {

const Color kContentColor = Color::withWhite(0, 0.7);

}  // namespace

ProgressHUD::ProgressHUD(const Rect& frame) : View(frame) {
    setBackgroundColor(std::nullopt);
    setOpaque(false);
    bezel_ = View::create();
    bezel_->setBackgroundColor(Color::withWhite(0.88, 0.97));
    bezel_->layer().setCornerRadius(kCornerRadius);
    bezel_->setClipsToBounds(true);
    addSubview(bezel_);

    indicator_ = std::make_shared<ActivityIndicator>(ActivityIndicator::Style::Large);
    indicator_->setColor(kContentColor);
    indicator_->startAnimating();
    bezel_->addSubview(indicator_);

    label_ = std::make_shared<Label>();
    label_->setFont(Font::boldSystemFont(16));
    label_->setTextColor(kContentColor);
    label_->setTextAlignment(TextAlignment::Center);
    bezel_->addSubview(label_);

    detailsLabel_ = std::make_shared<Label>();
    detailsLabel_->setFont(Font::boldSystemFont(12));
    detailsLabel_->setTextColor(kContentColor);
    detailsLabel_->setTextAlignment(TextAlignment::Center);
    detailsLabel_->setNumberOfLines(0);
    bezel_->addSubview(detailsLabel_);
}

ProgressHUD::~ProgressHUD() {
    if (delayedHide_) delayedHide_->invalidate();
}

std::shared_ptr<ProgressHUD> ProgressHUD::showHUDAddedTo(View& view, bool animated) {
    auto hud = std::make_shared<ProgressHUD>(view.bounds());
    view.addSubview(hud);
    hud->showAnimated(animated);
    return hud;
}

std::vector<std::shared_ptr<ProgressHUD>> ProgressHUD::HUDsForView(View& view) {
    std::vector<std::shared_ptr<ProgressHUD>> huds;
    for (const auto& sub : view.subviews()) {
        // HUDs already fading out are skipped, so with A and B up, two quick hideHUDForView calls
        // hide B and then A.
        if (auto hud = std::dynamic_pointer_cast<ProgressHUD>(sub); hud && !hud->hiding_) huds.push_back(hud);
    }
    return huds;
}

bool ProgressHUD::hideHUDForView(View& view, bool animated) {
    auto huds = HUDsForView(view);
    if (huds.empty()) return false;
    huds.back()->hideAnimated(animated);
    return true;
}

std::size_t ProgressHUD::hideAllHUDsForView(View& view, bool animated) {
    auto huds = HUDsForView(view);
    // Walks the returned copy, since a hide without animation removes the HUD from the view's
    // subviews at once.
    for (const auto& hud : huds) hud->hideAnimated(animated);
    return huds.size();
}

void ProgressHUD::showAnimated(bool animated) {
    cancelDelayedHide();
    hiding_ = false;
    finished_ = false;
    setNeedsLayout();
    if (animated) {
        // Sets the starting point outside any animation, so that the fade runs from 0 to 1.
        ViewAnimation::performWithoutAnimation([this] { setAlpha(0); });
        ViewAnimation::animate(kAnimationDuration, 0, AnimationOptions::withCurve(AnimationCurve::EaseInOut),
                               [this] { setAlpha(1); });
    } else {
        ViewAnimation::performWithoutAnimation([this] { setAlpha(1); });
    }
}

void ProgressHUD::hideAnimated(bool animated) {
    cancelDelayedHide();
    // A second hide during the fade changes nothing, not even one without animation; the fade runs
    // to its end.
    if (hiding_ || finished_) return;
    hiding_ = true;
    if (!animated) {
        ViewAnimation::performWithoutAnimation([this] { setAlpha(0); });
        finish();
        return;
    }
    // The completion holds the HUD until the fade is over, even if its host drops it. The HUD must
    // be owned by a shared_ptr for this.
    auto self = std::static_pointer_cast<ProgressHUD>(sharedFromThis());
    ViewAnimation::animate(
        kAnimationDuration, 0, AnimationOptions::withCurve(AnimationCurve::EaseInOut), [this] { setAlpha(0); },
        [self](bool) {
            // showAnimated clears hiding_, so a HUD shown again during its fade is not removed
            // when the old fade completes.
            if (self->hiding_) self->finish();
        });
}

void ProgressHUD::hideAnimated(bool animated, double delay) {
    if (delay <= 0) {
        hideAnimated(animated);
        return;
    }
    cancelDelayedHide();
    // Held weakly, so a waiting hide does not keep the HUD alive.
    std::weak_ptr<ProgressHUD> weak = std::static_pointer_cast<ProgressHUD>(sharedFromThis());
    delayedHide_ = dispatchAfter(delay, MainQueue::shared(), [weak, animated] {
        if (auto hud = weak.lock()) {
            // The timer has fired; dropping it first leaves hideAnimated nothing to cancel.
            hud->delayedHide_.reset();
            hud->hideAnimated(animated);
        }
    });
}

void ProgressHUD::finish() {
    if (finished_) return;
    finished_ = true;
    hiding_ = false;
    indicator_->stopAnimating();
    // Leaving the superview may release the last other reference, and completion_ is still needed
    // after it.
    auto keep = sharedFromThis();
    removeFromSuperview();
    // Moved to a local first, so the block can set a new completion without destroying itself
    // while it runs.
    if (auto block = std::move(completion_)) block();
}

void ProgressHUD::cancelDelayedHide() {
    if (delayedHide_) {
        delayedHide_->invalidate();
        delayedHide_.reset();
    }
}

void ProgressHUD::setMode(Mode mode) {
    mode_ = mode;
    setNeedsLayout();
}

void ProgressHUD::setCustomView(std::shared_ptr<View> view) {
    // Setting the same view again must not take it off the bezel and add it back.
    if (customView_ == view) return;
    if (customView_) customView_->removeFromSuperview();
    customView_ = std::move(view);
    if (customView_) bezel_->addSubview(customView_);
    setNeedsLayout();
}

void ProgressHUD::layoutSubviews() {
    View::layoutSubviews();
    if (superview()) {
        // The HUD keeps covering its host.
        const Rect host = superview()->bounds();
        // Done before bounds() is read below, so the bezel is centred in the host's current size.
        // The check avoids setting an unchanged frame on each pass.
        if (frame() != Rect(Point(), host.size)) setFrame(Rect(Point(), host.size));
    }
    const Rect b = bounds();
    // Leaves one margin inside and one outside the bezel on both sides: a host 320 wide gives 240
    // for the contents and a bezel of at most 280. Hosts under 80 wide give 0.
    const double maxWidth = std::max(0.0, b.size.width - 4 * kMargin);
    const double unbounded = std::numeric_limits<double>::max();

    indicator_->setHidden(mode_ != Mode::Indeterminate);
    if (customView_) customView_->setHidden(mode_ != Mode::CustomView);
    // Null in Text mode, and in CustomView mode while no view is set; the texts then start at the
    // top.
    View* top = mode_ == Mode::Indeterminate ? static_cast<View*>(indicator_.get())
                : mode_ == Mode::CustomView   ? customView_.get()
                                              : nullptr;
    label_->setHidden(label_->text().empty());
    detailsLabel_->setHidden(detailsLabel_->text().empty());

    struct Item {
        View* view;
        Size size;
    };
    std::vector<Item> items;
    if (top) items.push_back({top, top->sizeThatFits(Size(maxWidth, unbounded))});
    for (Label* l : {label_.get(), detailsLabel_.get()}) {
        // Empty texts were hidden above and get no item, so they add neither height nor padding.
        if (!l->isHidden()) items.push_back({l, l->sizeThatFits(Size(maxWidth, unbounded))});
    }
    double width = 0;
    double height = 0;
    for (auto& item : items) {
        item.size.width = std::min(item.size.width, maxWidth);
        width = std::max(width, item.size.width);
        height += item.size.height;
    }
    // Padding goes between items only. The check also keeps size() - 1 from wrapping around when
    // there are none; the bezel is then 40 by 40.
    if (items.size() > 1) height += kPadding * static_cast<double>(items.size() - 1);
    // A 37 by 37 spinner over a 100 by 20 label gives width 100 and height 37 + 20 + 4 = 61, so a
    // bezel of 140 by 101. The spinner is placed at y 20 and the label at 20 + 37 + 4 = 61.
    const Size bezelSize(width + 2 * kMargin, height + 2 * kMargin);
    bezel_->setFrame(Rect(std::round((b.size.width - bezelSize.width) / 2), std::round((b.size.height - bezelSize.height) / 2),
                          bezelSize.width, bezelSize.height));
    double y = kMargin;
    for (const auto& item : items) {
        item.view->setFrame(Rect(std::round((bezelSize.width - item.size.width) / 2), y, item.size.width, item.size.height));
        y += item.size.height + kPadding;
    }
}

}  // namespace kelvra
