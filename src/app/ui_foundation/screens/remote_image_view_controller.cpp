/*
 * Loads one image by its address, fits it to the screen's width and lets the user zoom and share
 * it. Loading the view builds the subviews, shows the progress HUD and starts the request; the
 * completion stores either the image or the error text and asks for a layout pass, which sizes the
 * image view. Scrolling, zooming and layout all end in one inset calculation that keeps a short
 * image centred. The views exist only after the view has loaded, and the stored image is the sign
 * that sharing and fitting may go ahead.
 */
#include "app/ui_foundation/screens/remote_image_view_controller.h"

#include <algorithm>
#include <cmath>

#include "app/styles/fonts.h"
#include "platform/foundation/device_profile.h"
#include "platform/ui/application.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/progress_view.h"
#include "platform/ui/system_facilities.h"

namespace kelvra {

RemoteImageViewController::RemoteImageViewController(std::string imageUrl, std::string title)
    : imageUrl_(std::move(imageUrl)), titleString_(std::move(title)) {}

RemoteImageViewController::~RemoteImageViewController() {
    // The request is registered under this object's address, so it is cancelled before the address
    // becomes invalid. The manager is null if the view never loaded.
    if (images_) images_->cancelLoading(this);
}

void RemoteImageViewController::viewDidLoad() {
    KLVBaseViewController::viewDidLoad();
    setTitle(titleString_);
    // The views come before the request because its completion writes to the image view, share
    // item and error label. The HUD also goes up first, so even a completion that runs at once
    // finds it there to hide.
    p_setupViews();
    ProgressHUD::showHUDAddedTo(*view(), true);
    p_reloadData();
}

void RemoteImageViewController::p_setupViews() {
    // The handlers below are kept by views and items this controller owns, so a strong reference
    // in them would form a cycle and the controller would never be freed.
    std::weak_ptr<RemoteImageViewController> weak = std::static_pointer_cast<RemoteImageViewController>(shared_from_this());
    auto shareImage = Image::named("share_action");
    shareItem_ = shareImage ? BarButtonItem::withImage(*shareImage, BarButtonItem::Style::Plain, [weak](BarButtonItem&) {
        if (auto self = weak.lock()) self->p_share();
    })
                            : BarButtonItem::withTitle("Share", BarButtonItem::Style::Plain, [weak](BarButtonItem&) {
                                  if (auto self = weak.lock()) self->p_share();
                              });
    // Enabled once an image has arrived; after a failed load it stays disabled.
    shareItem_->setEnabled(false);
    navigationItem().setRightBarButtonItem(shareItem_);

    scrollView_ = View::create<ZoomingScrollView>();
    scrollView_->setMinimumZoomScale(kMinimumZoomScale);
    scrollView_->setMaximumZoomScale(kMaximumZoomScale);
    scrollView_->setZoomScale(1);
    scrollView_->setDecelerationRate(ScrollView::kDecelerationRateFast);
    // The layout pass places the scroll view below the bars itself and p_adjustContentInset owns
    // the insets, so an automatic adjustment would be added on top of them.
    scrollView_->setContentInsetAdjustmentBehavior(ContentInsetAdjustmentBehavior::Never);
    scrollView_->setDelegate(std::static_pointer_cast<RemoteImageViewController>(shared_from_this()));
    scrollView_->setZoomViewProvider([weak]() -> View* {
        auto self = weak.lock();
        return self ? self->viewForZoomingInScrollView() : nullptr;
    });
    scrollView_->setZoomHandler([weak] {
        if (auto self = weak.lock()) self->p_adjustContentInset();
    });
    view()->addSubview(scrollView_);

    errorLabel_ = View::create<Label>();
    errorLabel_->setTextColor(Color(1, 1, 1, 0.7));
    errorLabel_->setTextAlignment(TextAlignment::Center);
    errorLabel_->setHidden(true);
    if (auto font = ztmUltraLightFontOfSize(18)) errorLabel_->setFont(*font);
    errorLabel_->setNumberOfLines(0);
    view()->addSubview(errorLabel_);

    imageView_ = View::create<ImageView>();
    imageView_->setContentMode(View::ContentMode::ScaleAspectFit);
    scrollView_->addSubview(imageView_);
}

void RemoteImageViewController::p_reloadData() {
    images_ = KLVWebImageManager::shared();
    std::weak_ptr<RemoteImageViewController> weak = std::static_pointer_cast<RemoteImageViewController>(shared_from_this());
    images_->loadImage(this, imageUrl_, [weak](Result<Image> result) {
        // The screen may have been closed while the image loaded; the result is then dropped.
        auto self = weak.lock();
        if (!self) return;
        if (result) {
            self->image_ = *result;
            self->imageView_->setImage(*result);
            self->shareItem_->setEnabled(true);
            // The recogniser is attached only on success, so a double tap does nothing while
            // loading or after an error.
            auto tap = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& recognizer) {
                auto me = weak.lock();
                if (!me || recognizer.state() != kGestureRecognized) return;
                // The recogniser's view is the scroll view, which gives the point in the
                // coordinates p_handleDoubleTapAt expects.
                me->p_handleDoubleTapAt(recognizer.locationInView(recognizer.view()));
            });
            tap->setNumberOfTapsRequired(2);
            self->doubleTap_ = tap;
            self->scrollView_->addGestureRecognizer(tap);
        } else {
            self->errorLabel_->setText(result.error().description);
            self->errorLabel_->setHidden(false);
        }
        ProgressHUD::hideHUDForView(*self->view(), true);
        // The image's proportions are known only now, so another layout pass has to compute the
        // image view's frame.
        self->view()->setNeedsLayout();
    });
}

void RemoteImageViewController::viewDidLayoutSubviews() {
    KLVBaseViewController::viewDidLayoutSubviews();
    auto root = view();
    double top = 0;
    if (auto* navigation = navigationController()) {
        const Rect bar = navigation->navigationBar().frame();
        top = bar.origin.y + bar.size.height;
    }
    // With no navigation bar, or one that ends at or above the top edge, the content starts below
    // the status bar instead.
    if (top <= 0) {
        const Rect status = Application::shared().statusBarFrame();
        top = status.origin.y + status.size.height;
    }
    const Rect b = root->bounds();
    scrollView_->setFrame(Rect(0, top, b.size.width, b.size.height - top));
    // The fit runs only at scale 1, so a layout pass during a zoom does not undo the user's scale.
    // The size checks keep the division below from meeting a zero.
    if (image_ && image_->size().width > 0 && image_->size().height > 0 && scrollView_->zoomScale() == 1) {
        const double width = b.size.width;
        // The height follows from the width and the proportions: a 1000 by 500 image on a 400 wide
        // screen becomes 400 by 200.
        const double height = width / (image_->size().width / image_->size().height);
        imageView_->setTransform(AffineTransform());
        imageView_->setFrame(Rect(0, 0, width, height));
        scrollView_->setContentSize(Size(width, height));
    }
    if (image_) p_adjustContentInset();
    const Rect frame = root->frame();
    errorLabel_->setFrame(Rect(frame.origin.x + kErrorInset, frame.origin.y + kErrorInset, frame.size.width - 2 * kErrorInset,
                               frame.size.height - 2 * kErrorInset));
}

// Centres the picture by insets. Here a is the picture's height at the frame's width, d the
// visible height and e the frame's height; (e - a) / 2 is the empty band above the picture inside
// its frame, and half the free space is taken off when the picture is shorter than the view. With
// a = 200, d = 600 and e = 200, f is -200, so the top and bottom insets are 200 each. With a =
// 700, d = 600 and e = 900, f is 100 and the insets of -100 cut the bands off.
void RemoteImageViewController::p_adjustContentInset() {
    if (!image_ || image_->size().width <= 0) return;
    const Rect frame = imageView_->frame();
    const double a = frame.size.width * image_->size().height / image_->size().width;
    const double d = scrollView_->bounds().size.height;
    const double e = frame.size.height;
    double f = (e - a) / 2;
    if (a < d) f -= (d - a) / 2;
    // Setting the inset or offset can report a scroll, which leads back here through
    // scrollViewDidScroll; the flag stops that recursion.
    if (adjustingInset_) return;
    adjustingInset_ = true;
    scrollView_->setContentInset(EdgeInsets(-f, 0, -f, 0));
    // An offset left outside the new range moves in, as the first touch would move it: a short
    // image shows centred from the start.
    const Point offset = scrollView_->contentOffset();
    const Point low = scrollView_->minimumContentOffset(), high = scrollView_->maximumContentOffset();
    // std::clamp requires its lower bound not to exceed the upper one, so the upper bound is
    // raised to the lower where the range is inverted.
    const Point kept(std::clamp(offset.x, low.x, std::max(low.x, high.x)), std::clamp(offset.y, low.y, std::max(low.y, high.y)));
    // During a drag or a zoom the offset is left to the gesture, which would otherwise be pulled
    // from under the finger.
    if (kept != offset && !scrollView_->isDragging() && !scrollView_->isZooming()) scrollView_->setContentOffset(kept);
    adjustingInset_ = false;
}

void RemoteImageViewController::scrollViewDidScroll(ScrollView&) { p_adjustContentInset(); }

Rect RemoteImageViewController::zoomRectForScale(float scale, Point center) const {
    const Size frameSize = imageView_->frame().size;
    // The larger the scale, the smaller the area to show: for a 300 by 210 frame, scale 3 gives a
    // 100 by 70 rectangle around the point.
    const Size size(frameSize.width / scale, frameSize.height / scale);
    const Point c = imageView_->convertPointFromView(center, scrollView_.get());
    return Rect(c.x - size.width / 2, c.y - size.height / 2, size.width, size.height);
}

void RemoteImageViewController::p_handleDoubleTapAt(Point location) {
    // Any zoom above the minimum, pinched or tapped, goes back to the minimum. The other branch is
    // therefore reached at scale 1 and asks for 3.
    if (scrollView_->zoomScale() > scrollView_->minimumZoomScale()) {
        scrollView_->setZoomScale(scrollView_->minimumZoomScale(), true);
        p_adjustContentInset();
    } else {
        scrollView_->zoomToRect(zoomRectForScale(static_cast<float>(scrollView_->zoomScale() * 3), location), true);
    }
}

void RemoteImageViewController::viewWillTransitionToSize(Size size, TransitionContext* coordinator) {
    KLVBaseViewController::viewWillTransitionToSize(size, coordinator);
    if (!scrollView_) return;
    // Back at scale 1, the next layout pass refits the image to the new width; at any other scale
    // it would keep the old frame.
    scrollView_->setZoomScale(1);
    scrollView_->setContentSize(Size());
    scrollView_->setContentOffset(Point());
}

void RemoteImageViewController::p_share() {
    if (!image_) return;
    auto sheet = std::make_shared<ActivityViewController>(std::vector<Image>{*image_});
    if (DeviceProfile::current().isPad()) {
        sheet->sourceView = view();
        const Rect b = view()->bounds();
        // On a tablet the sheet needs an anchor: an empty rectangle at the middle of the width and
        // a quarter of the height, so (400, 300) in an 800 by 1200 view.
        sheet->sourceRect = Rect(b.size.width / 2, b.size.height / 4, 0, 0);
    }
    presentViewController(sheet, true);
}

}  // namespace kelvra
