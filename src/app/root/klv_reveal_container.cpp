/*
 * Keeps a front screen sliding over a menu. Two fields hold the state: position_ is the resting
 * position last asked for, frontX_ the offset the front is laid out at, and they part only during
 * a drag. The toggle, the tap and the end of a pan go through setFrontViewPosition, which loads
 * the menu, tells the delegate, stores the position and moves the front. A running drag calls
 * layoutFront directly, so the delegate hears nothing until release. Layout passes rebuild both
 * frames from the stored fields.
 */
#include "app/root/klv_reveal_container.h"

#include "platform/graphics/path.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/animation.h"
#include "platform/ui/view.h"

namespace kelvra {

// The recognisers' delegate: the pan begins only on a mostly horizontal move the container's
// delegate allows; the tap only sees touches while the menu is open (while closed, taps belong to
// the front screen).
class KLVRevealContainer::Gestures : public GestureRecognizerDelegate {
public:
    explicit Gestures(KLVRevealContainer& owner) : owner_(owner) {}
    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override {
        if (&recognizer == owner_.pan_.get()) {
            const Point v = owner_.pan_->translationInView(owner_.viewIfLoaded());
            // A tie is refused: a move of (10, 10) doesn't begin the pan, (10, -4) does. The
            // delegate is asked only after this test, so it never hears of vertical moves.
            if (std::fabs(v.x) <= std::fabs(v.y)) return false;
            if (auto* d = owner_.delegate_) return d->revealControllerPanGestureShouldBegin(owner_);
            return true;
        }
        return true;
    }
    bool shouldReceiveTouch(GestureRecognizer& recognizer, const Touch& /*touch*/) override {
        if (&recognizer == owner_.tap_.get()) return owner_.position_ == FrontViewPosition::Open;
        return true;
    }

private:
    KLVRevealContainer& owner_;
};

KLVRevealContainer::KLVRevealContainer(std::shared_ptr<ViewController> rear, std::shared_ptr<ViewController> front)
    : rear_(std::move(rear)), front_(std::move(front)) {
    gestures_ = std::make_shared<Gestures>(*this);
    pan_ = std::make_shared<PanGestureRecognizer>(
        [this](GestureRecognizer& g) { handlePan(static_cast<PanGestureRecognizer&>(g)); });
    pan_->setDelegate(gestures_);
    tap_ = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) { handleTap(); });
    tap_->setDelegate(gestures_);
    // The tap that closes the menu doesn't cancel the touch for the view under it.
    tap_->setCancelsTouchesInView(false);
}

KLVRevealContainer::~KLVRevealContainer() = default;

// A negative width becomes 0. An open front moves to the new edge at once, without animation; the
// menu gets its new width in the layout pass requested here.
void KLVRevealContainer::setRearViewRevealWidth(double width) {
    revealWidth_ = std::max(0.0, width);
    if (position_ == FrontViewPosition::Open) layoutFront(revealWidth_);
    if (auto* root = viewIfLoaded()) root->setNeedsLayout();
}

void KLVRevealContainer::setFrontViewShadowOpacity(double opacity) {
    shadowOpacity_ = opacity;
    // A closed front keeps opacity 0; the stored value is applied by layoutFront when the front
    // moves away.
    if (front_ && front_->viewIfLoaded()) front_->viewIfLoaded()->layer().setShadowOpacity(frontX_ == 0 ? 0 : opacity);
}

void KLVRevealContainer::loadView() {
    auto root = View::create<View>();
    root->setBackgroundColor(Color::blackColor());
    setView(root);
    // The rear (the menu) is loaded when it is first uncovered, or when asked to be: a start shows
    // only the front.
    if (front_) {
        addChildViewController(front_);
        root->addSubview(front_->view());
        front_->view()->layer().setShadowOpacity(frontX_ == 0 ? 0 : shadowOpacity_);
        front_->didMoveToParentViewController(this);
    }
    root->addGestureRecognizer(pan_);
    root->addGestureRecognizer(tap_);
    // Catches up with a container opened before its view existed: loadRearViewIfNeeded had no root
    // then and returned without attaching anything.
    if (position_ != FrontViewPosition::Closed) loadRearViewIfNeeded();
}

void KLVRevealContainer::loadRearViewIfNeeded() {
    auto* root = viewIfLoaded();
    // Without a root the flag stays false, so a later call can still attach the menu; once
    // attached, further calls do nothing.
    if (!rear_ || !root || rearAttached_) return;
    rearAttached_ = true;
    addChildViewController(rear_);
    // Beneath the front, which slides over it.
    root->insertSubview(rear_->view(), 0);
    rear_->view()->setFrame(Rect(0, 0, revealWidth_, root->bounds().height()));
    rear_->didMoveToParentViewController(this);
}

void KLVRevealContainer::viewWillLayoutSubviews() {
    ViewController::viewWillLayoutSubviews();
    const Rect b = view()->bounds();
    if (auto* rear = rearAttached_ ? rear_->viewIfLoaded() : nullptr) rear->setFrame(Rect(0, 0, revealWidth_, b.height()));
    // Uses frontX_ rather than the resting position, so a layout pass in the middle of a drag
    // doesn't make the front jump.
    if (front_) front_->view()->setFrame(Rect(frontX_, 0, b.width(), b.height()));
}

void KLVRevealContainer::layoutFront(double x) {
    // Stored before the early return, so that a move made before the views load is picked up by
    // loadView and the first layout pass.
    frontX_ = x;
    if (!front_ || !front_->viewIfLoaded() || !viewIfLoaded()) return;
    const Rect b = viewIfLoaded()->bounds();
    auto* front = front_->viewIfLoaded();
    front->setFrame(Rect(x, 0, b.width(), b.height()));
    // The front is an opaque screen: its shadow is that of its rectangle, drawn from the shape
    // rather than from a blurred copy of everything on it. Closed, the front covers the container
    // and its shadow falls outside it: none is drawn.
    front->layer().setShadowPath(Path::rect(Rect(0, 0, b.width(), b.height())));
    front->layer().setShadowOpacity(x == 0 ? 0 : shadowOpacity_);
}

void KLVRevealContainer::setFrontViewPosition(FrontViewPosition position, bool animated) {
    if (position != FrontViewPosition::Closed) loadRearViewIfNeeded();
    // Called before position_ changes, so frontViewPosition() still gives the old position inside
    // the callback. It is also called when the position stays the same, as after a cancelled pan.
    if (delegate_) delegate_->revealControllerWillMoveToPosition(*this, position);
    position_ = position;
    const double x = frontXFor(position);
    if (animated && viewIfLoaded()) {
        ViewAnimation::animate(kAnimationDuration, [this, x] { layoutFront(x); });
    } else {
        layoutFront(x);
    }
}

void KLVRevealContainer::revealToggleAnimated(bool animated) {
    setFrontViewPosition(position_ == FrontViewPosition::Open ? FrontViewPosition::Closed : FrontViewPosition::Open,
                         animated);
}

void KLVRevealContainer::handlePan(PanGestureRecognizer& pan) {
    View* root = viewIfLoaded();
    switch (pan.state()) {
        case GestureRecognizerState::Began:
            // Translation counts from the start of the pan, so each change is added to this fixed
            // offset, not to the current one.
            panStartX_ = frontX_;
            loadRearViewIfNeeded();
            [[fallthrough]];
        case GestureRecognizerState::Changed:
            // With a width of 260, a drag of -300 from open gives -40, held at 0.
            layoutFront(std::clamp(panStartX_ + pan.translationInView(root).x, 0.0, revealWidth_));
            break;
        case GestureRecognizerState::Ended: {
            const double vx = pan.velocityInView(root).x;
            // With a width of 260, release at 131 opens and at exactly 130 closes. A fling
            // overrides this: released at 40 with a velocity of 300, the front opens.
            FrontViewPosition target = frontX_ > revealWidth_ / 2 ? FrontViewPosition::Open : FrontViewPosition::Closed;
            if (vx > kFlingVelocity) target = FrontViewPosition::Open;
            if (vx < -kFlingVelocity) target = FrontViewPosition::Closed;
            setFrontViewPosition(target, true);
            break;
        }
        // The drag left position_ alone, so this slides the front back to where it rested before.
        case GestureRecognizerState::Cancelled: setFrontViewPosition(position_, true); break;
        default: break;
    }
}

void KLVRevealContainer::handleTap() {
    // The touch was let in while the menu was open, but the menu may have closed before the tap
    // was recognised.
    if (position_ == FrontViewPosition::Open) setFrontViewPosition(FrontViewPosition::Closed, true);
}

}  // namespace kelvra
