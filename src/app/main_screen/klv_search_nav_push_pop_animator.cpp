#include "app/main_screen/klv_search_nav_push_pop_animator.h"

#include "platform/ui/animation.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

double KLVSearchNavPushPopAnimator::transitionDuration(const TransitionContext*) const { return kDuration; }

Rect KLVSearchNavPushPopAnimator::stripFrame(const TransitionContext& context) const {
    View* container = context.containerView();
    const double width = container ? container->bounds().size.width : 0;
    const double y = container ? container->convertPointFromView(Point(0, windowYOffset), nullptr).y : windowYOffset;
    const auto row = fromView.lock();
    return Rect(0, y, width, row ? row->bounds().size.height : 0);
}

void KLVSearchNavPushPopAnimator::animateTransition(TransitionContext& context) {
    auto ctx = context.shared_from_this();
    View* container = context.containerView();
    View* toView = context.viewForKey(TransitionKey::To);
    View* fromViewOfMove = context.viewForKey(TransitionKey::From);
    const Rect strip = stripFrame(context);

    if (appearing) {
        auto to = context.viewControllerForKey(TransitionKey::To);
        const Rect final = context.finalFrameForViewController(to.get());
        if (toView) {
            if (container) container->addSubview(toView->sharedFromThis());
            toView->setClipsToBounds(true);
            toView->setFrame(strip);
            toView->setAlpha(0);
        }
        ViewAnimation::animate(
            kDuration, 0, AnimationOptions::withCurve(AnimationCurve::EaseOut),
            [&] {
                if (!toView) return;
                toView->setFrame(final.isEmpty() && container ? container->bounds() : final);
                toView->setAlpha(1);
            },
            [ctx](bool) { ctx->completeTransition(!ctx->transitionWasCancelled()); });
        return;
    }

    if (toView && container) {
        auto to = context.viewControllerForKey(TransitionKey::To);
        const Rect final = context.finalFrameForViewController(to.get());
        toView->setFrame(final.isEmpty() ? container->bounds() : final);
        if (fromViewOfMove) {
            container->insertSubviewBelow(toView->sharedFromThis(), fromViewOfMove);
        } else {
            container->addSubview(toView->sharedFromThis());
        }
    }
    if (fromViewOfMove) fromViewOfMove->setClipsToBounds(true);
    ViewAnimation::animate(
        kDuration, 0, AnimationOptions::withCurve(AnimationCurve::EaseIn),
        [&] {
            if (!fromViewOfMove) return;
            fromViewOfMove->setFrame(strip);
            fromViewOfMove->setAlpha(0);
        },
        [ctx](bool) { ctx->completeTransition(!ctx->transitionWasCancelled()); });
}

}  // namespace kelvra
