/*
 * Moves a sheet between a frame below the main screen's bottom edge and one raised by the maximum
 * height; animateTransition serves both directions and branches on appearing, which has to be set
 * before it runs. Showing the sheet also prepares its closing: a tap outside it or a swipe down
 * calls closePresentedViewController, which asks the remembered controller to dismiss itself. That
 * controller and the animator are held weakly by these handlers, so neither is kept alive by them.
 */
#include "app/ui_foundation/transitions/slideup_animator.h"

#include "platform/ui/animation.h"
#include "platform/ui/screen.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

std::shared_ptr<KLVSlideupAnimator> KLVSlideupAnimator::initWithMaxHeight(double maxHeight) {
    return std::make_shared<KLVSlideupAnimator>(Key{}, maxHeight);
}

double KLVSlideupAnimator::transitionDuration(const TransitionContext* /*context*/) const { return duration; }

void KLVSlideupAnimator::animateTransition(TransitionContext& context) {
    // The completion needs the context after this call has returned, so it holds it through this
    // shared pointer.
    auto ctx = context.shared_from_this();
    View* container = context.containerView();
    auto to = context.viewControllerForKey(TransitionKey::To);
    View* toView = context.viewForKey(TransitionKey::To);
    View* fromView = context.viewForKey(TransitionKey::From);
    const double bottom = Screen::mainScreen().bounds().maxY();

    if (appearing) {
        if (toView) {
            const Size size = toView->frame().size;
            toView->setFrame(Rect(0, bottom, size.width, size.height));
            toView->layer().setCornerRadius(10);
            toView->layer().setMasksToBounds(true);
            if (container) {
                // A tap on the screen above the sheet closes it, as on every sheet. The catcher
                // is clear and goes with the presentation's container.
                auto outside = View::create(container->bounds());
                outside->setBackgroundColor(Color::clearColor());
                std::weak_ptr<KLVSlideupAnimator> weak = weak_from_this();
                outside->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
                    if (auto self = weak.lock()) self->closePresentedViewController();
                }));
                // The catcher goes in first and the sheet above it, so that touches on the sheet
                // do not land on the catcher.
                container->addSubview(outside);
                container->addSubview(toView->sharedFromThis());
            }
        }
        presentedViewController_ = to;
        if (to) {
            std::weak_ptr<KLVSlideupAnimator> weak = weak_from_this();
            auto swipe = std::make_shared<SwipeGestureRecognizer>([weak](GestureRecognizer&) {
                if (auto self = weak.lock()) self->closePresentedViewController();
            });
            swipe->setDirection(SwipeGestureRecognizer::Down);
            to->view()->addGestureRecognizer(swipe);
        }
    } else {
        // Forgotten as the fall begins, so a further tap or swipe during it finds no controller
        // and dismisses nothing.
        presentedViewController_.reset();
    }

    const bool up = appearing;
    // The animation block reads the locals by reference and so must run before this function
    // returns.
    ViewAnimation::animate(
        duration, 0, AnimationOptions::withCurve(up ? AnimationCurve::EaseOut : AnimationCurve::EaseIn),
        [&] {
            if (up && toView) {
                const Size size = toView->frame().size;
                // Only the origin moves and the size stays: with a bottom of 800 and a maximum
                // height of 260 the top edge comes to rest at 540.
                toView->setFrame(Rect(0, bottom - maxHeight_, size.width, size.height));
            } else if (!up && fromView) {
                const Size size = fromView->frame().size;
                fromView->setFrame(Rect(0, bottom, size.width, size.height));
            }
        },
        [ctx](bool) { ctx->completeTransition(true); });
}

void KLVSlideupAnimator::closePresentedViewController() {
    if (auto presented = presentedViewController_.lock()) presented->dismissViewControllerAnimated(true);
}

}  // namespace kelvra
