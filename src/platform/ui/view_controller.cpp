/*
 * Manages a controller's life on screen: loading its view on first use, passing appearance and
 * layout events on, nesting child controllers, and presenting or dismissing other controllers
 * modally. Modal calls go through a process-wide counter and queue, so a present or dismiss asked
 * for during a transition runs after it ends. performPresent and performDismiss link the two
 * controllers, begin their appearance changes and hand a TransitionContext a completion closure;
 * that closure finishes or reverses the changes and then lets go of the token that holds the queue
 * back. The closure has to run for later transitions to start. Appearance changes come in begin
 * and end pairs, and a cancelled transition turns them round with a second begin before the end.
 */
#include "platform/ui/view_controller.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <ostream>

#include "platform/ui/animation.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/presentation_controller.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"

namespace kelvra {

namespace {

void warn(const std::string& what) { std::fprintf(stderr, "ui: %s\n", what.c_str()); }

// Text for warnings and the stream operator. A null controller gives "nothing", and a title is
// added in quotes when there is one.
std::string nameOf(const ViewController* c) {
    if (!c) return "nothing";
    return c->debugName() + (c->title().empty() ? "" : " \"" + c->title() + "\"");
}

// One transition at a time; the others wait in order.
int& runningTransitions() {
    // Counts live TransitionToken objects, not calls to present or dismiss. A request that is
    // refused before it takes a token leaves the count as it was.
    static int running = 0;
    return running;
}

std::deque<std::function<void()>>& pendingTransitions() {
    static std::deque<std::function<void()>> pending;
    return pending;
}

// Runs waiting operations until one of them leaves a transition running. An operation that is
// refused or has nothing to do leaves the count at zero, so the loop goes straight on to the next
// one.
void drainPendingTransitions() {
    while (runningTransitions() == 0 && !pendingTransitions().empty()) {
        // The operation leaves the queue before it runs, because it may queue more work or end its
        // own transition and drain again from inside. With the entry still at the front, that
        // inner drain would run it a second time.
        auto operation = std::move(pendingTransitions().front());
        pendingTransitions().pop_front();
        operation();
    }
}

ModalPresentationStyle effectiveStyle(ModalPresentationStyle style) {
    switch (style) {
        case ModalPresentationStyle::FullScreen:
        case ModalPresentationStyle::CurrentContext:
        case ModalPresentationStyle::Custom:
        case ModalPresentationStyle::OverFullScreen:
        case ModalPresentationStyle::OverCurrentContext: return style;
        default: return ModalPresentationStyle::FullScreen;  // sheets, popovers, automatic: full screen on a phone
    }
}

bool isCurrentContext(ModalPresentationStyle style) {
    return style == ModalPresentationStyle::CurrentContext || style == ModalPresentationStyle::OverCurrentContext;
}

}  // namespace

// Holds the queue back for as long as one shared copy lives. The completion closure of a
// transition keeps a copy, so letting go of the last one marks the end of the transition and
// starts what is waiting.
class ViewController::TransitionToken {
public:
    TransitionToken() { ++runningTransitions(); }
    ~TransitionToken() {
        // The count goes down first: drainPendingTransitions does nothing while it is above zero.
        --runningTransitions();
        drainPendingTransitions();
    }
};

std::shared_ptr<ViewController::TransitionToken> ViewController::beginTransitionToken() {
    // Shared rather than unique, since the token is captured in a closure stored as a
    // std::function, which needs a copyable callable.
    return std::make_shared<TransitionToken>();
}

bool ViewController::isTransitionRunning() { return runningTransitions() > 0; }

// With no transition running the operation runs before this returns; otherwise it waits its turn.
// Callers can't assume either, so what the operation needs must be captured in it.
void ViewController::enqueueTransition(std::function<void()> operation) {
    if (runningTransitions() > 0) {
        pendingTransitions().push_back(std::move(operation));
        return;
    }
    operation();
}

// --- Life

ViewController::ViewController() = default;

ViewController::~ViewController() {
    // The delegate is cleared just when it is still this controller; the view may have been given
    // to another one since.
    if (view_ && view_->viewDelegate() == this) view_->setViewDelegate(nullptr);
    // parent_ is a raw pointer and children may have other owners, so those that outlive this
    // controller must not keep pointing to it.
    for (auto& child : children_) child->parent_ = nullptr;
}

std::shared_ptr<View> ViewController::view() {
    affinity_.check("ViewController::view");
    // The flag stops recursion: a loadView that calls view() gets null back instead of loading
    // again.
    if (!view_ && !loadingView_) {
        loadingView_ = true;
        loadView();
        // An override of loadView may return without setting a view, and viewDidLoad has to find
        // one.
        if (!view_) setView(View::create(Screen::mainScreen().bounds()));
        loadingView_ = false;
        // Runs with the view set and the flag cleared, so calling view() from an override simply
        // returns the loaded view.
        viewDidLoad();
    }
    return view_;
}

// Keeps the view's delegate in step with its owner. Setting null unloads the view, and the next
// view() call loads again and repeats viewDidLoad. A view set before the first view() call is used
// as it is, without loadView or viewDidLoad.
void ViewController::setView(std::shared_ptr<View> view) {
    if (view_ == view) return;
    if (view_ && view_->viewDelegate() == this) view_->setViewDelegate(nullptr);
    view_ = std::move(view);
    if (view_) view_->setViewDelegate(this);
}

void ViewController::loadView() { setView(View::create(Screen::mainScreen().bounds())); }

void ViewController::viewWillAppear(bool) {}
void ViewController::viewDidAppear(bool) {}
void ViewController::viewWillDisappear(bool) {}
void ViewController::viewDidDisappear(bool) {}

void ViewController::viewWillTransitionToSize(Size size, TransitionContext* coordinator) {
    // Iterates over a copy, since an override may add or remove children during the calls. The
    // same is done in the appearance forwarding below.
    auto children = children_;
    for (auto& child : children) child->viewWillTransitionToSize(size, coordinator);
    if (presented_) presented_->viewWillTransitionToSize(size, coordinator);
}

// --- Appearance

void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
    // The callbacks may drop the last outside reference to this controller. shared_from_this also
    // means that the controller must be owned by a shared_ptr.
    auto keep = shared_from_this();
    if (isAppearing) {
        // A repeated request in the same direction is ignored, so viewWillAppear is not sent
        // twice. The opposite direction is accepted halfway: Disappearing may go to Appearing
        // without passing Disappeared, which is how cancelled transitions turn round.
        if (appearance_ == AppearanceState::Appeared || appearance_ == AppearanceState::Appearing) return;
        // Loads the view now, so that viewDidLoad comes before viewWillAppear.
        view();
        appearance_ = AppearanceState::Appearing;
        appearanceAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (appearance_ == AppearanceState::Disappeared || appearance_ == AppearanceState::Disappearing) return;
        appearance_ = AppearanceState::Disappearing;
        appearanceAnimated_ = animated;
        viewWillDisappear(animated);
    }
    // Children hear of the change after their parent, at the beginning and at the end alike.
    forwardAppearanceBegin(isAppearing, animated);
}

// Closes whichever change is open, with the animated flag given at its beginning. With none open
// it returns without callbacks, so an unmatched end does nothing.
void ViewController::endAppearanceTransition() {
    auto keep = shared_from_this();
    if (appearance_ == AppearanceState::Appearing) {
        appearance_ = AppearanceState::Appeared;
        viewDidAppear(appearanceAnimated_);
    } else if (appearance_ == AppearanceState::Disappearing) {
        appearance_ = AppearanceState::Disappeared;
        viewDidDisappear(appearanceAnimated_);
    } else {
        return;
    }
    forwardAppearanceEnd();
}

void ViewController::forwardAppearanceBegin(bool isAppearing, bool animated) {
    if (!shouldAutomaticallyForwardAppearanceMethods() || !view_) return;
    auto children = children_;
    for (auto& child : children) {
        // Reads view_ directly so that asking does not load a child's view. Children whose view is
        // not under this one are left out, such as a container's hidden pages.
        if (child->view_ && child->view_->isDescendantOf(view_.get())) {
            child->beginAppearanceTransition(isAppearing, animated);
        }
    }
}

void ViewController::forwardAppearanceEnd() {
    if (!shouldAutomaticallyForwardAppearanceMethods()) return;
    auto children = children_;
    for (auto& child : children) {
        // Goes by the child's state and not by where its view is: a child that was told of the
        // beginning must get its end even if its view was moved in between.
        const auto s = child->appearance_;
        if (s == AppearanceState::Appearing || s == AppearanceState::Disappearing) child->endAppearanceTransition();
    }
}

void ViewController::viewDelegateDidMoveToWindow() {
    // A child whose view enters or leaves the window of a parent on screen, outside the parent's
    // own transitions.
    if (!parent_ || !view_) return;
    const bool inWindow = view_->window() != nullptr;
    // During the parent's own transition the child's state is driven by forwardAppearanceBegin and
    // forwardAppearanceEnd; acting here as well would change it from two sides.
    if (parent_->appearance_ != AppearanceState::Appeared) return;
    if (inWindow && appearance_ == AppearanceState::Disappeared) {
        beginAppearanceTransition(true, false);
        endAppearanceTransition();
    } else if (!inWindow && appearance_ == AppearanceState::Appeared) {
        beginAppearanceTransition(false, false);
        endAppearanceTransition();
    }
}

// --- Layout and safe area

void ViewController::viewDelegateWillLayout() {
    if (view_) {
        const EdgeInsets insets = view_->safeAreaInsets();
        // Nothing is recorded before the first layout, so the first one reports the insets even
        // when they are zero. Later layouts report them just when they differ, and before
        // viewWillLayoutSubviews, which can then use them.
        if (!lastSafeAreaInsets_ || *lastSafeAreaInsets_ != insets) {
            lastSafeAreaInsets_ = insets;
            viewSafeAreaInsetsDidChange();
        }
    }
    viewWillLayoutSubviews();
}

void ViewController::viewDelegateDidLayout() { viewDidLayoutSubviews(); }

EdgeInsets ViewController::viewSafeAreaInsets() const { return view_ ? view_->safeAreaInsets() : EdgeInsets(); }

void ViewController::setAdditionalSafeAreaInsets(EdgeInsets insets) {
    if (insets == additionalSafeAreaInsets_) return;
    additionalSafeAreaInsets_ = insets;
    // Asks for a layout and sends no callback itself. viewDelegateWillLayout compares the view's
    // insets then and reports a difference.
    if (view_) view_->setNeedsLayout();
}

void ViewController::setSafeAreaOverlayInsets(EdgeInsets insets) {
    if (insets == overlayInsets_) return;
    overlayInsets_ = insets;
    if (view_) view_->setNeedsLayout();
}

// --- Title and navigation

void ViewController::setTitle(const std::string& title) {
    // Stored first, because navigationItem() may create the item here and takes its initial title
    // from title_.
    title_ = title;
    navigationItem().setTitle(title);
}

NavigationItem& ViewController::navigationItem() { return *sharedNavigationItem(); }

std::shared_ptr<NavigationItem> ViewController::sharedNavigationItem() {
    if (!navigationItem_) navigationItem_ = std::make_shared<NavigationItem>(title_);
    return navigationItem_;
}

NavigationController* ViewController::navigationController() const {
    // The search starts at the parent, so a navigation controller does not find itself, just one
    // that encloses it.
    for (ViewController* p = parent_; p; p = p->parent_) {
        if (auto* nav = dynamic_cast<NavigationController*>(p)) return nav;
    }
    return nullptr;
}

// --- Containment

void ViewController::addChildViewController(std::shared_ptr<ViewController> child) {
    if (!child || child.get() == this) return;
    if (child->parent_ == this) return;
    // A child has one parent at a time. Leaving the old one sends
    // didMoveToParentViewController(nullptr) before the new parent is announced.
    if (child->parent_) child->removeFromParentViewController();
    // Sent while parent_ is still unset. Adding a child sends no didMove and does not touch the
    // view hierarchy.
    child->willMoveToParentViewController(this);
    child->parent_ = this;
    children_.push_back(std::move(child));
}

void ViewController::removeFromParentViewController() {
    ViewController* parent = parent_;
    if (!parent) return;
    // The parent's list may hold the last reference, and the erase below would then destroy this
    // controller in the middle of the function.
    auto keep = shared_from_this();
    auto& list = parent->children_;
    list.erase(std::remove_if(list.begin(), list.end(), [&](auto& c) { return c.get() == this; }), list.end());
    parent_ = nullptr;
    didMoveToParentViewController(nullptr);
}

ViewController* ViewController::containmentRoot() {
    ViewController* c = this;
    while (c->parent_) c = c->parent_;
    return c;
}

// --- Presentation

std::shared_ptr<ViewController> ViewController::presentedViewController() const {
    // A child also sees what its containers present: with a page inside a tab container that
    // presents a sheet, asking the page gives the sheet.
    for (const ViewController* p = this; p; p = p->parent_) {
        if (p->presented_) return p->presented_;
    }
    return nullptr;
}

std::shared_ptr<ViewController> ViewController::presentingViewController() const {
    for (const ViewController* p = this; p; p = p->parent_) {
        if (auto presenting = p->presenting_.lock()) return presenting;
    }
    return nullptr;
}

TransitionContext* ViewController::transitionCoordinator() const {
    for (const ViewController* p = this; p; p = p->parent_) {
        // A finished context that is still stored counts as none, and the search goes on upwards.
        if (p->transition_ && !p->transition_->isCompleted()) return p->transition_.get();
    }
    return nullptr;
}

// Picks the controller that becomes the presenter. For a current-context style it is the nearest
// one, starting with this, that defines a presentation context. With none found, and for other
// styles, it is the root of the containment chain.
ViewController* ViewController::presentationContext(ModalPresentationStyle style) {
    if (isCurrentContext(style)) {
        for (ViewController* p = this; p; p = p->parent_) {
            if (p->definesPresentationContext_) return p;
        }
    }
    return containmentRoot();
}

// For a controller that is itself presented, this is its whole container rather than its view. If
// A presents B and B presents C full screen, removing B from the screen takes its container away
// with everything in it.
std::shared_ptr<View> ViewController::presentationOwnerView() {
    if (presentationController_ && presentationController_->sharedContainerView()) {
        return presentationController_->sharedContainerView();
    }
    return view_;
}

// Called on the presented controller, which keeps the presenter's view and its place until the
// dismissal. The place has to be read before the removal. The superview is held weakly, so it may
// be gone by then.
void ViewController::takePresenterView(const std::shared_ptr<View>& view) {
    View* parent = view ? view->superview() : nullptr;
    if (!parent) return;
    const auto& siblings = parent->subviews();
    removedPresenterView_ = view;
    removedPresenterSuperview_ = parent->weak_from_this();
    // For subviews a, v, b and the view v, the index is 1.
    removedPresenterIndex_ = static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), view) - siblings.begin());
    removedPresenterFrame_ = view->frame();
    view->removeFromSuperview();
}

// Puts the view back where takePresenterView found it, or just below the container if that place
// can't be used. The record is kept, so it may be called again: a view already in its place is
// left alone.
void ViewController::putBackPresenterView(View* container) {
    const auto view = removedPresenterView_;
    if (!view) return;
    auto parent = removedPresenterSuperview_.lock();
    // A superview inside the container is no use, as the view would leave the screen along with
    // the container.
    if (parent && container && (parent.get() == container || parent->isDescendantOf(container))) parent = nullptr;
    if (!parent && container) parent = container->superview() ? container->superview()->sharedFromThis() : nullptr;
    if (!parent || view->superview() == parent.get()) return;
    if (parent == removedPresenterSuperview_.lock()) {
        // The superview may have lost subviews since. A recorded index of 4 with 2 subviews left
        // becomes 2, which is the end of the list.
        parent->insertSubview(view, std::min(removedPresenterIndex_, parent->subviews().size()));
    } else {
        parent->insertSubviewBelow(view, container);
    }
    // The caller may be inside an animation, and the old frame should be set at once rather than
    // animated to.
    ViewAnimation::performWithoutAnimation([&] { view->setFrame(removedPresenterFrame_); });
}

// Ends the record and releases the view that it kept alive off screen. Must come after the last
// putBackPresenterView.
void ViewController::forgetPresenterView() {
    removedPresenterView_ = nullptr;
    removedPresenterSuperview_.reset();
    removedPresenterIndex_ = 0;
    removedPresenterFrame_ = Rect();
}

void ViewController::presentViewController(std::shared_ptr<ViewController> controller, bool animated,
                                           std::function<void()> completion) {
    affinity_.check("ViewController::presentViewController");
    if (!controller) return;
    auto self = shared_from_this();
    // The closure owns both controllers while it waits. The checks in performPresent run when its
    // turn comes, so they see what earlier transitions left behind.
    enqueueTransition([self, controller, animated, completion = std::move(completion)]() mutable {
        self->performPresent(std::move(controller), animated, std::move(completion));
    });
}

void ViewController::performPresent(std::shared_ptr<ViewController> controller, bool animated,
                                    std::function<void()> completion) {
    // Resolved first because the style decides the presenter: a popover counts as full screen and
    // so goes to the containment root.
    const ModalPresentationStyle style = effectiveStyle(controller->modalPresentationStyle_);
    ViewController* contextController = presentationContext(style);
    auto presenter = contextController->shared_from_this();
    // A controller presents one other at a time; stacking goes through the one on top. This
    // refusal and the two below log a warning and return without calling the completion.
    if (presenter->presented_) {
        warn("cannot present " + nameOf(controller.get()) + " on " + nameOf(presenter.get()) +
             ", which already presents " + nameOf(presenter->presented_.get()));
        return;
    }
    if (controller->presenting_.lock() || controller->parent_ || controller == presenter) {
        warn("cannot present " + nameOf(controller.get()) + ": it is presented or contained already");
        return;
    }
    auto ownerView = presenter->presentationOwnerView();
    Window* window = ownerView ? ownerView->window() : nullptr;
    if (!window) {
        warn("cannot present " + nameOf(controller.get()) + " on " + nameOf(presenter.get()) +
             ", whose view is not in a window");
        return;
    }
    // Taken after the checks, so a refused request does not hold the queue back.
    auto token = beginTransitionToken();
    auto source = shared_from_this();

    auto delegate = controller->transitioningDelegate();
    std::shared_ptr<PresentationController> pc;
    if (style == ModalPresentationStyle::Custom && delegate) {
        pc = delegate->presentationControllerForPresented(controller, presenter, source);
    }
    if (!pc) pc = std::make_shared<PresentationController>(controller, presenter);
    pc->setStyle(style);

    auto container = View::create<PresentationContainerView>(pc);
    Rect containerFrame = window->bounds();
    // For a current-context style the container covers the area of the presenter's view instead of
    // the whole window.
    if (isCurrentContext(style) && presenter->view_) {
        containerFrame = presenter->view_->convertRectToView(presenter->view_->bounds(), nullptr);
    }
    container->setFrame(containerFrame);
    window->addSubview(container);
    pc->setContainerView(container);

    // Both sides are linked before any appearance callback, so viewWillAppear can already ask for
    // the presenting or presented controller.
    presenter->presented_ = controller;
    controller->presenting_ = presenter;
    controller->presentationController_ = pc;
    controller->beingPresented_ = true;

    auto toView = pc->presentedView();
    // Asked once and kept, so that the completion ends exactly the appearance changes begun here.
    const bool removes = pc->shouldRemovePresentersView();
    if (removes) presenter->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);

    std::shared_ptr<AnimatedTransitioning> animator;
    std::shared_ptr<InteractiveTransitioning> interactor;
    if (animated) {
        if (delegate) animator = delegate->animationControllerForPresented(controller, presenter, source);
        // A delegate may decline by returning null, and the controller's own transition style then
        // decides.
        if (!animator) {
            animator = controller->modalTransitionStyle_ == ModalTransitionStyle::CrossDissolve
                           ? transitions::crossDissolve(true)
                           : transitions::coverVertical(true);
        }
        // Comes after the choice of animator, which is passed in, whether it is the delegate's or
        // a built-in one.
        if (delegate) interactor = delegate->interactionControllerForPresentation(animator);
    }

    TransitionContext::Setup setup;
    setup.containerView = container;
    setup.from = presenter;
    setup.to = controller;
    // Left null when the presenter's view stays on screen, as it takes no part in the transition.
    setup.fromView = removes ? ownerView : nullptr;
    setup.toView = toView;
    const Rect ownerFrame = ownerView ? container->convertRectFromView(ownerView->frame(), nullptr) : Rect();
    setup.fromInitialFrame = setup.fromFinalFrame = ownerFrame;
    setup.animated = animated;
    setup.presentationStyle = style;
    setup.animator = animator;
    setup.interactor = interactor;
    setup.onComplete = [token, presenter, controller, pc, container, ownerView, removes,
                        completion = std::move(completion)](bool completed) mutable {
        pc->presentationTransitionDidEnd(completed);
        if (completed) {
            // The presenter's view leaves its place just now, since it may be visible until the
            // end of the animation. It goes before endAppearanceTransition, so viewDidDisappear
            // finds it off screen.
            if (removes && ownerView) controller->takePresenterView(ownerView);
            if (removes) presenter->endAppearanceTransition();
            controller->beingPresented_ = false;
            controller->endAppearanceTransition();
        } else {
            controller->beingPresented_ = false;
            // Cancelled: the controller goes from Appearing to Disappearing and on to Disappeared,
            // so it gets viewWillDisappear and viewDidDisappear without a viewDidAppear. A
            // presenter that had begun to disappear comes back the same way.
            controller->beginAppearanceTransition(false, true);
            if (removes) presenter->beginAppearanceTransition(true, true);
            container->removeFromSuperview();
            controller->endAppearanceTransition();
            if (removes) presenter->endAppearanceTransition();
            presenter->presented_ = nullptr;
            controller->presenting_.reset();
            controller->presentationController_ = nullptr;
        }
        // The context holds this closure and the closure holds both controllers, so keeping the
        // context would keep all of them alive.
        controller->transition_ = nullptr;
        presenter->transition_ = nullptr;
        if (completed && completion) {
            // Runs before the token goes, so a present or dismiss called from the completion is
            // queued and starts afterwards.
            auto c = std::move(completion);
            c();
        }
        // Comes last, as it may start the next transition. When start() finishes at once,
        // performPresent still has its own copy, and the queue moves on when that function
        // returns.
        token.reset();
    };
    auto context = std::make_shared<TransitionContext>(std::move(setup));
    // Stored on both controllers, so transitionCoordinator answers from either side, and before
    // the hook below, which relies on it.
    controller->transition_ = context;
    presenter->transition_ = context;
    // The hook may add views and animations alongside through the coordinator.
    pc->presentationTransitionWillBegin();
    const Rect final = pc->frameOfPresentedViewInContainerView();
    if (toView) {
        // The view gets its final frame and layout before the start, so that an animation moves
        // content that is already laid out.
        ViewAnimation::performWithoutAnimation([&] { toView->setFrame(final); });
        toView->layoutIfNeeded();
    }
    context->setToFinalFrame(final);
    context->start();
}

void ViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
    affinity_.check("ViewController::dismissViewControllerAnimated");
    auto self = shared_from_this();
    enqueueTransition([self, animated, completion = std::move(completion)]() mutable {
        self->performDismiss(animated, std::move(completion));
    });
}

void ViewController::performDismiss(bool animated, std::function<void()> completion) {
    // Who dismisses whom: the nearest controller (this or an ancestor) that presents, else the
    // presenter of the nearest presented one.
    std::shared_ptr<ViewController> presenter;
    // If A presents B and B presents C, calling this on B dismisses C, because B presents
    // something itself. Called on C, it finds no presenter above and takes C's own, B, so C goes
    // as well.
    for (ViewController* p = this; p && !presenter; p = p->parent_) {
        if (p->presented_) presenter = p->shared_from_this();
    }
    if (!presenter) {
        for (ViewController* p = this; p && !presenter; p = p->parent_) {
            presenter = p->presenting_.lock();
        }
    }
    if (!presenter || !presenter->presented_) {
        // Nothing to dismiss still counts as done, so the completion is called.
        if (completion) completion();
        return;
    }
    auto dismissed = presenter->presented_;

    // What the dismissed one presents goes at once, top first, without being seen.
    while (auto above = dismissed->presented_) {
        auto top = above;
        while (top->presented_) top = top->presented_;
        auto under = top->presenting_.lock();
        top->beginAppearanceTransition(false, false);
        if (auto pc = top->presentationController_) {
            pc->dismissalTransitionWillBegin();
            if (auto c = pc->sharedContainerView()) {
                // Has to come before the container is removed, since the container's superview is
                // the fallback place.
                top->putBackPresenterView(c.get());
                c->removeFromSuperview();
            }
            pc->dismissalTransitionDidEnd(true);
        }
        top->forgetPresenterView();
        top->endAppearanceTransition();
        // Without this the loop would find the same controller on top again.
        if (under) under->presented_ = nullptr;
        top->presenting_.reset();
        top->presentationController_ = nullptr;
    }

    auto pc = dismissed->presentationController_;
    auto container = pc ? pc->sharedContainerView() : nullptr;
    Window* window = container ? container->window() : nullptr;
    auto token = beginTransitionToken();
    const bool removes = pc && pc->shouldRemovePresentersView();
    auto presenterView = removes ? dismissed->removedPresenterView_ : nullptr;
    // The presenter's view comes back at its place under the container for the transition.
    if (presenterView && window && container) {
        dismissed->putBackPresenterView(container.get());
        presenterView->layoutIfNeeded();
    }

    dismissed->beingDismissed_ = true;
    dismissed->beginAppearanceTransition(false, animated);
    if (removes) presenter->beginAppearanceTransition(true, animated);

    auto delegate = dismissed->transitioningDelegate();
    std::shared_ptr<AnimatedTransitioning> animator;
    std::shared_ptr<InteractiveTransitioning> interactor;
    if (animated) {
        if (delegate) animator = delegate->animationControllerForDismissed(dismissed);
        if (!animator) {
            animator = dismissed->modalTransitionStyle_ == ModalTransitionStyle::CrossDissolve
                           ? transitions::crossDissolve(false)
                           : transitions::coverVertical(false);
        }
        if (delegate) interactor = delegate->interactionControllerForDismissal(animator);
    }

    TransitionContext::Setup setup;
    setup.containerView = container;
    setup.from = dismissed;
    setup.to = presenter;
    setup.fromView = pc ? pc->presentedView() : dismissed->view_;
    // Null when the presenter's view never left, matching fromView in a presentation.
    setup.toView = removes ? presenterView : nullptr;
    setup.fromInitialFrame = setup.fromView ? setup.fromView->frame() : Rect();
    if (presenterView && container) {
        // Both frames are the same: the presenter's view is meant to end where it starts.
        setup.toInitialFrame = setup.toFinalFrame =
            container->convertRectFromView(presenterView->frame(), presenterView->superview());
    }
    setup.animated = animated;
    setup.presentationStyle = pc ? pc->presentationStyle() : ModalPresentationStyle::FullScreen;
    setup.animator = animator;
    setup.interactor = interactor;
    setup.onComplete = [token, presenter, dismissed, pc, container, presenterView, removes,
                        completion = std::move(completion)](bool completed) mutable {
        if (pc) pc->dismissalTransitionDidEnd(completed);
        if (completed) {
            // Whoever ran the transition may have moved the presenter's view into the container
            // (a dismissal without animation does, as animators may): it stays on screen at its
            // place when the container goes.
            if (presenterView) dismissed->putBackPresenterView(container.get());
            // Done in this branch alone; after a cancelled dismissal the next attempt needs the
            // record again.
            dismissed->forgetPresenterView();
            if (container) container->removeFromSuperview();
            dismissed->beingDismissed_ = false;
            dismissed->endAppearanceTransition();
            if (removes) presenter->endAppearanceTransition();
            presenter->presented_ = nullptr;
            dismissed->presenting_.reset();
            dismissed->presentationController_ = nullptr;
        } else {
            dismissed->beingDismissed_ = false;
            // Reverses the change begun above, so both controllers end in the states they had
            // before the dismissal.
            dismissed->beginAppearanceTransition(true, true);
            if (removes) presenter->beginAppearanceTransition(false, true);
            // Cancelled: the presenter's view goes off screen again, its place still recorded.
            if (presenterView) presenterView->removeFromSuperview();
            dismissed->endAppearanceTransition();
            if (removes) presenter->endAppearanceTransition();
        }
        dismissed->transition_ = nullptr;
        presenter->transition_ = nullptr;
        if (completed && completion) {
            auto c = std::move(completion);
            c();
        }
        token.reset();
    };
    auto context = std::make_shared<TransitionContext>(std::move(setup));
    dismissed->transition_ = context;
    presenter->transition_ = context;
    // The context is already stored on both controllers, so the hook can reach it through
    // transitionCoordinator.
    if (pc) pc->dismissalTransitionWillBegin();
    context->start();
}

// --- Responder chain

Responder* ViewController::nextResponder() const {
    if (view_ && view_->superview()) {
        // A presented view sits in a container in the window, so following superviews would miss
        // the presenter. Events go to the presenter instead, or to the container if the presenter
        // is gone.
        if (dynamic_cast<PresentationContainerView*>(view_->superview())) {
            if (auto presenting = presenting_.lock()) return presenting.get();
        }
        return view_->superview();
    }
    // With no view in a hierarchy the containment chain takes over, and it ends in null at the
    // root.
    return parent_;
}

std::ostream& operator<<(std::ostream& os, const ViewController& controller) {
    return os << nameOf(&controller);
}

}  // namespace kelvra
