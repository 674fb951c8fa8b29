#pragma once
// Dismissal of a full-screen modal by a downward pan: the screen shrinks towards the lower half of
// the display while a dark veil over the screen below fades away.
//
// The presenting router is the presented controller's transitioning delegate: it hands out a new
// KLVPanDismissAnimator for every dismissal, and the KLVPanDismissAnimatorInteractive it keeps as
// the interaction controller only while isInteractive() (a dismissal started any other way runs
// the same animation without interaction). Main thread only.

#include <memory>

#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/transition.h"
#include "platform/ui/view.h"

namespace kelvra {

class ViewController;

class KLVPanDismissAnimator : public AnimatedTransitioning {
public:
    static constexpr double kDuration = 0.3;

    double transitionDuration(const TransitionContext* context) const override;
    // The dismissed view goes to (x, h / 2, w, h) of its initial frame, fades to 0.3 and scales to
    // 0.01 while the veil fades out, over 0.3 s.
    void animateTransition(TransitionContext& context) override;

    // The veil over the presenting screen during one animation (nothing between animations).
    const std::shared_ptr<View>& overviewView() const { return overviewView_; }

private:
    std::shared_ptr<View> overviewView_;
};

class KLVPanDismissAnimatorInteractive : public PercentDrivenInteractiveTransition,
                                         public GestureRecognizerDelegate,
                                         public std::enable_shared_from_this<KLVPanDismissAnimatorInteractive> {
public:
    // Keeps the controller weakly and installs the pan on its view.
    static std::shared_ptr<KLVPanDismissAnimatorInteractive> initWithViewController(
        const std::shared_ptr<ViewController>& viewController);

    std::shared_ptr<ViewController> viewController() const { return viewController_.lock(); }
    const std::shared_ptr<PanGestureRecognizer>& panGestureRecognizer() const { return panGestureRecognizer_; }
    // True from the start of a pan until it ends or is cancelled.
    bool isInteractive() const { return isInteractive_; }

    // How far a pan has taken the dismissal: (ty + √vy) / H clamped to 0...1, in single precision;
    // a velocity upward (whose root is not a number) adds nothing.
    static float progressFor(double translationY, double velocityY, double height);
    static constexpr float kFinishThreshold = 0.25f;

    // Gesture rules: begins only for a mainly downward drag; recognises with any other; other pans
    // (of lists inside the screen) wait until this one fails.
    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;
    bool shouldRecognizeSimultaneously(GestureRecognizer& recognizer, GestureRecognizer& other) override;
    bool shouldBeRequiredToFailBy(GestureRecognizer& recognizer, GestureRecognizer& other) override;

    void p_didPan(PanGestureRecognizer& recognizer);

    struct Key {};
    explicit KLVPanDismissAnimatorInteractive(Key) {}

private:
    void p_setupPanGestureRecognizer();

    std::weak_ptr<ViewController> viewController_;
    std::shared_ptr<PanGestureRecognizer> panGestureRecognizer_;
    bool isInteractive_ = false;
};

}  // namespace kelvra
