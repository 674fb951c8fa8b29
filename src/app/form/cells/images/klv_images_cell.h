#pragma once
// The pictures row: the images of one view model as a vertical stack of full-width pictures, or
// as a sideways strip, optionally a paged gallery (page dots, a darkening band at the bottom and
// an automatic advance every 4 seconds until the user swipes or taps). A picture is an image in
// hand or a URL that its item cell downloads, with a placeholder and an optional spinner. A soft
// shadow under the strip follows the list's scroll position.
//
// Actions: "didSelect" on a tap on a picture (no user data; the advance stops),
// "linkedImageDownloaded" when a picture given by URL arrived. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/form/klv_base_view_model.h"
#include "app/form/klv_form_cell.h"
#include "app/styles/images_cell_styles.h"
#include "app/ui_foundation/popups/image_ref_deprecated.h"
#include "platform/foundation/timer.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/display_link.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/image_view.h"
#include "platform/ui/page_control.h"

namespace kelvra {

class KLVGradientView;

namespace KLVFormActionEnum {
inline std::string linkedImageDownloaded() { return "linkedImageDownloaded"; }
inline std::string carouselDidPressOnItem() { return "carouselDidPressOnItem"; }
inline std::string carouselTopRightButtonDidPressed() { return "carouselTopRightButtonDidPressed"; }
}  // namespace KLVFormActionEnum

struct KLVImagesViewModel : KLVBaseViewModel {
    std::vector<std::shared_ptr<KLVImageRef_Deprecated>> images;
    // Kept for the screen that builds the row; the cell uses the style's item height.
    double itemHeight = 0;
    // Shown while a URL picture loads (unless the style spins an indicator) and after a failure.
    std::optional<Image> placeholder;
    // Kept for the screen; the cell does not read it.
    bool imageIsPlaceholder = false;
    std::shared_ptr<KLVImagesCellStyle> style;
};

// One picture of the strip.
class KLVImageItemCell : public CollectionViewCell {
public:
    // Runs with the item cell when a URL picture arrived.
    using DownloadBlock = std::function<void(KLVImageItemCell& cell)>;

    KLVImageItemCell();

    const std::shared_ptr<KLVImageRef_Deprecated>& image() const { return image_; }
    // Reloads only for a different reference object.
    void setImage(const std::shared_ptr<KLVImageRef_Deprecated>& image, bool animated);
    std::int64_t imageContentMode() const { return imageContentMode_; }
    // Reloads (animated) only for a different mode.
    void setImageContentMode(std::int64_t mode);

    // Take effect at the next reload or layout.
    std::optional<Image> placeholder;
    bool showThrobber = false;
    ColorRef throbberColor;
    EdgeInsets imageContentInsets;
    DownloadBlock didFinishImageDownloadBlock;

    ImageView& imageView() { return *imageView_; }
    ActivityIndicator& throbber() { return *throbber_; }

    void layoutSubviews() override;
    std::string debugName() const override { return "KLVImageItemCell"; }

private:
    void reload(bool animated);

    std::shared_ptr<KLVImageRef_Deprecated> image_;
    std::int64_t imageContentMode_ = 0;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<ActivityIndicator> throbber_;
};

class KLVImagesCell : public KLVFormCell<KLVImagesViewModel, KLVImagesCellStyle> {
public:
    static constexpr double kAutoScrollInterval = 4.0;
    static constexpr int kMaxPageDots = 15;

    KLVImagesCell();
    ~KLVImagesCell() override;

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void prepareForReuse() override;
    void willMoveToSuperview(View* newSuperview) override;
    void didMoveToSuperview() override;
    std::string debugName() const override { return "KLVImagesCell"; }

    CollectionView& collectionView() { return *collectionView_; }
    PageControl& pageControl() { return *pageControl_; }
    View& shadowView() { return *shadowView_; }
    KLVGradientView& bottomGradientView() { return *bottomGradientView_; }
    bool autoScrollingEnabled() const { return autoScrollingEnabled_; }
    bool hasTimer() const { return timer_ != nullptr; }
    long cachedCellIndex() const { return cachedCellIndex_; }
    // The per-frame step: reads the position and updates the shadow when it moved.
    void updateOffset();
    // Stops the automatic advance for good (until the next reload).
    void disableAutoScrolling();

protected:
    void reload() override;

private:
    class Strip;
    friend class Strip;

    std::size_t imageCount() const;
    Size itemSize(long index) const;
    void configureItem(KLVImageItemCell& item, long index);
    void updateShadow();
    void createTimer();
    void stopTimer();
    void timerTick();
    void didEndDisplaying(long index);

    std::shared_ptr<View> shadowView_;
    std::shared_ptr<CollectionViewFlowLayout> flowLayout_;
    std::shared_ptr<CollectionView> collectionView_;
    std::shared_ptr<KLVGradientView> bottomGradientView_;
    std::shared_ptr<PageControl> pageControl_;
    std::shared_ptr<Timer> timer_;
    std::shared_ptr<DisplayLink> displayLink_;
    std::shared_ptr<Strip> strip_;
    std::vector<std::shared_ptr<GestureRecognizer>> swipes_;
    bool autoScrollingEnabled_ = false;
    double offset_ = 0;
    long cachedCellIndex_ = 0;
    long cachedPreviousCellIndex_ = 0;
};

}  // namespace kelvra
