#pragma once
// The carousel row: one list row holding a sideways strip of cards. A card shows a background
// image (in hand, or loaded from its URL through the image loader), a gradient, an optional title
// image, a title, a details text and an optional small button in its top-right corner. Dragging
// snaps so that the card nearest the middle comes to rest centred; the row keeps its scroll
// position in its view model, so a reused row shows where its new view model was left.
//
// Actions (through the row's actions delegate, with the row's view model and the card's
// identifier as user data): "carouselDidPressOnItem" for a tap on a card that has an identifier,
// "carouselTopRightButtonDidPressed" for its top-right button (no user data without an
// identifier). Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/form/klv_form_cell.h"
#include "app/form/klv_form_section_controller_builder.h"
#include "app/ui_foundation/gradient_views.h"
#include "app/ui_foundation/popups/image_ref_deprecated.h"
#include "app/widgets/klv_carousel_cell_style.h"
#include "platform/ui/button.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace kelvra {

// One card; its `identifier` names it in the actions.
struct KLVCarouselItemViewModel : KLVBaseViewModel {
    std::shared_ptr<KLVImageRef_Deprecated> backgroundImageRef;
    std::optional<Image> titleImage;
    std::optional<std::string> titleText;
    std::optional<std::string> detailText;
    std::shared_ptr<KLVCarouselItemCellStyle> style;
};

struct KLVCarouselCellViewModel : KLVBaseViewModel {
    std::vector<std::shared_ptr<KLVCarouselItemViewModel>> itemViewModels;
    std::shared_ptr<KLVCarouselCellStyle> style;
    // Where the strip was left; a row given this view model shows it there.
    Point cachedScrollOffset;
};

// A horizontal flow layout that brings the card nearest the middle of the proposed resting view to
// rest centred.
class KLVCarouselFlowLayout : public CollectionViewFlowLayout {
public:
    KLVCarouselFlowLayout();
    Point targetContentOffsetForProposedContentOffset(Point proposed, Point velocity) override;
};

class KLVCarouselItemCell : public CollectionViewCell, public KLVFormConfigurableActionsFeature {
public:
    KLVCarouselItemCell();

    const std::shared_ptr<KLVCarouselItemViewModel>& viewModel() const { return viewModel_; }
    // Reload only for another object.
    void setViewModel(const std::shared_ptr<KLVCarouselItemViewModel>& viewModel);
    // The view model's style when it has one, else the one set here.
    std::shared_ptr<KLVCarouselItemCellStyle> style() const;
    void setStyle(const std::shared_ptr<KLVCarouselItemCellStyle>& style);

    const std::shared_ptr<ImageView>& backgroundImageView() const { return backgroundImageView_; }
    const std::shared_ptr<GradientLayer>& gradient() const { return gradient_; }
    const std::shared_ptr<View>& dataContainerView() const { return dataContainerView_; }
    const std::shared_ptr<ImageView>& titleImage() const { return titleImage_; }
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<Label>& detailsLabel() const { return detailsLabel_; }
    const std::shared_ptr<Button>& topRightButton() const { return topRightButton_; }
    const std::shared_ptr<View>& shadowView() const { return shadowView_; }
    const Rect& cachedBgViewFrame() const { return cachedBgViewFrame_; }

    void setSelected(bool selected) override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVCarouselItemCell"; }

    // A tap on the top-right button.
    void p_didPressTopRightButton();

private:
    void reload();
    void configureLayout();

    std::shared_ptr<KLVCarouselItemViewModel> viewModel_;
    std::shared_ptr<KLVCarouselItemCellStyle> ownStyle_;
    std::shared_ptr<View> shadowView_;
    std::shared_ptr<ImageView> backgroundImageView_;
    std::shared_ptr<GradientLayer> gradient_;
    std::shared_ptr<View> dataContainerView_;
    std::shared_ptr<ImageView> titleImage_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> detailsLabel_;
    std::shared_ptr<Button> topRightButton_;
    Rect cachedBgViewFrame_;
};

class KLVCarouselCell : public KLVFormCell<KLVCarouselCellViewModel, KLVCarouselCellStyle> {
public:
    static constexpr const char* kItemReuseIdentifier = "carousel_item_cell";

    KLVCarouselCell();

    // Adds the carousel's row to every default registry made afterwards (start-up).
    static void registerDefaultRow();
    static void registerRow(KLVFormSectionControllerBuilder& builder);

    const std::shared_ptr<CollectionView>& collectionView() const { return collectionView_; }
    const std::shared_ptr<KLVCarouselFlowLayout>& flowLayout() const { return flowLayout_; }
    const std::shared_ptr<View>& shadowView() const { return shadowView_; }

    // The given width; the card height plus the content insets.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVCarouselCell"; }

protected:
    void reload() override;

private:
    class Strip;
    std::shared_ptr<Strip> strip_;
    std::shared_ptr<View> shadowView_;
    std::shared_ptr<KLVCarouselFlowLayout> flowLayout_;
    std::shared_ptr<CollectionView> collectionView_;
};

}  // namespace kelvra
