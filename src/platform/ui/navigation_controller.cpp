/*
 * Keeps a stack of screens and shows the last one in a content view that fills the root view, with
 * the navigation bar laid over its top. Pushes, pops and whole-stack changes are queued as
 * closures that look at the stack again when they run, build a new one and hand it to
 * transition(). That method works out which screens come and go, updates the bar, and either swaps
 * the views at once or runs an animated change whose completion settles or undoes it. The edge pan
 * calls transition() directly, with an interactor that follows the finger. While transitioning_ is
 * set, layout leaves the frames of the screens to the animator.
 */
#include "platform/ui/navigation_controller.h"

#include <algorithm>

#include "platform/ui/animation.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"

namespace kelvra {

namespace {

// Compares by identity, so a raw pointer can be looked up without owning the controller.
bool contains(const std::vector<std::shared_ptr<ViewController>>& list, const ViewController* c) {
    return std::any_of(list.begin(), list.end(), [&](auto& x) { return x.get() == c; });
}

}  // namespace

// --- Edge pan

void ScreenEdgePanGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event) {
    // The edge test applies only while the gesture is undecided. A further finger that lands in
    // that time is tested as well, and can still fail the gesture.
    if (state() == GestureRecognizerState::Possible && !touches.empty() && view()) {
        const Point p = touches.front()->locationInView(view());
        const Rect b = view()->bounds();
        // The position is measured from the view's own bounds, so a scrolled bounds origin does
        // not shift the edge. An edge counts only if its bit is set in edges_.
        const bool nearLeft = (edges_ & Left) && p.x - b.minX() <= kEdgeWidth;
        const bool nearRight = (edges_ & Right) && b.maxX() - p.x <= kEdgeWidth;
        if (!nearLeft && !nearRight) {
            // Failing here, before the base class sees the touch, leaves drags that start in the
            // middle of the screen to other recognizers.
            setState(GestureRecognizerState::Failed);
            return;
        }
    }
    PanGestureRecognizer::touchesBegan(touches, event);
}

// Passes the question whether the pan may begin on to the controller, which knows the stack. It
// holds the controller by plain reference, so it must not be asked once the controller is gone.
class NavigationController::PopGestureDelegate final : public GestureRecognizerDelegate {
public:
    explicit PopGestureDelegate(NavigationController& nav) : nav_(nav) {}
    bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return nav_.popGestureShouldBegin(); }

private:
    NavigationController& nav_;
};

// --- Life

NavigationController::NavigationController() = default;

// Attaches the root by hand instead of through transition(), because that needs
// shared_from_this(), which does not work inside a constructor. There is no view to update yet
// either. A null root leaves the stack empty.
NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
    if (root) {
        addChildViewController(root);
        stack_.push_back(root);
        root->didMoveToParentViewController(this);
    }
}

NavigationController::~NavigationController() = default;

// A presented controller covers the stack, so it wins over the top screen. The result is null when
// nothing is presented and the stack is empty.
std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
    auto top = topViewController();
    if (auto presented = presentedViewController()) return presented;
    return top;
}

NavigationBar& NavigationController::navigationBar() {
    // The bar is created in loadView(), so the view has to be loaded before bar_ can be
    // dereferenced. Asking for the bar therefore loads the view.
    view();
    return *bar_;
}

void NavigationController::loadView() {
    auto root = View::create(Screen::mainScreen().bounds());
    content_ = View::create(root->bounds());
    // Added before the bar, so the bar is drawn above the screens and they can extend beneath it.
    root->addSubview(content_);
    bar_ = View::create<NavigationBar>(Rect(0, 0, root->bounds().size.width, NavigationBar::kHeight));
    // The bar may have been hidden before the view was loaded; the flag kept since then is applied
    // here.
    bar_->setHidden(barHidden_);
    // The callbacks below are stored in objects this controller owns. A strong reference in them
    // would form a cycle and keep the controller alive for good.
    std::weak_ptr<ViewController> weak = weak_from_this();
    bar_->setBackAction([weak] {
        if (auto self = std::static_pointer_cast<NavigationController>(weak.lock())) self->popViewControllerAnimated(true);
    });
    root->addSubview(bar_);
    // Screens can be on the stack before the view exists, so the bar starts with one item for each
    // of them, in stack order.
    std::vector<std::shared_ptr<NavigationItem>> items;
    for (auto& c : stack_) items.push_back(c->sharedNavigationItem());
    bar_->setItems(items);
    setView(root);

    popGesture_ = std::make_shared<ScreenEdgePanGestureRecognizer>([weak](GestureRecognizer& r) {
        if (auto self = std::static_pointer_cast<NavigationController>(weak.lock())) {
            self->handlePopGesture(static_cast<PanGestureRecognizer&>(r));
        }
    });
    popGestureDelegate_ = std::make_shared<PopGestureDelegate>(*this);
    popGesture_->setDelegate(popGestureDelegate_);
    root->addGestureRecognizer(popGesture_);

    // Only the top screen's view is loaded; the screens below it load theirs when they are first
    // shown.
    if (auto top = topViewController()) {
        auto v = top->view();
        content_->addSubview(v);
        layoutChild(*top);
    }
}

ScreenEdgePanGestureRecognizer* NavigationController::interactivePopGestureRecognizer() {
    view();
    return popGesture_.get();
}

// --- Layout

void NavigationController::layoutChild(ViewController& child) {
    if (!content_) return;
    // Uses viewIfLoaded() so that a layout pass does not load the views of covered screens. Their
    // frames are left alone too, since they are not in the content view.
    if (auto* v = child.viewIfLoaded(); v && v->superview() == content_.get()) {
        // A child in the middle of a transition is placed by its animator.
        if (!transitioning_ && v->frame() != content_->bounds()) v->setFrame(content_->bounds());
    }
    // Everything down to the bar's lower edge counts as covered. With a status bar of 20 points
    // the bar spans 20 to 64, so the inset is 64; with the bar hidden it is 0.
    child.setSafeAreaOverlayInsets(EdgeInsets(barHidden_ || !bar_ ? 0 : bar_->frame().maxY(), 0, 0, 0));
}

void NavigationController::viewDelegateWillLayout() {
    ViewController::viewDelegateWillLayout();
    View* root = viewIfLoaded();
    if (!root || !content_) return;
    const Rect b = root->bounds();
    if (content_->frame() != b) content_->setFrame(b);
    // The bar sits below the screen's unsafe top (the status bar) and reaches up under it.
    const double top = root->safeAreaInsets().top;
    bar_->setFrame(Rect(0, top, b.size.width, NavigationBar::kHeight));
    bar_->setBackgroundExtension(top);
    // Must come after the bar's frame is set, because the insets are read from that frame.
    updateOverlayInsets();
}

// Goes through the covered screens as well, so that they already have the right inset when a pop
// brings them back.
void NavigationController::updateOverlayInsets() {
    for (auto& c : stack_) layoutChild(*c);
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    if (hidden == barHidden_) return;
    // Stored before the check for the bar, so a call made before the view is loaded still takes
    // effect in loadView().
    barHidden_ = hidden;
    if (!bar_) return;
    if (animated) {
        // A hidden view would show nothing of the fade, so the bar is made visible first and
        // starts at the opposite alpha: 0 when it is about to appear, 1 when it is about to go.
        bar_->setHidden(false);
        const double startAlpha = hidden ? 1 : 0;
        bar_->setAlpha(startAlpha);
        std::weak_ptr<View> weak = bar_;
        ViewAnimation::animate(
            0.25, [this, hidden] { bar_->setAlpha(hidden ? 0 : 1); },
            [weak, this](bool) {
                if (auto b = weak.lock()) {
                    // Reads the current flag rather than the value this fade began with, so if the
                    // bar is toggled again during the fade, the latest request decides. Alpha
                    // returns to 1 so that a later show without animation is not transparent.
                    b->setHidden(barHidden_);
                    b->setAlpha(1);
                }
            });
    } else {
        bar_->setHidden(hidden);
    }
    // The insets change at once, not at the end of the fade.
    updateOverlayInsets();
    if (auto* v = viewIfLoaded()) v->setNeedsLayout();
}

// --- Stack changes

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated) {
    affinity_.check("NavigationController::pushViewController");
    if (!controller || controller.get() == this) return;
    // The queued closure holds a strong reference, so the controller lives until the change has
    // run.
    auto self = std::static_pointer_cast<NavigationController>(shared_from_this());
    enqueueTransition([self, controller, animated] {
        // Checked when the closure runs, not when it is queued. If the same screen is pushed twice
        // in quick succession, the second closure finds it on the stack and does nothing. A screen
        // that belongs to another parent is ignored as well.
        if (contains(self->stack_, controller.get()) || (controller->parentViewController() &&
                                                         controller->parentViewController() != self.get())) {
            return;
        }
        // Works on a copy, because transition() finds the added and removed screens by comparing
        // the new stack with stack_.
        auto stack = self->stack_;
        stack.push_back(controller);
        self->transition(std::move(stack), NavigationOperation::Push, animated);
    });
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
    affinity_.check("NavigationController::popViewControllerAnimated");
    // The root is never popped: with fewer than two screens the call returns null and queues
    // nothing.
    if (stack_.size() < 2) return nullptr;
    auto popped = stack_.back();
    auto self = std::static_pointer_cast<NavigationController>(shared_from_this());
    enqueueTransition([self, animated] {
        // Tested again because changes queued earlier may have shortened the stack in the
        // meantime.
        if (self->stack_.size() < 2) return;
        auto stack = self->stack_;
        stack.pop_back();
        self->transition(std::move(stack), NavigationOperation::Pop, animated);
    });
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(bool animated) {
    if (stack_.size() < 2) return {};
    // For a stack A, B, C this pops to A and returns B and C.
    return popToViewController(stack_.front().get(), animated);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(const ViewController* controller,
                                                                                        bool animated) {
    auto it = std::find_if(stack_.begin(), stack_.end(), [&](auto& c) { return c.get() == controller; });
    // Nothing to pop when the controller is not on the stack or is already the top.
    if (it == stack_.end() || it + 1 == stack_.end()) return {};
    // The popped screens are returned in stack order. For A, B, C, D and a pop to B they are C and
    // D, and the new stack is A, B.
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
    auto self = std::static_pointer_cast<NavigationController>(shared_from_this());
    enqueueTransition([self, controller, animated] {
        auto& s = self->stack_;
        // Searched afresh, since the iterator found above may no longer be valid when the closure
        // runs.
        auto at = std::find_if(s.begin(), s.end(), [&](auto& c) { return c.get() == controller; });
        if (at == s.end() || at + 1 == s.end()) return;
        std::vector<std::shared_ptr<ViewController>> stack(s.begin(), at + 1);
        self->transition(std::move(stack), NavigationOperation::Pop, animated);
    });
    return popped;
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated) {
    // Null entries are dropped here, because transition() dereferences each entry.
    controllers.erase(std::remove(controllers.begin(), controllers.end(), nullptr), controllers.end());
    auto self = std::static_pointer_cast<NavigationController>(shared_from_this());
    enqueueTransition([self, controllers = std::move(controllers), animated]() mutable {
        const auto newTop = controllers.empty() ? nullptr : controllers.back().get();
        // The direction depends on whether the new top is already on the stack. From A, B, C,
        // setting A, B runs as a pop, while setting A, D runs as a push. An empty list counts as a
        // push.
        const auto op = newTop && contains(self->stack_, newTop) ? NavigationOperation::Pop : NavigationOperation::Push;
        self->transition(std::move(controllers), op, animated);
    });
}

// Returns strong references, so no listener can vanish while the list is being called. The
// delegate comes first, which gives it precedence where the first answer wins, and it appears once
// even if it was also added as a listener.
std::vector<std::shared_ptr<NavigationControllerDelegate>> NavigationController::listeners() const {
    std::vector<std::shared_ptr<NavigationControllerDelegate>> list;
    if (auto d = delegate_.lock()) list.push_back(d);
    for (auto& w : extraListeners_) {
        if (auto l = w.lock(); l && std::find(list.begin(), list.end(), l) == list.end()) list.push_back(l);
    }
    return list;
}

void NavigationController::addDelegateListener(std::weak_ptr<NavigationControllerDelegate> listener) {
    auto l = listener.lock();
    if (!l) return;
    // Adding a listener twice has no effect, so it is not notified twice.
    for (auto& w : extraListeners_) {
        if (w.lock() == l) return;
    }
    extraListeners_.push_back(std::move(listener));
}

void NavigationController::removeDelegateListener(const NavigationControllerDelegate* listener) {
    extraListeners_.erase(std::remove_if(extraListeners_.begin(), extraListeners_.end(),
                                         [&](auto& w) {
                                             auto l = w.lock();
                                             // Entries whose listener has died are cleared out
                                             // along with the one being removed.
                                             return !l || l.get() == listener;
                                         }),
                          extraListeners_.end());
}

// Makes newStack the current stack. Three paths lead through it: without a loaded view only the
// parent links change; off screen, or with an unchanged top, the views are swapped at once;
// otherwise a transition context runs and its completion finishes the work or rolls it back.
void NavigationController::transition(std::vector<std::shared_ptr<ViewController>> newStack,
                                      NavigationOperation operation, bool animated,
                                      std::shared_ptr<InteractiveTransitioning> interactor) {
    auto self = std::static_pointer_cast<NavigationController>(shared_from_this());
    // A copy, kept by the completion so that a cancelled transition can restore it.
    const auto oldStack = stack_;
    auto oldTop = topViewController();
    auto newTop = newStack.empty() ? nullptr : newStack.back();

    // Screens present in both stacks are in neither list, so they get no parent callbacks. Going
    // from A, B, C to A, D adds D and removes B and C.
    std::vector<std::shared_ptr<ViewController>> added, removed;
    for (auto& c : newStack) {
        if (!contains(oldStack, c.get())) added.push_back(c);
    }
    for (auto& c : oldStack) {
        if (!contains(newStack, c.get())) removed.push_back(c);
    }
    // Only the first half of the removal: the screens remain children until finishContainment(),
    // because the transition may still be cancelled.
    for (auto& c : removed) {
        c->setMovingFromParent(true);
        c->willMoveToParentViewController(nullptr);
    }
    for (auto& c : added) {
        c->setMovingToParent(true);
        addChildViewController(c);
    }
    // Set before any listener or appearance callback runs, so they already see the new stack.
    stack_ = newStack;

    // The second half of the parent changes, shared by the three paths. It runs only once the
    // change is final; a cancelled transition does the reverse instead.
    auto finishContainment = [self](const std::vector<std::shared_ptr<ViewController>>& addedList,
                                    const std::vector<std::shared_ptr<ViewController>>& removedList) {
        for (auto& c : addedList) {
            c->setMovingToParent(false);
            c->didMoveToParentViewController(self.get());
        }
        for (auto& c : removedList) {
            c->setMovingFromParent(false);
            c->removeFromParentViewController();
        }
    };

    if (!isViewLoaded()) {
        finishContainment(added, removed);
        return;
    }
    std::vector<std::shared_ptr<NavigationItem>> items;
    for (auto& c : stack_) items.push_back(c->sharedNavigationItem());

    const bool onScreen = viewIfLoaded()->window() && appearanceState() == AppearanceState::Appeared;
    // If the top stays the same, as in going from A, B, C to A, C, there is nothing to animate;
    // only the bar items and parent links change. Listeners are not told on this path, nor when
    // the controller is off screen.
    if (oldTop == newTop || !onScreen) {
        if (oldTop != newTop) {
            if (oldTop && oldTop->viewIfLoaded()) oldTop->viewIfLoaded()->removeFromSuperview();
            if (newTop) {
                content_->addSubview(newTop->view());
                layoutChild(*newTop);
            }
        }
        bar_->setItems(items);
        finishContainment(added, removed);
        return;
    }

    // Held by the completion below and released as its last step, so it spans the whole
    // transition.
    auto token = beginTransitionToken();
    transitioning_ = true;
    auto listenersNow = listeners();
    auto toView = newTop ? newTop->view() : nullptr;
    for (auto& l : listenersNow) {
        if (newTop) l->willShowViewController(*this, *newTop, animated);
    }
    if (oldTop) oldTop->beginAppearanceTransition(false, animated);
    if (newTop) newTop->beginAppearanceTransition(true, animated);
    bar_->setItems(items, animated);

    const Rect bounds = content_->bounds();
    auto fromView = oldTop ? oldTop->view() : nullptr;
    if (toView) {
        // On a pop the incoming view goes underneath, so that the outgoing one slides off and
        // uncovers it. On a push it goes on top.
        if (operation == NavigationOperation::Pop && fromView && fromView->superview() == content_.get()) {
            content_->insertSubviewBelow(toView, fromView.get());
        } else {
            content_->addSubview(toView);
        }
        // layoutChild() does not touch frames while transitioning_ is set, so the frame is set
        // here, without being caught up in an animation already in progress.
        ViewAnimation::performWithoutAnimation([&] { toView->setFrame(bounds); });
        // The inset is set before layoutIfNeeded(), so the first layout of the incoming screen
        // already allows for the bar.
        newTop->setSafeAreaOverlayInsets(EdgeInsets(barHidden_ ? 0 : bar_->frame().maxY(), 0, 0, 0));
        toView->layoutIfNeeded();
    }

    std::shared_ptr<AnimatedTransitioning> animator;
    if (animated) {
        // Listeners are asked for an animator only when there is a screen on both sides. The first
        // one returned is used; without any, the standard slide runs.
        if (oldTop && newTop) {
            for (auto& l : listenersNow) {
                animator = l->animationControllerForOperation(*this, operation, *oldTop, *newTop);
                if (animator) break;
            }
        }
        if (!animator) animator = transitions::navigationSlide(operation != NavigationOperation::Pop);
        // An interactor passed in by the edge pan has precedence; listeners are asked only when
        // there is none.
        if (!interactor) {
            for (auto& l : listenersNow) {
                interactor = l->interactionControllerForAnimationController(*this, animator);
                if (interactor) break;
            }
        }
    }

    TransitionContext::Setup setup;
    setup.containerView = content_;
    setup.from = oldTop;
    setup.to = newTop;
    setup.fromView = fromView;
    setup.toView = toView;
    setup.fromInitialFrame = bounds;
    // The lower screen moves a third of the width while the upper one moves all of it. At a width
    // of 390, a pop takes the old view from 0 to 390 and the new one from -130 to 0; a push takes
    // the old view from 0 to -130 and the new one from 390 to 0.
    setup.fromFinalFrame = operation == NavigationOperation::Pop ? bounds.offsetBy(bounds.size.width, 0)
                                                                  : bounds.offsetBy(-bounds.size.width / 3, 0);
    setup.toInitialFrame = operation == NavigationOperation::Pop ? bounds.offsetBy(-bounds.size.width / 3, 0)
                                                                  : bounds.offsetBy(bounds.size.width, 0);
    setup.toFinalFrame = bounds;
    setup.animated = animated;
    setup.animator = animator;
    setup.interactor = animated ? interactor : nullptr;
    // Runs with true when the transition went through and with false when it was cancelled. It
    // keeps the controller, both screens and the old stack alive until then.
    setup.onComplete = [self, token, oldStack, oldTop, newTop, added, removed, fromView, toView, animated,
                        finishContainment](bool completed) mutable {
        if (completed) {
            if (fromView && fromView != toView) fromView->removeFromSuperview();
            if (oldTop) oldTop->endAppearanceTransition();
            if (newTop) newTop->endAppearanceTransition();
            finishContainment(added, removed);
            // Cleared before the listeners are called, so a layout they cause places the top
            // screen again.
            self->transitioning_ = false;
            // The list is fetched anew, so listeners added or gone during the transition are taken
            // into account.
            for (auto& l : self->listeners()) {
                if (newTop) l->didShowViewController(*self, *newTop, animated);
            }
        } else {
            // Back as it was: the old stack, the old top on screen.
            self->stack_ = oldStack;
            std::vector<std::shared_ptr<NavigationItem>> oldItems;
            for (auto& c : oldStack) oldItems.push_back(c->sharedNavigationItem());
            self->bar_->setItems(oldItems);
            // Each screen's appearance change is turned round before it is ended, so the new top
            // ends as disappeared and the old top as appeared.
            if (newTop) newTop->beginAppearanceTransition(false, animated);
            if (oldTop) oldTop->beginAppearanceTransition(true, animated);
            if (toView && toView != fromView) toView->removeFromSuperview();
            if (newTop) newTop->endAppearanceTransition();
            if (oldTop) oldTop->endAppearanceTransition();
            // These screens never truly arrived, so they are detached again without being told
            // that they moved here.
            for (auto& c : added) {
                c->setMovingToParent(false);
                c->removeFromParentViewController();
            }
            // These were told that they would lose their parent; this call tells them that they
            // still have it.
            for (auto& c : removed) {
                c->setMovingFromParent(false);
                c->didMoveToParentViewController(self.get());
            }
            self->transitioning_ = false;
        }
        // The context's completion holds the screens, so the context is taken off them once it is
        // done.
        if (oldTop) oldTop->setTransitionContext(nullptr);
        if (newTop) newTop->setTransitionContext(nullptr);
        self->setTransitionContext(nullptr);
        // Needs transitioning_ to be false already: layoutChild() then also corrects the top
        // view's frame if the content size changed during the transition.
        self->updateOverlayInsets();
        token.reset();
    };
    auto context = std::make_shared<TransitionContext>(std::move(setup));
    // The context is handed out before start(), because the completion clears it again; set
    // afterwards, it could stay behind if start() finished at once.
    if (oldTop) oldTop->setTransitionContext(context);
    if (newTop) newTop->setTransitionContext(context);
    setTransitionContext(context);
    context->start();
}

// --- Interactive pop

bool NavigationController::popGestureShouldBegin() {
    // The pan may begin only if there is a screen to go back to and no transition is under way.
    // This matters because handlePopGesture() does not go through the queue.
    return stack_.size() > 1 && !transitioning_ && !isTransitionRunning() && popGesture_ && popGesture_->isEnabled();
}

// Drives a pop with the finger: Began starts the transition, Changed moves it, and the end of the
// gesture finishes or cancels it.
void NavigationController::handlePopGesture(PanGestureRecognizer& pan) {
    const double width = view()->bounds().size.width;
    switch (pan.state()) {
        case GestureRecognizerState::Began: {
            if (stack_.size() < 2) return;
            popInteraction_ = std::make_shared<PercentDrivenInteractiveTransition>();
            auto stack = stack_;
            stack.pop_back();
            transition(std::move(stack), NavigationOperation::Pop, true, popInteraction_);
            break;
        }
        case GestureRecognizerState::Changed:
            if (popInteraction_ && width > 0) {
                // Progress is the distance dragged as a share of the width: 117 points at a width
                // of 390 give 0.3.
                popInteraction_->updateInteractiveTransition(pan.translationInView(view().get()).x / width);
            }
            break;
        case GestureRecognizerState::Ended: {
            if (!popInteraction_) return;
            const double progress = width > 0 ? pan.translationInView(view().get()).x / width : 0;
            const double velocity = pan.velocityInView(view().get()).x;
            // Either is enough: a long slow drag or a short quick flick to the right. Otherwise
            // the screen slides back and the completion restores the old stack.
            if (progress > kInteractivePopThreshold || velocity > kInteractivePopVelocity) {
                popInteraction_->finishInteractiveTransition();
            } else {
                popInteraction_->cancelInteractiveTransition();
            }
            popInteraction_.reset();
            break;
        }
        case GestureRecognizerState::Cancelled:
        // When the gesture is interrupted, the pop is undone however far the finger had come.
        case GestureRecognizerState::Failed:
            if (popInteraction_) popInteraction_->cancelInteractiveTransition();
            popInteraction_.reset();
            break;
        default: break;
    }
}

// --- Orientation follows the top screen

InterfaceOrientationMask NavigationController::supportedInterfaceOrientations() const {
    // The top screen decides about orientation, here and in the two methods below; the base class
    // answers only while the stack is empty.
    auto top = topViewController();
    return top ? top->supportedInterfaceOrientations() : ViewController::supportedInterfaceOrientations();
}

bool NavigationController::shouldAutorotate() const {
    auto top = topViewController();
    return top ? top->shouldAutorotate() : ViewController::shouldAutorotate();
}

InterfaceOrientation NavigationController::preferredInterfaceOrientationForPresentation() const {
    auto top = topViewController();
    return top ? top->preferredInterfaceOrientationForPresentation()
               : ViewController::preferredInterfaceOrientationForPresentation();
}

}  // namespace kelvra
