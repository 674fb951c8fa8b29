#pragma once
// The navigation controller: a stack of view controllers of which the top one shows, under a
// navigation bar, with push and pop transitions, a delegate (any number of listeners) that is
// told of every change and may hand out custom animators, and the interactive pop gesture (a pan
// from the left edge that drags the top screen away; screens can switch it off).
//
// Layout: the navigation controller's view fills its container; each child's view fills the
// navigation controller's view (content runs under the bar); while the bar shows, the child's
// safe area starts below it. The bar sits below the status bar (the top inset of the window's safe
// area) and its background reaches up to the top of the screen.
//
// Interactive pop: the pan begins only within 20 points of the left edge, with more than one
// screen on the stack, no transition running, the recogniser enabled and the delegate agreeing.
// Progress is the horizontal translation over the view's width; when the pan ends the pop
// finishes if the progress is above one half, or if the finger moves right faster than 500 points
// per second; otherwise (or when the pan is cancelled) the pop is cancelled and the screen stays.
// Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/transition.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

enum class NavigationOperation { None = 0, Push = 1, Pop = 2 };

class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void willShowViewController(NavigationController& /*navigation*/, ViewController& /*controller*/,
                                        bool /*animated*/) {}
    virtual void didShowViewController(NavigationController& /*navigation*/, ViewController& /*controller*/,
                                       bool /*animated*/) {}
    // A custom animator for a push or pop (nothing: the default slide). The first listener that
    // answers one wins.
    virtual std::shared_ptr<AnimatedTransitioning> animationControllerForOperation(
        NavigationController& /*navigation*/, NavigationOperation /*operation*/, ViewController& /*from*/,
        ViewController& /*to*/) {
        return nullptr;
    }
    virtual std::shared_ptr<InteractiveTransitioning> interactionControllerForAnimationController(
        NavigationController& /*navigation*/, const std::shared_ptr<AnimatedTransitioning>& /*animator*/) {
        return nullptr;
    }
};

// A pan that begins only near one edge of its view (the left edge by default).
class ScreenEdgePanGestureRecognizer : public PanGestureRecognizer {
public:
    using PanGestureRecognizer::PanGestureRecognizer;
    static constexpr double kEdgeWidth = 20;
    enum Edge : unsigned { Left = 2, Right = 8 };
    unsigned edges() const { return edges_; }
    void setEdges(unsigned edges) { edges_ = edges; }
    void touchesBegan(const TouchSet& touches, const Event& event) override;

private:
    unsigned edges_ = Left;
};

class NavigationController : public ViewController {
public:
    NavigationController();
    explicit NavigationController(std::shared_ptr<ViewController> root);
    ~NavigationController() override;

    // --- The stack.
    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
    std::shared_ptr<ViewController> topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
    // The top one, or what the top one presents.
    std::shared_ptr<ViewController> visibleViewController() const;
    // Pushing a controller that is on the stack already does nothing.
    virtual void pushViewController(std::shared_ptr<ViewController> controller, bool animated);
    // Returns the controller taken off (nothing with one screen or none).
    std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToViewController(const ViewController* controller, bool animated);
    // Replaces the stack; the top changes with a push when the new top was not on the stack,
    // with a pop otherwise.
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);

    // --- Bar.
    NavigationBar& navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);

    // --- Delegate: the main delegate and further listeners, all held weakly.
    std::shared_ptr<NavigationControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<NavigationControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    void addDelegateListener(std::weak_ptr<NavigationControllerDelegate> listener);
    void removeDelegateListener(const NavigationControllerDelegate* listener);

    // --- Interactive pop.
    ScreenEdgePanGestureRecognizer* interactivePopGestureRecognizer();
    // The progress at which an ended pan finishes the pop (one half).
    static constexpr double kInteractivePopThreshold = 0.5;
    static constexpr double kInteractivePopVelocity = 500;

    // --- ViewController.
    void loadView() override;
    void viewDelegateWillLayout() override;
    InterfaceOrientationMask supportedInterfaceOrientations() const override;
    bool shouldAutorotate() const override;
    InterfaceOrientation preferredInterfaceOrientationForPresentation() const override;
    std::string debugName() const override { return "NavigationController"; }

    // Whether a push or pop is running now.
    bool isTransitioning() const { return transitioning_; }

private:
    class PopGestureDelegate;
    void transition(std::vector<std::shared_ptr<ViewController>> newStack, NavigationOperation operation, bool animated,
                    std::shared_ptr<InteractiveTransitioning> interactor = nullptr);
    void layoutChild(ViewController& child);
    void updateOverlayInsets();
    std::vector<std::shared_ptr<NavigationControllerDelegate>> listeners() const;
    void handlePopGesture(PanGestureRecognizer& pan);
    bool popGestureShouldBegin();

    std::vector<std::shared_ptr<ViewController>> stack_;
    std::shared_ptr<NavigationBar> bar_;
    std::shared_ptr<View> content_;
    bool barHidden_ = false;
    bool transitioning_ = false;
    std::weak_ptr<NavigationControllerDelegate> delegate_;
    std::vector<std::weak_ptr<NavigationControllerDelegate>> extraListeners_;
    std::shared_ptr<ScreenEdgePanGestureRecognizer> popGesture_;
    std::shared_ptr<PopGestureDelegate> popGestureDelegate_;
    std::shared_ptr<PercentDrivenInteractiveTransition> popInteraction_;
};

}  // namespace kelvra
