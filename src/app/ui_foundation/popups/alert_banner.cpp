/*
 * Builds a banner from a fixed outer view that clips and a red strip inside it that moves.
 * showInView creates the banner, adds it and calls show, which slides the strip in and queues
 * hide; a tap reaches hide earlier. Both paths meet at isHiding_, which lets the first one
 * through. show and hide take a shared pointer to the banner, so it must already be owned by one
 * when they run.
 */
#include "app/ui_foundation/popups/alert_banner.h"

#include "app/styles/fonts.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/timer.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/gesture_recognizer.h"

namespace kelvra {

YQAlertView::YQAlertView(const Rect& frame) : View(frame) {
    // Clipping hides the strip while it sits above the banner's top edge, before and after the
    // slides.
    setClipsToBounds(true);
    containerView_ = View::create(bounds());
    containerView_->setBackgroundColor(Color::redColor());
    addSubview(containerView_);

    label_ = std::make_shared<Label>(bounds());
    label_->setBackgroundColor(Color::clearColor());
    label_->setTextColor(Color::whiteColor());
    if (auto font = ztmFontOfSize(12)) label_->setFont(*font);
    label_->setNumberOfLines(2);
    containerView_->addSubview(label_);

    containerView_->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) {
        // The tap block may drop the last outside reference, and hide still has to run after it.
        auto keep = sharedFromThis();
        didTap();
    }));
}

std::shared_ptr<YQAlertView> YQAlertView::showInView(View& view, const std::string& text,
                                                     std::function<void()> tapBlock) {
    auto banner = std::make_shared<YQAlertView>(Rect(0, 0, view.bounds().size.width, kHeight));
    banner->setText(text);
    banner->setTapBlock(std::move(tapBlock));
    view.addSubview(banner);
    banner->show();
    return banner;
}

void YQAlertView::setText(const std::string& text) {
    label_->setText(text);
    setNeedsLayout();
}

void YQAlertView::layoutSubviews() {
    View::layoutSubviews();
    // Leaves 16 on each side: a width of 320 gives a 288 wide label.
    label_->setFrame(Rect(16, 0, bounds().size.width - 32, bounds().size.height));
}

void YQAlertView::show() {
    Rect f = frame();
    f.origin.y = Application::shared().statusBarFrame().size.height;
    setFrame(f);
    Rect strip = containerView_->frame();
    // The start position is set outside the animation: a 48 high strip jumps to y -48, then slides
    // to 0.
    strip.origin.y -= strip.size.height;
    containerView_->setFrame(strip);
    ViewAnimation::animate(kSlideDuration, [this] {
        Rect down = containerView_->frame();
        down.origin.y = 0;
        containerView_->setFrame(down);
    });
    auto self = std::static_pointer_cast<YQAlertView>(sharedFromThis());
    // After an earlier tap this call finds isHiding_ set and returns.
    dispatchAfter(kShowTime, MainQueue::shared(), [self] { self->hide(); });
}

void YQAlertView::hide() {
    if (isHiding_) return;
    isHiding_ = true;
    auto self = std::static_pointer_cast<YQAlertView>(sharedFromThis());
    ViewAnimation::animate(
        kSlideDuration,
        [this] {
            Rect up = containerView_->frame();
            up.origin.y -= up.size.height;
            containerView_->setFrame(up);
        },
        [self](bool) { self->removeFromSuperview(); });
}

void YQAlertView::didTap() {
    if (tapBlock_) tapBlock_();
    hide();
}

}  // namespace kelvra
