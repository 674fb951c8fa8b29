#pragma once
// The push and pop of the search screen over the home screen (or a spot screen) from the pressed
// search row (`fromView`; none for the search button). Pushing: the search screen rises from
// `windowYOffset` points below its place and fades in, while a snapshot of the row, the row itself
// hidden meanwhile, rises from where the row is to the status bar's bottom and fades out (0.3 s,
// decelerating). Popping: the search screen sinks by three times `windowYOffset` and fades out
// over the screen below, the row's content hidden meanwhile (0.2 s, accelerating). The row is
// fully visible again when either ends. The router keeps one animator and sets its values before
// each move. Main thread only.

#include <memory>

#include "platform/ui/transition.h"

namespace kelvra {

class View;

class KLVSearchNavPushPopAnimator : public AnimatedTransitioning {
public:
    static constexpr double kDuration = 0.3;
    static constexpr double kPopDuration = 0.2;

    // The row's top in window coordinates plus the status bar's bottom.
    double windowYOffset = 0;
    std::weak_ptr<View> fromView;
    bool appearing = true;

    // Of the running push: the row's frame in window coordinates and its snapshot (in the
    // container until the push ends).
    Rect fromInWindow;
    std::shared_ptr<View> snapshotView;

    double transitionDuration(const TransitionContext* context) const override;
    void animateTransition(TransitionContext& context) override;

private:
    void p_push(TransitionContext& context);
    void p_pop(TransitionContext& context);
};

}  // namespace kelvra
