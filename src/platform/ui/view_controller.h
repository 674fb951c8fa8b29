#pragma once
// View controllers, as the phone's toolkit has them: a controller owns a view that it loads on
// first use, is told as the view appears and disappears and lays out, holds child controllers,
// and presents other controllers modally.
//
// Order of the hooks (the phone's):
//   push B over A (NavigationController):
//     B.willMoveToParent(nav), B.viewDidLoad, delegate willShow(B), A.viewWillDisappear,
//     B.viewWillAppear, B.viewWillLayoutSubviews, B.viewDidLayoutSubviews, (animation),
//     A.viewDidDisappear, B.viewDidAppear, B.didMoveToParent(nav), delegate didShow(B)
//   pop B back to A:
//     B.willMoveToParent(nullptr), delegate willShow(A), B.viewWillDisappear, A.viewWillAppear,
//     (animation), B.viewDidDisappear, A.viewDidAppear, B.didMoveToParent(nullptr),
//     delegate didShow(A)
//   present B from A (full screen; the over-full-screen, over-current-context and custom styles
//   leave A's view on screen and A gets no calls):
//     B.viewDidLoad, A.viewWillDisappear, B.viewWillAppear, B.viewWillLayoutSubviews,
//     B.viewDidLayoutSubviews, (animation), A.viewDidDisappear, B.viewDidAppear, completion
//   dismiss B:
//     B.viewWillDisappear, A.viewWillAppear, (animation), B.viewDidDisappear, A.viewDidAppear,
//     completion
// A cancelled interactive transition sends the opposite will-calls and then both did-calls, so
// every will is balanced by a did. Containers forward the calls to the children whose views they
// show; a child added to a controller that is on screen appears when its view enters the window.
//
// Completions run exactly once, after the last did-call. Transitions run one at a time: a present,
// dismiss, push or pop asked for while one runs waits and starts when it ends. Not animated, a
// transition runs at once (its completion before the call returns); animated, it ends when its
// animator's animations end on the clock.
//
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/thread_check.h"
#include "platform/geometry/geometry.h"
#include "platform/ui/transition.h"
#include "platform/ui/view.h"

namespace kelvra {

class NavigationController;
class NavigationItem;
class PresentationController;
class ViewControllerTransitioningDelegate;

enum class InterfaceOrientationMask : unsigned {
    Portrait = 1u << 1,
    LandscapeLeft = 1u << 4,
    LandscapeRight = 1u << 3,
    PortraitUpsideDown = 1u << 2,
    Landscape = (1u << 4) | (1u << 3),
    All = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4),
    AllButUpsideDown = (1u << 1) | (1u << 3) | (1u << 4),
};
enum class InterfaceOrientation { Unknown = 0, Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 4,
                                  LandscapeRight = 3 };
enum class StatusBarStyle { Default = 0, LightContent = 1, DarkContent = 3 };
// Light or dark appearance; unspecified follows the system (which is light on the desktop).
enum class UserInterfaceStyle { Unspecified = 0, Light = 1, Dark = 2 };

class ViewController : public ViewDelegate, public std::enable_shared_from_this<ViewController> {
public:
    ViewController();
    ~ViewController() override;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    template <class T = ViewController, class... Args>
    static std::shared_ptr<T> create(Args&&... args) {
        return std::make_shared<T>(std::forward<Args>(args)...);
    }

    // --- The view. `view()` loads it on first use (loadView, then viewDidLoad).
    std::shared_ptr<View> view();
    View* viewIfLoaded() const { return view_.get(); }
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(std::shared_ptr<View> view);
    void loadViewIfNeeded() { view(); }
    // Makes the view: a plain view of the screen's size (no background). Overrides set a view of
    // their own with setView and do not call the base.
    virtual void loadView();
    virtual void viewDidLoad() {}

    // --- Appearance and layout hooks (overrides call the base).
    virtual void viewWillAppear(bool animated);
    virtual void viewDidAppear(bool animated);
    virtual void viewWillDisappear(bool animated);
    virtual void viewDidDisappear(bool animated);
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void viewSafeAreaInsetsDidChange() {}
    // The window (and the root's view) changes size; `coordinator` is the transition of the change.
    virtual void viewWillTransitionToSize(Size size, TransitionContext* coordinator);

    // Drives the appearance calls of a child by hand (containers that do not forward them).
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();
    enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };
    AppearanceState appearanceState() const { return appearance_; }
    // Whether the appearance calls go on to the children by themselves (true; containers that
    // manage their children's appearance answer false).
    virtual bool shouldAutomaticallyForwardAppearanceMethods() const { return true; }
    // True between the will- and did-calls of the matching transition.
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }
    bool isMovingToParentViewController() const { return movingToParent_; }
    bool isMovingFromParentViewController() const { return movingFromParent_; }

    // --- Title and navigation.
    const std::string& title() const { return title_; }
    // Also sets the navigation item's title.
    virtual void setTitle(const std::string& title);
    NavigationItem& navigationItem();
    std::shared_ptr<NavigationItem> sharedNavigationItem();
    // The nearest navigation controller among this controller and its ancestors (not this one).
    NavigationController* navigationController() const;
    bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
    void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBarWhenPushed_ = hides; }

    // --- Child containment.
    ViewController* parentViewController() const { return parent_; }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
    // Calls child.willMoveToParentViewController(this) first; the caller adds the child's view and
    // calls child.didMoveToParentViewController(this) after.
    void addChildViewController(std::shared_ptr<ViewController> child);
    // The caller calls willMoveToParentViewController(nullptr) first; this calls
    // didMoveToParentViewController(nullptr) last.
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(ViewController* /*parent*/) {}
    virtual void didMoveToParentViewController(ViewController* /*parent*/) {}

    // --- Modal presentation.
    // Presents `controller` over the presentation context of this controller (the outermost
    // container, or for the current-context styles the nearest ancestor that defines a
    // presentation context). A controller that already presents another, or one that is already
    // presented, is refused with a log line; its completion is not called.
    void presentViewController(std::shared_ptr<ViewController> controller, bool animated,
                               std::function<void()> completion = {});
    // Dismisses what this controller presents (and everything above it); when it presents
    // nothing, this controller itself when it (or a container of it) was presented; otherwise
    // only the completion runs.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    // The controller this one (or the container that presents for it) presents; nothing when none.
    std::shared_ptr<ViewController> presentedViewController() const;
    // The controller that presented this one or a container of it.
    std::shared_ptr<ViewController> presentingViewController() const;
    ModalPresentationStyle modalPresentationStyle() const { return modalPresentationStyle_; }
    virtual void setModalPresentationStyle(ModalPresentationStyle style) { modalPresentationStyle_ = style; }
    ModalTransitionStyle modalTransitionStyle() const { return modalTransitionStyle_; }
    void setModalTransitionStyle(ModalTransitionStyle style) { modalTransitionStyle_ = style; }
    std::shared_ptr<ViewControllerTransitioningDelegate> transitioningDelegate() const {
        return transitioningDelegate_.lock();
    }
    void setTransitioningDelegate(std::weak_ptr<ViewControllerTransitioningDelegate> delegate) {
        transitioningDelegate_ = std::move(delegate);
    }
    bool definesPresentationContext() const { return definesPresentationContext_; }
    void setDefinesPresentationContext(bool defines) { definesPresentationContext_ = defines; }
    // The presentation controller while this controller is presented.
    std::shared_ptr<PresentationController> presentationController() const { return presentationController_; }
    // The transition this controller (or an ancestor) takes part in now; nullptr when none.
    TransitionContext* transitionCoordinator() const;

    // --- Safe area: the view's safe area insets (screen edges, bars of containers, additional).
    EdgeInsets viewSafeAreaInsets() const;
    EdgeInsets additionalSafeAreaInsets() const override { return additionalSafeAreaInsets_; }
    void setAdditionalSafeAreaInsets(EdgeInsets insets);
    // Insets a container lays over the child's view (a navigation bar); set by the container.
    EdgeInsets safeAreaOverlayInsets() const override { return overlayInsets_; }
    void setSafeAreaOverlayInsets(EdgeInsets insets);

    // --- Preferences that containers and the host ask for.
    virtual InterfaceOrientationMask supportedInterfaceOrientations() const {
        return InterfaceOrientationMask::AllButUpsideDown;
    }
    virtual bool shouldAutorotate() const { return true; }
    virtual InterfaceOrientation preferredInterfaceOrientationForPresentation() const {
        return InterfaceOrientation::Portrait;
    }
    virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::Default; }
    virtual bool prefersStatusBarHidden() const { return false; }
    Size preferredContentSize() const { return preferredContentSize_; }
    void setPreferredContentSize(Size size) { preferredContentSize_ = size; }
    // The appearance this controller asks for, whatever the system's is (unspecified: the system's).
    UserInterfaceStyle overrideUserInterfaceStyle() const { return overrideUserInterfaceStyle_; }
    void setOverrideUserInterfaceStyle(UserInterfaceStyle style) { overrideUserInterfaceStyle_ = style; }

    // --- Responder chain: after the view comes the view's superview, or for a presented
    // controller's view the presenter.
    Responder* nextResponder() const override;
    void viewDelegateWillLayout() override;
    void viewDelegateDidLayout() override;

    virtual std::string debugName() const { return "ViewController"; }

    // --- For containers and the presenting machinery.
    void setParentForContainment(ViewController* parent) { parent_ = parent; }
    void setMovingToParent(bool moving) { movingToParent_ = moving; }
    void setMovingFromParent(bool moving) { movingFromParent_ = moving; }
    void setTransitionContext(std::shared_ptr<TransitionContext> context) { transition_ = std::move(context); }
    // The view's window moved (from ViewDelegate).
    void viewDelegateDidMoveToWindow() override;
    // Runs `operation` now, or when the transition running now has ended.
    static void enqueueTransition(std::function<void()> operation);
    // Marks a transition as running until the returned token is released.
    class TransitionToken;
    static std::shared_ptr<TransitionToken> beginTransitionToken();
    static bool isTransitionRunning();

protected:
    ThreadAffinity affinity_;

private:
    friend class Window;
    void forwardAppearanceBegin(bool isAppearing, bool animated);
    void forwardAppearanceEnd();
    ViewController* containmentRoot();
    ViewController* presentationContext(ModalPresentationStyle style);
    void performPresent(std::shared_ptr<ViewController> controller, bool animated, std::function<void()> completion);
    void performDismiss(bool animated, std::function<void()> completion);
    // The view that stands for this controller on the window (its container when presented).
    std::shared_ptr<View> presentationOwnerView();
    // Takes the presenter's view off screen for this (full-screen) presentation, keeping its place.
    void takePresenterView(const std::shared_ptr<View>& view);
    // Puts the presenter's view taken off screen back at its place and frame (below `container`
    // when that place is gone); it stays recorded until the caller forgets it.
    void putBackPresenterView(View* container);
    void forgetPresenterView();

    std::shared_ptr<View> view_;
    bool loadingView_ = false;
    std::string title_;
    std::shared_ptr<NavigationItem> navigationItem_;
    ViewController* parent_ = nullptr;
    std::vector<std::shared_ptr<ViewController>> children_;
    AppearanceState appearance_ = AppearanceState::Disappeared;
    bool appearanceAnimated_ = false;
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
    bool movingToParent_ = false;
    bool movingFromParent_ = false;
    bool hidesBottomBarWhenPushed_ = false;

    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    std::shared_ptr<PresentationController> presentationController_;
    // The presenter's view taken off screen by this (full-screen) presentation, and where it was.
    std::shared_ptr<View> removedPresenterView_;
    std::weak_ptr<View> removedPresenterSuperview_;
    std::size_t removedPresenterIndex_ = 0;
    Rect removedPresenterFrame_;
    ModalPresentationStyle modalPresentationStyle_ = ModalPresentationStyle::FullScreen;
    ModalTransitionStyle modalTransitionStyle_ = ModalTransitionStyle::CoverVertical;
    std::weak_ptr<ViewControllerTransitioningDelegate> transitioningDelegate_;
    bool definesPresentationContext_ = false;
    std::shared_ptr<TransitionContext> transition_;

    EdgeInsets additionalSafeAreaInsets_;
    EdgeInsets overlayInsets_;
    std::optional<EdgeInsets> lastSafeAreaInsets_;
    Size preferredContentSize_;
    UserInterfaceStyle overrideUserInterfaceStyle_ = UserInterfaceStyle::Unspecified;
};

std::ostream& operator<<(std::ostream& os, const ViewController& controller);

}  // namespace kelvra
