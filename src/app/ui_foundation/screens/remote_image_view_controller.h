#pragma once
// One image from the network, full width, zoomable (pinch up to 5, double tap 1 -> 3 -> 1) and
// shareable once loaded. A progress HUD covers the screen while it loads; a failed load shows the
// error's text instead. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "app/ui_foundation/base_view_controller.h"
#include "app/ui_foundation/screens/klv_image_ref.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/zooming_scroll_view.h"

namespace kelvra {

class TapGestureRecognizer;

class RemoteImageViewController : public KLVBaseViewController, public ScrollViewDelegate {
public:
    static constexpr double kMinimumZoomScale = 1;
    static constexpr double kMaximumZoomScale = 5;
    static constexpr double kErrorInset = 23;

    RemoteImageViewController(std::string imageUrl, std::string title);
    ~RemoteImageViewController() override;

    const std::string& imageUrl() const { return imageUrl_; }
    const std::string& titleString() const { return titleString_; }
    const std::shared_ptr<ZoomingScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<ImageView>& imageView() const { return imageView_; }
    const std::optional<Image>& image() const { return image_; }
    const std::shared_ptr<Label>& errorLabel() const { return errorLabel_; }
    const std::shared_ptr<BarButtonItem>& shareItem() const { return shareItem_; }
    const std::shared_ptr<TapGestureRecognizer>& doubleTapRecognizer() const { return doubleTap_; }

    View* viewForZoomingInScrollView() { return imageView_.get(); }
    // A rectangle of the image view's frame size over the scale, centred on `center` (a point of
    // the scroll view) taken into the image view.
    Rect zoomRectForScale(float scale, Point center) const;
    // The double tap at a point of the scroll view.
    void p_handleDoubleTapAt(Point location);
    void p_share();

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillTransitionToSize(Size size, TransitionContext* coordinator) override;
    void scrollViewDidScroll(ScrollView& scrollView) override;
    std::string debugName() const override { return "RemoteImageViewController"; }

private:
    void p_setupViews();
    void p_reloadData();
    void p_adjustContentInset();

    std::string imageUrl_;
    std::string titleString_;
    std::shared_ptr<ZoomingScrollView> scrollView_;
    std::shared_ptr<ImageView> imageView_;
    std::optional<Image> image_;
    std::shared_ptr<Label> errorLabel_;
    std::shared_ptr<BarButtonItem> shareItem_;
    std::shared_ptr<TapGestureRecognizer> doubleTap_;
    std::shared_ptr<KLVWebImageManager> images_;
    bool adjustingInset_ = false;
};

}  // namespace kelvra
