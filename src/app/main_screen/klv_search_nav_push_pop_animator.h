#pragma once
// The push and pop of the search screen over the home screen. Pushing, the search screen grows
// from a strip at `windowYOffset` (window coordinates) as tall as `fromView` (the pressed row; no
// height without one) to its full frame while it fades in; popping, it shrinks back into that
// strip and fades out over the home screen. The router keeps one animator and sets its values
// before each move. Main thread only.

#include <memory>

#include "platform/ui/transition.h"

namespace kelvra {

class View;

class KLVSearchNavPushPopAnimator : public AnimatedTransitioning {
public:
    static constexpr double kDuration = 0.3;

    double windowYOffset = 0;
    std::weak_ptr<View> fromView;
    bool appearing = true;

    double transitionDuration(const TransitionContext* context) const override;
    void animateTransition(TransitionContext& context) override;
    // Where the search screen starts (pushing) or ends (popping), in the container's coordinates.
    Rect stripFrame(const TransitionContext& context) const;
};

}  // namespace kelvra
