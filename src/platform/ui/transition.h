#pragma once
// Transitions between view controllers, as the phone's toolkit has them: a context that tells an
// animator which controllers and views take part and in which container view, animators that move
// the views, interaction controllers that let a gesture drive the animation, and the percent-driven
// interaction controller that scrubs an animator's animations.
//
// Who runs a transition: ViewController (present, dismiss) and NavigationController (push, pop).
// The runner makes the context, puts the incoming view in the container (for a presentation) or
// leaves that to the animator (as the phone does: the animator adds the "to" view), and calls the
// animator; the animator calls completeTransition(!transitionWasCancelled()) when its animations
// end. After that the runner finishes the bookkeeping (appearance calls, completion blocks).
//
// Interactive transitions: the runner calls the interaction controller's
// startInteractiveTransition instead of the animator. A PercentDrivenInteractiveTransition starts
// the animator with its animations paused on a time line of their own (AnimationTimeline); each
// update shows the animations at percent × duration; finish runs them on to their end, cancel runs
// them back to their start (the views take their start values back) and the transition then
// completes as cancelled. Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "platform/geometry/geometry.h"

namespace kelvra {

class View;
class ViewController;
class AnimationTimeline;
class AnimatedTransitioning;
class InteractiveTransitioning;

enum class ModalPresentationStyle {
    FullScreen = 0,
    PageSheet = 1,
    FormSheet = 2,
    CurrentContext = 3,
    Custom = 4,
    OverFullScreen = 5,
    OverCurrentContext = 6,
    Popover = 7,
    None = -1,
    Automatic = -2,
};

enum class ModalTransitionStyle { CoverVertical = 0, FlipHorizontal = 1, CrossDissolve = 2, PartialCurl = 3 };

enum class TransitionKey { From, To };

// The context of one transition; also its coordinator (animations alongside, interaction changes).
class TransitionContext : public std::enable_shared_from_this<TransitionContext> {
public:
    struct Setup {
        std::shared_ptr<View> containerView;
        std::shared_ptr<ViewController> from;
        std::shared_ptr<ViewController> to;
        // The views the animator moves; nothing where a controller's view stays as it is (the
        // presenter's view under a presentation that keeps it).
        std::shared_ptr<View> fromView;
        std::shared_ptr<View> toView;
        Rect fromInitialFrame, fromFinalFrame, toInitialFrame, toFinalFrame;
        bool animated = true;
        ModalPresentationStyle presentationStyle = ModalPresentationStyle::FullScreen;
        std::shared_ptr<AnimatedTransitioning> animator;
        std::shared_ptr<InteractiveTransitioning> interactor;
        // Called once, with whether the transition completed (false: it was cancelled).
        std::function<void(bool completed)> onComplete;
    };
    explicit TransitionContext(Setup setup);

    View* containerView() const { return setup_.containerView.get(); }
    std::shared_ptr<ViewController> viewControllerForKey(TransitionKey key) const;
    View* viewForKey(TransitionKey key) const;
    // Frames in the container's coordinates. A frame that is not known is the zero rectangle.
    Rect initialFrameForViewController(const ViewController* controller) const;
    Rect finalFrameForViewController(const ViewController* controller) const;
    bool isAnimated() const { return setup_.animated; }
    // True from an interactive start until the interaction finishes or cancels.
    bool isInteractive() const { return interactive_; }
    bool initiallyInteractive() const { return initiallyInteractive_; }
    bool transitionWasCancelled() const { return cancelled_; }
    bool isCompleted() const { return completed_; }
    ModalPresentationStyle presentationStyle() const { return setup_.presentationStyle; }
    // The animator's duration for this context (0 when not animated).
    double transitionDuration() const;
    double percentComplete() const { return percent_; }
    const std::shared_ptr<AnimatedTransitioning>& animator() const { return setup_.animator; }
    const std::shared_ptr<InteractiveTransitioning>& interactor() const { return setup_.interactor; }

    // Interaction (called by the interaction controller).
    void updateInteractiveTransition(double percentComplete);
    void finishInteractiveTransition();
    void cancelInteractiveTransition();

    // Called by the animator when its animations end; a second call does nothing.
    void completeTransition(bool didComplete);

    // --- Coordinator. `animation` runs when the transition's animations start, inside an
    // animation block of the transition's duration (following the interaction when interactive);
    // `completion` runs after the transition completed or was cancelled. Returns false when the
    // transition has already ended (nothing is kept then).
    using CoordinatorBlock = std::function<void(TransitionContext& context)>;
    bool animateAlongsideTransition(CoordinatorBlock animation, CoordinatorBlock completion = {});
    // Called when an interactive transition stops being driven (finish or cancel).
    void notifyWhenInteractionChanges(CoordinatorBlock handler);

    // --- For runners: the incoming controller's final frame, when known only after the context
    // was made (the presentation controller's hook runs with the context in place).
    void setToFinalFrame(const Rect& frame) { setup_.toFinalFrame = frame; }
    // Starts the transition (animator, interactor, or at once when not animated).
    void start();
    // For interaction controllers: runs the alongside animations and the animator.
    void startAnimations();

private:
    void runAlongsideAnimations(double duration);
    Setup setup_;
    bool interactive_ = false;
    bool initiallyInteractive_ = false;
    bool cancelled_ = false;
    bool completed_ = false;
    bool started_ = false;
    bool alongsideStarted_ = false;
    double percent_ = 0;
    std::vector<CoordinatorBlock> alongside_;
    std::vector<CoordinatorBlock> completions_;
    std::vector<CoordinatorBlock> interactionChanged_;
};

// Moves the views of a transition.
class AnimatedTransitioning {
public:
    virtual ~AnimatedTransitioning() = default;
    virtual double transitionDuration(const TransitionContext* context) const = 0;
    virtual void animateTransition(TransitionContext& context) = 0;
    virtual void animationEnded(bool /*transitionCompleted*/) {}
};

// Drives a transition from a gesture.
class InteractiveTransitioning {
public:
    virtual ~InteractiveTransitioning() = default;
    virtual void startInteractiveTransition(TransitionContext& context) = 0;
    virtual double completionSpeed() const { return 1; }
};

// Scrubs the animations the animator starts (see the top of this file). Keep one for a gesture,
// hand it out as the interaction controller while the gesture runs, and call update / finish /
// cancel from the gesture's action.
class PercentDrivenInteractiveTransition : public InteractiveTransitioning {
public:
    PercentDrivenInteractiveTransition();
    ~PercentDrivenInteractiveTransition() override;

    void startInteractiveTransition(TransitionContext& context) override;
    // 0..1 (clamped).
    void updateInteractiveTransition(double percentComplete);
    void finishInteractiveTransition();
    void cancelInteractiveTransition();

    double percentComplete() const { return percent_; }
    // The animator's duration (0 before a transition starts).
    double duration() const { return duration_; }
    double completionSpeed() const override { return completionSpeed_; }
    void setCompletionSpeed(double speed) { completionSpeed_ = speed > 0 ? speed : 1; }
    // Whether a transition is being driven now.
    bool isRunning() const { return !context_.expired(); }

private:
    std::weak_ptr<TransitionContext> context_;
    std::shared_ptr<AnimationTimeline> timeline_;
    double percent_ = 0;
    double duration_ = 0;
    double completionSpeed_ = 1;
    // An update or end that came before the transition started.
    enum class Pending { None, Finish, Cancel };
    Pending pending_ = Pending::None;
};

// The animators the toolkit uses when no other is given.
namespace transitions {
// Presentation and dismissal: the view rises from the bottom edge / falls back (0.4 s).
std::shared_ptr<AnimatedTransitioning> coverVertical(bool presenting);
// Presentation and dismissal: a fade (0.3 s).
std::shared_ptr<AnimatedTransitioning> crossDissolve(bool presenting);
// Navigation: the incoming view slides in from the right edge while the outgoing one moves a
// third of the width to the left (push), and the reverse (pop); 0.35 s, ease in-out, linear
// while a gesture drives it.
std::shared_ptr<AnimatedTransitioning> navigationSlide(bool push);
}  // namespace transitions

}  // namespace kelvra
