/*
 * Dismisses a screen by shrinking it towards the bottom while a coloured veil behind it fades, and
 * lets a downward pan control the progress. The pan handler starts the dismissal when the gesture
 * begins, feeds it a progress between 0 and 1 while the finger moves, and finishes or cancels it
 * on release. The animation's completion then removes the veil and reports to the context whether
 * the transition went through.
 */
#include "app/ui_foundation/transitions/pan_dismiss_animator.h"

#include <cmath>

#include "app/analytics/klv_analytic_events.h"
#include "app/analytics/klv_both_loggers.h"
#include "platform/geometry/color.h"
#include "platform/ui/animation.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

double KLVPanDismissAnimator::transitionDuration(const TransitionContext* /*context*/) const { return kDuration; }

// The animator must stay alive until the completion has run, because that closure uses `this` to
// clear overviewView_.
void KLVPanDismissAnimator::animateTransition(TransitionContext& context) {
    auto ctx = context.shared_from_this();
    auto from = context.viewControllerForKey(TransitionKey::From);
    const Rect initial = context.initialFrameForViewController(from.get());
    View* container = context.containerView();
    View* fromView = context.viewForKey(TransitionKey::From);

    if (!overviewView_ && container) {
        overviewView_ = View::create(container->bounds());
        overviewView_->setBackgroundColor(Color::fromHex(0x27465A));
        overviewView_->setAlpha(0.8);
        container->addSubview(overviewView_);
    }
    // Adding the screen's view after the veil puts it on top, so the veil covers only what lies
    // behind.
    if (fromView && container) container->addSubview(fromView->sharedFromThis());

    auto veil = overviewView_;
    ViewAnimation::animate(
        kDuration,
        [&] {
            if (veil) veil->setAlpha(0);
            if (fromView) {
                // The frame is set before the transform, since a frame assigned to an already
                // scaled view would be read as its scaled size. For a 400 x 800 screen the frame
                // moves to y = 400, so its centre is at (200, 800), and scaling by 0.01 about that
                // centre leaves a 4 x 8 speck at the middle of the bottom edge.
                fromView->setFrame(Rect(initial.origin.x, initial.size.height * 0.5, initial.size.width,
                                        initial.size.height));
                fromView->setAlpha(0.3);
                fromView->setTransform(AffineTransform::scale(0.01, 0.01));
            }
            if (container) container->layoutIfNeeded();
        },
        [this, ctx, veil](bool) {
            // Done after a cancelled pan as well, so the next attempt builds a fresh veil with its
            // starting alpha and the container's current bounds.
            if (veil) veil->removeFromSuperview();
            overviewView_ = nullptr;
            ctx->completeTransition(!ctx->transitionWasCancelled());
        });
}

std::shared_ptr<KLVPanDismissAnimatorInteractive> KLVPanDismissAnimatorInteractive::initWithViewController(
    const std::shared_ptr<ViewController>& viewController) {
    auto interactive = std::make_shared<KLVPanDismissAnimatorInteractive>(Key{});
    interactive->viewController_ = viewController;
    // Needs both the shared owner, for weak_from_this, and viewController_, to which the
    // recogniser is attached; hence this order.
    interactive->p_setupPanGestureRecognizer();
    return interactive;
}

void KLVPanDismissAnimatorInteractive::p_setupPanGestureRecognizer() {
    // The recogniser is held by this object and by the screen's view, so its handler refers back
    // weakly to avoid a cycle. The caller has to keep the object alive for pans to have an effect.
    std::weak_ptr<KLVPanDismissAnimatorInteractive> weak = weak_from_this();
    panGestureRecognizer_ = std::make_shared<PanGestureRecognizer>([weak](GestureRecognizer& recognizer) {
        if (auto self = weak.lock()) self->p_didPan(static_cast<PanGestureRecognizer&>(recognizer));
    });
    panGestureRecognizer_->setDelegate(weak);
    if (auto controller = viewController_.lock()) controller->view()->addGestureRecognizer(panGestureRecognizer_);
}

// The square root keeps a fast flick from outweighing the distance. Moving 100 points at 900
// points per second over a height of 800 gives (100 + 30) / 800 = 0.1625; at -900 the flick counts
// as 0 and the result is 0.125. Upward movement ends at 0.
float KLVPanDismissAnimatorInteractive::progressFor(double translationY, double velocityY, double height) {
    const float ty = static_cast<float>(translationY);
    // fmax, not std::max: the root of an upward velocity is NaN, and fmax drops it.
    const float flick = std::fmax(std::sqrt(static_cast<float>(velocityY)), 0.0f);
    const float progress = (ty + flick) / static_cast<float>(height);
    if (std::isnan(progress)) return 0;
    return std::fmin(std::fmax(progress, 0.0f), 1.0f);
}

bool KLVPanDismissAnimatorInteractive::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
    auto* pan = dynamic_cast<PanGestureRecognizer*>(&recognizer);
    if (!pan) return true;
    const View* reference = pan->view() ? pan->view()->superview() : nullptr;
    const Point translation = pan->translationInView(reference);
    // Accepts movement that is at least as much down as sideways: (10, 12) begins, (-15, 12) and
    // any upward movement do not.
    return translation.y >= std::fabs(translation.x);
}

bool KLVPanDismissAnimatorInteractive::shouldRecognizeSimultaneously(GestureRecognizer& /*recognizer*/,
                                                                     GestureRecognizer& /*other*/) {
    return true;
}

bool KLVPanDismissAnimatorInteractive::shouldBeRequiredToFailBy(GestureRecognizer& /*recognizer*/,
                                                                GestureRecognizer& other) {
    // Other pans, such as a list's scrolling, wait for this one; they proceed once
    // gestureRecognizerShouldBegin has refused it.
    return dynamic_cast<PanGestureRecognizer*>(&other) != nullptr;
}

void KLVPanDismissAnimatorInteractive::p_didPan(PanGestureRecognizer& recognizer) {
    // Measured in the superview, because the view itself is moved and scaled during the transition
    // and would distort its own coordinates.
    const View* reference = recognizer.view() ? recognizer.view()->superview() : nullptr;
    const double ty = recognizer.translationInView(reference).y;
    const double vy = recognizer.velocityInView(reference).y;
    auto controller = viewController_.lock();
    const double height = controller && controller->viewIfLoaded() ? controller->viewIfLoaded()->bounds().size.height : 0;
    const float progress = height > 0 ? progressFor(ty, vy, height) : 0;

    switch (recognizer.state()) {
        case GestureRecognizerState::Began:
            // Set before the dismissal starts, so that code asking during that call already sees
            // an interactive transition.
            isInteractive_ = true;
            if (controller) controller->dismissViewControllerAnimated(true);
            break;
        case GestureRecognizerState::Changed:
            updateInteractiveTransition(progress);
            break;
        case GestureRecognizerState::Ended:
        case GestureRecognizerState::Cancelled:
            isInteractive_ = false;
            // Only a lifted finger with progress strictly above the threshold closes the screen. A
            // gesture cancelled by the system takes the screen back however far it had moved, and
            // the event is logged only for a real close.
            if (recognizer.state() == GestureRecognizerState::Ended && progress > kFinishThreshold) {
                finishInteractiveTransition();
                KLVLogEventOnBothLoggers(KLVAnalyticEventsReports::closeWithPan());
            } else {
                cancelInteractiveTransition();
            }
            break;
        default:
            break;
    }
}

}  // namespace kelvra
