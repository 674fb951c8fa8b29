/*
 * Shows content on a card over a dimming view and closes it on a tap outside or a drag down.
 * setupViews stacks the dimming view, then the card with a scroll container inside it, and picks
 * sheet or alert; setContentView later fills the container and asks for layout. Each layout pass
 * with a content view derives the card's resting frame from the content's fitted size and stores
 * it in cachedCardFrame_. The drag measures from that stored frame, so it does nothing before the
 * first such pass.
 */
#include "app/ui_foundation/cards/card_view_controller.h"

#include <algorithm>

#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "platform/foundation/device_profile.h"
#include "platform/graphics/path.h"
#include "platform/ui/animation.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {

KlvCardViewController::KlvCardViewController() {
    // The override in the header drops every style it is given, so the base version is named here;
    // a plain call would set nothing.
    ViewController::setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
}

void KlvCardViewController::setupViews() {
    auto root = view();
    // The speed also applies to the layers below the root: the 0.3 second snap-back after a drag
    // takes 0.3 / 1.25 = 0.24 seconds.
    root->layer().setSpeed(kAnimationSpeed);
    root->setBackgroundColor(Color::clearColor());

    // The recognizers hang on views this screen owns, so a strong capture would be a cycle that
    // keeps the screen alive. weak_from_this also needs an owning shared_ptr, which is why
    // create() calls this method after construction.
    std::weak_ptr<ViewController> weak = weak_from_this();
    bgView_ = View::create();
    bgView_->setBackgroundColor(Color::blackColor());
    bgView_->layer().setOpacity(0);
    root->addSubview(bgView_);
    bgView_->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto self = std::static_pointer_cast<KlvCardViewController>(weak.lock())) self->didTappedOnBackgroundContext();
    }));

    contentBgView_ = View::create<KLVBackgroundContentView>();
    contentBgView_->setBackgroundColor(Color::whiteColor());
    contentBgView_->setCornerRadius(KLVAppTheme::defaultTheme()->contentCornerRadius() * 1.5);
    root->addSubview(contentBgView_);

    contentContainerView_ = View::create<ScrollView>();
    contentContainerView_->setScrollEnabled(true);
    contentContainerView_->setUserInteractionEnabled(true);
    contentBgView_->addSubview(contentContainerView_);

    contentBgView_->addGestureRecognizer(std::make_shared<PanGestureRecognizer>([weak](GestureRecognizer& recognizer) {
        if (auto self = std::static_pointer_cast<KlvCardViewController>(weak.lock())) {
            self->handleSwipeWithRecognizer(static_cast<PanGestureRecognizer&>(recognizer));
        }
    }));

    // Comes last because it needs the card view, and the corner mask takes over the radius set
    // above at that moment.
    setupForPresentationType();
}

void KlvCardViewController::setupForPresentationType() {
    if (DeviceProfile::current().isPad()) presentationType_ = PresentationType::alert;
    if (presentationType_ == PresentationType::alert) {
        contentBgView_->setCornerType(RectCorner::All);
        return;
    }
    contentBgView_->setCornerType(RectCorner::TopLeft | RectCorner::TopRight);
    // Only the sheet gets a grabber; on an alert the pointer stays null, hence the check during
    // layout.
    flangeIconView_ = View::create(Rect(0, 0, 36, 4));
    flangeIconView_->setBackgroundColor(Color::fromHex(0xDFDFDF));
    flangeIconView_->layer().setCornerRadius(2);
    flangeIconView_->setClipsToBounds(true);
    contentBgView_->addSubview(flangeIconView_);
}

void KlvCardViewController::setContentView(std::shared_ptr<View> view) {
    contentView_ = std::move(view);
    if (!contentView_) return;
    if (contentContainerView_) contentContainerView_->addSubview(contentView_);
    if (auto* root = viewIfLoaded()) root->setNeedsLayout();
}

void KlvCardViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    View* root = viewIfLoaded();
    if (!contentView_ || !root || !contentBgView_) return;
    const Rect bounds = root->bounds();
    bgView_->setFrame(bounds);
    const Size fit = contentView_->sizeThatFits(bounds.size);
    const EdgeInsets safe = root->safeAreaInsets();

    double top = 0;
    if (presentationType_ == PresentationType::alert) {
        contentBgView_->setFrame(Rect(0, 0, bounds.size.width / kAlertWidthDivisor, fit.height));
        contentBgView_->setCenter(Point(bounds.midX(), bounds.midY()));
    } else {
        double barBottom = kDefaultTop;
        if (NavigationController* navigation = navigationController()) {
            barBottom = navigation->navigationBar().frame().maxY();
        }
        // With bounds 844 high, a bar ending at 91, a bottom inset of 34 and content 220 high, h
        // is min(715, 220) = 220. The card then starts at 844 - 220 - 38 - 34 = 552 and is 292
        // high, reaching the screen's lower edge, and the container below the strip gets 292 - 72
        // = 220.
        const double h = std::min(bounds.size.height - barBottom - kTopStripHeight, fit.height);
        contentBgView_->setFrame(Rect(safe.left, bounds.size.height - h - kTopStripHeight - safe.bottom,
                                      fit.width - safe.left - safe.right, safe.bottom + h + kTopStripHeight));
        if (flangeIconView_) {
            flangeIconView_->setCenter(Point(contentBgView_->bounds().size.width * 0.5, kTopStripHeight * 0.5));
        }
        top = kTopStripHeight;
    }
    cachedCardFrame_ = contentBgView_->frame();

    const Rect card = contentBgView_->bounds();
    contentContainerView_->setFrame(
        Rect(card.origin.x, card.origin.y + top, card.size.width, card.size.height - (safe.bottom + top)));
    contentContainerView_->setContentSize(Size(contentContainerView_->bounds().size.width, fit.height));
    contentView_->setFrame(contentContainerView_->bounds());
}

void KlvCardViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Lets a screen that was dismissed by a drag be dismissed again after it is shown anew.
    dismissRequested_ = false;
    auto theme = KLVAppTheme::colorTheme();
    const double target = theme && theme->type == KLVColorThemeType::Light ? 0.4 : 0.25;
    if (bgView_ && bgView_->layer().opacity() < target) {
        auto dimming = bgView_;
        ViewAnimation::animate(target, kDimmingDelay, AnimationOptions::withCurve(AnimationCurve::EaseIn),
                               [&] { dimming->layer().setOpacity(target); });
    }
}

void KlvCardViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    if (bgView_) {
        auto dimming = bgView_;
        // Back to zero at once, so the next appearance passes the opacity check and fades in
        // again.
        ViewAnimation::performWithoutAnimation([&] { dimming->layer().setOpacity(0); });
    }
}

void KlvCardViewController::didTappedOnBackgroundContext() { dismissViewControllerAnimated(true); }

void KlvCardViewController::dismissOnce() {
    if (dismissRequested_) return;
    dismissRequested_ = true;
    dismissViewControllerAnimated(true);
}

void KlvCardViewController::handleSwipeWithRecognizer(PanGestureRecognizer& recognizer) {
    if (!cachedCardFrame_) return;
    const double ty = recognizer.translationInView(contentBgView_.get()).y;
    // The translation counts from the start of the drag, so it is added to the resting frame;
    // adding it to the current frame would sum up the earlier steps. Upward drags leave the card
    // alone.
    if (ty > 0) contentBgView_->setFrame(cachedCardFrame_->offsetBy(0, ty));
    if (ty > kDismissDistance) dismissOnce();
    if (recognizer.state() == GestureRecognizerState::Ended) {
        const Rect home = *cachedCardFrame_;
        auto card = contentBgView_;
        ViewAnimation::animate(kSnapBackDuration, [&] { card->setFrame(home); });
    }
}

}  // namespace kelvra
