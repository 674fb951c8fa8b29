/*
 * Carries one transition between two view controllers from start to completion. Starting the
 * context takes one of three ways: it places the incoming view and completes at once, hands itself
 * to an interactor, or starts the animations directly. The animations are the blocks registered to
 * run alongside, then the animator, which must end by calling completeTransition; that call runs
 * the completions and drops the references held. The percent-driven interactor records the same
 * animations on a timeline that follows a percentage, then plays it on or reverses it. The default
 * animators at the end read the context's cancelled flag to decide how the transition completes.
 */
#include "platform/ui/transition.h"

#include <algorithm>

#include "platform/ui/animation.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

// --- Context

TransitionContext::TransitionContext(Setup setup) : setup_(std::move(setup)) {}

std::shared_ptr<ViewController> TransitionContext::viewControllerForKey(TransitionKey key) const {
    return key == TransitionKey::From ? setup_.from : setup_.to;
}

View* TransitionContext::viewForKey(TransitionKey key) const {
    return key == TransitionKey::From ? setup_.fromView.get() : setup_.toView.get();
}

Rect TransitionContext::initialFrameForViewController(const ViewController* controller) const {
    // Controllers are matched by identity. The null test matters when the transition has no
    // outgoing controller: a null argument would otherwise match the empty slot and get its frame.
    if (controller && controller == setup_.from.get()) return setup_.fromInitialFrame;
    if (controller && controller == setup_.to.get()) return setup_.toInitialFrame;
    return Rect();
}

Rect TransitionContext::finalFrameForViewController(const ViewController* controller) const {
    if (controller && controller == setup_.from.get()) return setup_.fromFinalFrame;
    if (controller && controller == setup_.to.get()) return setup_.toFinalFrame;
    return Rect();
}

double TransitionContext::transitionDuration() const {
    if (!setup_.animated || !setup_.animator) return 0;
    return setup_.animator->transitionDuration(this);
}

// Only records the progress and moves no view. The value is used when a block joins late, to work
// out the time that remains.
void TransitionContext::updateInteractiveTransition(double percentComplete) {
    percent_ = std::clamp(percentComplete, 0.0, 1.0);
}

// Ends the interactive phase, not the transition: completion still comes from the animator when
// its animation ends. A second call returns at the guard.
void TransitionContext::finishInteractiveTransition() {
    if (!interactive_) return;
    interactive_ = false;
    // Loops over a copy because a handler may register another one, which could reallocate the
    // list under the loop. A handler added this way is not called in this round.
    auto handlers = interactionChanged_;
    for (auto& h : handlers) h(*this);
}

void TransitionContext::cancelInteractiveTransition() {
    if (!interactive_) return;
    interactive_ = false;
    // Set before the handlers run, so that they already see the transition as cancelled, as does
    // the animator's completion later.
    cancelled_ = true;
    auto handlers = interactionChanged_;
    for (auto& h : handlers) h(*this);
}

// Runs its ending in a fixed order: the animator is told, the alongside completions run, the
// owner's callback runs, and only then are controllers and views released, so the callbacks can
// still ask the context for them.
void TransitionContext::completeTransition(bool didComplete) {
    if (completed_) return;
    // The callbacks or the resets below may drop the last outside reference to this context; the
    // local one keeps it alive until the method returns.
    auto keep = shared_from_this();
    // Set before any callback, so a nested call returns at once and a late
    // animateAlongsideTransition is refused instead of adding to the lists being emptied.
    completed_ = true;
    interactive_ = false;
    if (!didComplete) cancelled_ = true;
    if (setup_.animator) setup_.animator->animationEnded(didComplete);
    auto completions = std::move(completions_);
    completions_.clear();
    alongside_.clear();
    for (auto& c : completions) c(*this);
    if (auto done = std::move(setup_.onComplete)) done(didComplete);
    // Nothing is kept past the end: the controllers and views may go.
    setup_.from.reset();
    setup_.to.reset();
    setup_.fromView.reset();
    setup_.toView.reset();
    setup_.containerView.reset();
    setup_.animator.reset();
    setup_.interactor.reset();
    interactionChanged_.clear();
}

// Returns false only after completion, and then keeps neither block. A completion is queued even
// when no animation comes with it.
bool TransitionContext::animateAlongsideTransition(CoordinatorBlock animation, CoordinatorBlock completion) {
    if (completed_) return false;
    if (completion) completions_.push_back(std::move(completion));
    if (!animation) return true;
    if (alongsideStarted_) {
        // Started already: run now over the time that is left.
        const double left = setup_.animated ? transitionDuration() * (1 - percent_) : 0;
        // For a transition of 0.4 seconds at 25 percent, the block gets 0.4 * 0.75 = 0.3 seconds.
        ViewAnimation::animate(left, 0, AnimationOptions{}, [&] { animation(*this); });
    } else {
        alongside_.push_back(std::move(animation));
    }
    return true;
}

void TransitionContext::notifyWhenInteractionChanges(CoordinatorBlock handler) {
    if (handler) interactionChanged_.push_back(std::move(handler));
}

void TransitionContext::runAlongsideAnimations(double duration) {
    // Set before the blocks run: a block that registers another one then has it run at once,
    // instead of leaving it in a list that has already been taken.
    alongsideStarted_ = true;
    auto blocks = std::move(alongside_);
    alongside_.clear();
    if (blocks.empty()) return;
    AnimationOptions options;
    // While the user drives the transition, progress must match the percentage evenly, so easing
    // is used only when it plays by itself.
    options.curve = interactive_ ? AnimationCurve::Linear : AnimationCurve::EaseInOut;
    for (auto& b : blocks) {
        if (duration > 0) {
            ViewAnimation::animate(duration, 0, options, [&] { b(*this); });
        } else {
            // With no duration the blocks still apply their changes, but at once; the path without
            // an animator relies on this.
            ViewAnimation::performWithoutAnimation([&] { b(*this); });
        }
    }
}

// An interactor calls this itself once its timeline is in place; otherwise start does. The local
// reference is needed because an animator may complete the transition before it returns.
void TransitionContext::startAnimations() {
    auto keep = shared_from_this();
    runAlongsideAnimations(transitionDuration());
    if (setup_.animator) setup_.animator->animateTransition(*this);
}

// Works once; later calls return at the guard. Without animation or without an animator the
// transition is complete before this returns, even if an interactor was set.
void TransitionContext::start() {
    if (started_) return;
    started_ = true;
    auto keep = shared_from_this();
    if (!setup_.animated || !setup_.animator) {
        // At once: the incoming view takes its place, the alongside changes apply.
        if (setup_.toView && setup_.containerView && setup_.toView->superview() != setup_.containerView.get()) {
            setup_.containerView->addSubview(setup_.toView);
        }
        if (setup_.toView) setup_.toView->setFrame(setup_.toFinalFrame);
        runAlongsideAnimations(0);
        completeTransition(true);
        return;
    }
    if (setup_.interactor) {
        // Must be set before the interactor is called: starting the animations reads the flag to
        // choose a linear curve, and a finish or cancel is ignored while it is false.
        interactive_ = initiallyInteractive_ = true;
        setup_.interactor->startInteractiveTransition(*this);
        return;
    }
    startAnimations();
}

// --- Percent-driven interaction

PercentDrivenInteractiveTransition::PercentDrivenInteractiveTransition() = default;
PercentDrivenInteractiveTransition::~PercentDrivenInteractiveTransition() = default;

// Progress and a finish or cancel that arrived before the start have been kept, and are applied
// here.
void PercentDrivenInteractiveTransition::startInteractiveTransition(TransitionContext& context) {
    auto shared = context.shared_from_this();
    context_ = shared;
    duration_ = context.animator() ? context.animator()->transitionDuration(&context) : 0;
    timeline_ = AnimationTimeline::create();
    // Puts the timeline at the progress already made: 50 percent of a 0.4 second transition is 0.2
    // seconds in.
    timeline_->setElapsed(percent_ * duration_);
    context.updateInteractiveTransition(percent_);
    {
        // Animations created while the scope lives belong to the timeline. The inner block closes
        // the scope before a pending finish or cancel is handled, so animations made by its
        // handlers stay out of it.
        AnimationTimeline::Scope scope(timeline_);
        context.startAnimations();
    }
    // Taken and cleared first, so the stored request serves this transition and not the next one.
    // It can be replayed only now, when the context is interactive and the timeline holds its
    // animations.
    const Pending pending = pending_;
    pending_ = Pending::None;
    if (pending == Pending::Finish) finishInteractiveTransition();
    if (pending == Pending::Cancel) cancelInteractiveTransition();
}

void PercentDrivenInteractiveTransition::updateInteractiveTransition(double percentComplete) {
    // Stored before the context is checked, so that an update made ahead of the start is not lost.
    percent_ = std::clamp(percentComplete, 0.0, 1.0);
    auto context = context_.lock();
    if (!context || !context->isInteractive()) return;
    if (timeline_) timeline_->setElapsed(percent_ * duration_);
    context->updateInteractiveTransition(percent_);
}

void PercentDrivenInteractiveTransition::finishInteractiveTransition() {
    auto context = context_.lock();
    // A short gesture can end before the transition has started. There is no context to finish
    // then, so the wish is noted for startInteractiveTransition.
    if (!context) {
        pending_ = Pending::Finish;
        return;
    }
    if (!context->isInteractive()) return;
    context->finishInteractiveTransition();
    // The timeline plays on from the current percentage to its end, where the animator's
    // completion ends the transition as successful.
    if (timeline_) timeline_->resume(completionSpeed_);
    context_.reset();
    percent_ = 0;
}

void PercentDrivenInteractiveTransition::cancelInteractiveTransition() {
    auto context = context_.lock();
    if (!context) {
        pending_ = Pending::Cancel;
        return;
    }
    if (!context->isInteractive()) return;
    // The context is marked cancelled before the timeline turns back, so the animator's completion
    // finds the flag set and reports that the transition did not complete.
    context->cancelInteractiveTransition();
    if (timeline_) timeline_->reverse(completionSpeed_);
    // Letting go of the context and the progress readies this object to drive another transition
    // from zero.
    context_.reset();
    percent_ = 0;
}

// --- Default animators

namespace transitions {
namespace {

AnimationOptions curveFor(const TransitionContext& context, AnimationCurve curve) {
    AnimationOptions o;
    o.curve = context.isInteractive() ? AnimationCurve::Linear : curve;
    return o;
}

// The animation's own finished flag is ignored: a cancelled transition also ends by playing an
// animation, backwards, and an interrupted one must still be completed. Only the context's
// cancelled flag decides the outcome.
void completeWhenDone(TransitionContext& context, bool finished) {
    (void)finished;
    context.completeTransition(!context.transitionWasCancelled());
}

// Slides the presented view up from one container height below its final frame, and on dismissal
// moves it down by the same distance. In a container 800 tall, a view that ends at y = 0 starts at
// y = 800. Without a container the distance is 0.
class CoverVertical final : public AnimatedTransitioning {
public:
    explicit CoverVertical(bool presenting) : presenting_(presenting) {}
    double transitionDuration(const TransitionContext*) const override { return 0.4; }
    void animateTransition(TransitionContext& context) override {
        auto ctx = context.shared_from_this();
        View* container = context.containerView();
        const double h = container ? container->bounds().size.height : 0;
        if (presenting_) {
            View* to = context.viewForKey(TransitionKey::To);
            const Rect final = context.finalFrameForViewController(context.viewControllerForKey(TransitionKey::To).get());
            if (to && container && to->superview() != container) container->addSubview(to->sharedFromThis());
            if (to) to->setFrame(final.offsetBy(0, h));
            // The animation block refers to locals, so it has to run before animate returns. The
            // completion comes later and holds the context by value, which keeps the context and
            // its views alive until then.
            ViewAnimation::animate(
                transitionDuration(&context), 0, curveFor(context, AnimationCurve::EaseOut),
                [&] {
                    if (to) to->setFrame(final);
                },
                [ctx](bool finished) { completeWhenDone(*ctx, finished); });
        } else {
            View* from = context.viewForKey(TransitionKey::From);
            const Rect start = from ? from->frame() : Rect();
            ViewAnimation::animate(
                transitionDuration(&context), 0, curveFor(context, AnimationCurve::EaseIn),
                [&] {
                    if (from) from->setFrame(start.offsetBy(0, h));
                },
                [ctx](bool finished) { completeWhenDone(*ctx, finished); });
        }
    }

private:
    bool presenting_;
};

class CrossDissolve final : public AnimatedTransitioning {
public:
    explicit CrossDissolve(bool presenting) : presenting_(presenting) {}
    double transitionDuration(const TransitionContext*) const override { return 0.3; }
    void animateTransition(TransitionContext& context) override {
        auto ctx = context.shared_from_this();
        View* container = context.containerView();
        if (presenting_) {
            View* to = context.viewForKey(TransitionKey::To);
            if (to && container && to->superview() != container) container->addSubview(to->sharedFromThis());
            if (to) {
                to->setFrame(context.finalFrameForViewController(context.viewControllerForKey(TransitionKey::To).get()));
                // Set outside the animation block, so that the fade starts from invisible.
                to->setAlpha(0);
            }
            ViewAnimation::animate(
                transitionDuration(&context), 0, curveFor(context, AnimationCurve::EaseInOut),
                [&] {
                    if (to) to->setAlpha(1);
                },
                [ctx](bool finished) { completeWhenDone(*ctx, finished); });
        } else {
            View* from = context.viewForKey(TransitionKey::From);
            ViewAnimation::animate(
                transitionDuration(&context), 0, curveFor(context, AnimationCurve::EaseInOut),
                [&] {
                    if (from) from->setAlpha(0);
                },
                [ctx, from = from ? from->sharedFromThis() : nullptr](bool finished) {
                    // The view keeps its look for a later presentation.
                    if (from && !ctx->transitionWasCancelled()) from->setAlpha(1);
                    completeWhenDone(*ctx, finished);
                });
        }
    }

private:
    bool presenting_;
};

// A push brings the new view in from the right over the full width while the old one moves left by
// a third; a pop is the reverse. With a width of 300, a push moves the incoming view from x = 300
// to 0 and the outgoing one from 0 to -100.
class NavigationSlide final : public AnimatedTransitioning {
public:
    explicit NavigationSlide(bool push) : push_(push) {}
    double transitionDuration(const TransitionContext*) const override { return 0.35; }
    void animateTransition(TransitionContext& context) override {
        auto ctx = context.shared_from_this();
        View* container = context.containerView();
        View* from = context.viewForKey(TransitionKey::From);
        View* to = context.viewForKey(TransitionKey::To);
        const Rect toFinal = context.finalFrameForViewController(context.viewControllerForKey(TransitionKey::To).get());
        const Rect fromStart = from ? from->frame() : Rect();
        const double w = container ? container->bounds().size.width : toFinal.size.width;
        if (to && container && to->superview() != container) {
            // On a pop the incoming view goes beneath the outgoing one, which slides off and
            // uncovers it. That needs the outgoing view to be in the same container; otherwise the
            // incoming one is simply added on top.
            if (push_ || !from || from->superview() != container) {
                container->addSubview(to->sharedFromThis());
            } else {
                container->insertSubviewBelow(to->sharedFromThis(), from);
            }
        }
        if (to) to->setFrame(push_ ? toFinal.offsetBy(w, 0) : toFinal.offsetBy(-w / 3, 0));
        ViewAnimation::animate(
            transitionDuration(&context), 0, curveFor(context, AnimationCurve::EaseInOut),
            [&] {
                if (to) to->setFrame(toFinal);
                if (from) from->setFrame(push_ ? fromStart.offsetBy(-w / 3, 0) : fromStart.offsetBy(w, 0));
            },
            [ctx, from = from ? from->sharedFromThis() : nullptr, fromStart](bool finished) {
                // The outgoing view is taken off; it comes back at its place.
                if (from && !ctx->transitionWasCancelled()) {
                    // Put back without animation, so the view does not slide into place again, and
                    // before completing, so that the completion callbacks find it at its old
                    // frame.
                    ViewAnimation::performWithoutAnimation([&] { from->setFrame(fromStart); });
                }
                completeWhenDone(*ctx, finished);
            });
    }

private:
    bool push_;
};

}  // namespace

std::shared_ptr<AnimatedTransitioning> coverVertical(bool presenting) {
    return std::make_shared<CoverVertical>(presenting);
}
std::shared_ptr<AnimatedTransitioning> crossDissolve(bool presenting) {
    return std::make_shared<CrossDissolve>(presenting);
}
std::shared_ptr<AnimatedTransitioning> navigationSlide(bool push) { return std::make_shared<NavigationSlide>(push); }

}  // namespace transitions

}  // namespace kelvra
