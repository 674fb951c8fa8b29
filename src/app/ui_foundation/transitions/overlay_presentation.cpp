/*
 * Fades a card in and out over a still, blurred picture of the window behind it. The adapter sets
 * the direction on the one animator it holds and hands it out; that animator also builds the
 * presentation controller, passing on its own card size. When presentation begins, the controller
 * takes the picture, puts the backdrop into the container and creates the manager that places the
 * card. Keyboard notifications and container layout passes both end in updateContainerLayouts. A
 * delayed new picture follows a size change only while updateSnapshotWhenLayout_ is set, which
 * happens when presentation ends and is undone when dismissal begins.
 */
#include "app/ui_foundation/transitions/overlay_presentation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/timer.h"
#include "platform/graphics/graphics_context.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/screen.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace kelvra {

// --- Animator

KLVOverlayAnimator::KLVOverlayAnimator() : KLVOverlayAnimator(Size()) {}

KLVOverlayAnimator::KLVOverlayAnimator(Size maxSize)
    : size_(maxSize == Size() ? p_calculateSizeWithTargetSize(kDefaultTargetSize) : maxSize) {}

// Both dimensions are replaced together as soon as one does not fit. A 1024 x 768 screen leaves
// 964 x 708, so 576 x 500 is kept; a 320 x 568 screen leaves 260 x 508, and the result is 260 x
// 508 although a height of 500 would have fitted. The constructor calls this once, so a later
// change of the screen's bounds does not alter size_.
Size KLVOverlayAnimator::p_calculateSizeWithTargetSize(Size target) {
    const Rect screen = Screen::mainScreen().bounds();
    const double w = screen.size.width - 60;
    const double h = screen.size.height - 60;
    if (target.width < w && target.height < h) return target;
    return Size(w, h);
}

double KLVOverlayAnimator::transitionDuration(const TransitionContext* /*context*/) const { return 0.3; }

// Runs both directions, chosen by `appearing`, which the adapter must have set beforehand. Without
// a loaded view there is nothing to fade, but the completion still runs, so the transition is
// closed either way.
void KLVOverlayAnimator::animateTransition(TransitionContext& context) {
    auto ctx = context.shared_from_this();
    auto controller = context.viewControllerForKey(appearing ? TransitionKey::To : TransitionKey::From);
    View* view = controller ? controller->viewIfLoaded() : nullptr;
    const bool showing = appearing;
    // The view must be transparent and in its final place before it enters the container, or it
    // would flash at full strength before the fade. A dismissal needs no preparation because the
    // view is already there.
    if (showing && view) {
        view->setAlpha(0);
        view->setFrame(context.finalFrameForViewController(controller.get()));
        if (View* container = context.containerView()) container->addSubview(view->sharedFromThis());
    }
    // The animations closure refers to local variables, so it relies on being run before animate
    // returns. The completion runs later and therefore holds the context by shared pointer.
    ViewAnimation::animate(
        transitionDuration(&context),
        [&] {
            if (!view) return;
            view->setTransform(AffineTransform::identity());
            view->setAlpha(showing ? 1 : 0);
        },
        [ctx](bool) { ctx->completeTransition(true); });
}

std::shared_ptr<PresentationController> KLVOverlayAnimator::presentationControllerForPresented(
    const std::shared_ptr<ViewController>& presented, const std::shared_ptr<ViewController>& presenting,
    const std::shared_ptr<ViewController>& /*source*/) {
    // No blur colour is passed, so the controller uses its clear default and the backdrop stays
    // plain grey.
    return KLVOverlayPresentationController::create(presented, presenting, size_);
}

// --- Adapter

std::shared_ptr<KLVOverlayAnimatorAdapter> KLVOverlayAnimatorAdapter::initWithAnimator(
    std::shared_ptr<KLVOverlayAnimator> animator, const std::shared_ptr<ViewController>& forViewController) {
    auto adapter = std::make_shared<KLVOverlayAnimatorAdapter>(std::move(animator));
    // Without a screen the adapter is returned unattached, and the caller has to set the delegate
    // and the style itself.
    if (forViewController) {
        forViewController->setTransitioningDelegate(adapter);
        forViewController->setModalPresentationStyle(ModalPresentationStyle::Custom);
    }
    return adapter;
}

std::shared_ptr<AnimatedTransitioning> KLVOverlayAnimatorAdapter::animationControllerForPresented(
    const std::shared_ptr<ViewController>& /*presented*/, const std::shared_ptr<ViewController>& /*presenting*/,
    const std::shared_ptr<ViewController>& /*source*/) {
    // One animator instance serves both directions, so the flag has to be set each time before it
    // is handed out; animateTransition reads it when it starts.
    animator_->appearing = true;
    return animator_;
}

std::shared_ptr<AnimatedTransitioning> KLVOverlayAnimatorAdapter::animationControllerForDismissed(
    const std::shared_ptr<ViewController>& /*dismissed*/) {
    animator_->appearing = false;
    return animator_;
}

std::shared_ptr<PresentationController> KLVOverlayAnimatorAdapter::presentationControllerForPresented(
    const std::shared_ptr<ViewController>& presented, const std::shared_ptr<ViewController>& presenting,
    const std::shared_ptr<ViewController>& source) {
    return animator_->presentationControllerForPresented(presented, presenting, source);
}

// --- Container view manager

KLVOverlayContainerViewManager::KLVOverlayContainerViewManager(Key, std::shared_ptr<View> centerView, Size maxSize,
                                                               EdgeInsets insets)
    : centerView_(std::move(centerView)), maxSize_(maxSize), insets_(insets) {}

// Subscribing calls shared_from_this, which works only once a shared pointer owns the object. That
// is why it happens here and not in the constructor.
std::shared_ptr<KLVOverlayContainerViewManager> KLVOverlayContainerViewManager::initWithCenterView(
    std::shared_ptr<View> centerView, Size maxSize, EdgeInsets insets) {
    auto manager = std::make_shared<KLVOverlayContainerViewManager>(Key{}, std::move(centerView), maxSize, insets);
    if (manager->centerView_) {
        manager->centerView_->layer().setCornerRadius(3);
        manager->centerView_->setClipsToBounds(true);
    }
    manager->p_subscribeForNotifications();
    manager->updateContainerLayouts();
    return manager;
}

KLVOverlayContainerViewManager::~KLVOverlayContainerViewManager() { p_unsubscribeFromNotifications(); }

// Showing and hiding share one handler, because the layout depends only on the end frame and not
// on which notification brought it. The handler works on the manager passed to it and captures
// nothing, so it adds no ownership of its own.
void KLVOverlayContainerViewManager::p_subscribeForNotifications() {
    auto self = shared_from_this();
    for (const std::string* name : {&KeyboardNotification::WillShow, &KeyboardNotification::WillHide}) {
        NotificationCenter::defaultCenter().addObserver<KLVOverlayContainerViewManager>(
            self, *name, [](KLVOverlayContainerViewManager& manager, const Notification& notification) {
                manager.p_keyboardNotification(notification);
            });
    }
}

void KLVOverlayContainerViewManager::p_unsubscribeFromNotifications() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

void KLVOverlayContainerViewManager::p_keyboardNotification(const Notification& notification) {
    // A notification without a readable end frame counts as the zero rectangle.
    const Rect frame =
        keyboardFrameFromUserInfo(notification.userInfo, KeyboardNotification::FrameEndKey).value_or(Rect());
    p_updateLayoutWithKeyboardFrame(frame);
}

void KLVOverlayContainerViewManager::p_updateLayoutWithKeyboardFrame(const Rect& keyboardFrame) {
    currentKeyboardFrame_ = keyboardFrame;
    updateContainerLayouts();
}

// With a 1024 x 768 superview, a 576 x 500 maximum and insets of 30, the card gets (224, 134, 576,
// 500). A keyboard whose top is at 400 leaves min(400 - 60, 500) = 340, so the frame becomes (224,
// 30, 576, 340). The insets only limit the height; the left and right ones are not used. An end
// frame lying below the screen still has a height, but its top is then the screen's bottom edge,
// which gives the full space again.
void KLVOverlayContainerViewManager::updateContainerLayouts() {
    View* superview = centerView_ ? centerView_->superview() : nullptr;
    double bottom = superview ? superview->bounds().size.height : 0;
    if (currentKeyboardFrame_.size.height > 0) bottom = currentKeyboardFrame_.minY();
    const double height = std::min(bottom - insets_.top - insets_.bottom, maxSize_.height);
    if (!superview) return;
    centerView_->setFrame(Rect((superview->bounds().size.width - maxSize_.width) * 0.5, (bottom - height) * 0.5,
                               maxSize_.width, height));
}

// --- Presentation controller

std::shared_ptr<KLVOverlayPresentationController> KLVOverlayPresentationController::create(
    const std::shared_ptr<ViewController>& presented, const std::shared_ptr<ViewController>& presenting, Size alertSize,
    Color blurColor) {
    // The backdrop's tap handler needs weak_from_this, which is empty during construction, so the
    // backdrop is made afterwards. Controllers must come from here: the transition methods use
    // snapshotView_ without checking it.
    auto controller =
        std::make_shared<KLVOverlayPresentationController>(presented, presenting, alertSize, blurColor);
    controller->p_createSnapshotView();
    return controller;
}

KLVOverlayPresentationController::KLVOverlayPresentationController(const std::shared_ptr<ViewController>& presented,
                                                                   const std::shared_ptr<ViewController>& presenting,
                                                                   Size alertSize, Color blurColor)
    : PresentationController(presented, presenting), alertSize_(alertSize), blurColor_(blurColor) {}

void KLVOverlayPresentationController::p_createSnapshotView() {
    snapshotView_ = View::create<ImageView>();
    snapshotView_->setUserInteractionEnabled(true);
    // The snapshot has one pixel per point and is stretched over the whole frame. The background
    // colour is what shows whenever there is no image, as between a size change and the new
    // snapshot.
    snapshotView_->setContentMode(View::ContentMode::ScaleToFill);
    snapshotView_->setBackgroundColor(blurColor_);
    // The controller owns the backdrop and the backdrop its recogniser, so a strong pointer in the
    // handler would form a cycle and keep all three alive.
    std::weak_ptr<PresentationController> weak = weak_from_this();
    snapshotView_->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& recognizer) {
        if (auto self = std::static_pointer_cast<KLVOverlayPresentationController>(weak.lock())) {
            self->p_didTap(recognizer);
        }
    }));
}

void KLVOverlayPresentationController::p_didTap(GestureRecognizer& recognizer) {
    if (recognizer.state() != GestureRecognizerState::Ended) return;
    if (auto presenting = presentingViewController()) presenting->dismissViewControllerAnimated(true);
}

// Rounding comes before halving, so the origin can end in .5: a container 1025.5 wide and a card
// 576 wide give floor(449.5) * 0.5 = 224.5. A card larger than the container gets a negative
// origin and sticks out evenly on both sides. The keyboard is not considered here;
// updateContainerLayouts does that later.
Rect KLVOverlayPresentationController::frameOfPresentedViewInContainerView() const {
    const Size container = containerView() ? containerView()->bounds().size : Size();
    const float x = std::floor(static_cast<float>(container.width - alertSize_.width)) * 0.5f;
    const float y = std::floor(static_cast<float>(container.height - alertSize_.height)) * 0.5f;
    return Rect(x, y, alertSize_.width, alertSize_.height);
}

void KLVOverlayPresentationController::presentationTransitionWillBegin() {
    PresentationController::presentationTransitionWillBegin();
    // The picture is taken before the backdrop is added, otherwise the backdrop could appear in
    // its own image. The backdrop in turn goes into the container before the animator adds the
    // card, which therefore lies above it.
    p_prepareImages();
    snapshotView_->setImage(normalImage_);
    snapshotView_->setAlpha(0);
    if (View* container = containerView()) container->addSubview(snapshotView_);
    auto backdrop = snapshotView_;
    if (auto presented = presentedViewController()) {
        if (TransitionContext* coordinator = presented->transitionCoordinator()) {
            coordinator->animateAlongsideTransition([backdrop](TransitionContext&) { backdrop->setAlpha(1); });
        }
    }
    // Laying out has no effect while the card has no superview; the container's later layout
    // passes then place it through this manager.
    containerViewManager_ = KLVOverlayContainerViewManager::initWithCenterView(
        presentedView(), alertSize_, EdgeInsets(kCardInset, kCardInset, kCardInset, kCardInset));
}

void KLVOverlayPresentationController::presentationTransitionDidEnd(bool completed) {
    PresentationController::presentationTransitionDidEnd(completed);
    // From here on a changed container size may trigger a new snapshot; during the fade in, layout
    // passes leave the picture alone.
    updateSnapshotWhenLayout_ = true;
    if (!completed) snapshotView_->removeFromSuperview();
}

void KLVOverlayPresentationController::dismissalTransitionWillBegin() {
    PresentationController::dismissalTransitionWillBegin();
    updateSnapshotWhenLayout_ = false;
    auto backdrop = snapshotView_;
    if (auto presented = presentedViewController()) {
        if (TransitionContext* coordinator = presented->transitionCoordinator()) {
            coordinator->animateAlongsideTransition([backdrop](TransitionContext&) { backdrop->setAlpha(0); });
        }
    }
}

// Compares the container with the picture shown, both in points. After a turn from 1024 x 768 to
// 768 x 1024 they differ and a new picture is due. A missing image counts as the zero size, so
// clearing the image keeps the answer true for the rest of the same layout pass.
bool KLVOverlayPresentationController::p_needUpdateSnapshoot() const {
    const Size bounds = containerView() ? containerView()->bounds().size : Size();
    const Size shown = snapshotView_->image() ? snapshotView_->image()->size() : Size();
    if (bounds == shown) return false;
    if (Application::shared().applicationState() != ApplicationState::Active) return false;
    // One snapshot per size: the passes before a scheduled one has run wait for it.
    if (pendingSnapshotSize_ && *pendingSnapshotSize_ == bounds) return false;
    return updateSnapshotWhenLayout_;
}

void KLVOverlayPresentationController::containerViewWillLayoutSubviews() {
    PresentationController::containerViewWillLayoutSubviews();
    if (containerViewManager_) containerViewManager_->updateContainerLayouts();
    // The outdated picture is dropped before layout so that it is not seen stretched to the new
    // size; the backdrop's colour fills in until the new one arrives.
    if (p_needUpdateSnapshoot()) snapshotView_->setImage(std::nullopt);
}

void KLVOverlayPresentationController::containerViewDidLayoutSubviews() {
    PresentationController::containerViewDidLayoutSubviews();
    if (View* container = containerView()) snapshotView_->setFrame(container->bounds());
    if (!p_needUpdateSnapshoot()) return;
    // Recorded before scheduling, so further passes at this size are turned away. A pass at
    // another size replaces the value and schedules its own snapshot. The closure holds the
    // controller strongly, so it stays alive through the delay.
    pendingSnapshotSize_ = containerView()->bounds().size;
    auto self = std::static_pointer_cast<KLVOverlayPresentationController>(shared_from_this());
    dispatchAfter(kSnapshotDelay, MainQueue::shared(), [self] {
        // Taking the snapshot lays the window out: the pass must still see this one pending.
        self->p_prepareImages();
        self->snapshotView_->setImage(self->normalImage_);
        self->pendingSnapshotSize_.reset();
    });
}

// Only stores the result; callers hand normalImage_ to the backdrop themselves. viewIfLoaded
// avoids loading the presenter's view just for a picture, and without a usable window the image is
// cleared.
void KLVOverlayPresentationController::p_prepareImages() {
    auto presenting = presentingViewController();
    View* presentingView = presenting ? presenting->viewIfLoaded() : nullptr;
    Window* window = presentingView ? presentingView->window() : nullptr;
    if (!window || window->bounds().isEmpty()) {
        normalImage_ = std::nullopt;
        return;
    }
    // What is on screen now, one pixel per point.
    const Image snapshot = window->renderImage(1);
    normalImage_ = blurredGreyImage(snapshot, kBlurRadius, blurColor_);
}

Image KLVOverlayPresentationController::blurredGreyImage(const Image& image, double radius, const Color& tint) {
    if (image.isNull()) return image;
    const Image blurred = image.blurred(radius);
    std::vector<std::uint8_t> pixels = blurred.rgbaPixels();
    // Writing the condition as i + 3 < size skips an incomplete last pixel and cannot wrap around
    // for an empty buffer. The fourth byte, alpha, is left as it is. For example (200, 100, 50)
    // gives 42.52 + 71.52 + 3.61 = 117.65, stored as 118 in all three channels.
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        // Saturation 0: the luminance (Rec. 709 weights) in every channel.
        const double grey = 0.2126 * pixels[i] + 0.7152 * pixels[i + 1] + 0.0722 * pixels[i + 2];
        const auto value = static_cast<std::uint8_t>(std::clamp(std::lround(grey), 0L, 255L));
        pixels[i] = pixels[i + 1] = pixels[i + 2] = value;
    }
    const int width = blurred.pixelWidth();
    const int height = blurred.pixelHeight();
    const Image grey = Image::fromRGBA(width, height, pixels, blurred.scale());
    // A fully transparent tint would change nothing, so the second drawing pass is skipped.
    // Otherwise the tint must be filled after the image is drawn: black with alpha 0.4 turns a
    // grey of 118 into about 71.
    if (tint.alpha <= 0) return grey;
    const Size size = grey.size();
    return renderImage(size, grey.scale(), false, [&](GraphicsContext& context) {
        context.drawImage(grey, Rect(Point(), size));
        context.setFillColor(tint);
        context.fillRect(Rect(Point(), size));
    });
}

}  // namespace kelvra
