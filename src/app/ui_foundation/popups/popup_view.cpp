/*
 * Runs a bottom panel that stacks whatever is added to it and slides in and out of a host view.
 * The add methods build a view and pass it to this class's addSubview, which records it in an
 * ordered list and puts it in the scroll view; layoutSubviews later walks that list from top to
 * bottom. The dimming view is a sibling of the panel in the host, not its child, so showing and
 * hiding have to add, fade and remove both together. The panel must be owned by a shared_ptr
 * before it is shown or its handlers run.
 */
#include "app/ui_foundation/popups/popup_view.h"

#include <algorithm>
#include <limits>

#include "app/ui_foundation/fonts.h"
#include "platform/foundation/localized_strings.h"
#include "platform/ui/animation.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace kelvra {

YQPopupView::YQPopupView(const Rect& frame) : View(frame) {
    layer().setCornerRadius(8);
    setBackgroundColor(Color::whiteColor());
    setClipsToBounds(true);

    scrollView_ = std::make_shared<ScrollView>();
    // The base method is named outright for the panel's own parts, so they become direct children
    // and never enter the body list.
    View::addSubview(scrollView_);

    okButton_ = std::make_shared<Button>(Button::Type::Custom);
    okButton_->setTitle(localizedString("ok"), ControlState::Normal);
    if (auto font = ztmFontOfSize(18)) okButton_->titleLabel().setFont(*font);
    okButton_->setTitleColor(Color::fromHex(0x007AFF, 1), ControlState::Normal);
    okButton_->addAction(
        [this](Control&, unsigned) {
            // Hiding takes the panel out of its host, which may hold the last other reference;
            // this one keeps it alive until the handler returns.
            auto keep = sharedFromThis();
            didOkButtonPressed();
        },
        ControlEvent::TouchUpInside);
    View::addSubview(okButton_);

    lineView_ = View::create();
    lineView_->setBackgroundColor(Color::grayColor().withAlpha(0.5));
    View::addSubview(lineView_);

    shadowView_ = View::create();
    shadowView_->setBackgroundColor(Color::blackColor());
    shadowView_->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) {
        auto keep = sharedFromThis();
        didTapOnShadowView();
    }));
}

void YQPopupView::addSubview(std::shared_ptr<View> view) {
    if (view == scrollView_ || view == lineView_ || view == okButton_) {
        View::addSubview(std::move(view));
        return;
    }
    // The list keeps the order of adding, which layoutSubviews relies on instead of asking the
    // scroll view for its children.
    body_.push_back(view);
    scrollView_->addSubview(std::move(view));
    // The new view sits in the scroll view, but its frame is set by the panel's layout, so the
    // panel itself has to be marked.
    setNeedsLayout();
}

void YQPopupView::appendLabel(const std::string& text, bool bold) {
    auto label = std::make_shared<Label>();
    if (auto font = bold ? ztmBoldFontOfSize(17) : ztmFontOfSize(15)) label->setFont(*font);
    label->setTextColor(Color::blackColor());
    label->setNumberOfLines(0);
    label->setText(text);
    addSubview(label);
}

void YQPopupView::addText(const std::string& text) { appendLabel(text, false); }

void YQPopupView::addBoldText(const std::string& text) { appendLabel(text, true); }

void YQPopupView::addSpacer(double height) { addSubview(View::create(Rect(0, 0, 10, height))); }

void YQPopupView::addImage(const Image& image) {
    auto imageView = std::make_shared<ImageView>(image);
    imageView->setContentMode(View::ContentMode::ScaleAspectFit);
    imageView->setClipsToBounds(true);
    imageView->layer().setCornerRadius(4);
    addSubview(imageView);
}

void YQPopupView::layoutSubviews() {
    View::layoutSubviews();
    const double w = bounds().size.width;
    const double h = bounds().size.height;
    const double bodyWidth = w - 40;
    double y = 20;
    // The body in the order added (what still is in the scroll view; not its scroll indicators).
    std::erase_if(body_, [this](const std::shared_ptr<View>& v) { return v->superview() != scrollView_.get(); });
    // Entries follow one another without gaps, so space between them comes only from spacers.
    // Views taken out of the scroll view were dropped above and leave no hole.
    for (const auto& body : body_) {
        const Size fit = body->sizeThatFits(Size(bodyWidth, std::numeric_limits<double>::max()));
        if (auto* imageView = dynamic_cast<ImageView*>(body.get())) {
            const Size imageSize = imageView->image() ? imageView->image()->size() : Size();
            double height = bodyWidth;
            if (imageSize.width > 0 && imageSize.height > 0) {
                // The height follows the image's proportions at the width it can use. With a body
                // width of 319, an image of 638 by 400 that asks for its full width gets 319 * 400
                // / 638 = 200. An image without a size keeps the square default, which also avoids
                // dividing by zero.
                height = std::min(fit.width, bodyWidth) * imageSize.height / imageSize.width;
            }
            body->setFrame(Rect(20, y, bodyWidth, height));
        } else {
            body->setFrame(Rect(20, y, std::min(fit.width, bodyWidth), fit.height));
        }
        y += body->frame().size.height;
    }
    okButton_->setFrame(Rect(0, h - 44, w, 44));
    lineView_->setFrame(Rect(0, okButton_->frame().minY() - 1, w, 1));
    // In a panel 230 high the button starts at 186 and the line at 185, so the scroll area runs
    // from 10 to 175, with 10 points free at either end.
    scrollView_->setFrame(Rect(0, 10, w, lineView_->frame().minY() - 20));
    scrollView_->setContentSize(Size(w, y));
}

void YQPopupView::showInView(View& host, bool animated, double duration) {
    const Size hostSize = host.bounds().size;
    // The start position is just out of sight: in a host 800 high the panel starts at 800 and
    // `change` raises it to 800 - 230 - 8 = 562.
    setFrame(Rect(8, hostSize.height, hostSize.width - 16, kPanelHeight));
    host.addSubview(sharedFromThis());
    shadowView_->setFrame(host.bounds());
    shadowView_->setAlpha(0);
    // The panel has to be in the host already, because the dimming view is placed relative to it.
    host.insertSubviewBelow(shadowView_, this);
    auto change = [this, hostSize] {
        Rect f = frame();
        f.origin.y = hostSize.height - kPanelHeight - 8;
        setFrame(f);
        shadowView_->setAlpha(0.5);
    };
    if (animated) {
        ViewAnimation::animate(duration, change);
    } else {
        change();
    }
}

void YQPopupView::hideAnimated(bool animated, double duration) {
    // Both closures hold this pointer, so the panel and its dimming view last until the
    // animation's completion has removed them.
    auto self = std::static_pointer_cast<YQPopupView>(sharedFromThis());
    auto change = [self] {
        // A panel that is in no host has nowhere to slide to; the fade and the hide block still
        // run.
        if (auto* host = self->superview()) {
            Rect f = self->frame();
            f.origin.y = host->bounds().size.height;
            self->setFrame(f);
        }
        self->shadowView_->setAlpha(0);
        if (self->didHideBlock_) self->didHideBlock_();
    };
    auto leave = [self] {
        self->removeFromSuperview();
        self->shadowView_->removeFromSuperview();
    };
    if (animated) {
        ViewAnimation::animate(duration, change, [leave](bool) { leave(); });
    } else {
        // Without animation the same two steps run at once and in the same order, so the hide
        // block is still called before the panel leaves the host.
        change();
        leave();
    }
}

void YQPopupView::didOkButtonPressed() { hideAnimated(true, kHideDuration); }

void YQPopupView::didTapOnShadowView() { hideAnimated(true, kHideDuration); }

}  // namespace kelvra
