#pragma once
// How a presented view controller is shown: the container view that holds it over the window,
// its frame in that container, whether the presenter's view leaves the window while it shows, and
// hooks around the presentation and dismissal transitions and the container's layout.
//
// Every presentation has one (the default for its style, or the one a transitioning delegate
// hands out for the custom style). Full screen and current-context presentations take the
// presenter's view off screen once they have appeared; the over-full-screen, over-current-context
// and custom ones keep it. Main thread only.

#include <memory>

#include "platform/geometry/geometry.h"
#include "platform/ui/transition.h"
#include "platform/ui/view.h"

namespace kelvra {

class PresentationController : public std::enable_shared_from_this<PresentationController> {
public:
    PresentationController(std::shared_ptr<ViewController> presented, std::shared_ptr<ViewController> presenting);
    virtual ~PresentationController();

    std::shared_ptr<ViewController> presentedViewController() const { return presented_.lock(); }
    std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }
    // The view laid over the window during and after the presentation (nothing before it begins).
    View* containerView() const { return container_.get(); }
    // The view that is moved into the container: the presented controller's view by default.
    virtual std::shared_ptr<View> presentedView() const;
    // The presented view's frame in the container: the container's bounds by default.
    virtual Rect frameOfPresentedViewInContainerView() const;
    virtual bool shouldPresentInFullscreen() const { return true; }
    // Whether the presenter's view leaves the window once the presentation has ended.
    virtual bool shouldRemovePresentersView() const;
    virtual ModalPresentationStyle presentationStyle() const { return style_; }
    virtual ModalPresentationStyle adaptivePresentationStyle() const { return presentationStyle(); }

    // Hooks; the base does nothing.
    virtual void presentationTransitionWillBegin() {}
    virtual void presentationTransitionDidEnd(bool /*completed*/) {}
    virtual void dismissalTransitionWillBegin() {}
    virtual void dismissalTransitionDidEnd(bool /*completed*/) {}
    virtual void containerViewWillLayoutSubviews() {}
    virtual void containerViewDidLayoutSubviews() {}

    // --- For the presenting machinery.
    void setContainerView(std::shared_ptr<View> container) { container_ = std::move(container); }
    void setStyle(ModalPresentationStyle style) { style_ = style; }
    std::shared_ptr<View> sharedContainerView() const { return container_; }

private:
    std::weak_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    std::shared_ptr<View> container_;
    ModalPresentationStyle style_ = ModalPresentationStyle::FullScreen;
};

// Hands out what a presentation uses instead of the defaults; held weakly by the presented
// controller (whoever sets it up keeps it alive). Answer nothing to keep a default.
class ViewControllerTransitioningDelegate {
public:
    virtual ~ViewControllerTransitioningDelegate() = default;
    virtual std::shared_ptr<AnimatedTransitioning> animationControllerForPresented(
        const std::shared_ptr<ViewController>& /*presented*/, const std::shared_ptr<ViewController>& /*presenting*/,
        const std::shared_ptr<ViewController>& /*source*/) {
        return nullptr;
    }
    virtual std::shared_ptr<AnimatedTransitioning> animationControllerForDismissed(
        const std::shared_ptr<ViewController>& /*dismissed*/) {
        return nullptr;
    }
    virtual std::shared_ptr<InteractiveTransitioning> interactionControllerForPresentation(
        const std::shared_ptr<AnimatedTransitioning>& /*animator*/) {
        return nullptr;
    }
    virtual std::shared_ptr<InteractiveTransitioning> interactionControllerForDismissal(
        const std::shared_ptr<AnimatedTransitioning>& /*animator*/) {
        return nullptr;
    }
    // Asked for the custom presentation style only.
    virtual std::shared_ptr<PresentationController> presentationControllerForPresented(
        const std::shared_ptr<ViewController>& /*presented*/, const std::shared_ptr<ViewController>& /*presenting*/,
        const std::shared_ptr<ViewController>& /*source*/) {
        return nullptr;
    }
};

// The view that holds a presentation on the window; it tells its presentation controller around
// its layout.
class PresentationContainerView : public View {
public:
    explicit PresentationContainerView(std::weak_ptr<PresentationController> controller);
    void layoutSubviews() override;
    std::shared_ptr<PresentationController> presentationController() const { return controller_.lock(); }
    std::string debugName() const override { return "PresentationContainerView"; }

private:
    std::weak_ptr<PresentationController> controller_;
};

}  // namespace kelvra
