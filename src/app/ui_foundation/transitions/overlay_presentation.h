#pragma once
// A screen shown as a card of alert size in the middle of the display, over a still, blurred and
// grey image of the screen behind it. A tap on that backdrop closes the card; while the keyboard
// is up the card shrinks and stays centred in the space above it.
//
// Setting it up: make a KLVOverlayAnimator (its size fixed at creation), then a
// KLVOverlayAnimatorAdapter for the screen to be presented, and keep the adapter for as long as the
// screen may be presented (the screen holds its transitioning delegate weakly). The adapter is the
// screen's transitioning delegate: it hands out the animator, with `appearing` set, for both
// directions, and the animator's presentation controller. Main thread only.

#include <memory>
#include <optional>

#include "platform/geometry/color.h"
#include "platform/geometry/geometry.h"
#include "platform/graphics/image.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image_view.h"
#include "platform/ui/presentation_controller.h"
#include "platform/ui/transition.h"

namespace kelvra {

struct Notification;

// The fade in and out of the card, and the maker of its presentation controller.
class KLVOverlayAnimator : public AnimatedTransitioning, public ViewControllerTransitioningDelegate {
public:
    // The size of the zero-size initialiser: 576 x 500, when it fits the screen less 60 points.
    static constexpr Size kDefaultTargetSize{576, 500};

    // The default size (see p_calculateSizeWithTargetSize).
    KLVOverlayAnimator();
    // The zero size stands for the default; any other size is taken as it is.
    explicit KLVOverlayAnimator(Size maxSize);

    Size size() const { return size_; }
    bool appearing = false;

    // The target when it is smaller than the main screen less 60 points in both directions (both
    // strictly); otherwise the screen less 60 points in both directions.
    static Size p_calculateSizeWithTargetSize(Size target);

    double transitionDuration(const TransitionContext* context) const override;
    void animateTransition(TransitionContext& context) override;

    std::shared_ptr<PresentationController> presentationControllerForPresented(
        const std::shared_ptr<ViewController>& presented, const std::shared_ptr<ViewController>& presenting,
        const std::shared_ptr<ViewController>& source) override;

private:
    Size size_;
};

// Prepares one screen for the overlay presentation.
class KLVOverlayAnimatorAdapter : public ViewControllerTransitioningDelegate {
public:
    // Becomes the screen's transitioning delegate and sets its presentation style to custom.
    static std::shared_ptr<KLVOverlayAnimatorAdapter> initWithAnimator(std::shared_ptr<KLVOverlayAnimator> animator,
                                                                       const std::shared_ptr<ViewController>& forViewController);
    explicit KLVOverlayAnimatorAdapter(std::shared_ptr<KLVOverlayAnimator> animator) : animator_(std::move(animator)) {}

    const std::shared_ptr<KLVOverlayAnimator>& animator() const { return animator_; }

    std::shared_ptr<AnimatedTransitioning> animationControllerForPresented(
        const std::shared_ptr<ViewController>& presented, const std::shared_ptr<ViewController>& presenting,
        const std::shared_ptr<ViewController>& source) override;
    std::shared_ptr<AnimatedTransitioning> animationControllerForDismissed(
        const std::shared_ptr<ViewController>& dismissed) override;
    // The animator's presentation controller.
    std::shared_ptr<PresentationController> presentationControllerForPresented(
        const std::shared_ptr<ViewController>& presented, const std::shared_ptr<ViewController>& presenting,
        const std::shared_ptr<ViewController>& source) override;

private:
    std::shared_ptr<KLVOverlayAnimator> animator_;
};

// Keeps the card centred between the insets, in the space above the keyboard, no taller than the
// maximum and always of the maximum width. Observes the keyboard from its creation until it goes.
class KLVOverlayContainerViewManager : public std::enable_shared_from_this<KLVOverlayContainerViewManager> {
public:
    // Rounds the view's corners by 3 and clips it, subscribes to the keyboard, and lays out once
    // (nothing changes while the view has no superview).
    static std::shared_ptr<KLVOverlayContainerViewManager> initWithCenterView(std::shared_ptr<View> centerView,
                                                                              Size maxSize, EdgeInsets insets);
    ~KLVOverlayContainerViewManager();

    // The keyboard's end frame from the latest keyboard notification (screen coordinates); zero
    // until the first one.
    Rect currentKeyboardFrame() const { return currentKeyboardFrame_; }
    // Only stores.
    void setCurrentKeyboardFrame(const Rect& frame) { currentKeyboardFrame_ = frame; }
    const std::shared_ptr<View>& centerView() const { return centerView_; }
    Size maxSize() const { return maxSize_; }
    EdgeInsets insets() const { return insets_; }

    // In the superview's coordinates: bottom B = the keyboard frame's top when its height is above
    // 0, else the superview's height; h = min(B − top − bottom inset, max height); frame
    // ((W − max width) / 2, (B − h) / 2, max width, h).
    void updateContainerLayouts();
    void p_updateLayoutWithKeyboardFrame(const Rect& keyboardFrame);

    struct Key {};
    KLVOverlayContainerViewManager(Key, std::shared_ptr<View> centerView, Size maxSize, EdgeInsets insets);

private:
    void p_subscribeForNotifications();
    void p_unsubscribeFromNotifications();
    void p_keyboardNotification(const Notification& notification);

    Rect currentKeyboardFrame_;
    std::shared_ptr<View> centerView_;
    Size maxSize_;
    EdgeInsets insets_;
};

// Owns the backdrop (blurred snapshot, tap to close) and places the card.
class KLVOverlayPresentationController : public PresentationController {
public:
    static constexpr double kSnapshotDelay = 0.2;
    static constexpr double kBlurRadius = 5;
    static constexpr double kCardInset = 30;

    static std::shared_ptr<KLVOverlayPresentationController> create(const std::shared_ptr<ViewController>& presented,
                                                                     const std::shared_ptr<ViewController>& presenting,
                                                                     Size alertSize,
                                                                     Color blurColor = Color::clearColor());
    KLVOverlayPresentationController(const std::shared_ptr<ViewController>& presented,
                                     const std::shared_ptr<ViewController>& presenting, Size alertSize, Color blurColor);

    const std::shared_ptr<ImageView>& snapshotView() const { return snapshotView_; }
    const std::shared_ptr<KLVOverlayContainerViewManager>& containerViewManager() const { return containerViewManager_; }
    bool updateSnapshotWhenLayout() const { return updateSnapshotWhenLayout_; }
    void setUpdateSnapshotWhenLayout(bool update) { updateSnapshotWhenLayout_ = update; }
    const std::optional<Image>& normalImage() const { return normalImage_; }
    // A slot for the owner; the controller leaves it alone.
    const std::optional<Image>& transformationImage() const { return transformationImage_; }
    void setTransformationImage(std::optional<Image> image) { transformationImage_ = std::move(image); }
    Size alertSize() const { return alertSize_; }
    Color blurColor() const { return blurColor_; }

    // (floor(Wc − w) × 0.5, floor(Hc − h) × 0.5, w, h), in single precision.
    Rect frameOfPresentedViewInContainerView() const override;
    ModalPresentationStyle presentationStyle() const override { return ModalPresentationStyle::Custom; }
    ModalPresentationStyle adaptivePresentationStyle() const override { return ModalPresentationStyle::Custom; }
    bool shouldPresentInFullscreen() const override { return false; }
    bool shouldRemovePresentersView() const override { return false; }

    void presentationTransitionWillBegin() override;
    void presentationTransitionDidEnd(bool completed) override;
    void dismissalTransitionWillBegin() override;
    void containerViewWillLayoutSubviews() override;
    void containerViewDidLayoutSubviews() override;

    // A tap on the backdrop: once recognised, the presenter dismisses the card.
    void p_didTap(GestureRecognizer& recognizer);
    // Takes the blurred, grey snapshot of the presenter's window into normalImage.
    void p_prepareImages();
    // Whether this layout pass needs a new snapshot (see the .cpp).
    bool p_needUpdateSnapshoot() const;

    // The backdrop's image: `image` blurred by `radius` points, made grey (saturation 0), with
    // `tint` filled over it (its alpha decides how strongly it tints).
    static Image blurredGreyImage(const Image& image, double radius, const Color& tint);

private:
    void p_createSnapshotView();

    std::shared_ptr<ImageView> snapshotView_;
    std::shared_ptr<KLVOverlayContainerViewManager> containerViewManager_;
    bool updateSnapshotWhenLayout_ = false;
    std::optional<Image> normalImage_;
    std::optional<Image> transformationImage_;
    Size alertSize_;
    Color blurColor_;
    // The container size a delayed snapshot is scheduled for: layout passes of the same size wait
    // for it instead of scheduling snapshots of their own.
    std::optional<Size> pendingSnapshotSize_;
};

}  // namespace kelvra
