#pragma once
// The info banner row: a title, a details text, an action button and an image, one block centred
// in the row, on a background card that may cast the substrate shadow. Its looks come from a
// KLVInfoBannerCellStyle (presets in app/styles/info_banner_cell_style.h); a row without a style
// of its own gets `defaultStyle` from its section controller. The same cell also stands alone
// over a screen's content (no actions delegate: only the view model's callback hears the press).
// Main thread only.

#include <memory>

#include "app/form/cells/components/klv_info_banner_view_model.h"
#include "app/form/klv_form_cell.h"
#include "app/form/klv_form_section_controller_builder.h"
#include "app/ui_foundation/gradient_views.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace kelvra {

struct KLVInfoBannerCellMeasure {
    Rect titleFrame, detailsFrame, buttonsFrame, imageFrame;
    double cellHeight = 0;
};

// The banner's arithmetic over its views and a style. For a size (w, h): the block's parts are
// stacked in the text column (w less the side content insets) and centred in h when h is finite
// (below the greatest double), else start at the top inset.
class KLVInfoBannerCellMeasureCalculator {
public:
    const View* titleLabel = nullptr;
    const View* detailsLabel = nullptr;
    const View* button = nullptr;  // hidden: no button
    const View* imageView = nullptr;
    KLVInfoBannerCellStyle::Ref style;

    KLVInfoBannerCellMeasure measureForSize(Size size) const;
};

class KLVInfoBannerCell : public KLVFormCell<KLVInfoBannerViewModel, KLVInfoBannerCellStyle> {
public:
    KLVInfoBannerCell();

    // The banner's row and section controller (every default registry of the kit holds them).
    static void registerRow(KLVFormSectionControllerBuilder& builder);

    const std::shared_ptr<KLVBackgroundContentView>& bgContentView() const { return bgContentView_; }
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<Label>& detailsLabel() const { return detailsLabel_; }
    const std::shared_ptr<Button>& actionButton() const { return button_; }
    const std::shared_ptr<ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<View>& shadowView() const { return shadowView_; }
    const Rect& cachedBgViewFrame() const { return cachedBgViewFrame_; }

    // The measure of the current content for a size.
    KLVInfoBannerCellMeasure measureForSize(Size size) const;
    // The given width and the measured height (the style's `forcedHeight` when above 0).
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVInfoBannerCell"; }

    // A press of the button: the view model's callback, then "infoBannerButtonDidPress" through
    // the actions delegate.
    void p_didPressButton();

protected:
    void reload() override;

private:
    std::shared_ptr<View> shadowView_;
    std::shared_ptr<KLVBackgroundContentView> bgContentView_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> detailsLabel_;
    std::shared_ptr<Button> button_;
    std::shared_ptr<ImageView> imageView_;
    Rect cachedBgViewFrame_;
};

// Sizes the banner at the list's width; a banner whose style `canFitToScreen` and that is the only
// section of its list takes the list's whole size.
class KLVInfoBannerSectionController : public KLVBaseSectionController {
public:
    using KLVBaseSectionController::KLVBaseSectionController;

    Size sizeForItemAtIndex(long index) override;
    std::shared_ptr<CollectionViewCell> cellForItemAtIndex(long index) override;

private:
    CellClass bannerCellClass() const;
};

}  // namespace kelvra
