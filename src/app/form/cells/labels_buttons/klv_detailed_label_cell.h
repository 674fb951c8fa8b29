#pragma once
// The general-purpose list row: a title, up to two details texts, an optional image on the left
// (built-in or remote), an optional arrow button on the right, a background card with its colour,
// corners and shadow, and a separator under the row. Its look is a KLVDetailedLabelCellStyle.
//
// Sizing and layout share one arithmetic, the measure calculator, so the height a prototype
// reports and the frames drawn on screen agree. Nothing is rounded.
//
// A reload runs only when a different view model or style object is set; there is no reset on
// reuse beyond what the reload sets. The arrow runs the view model's onArrowDidPress, then sends
// "pressOnArrow". Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "app/form/klv_base_view_model.h"
#include "app/form/klv_form_cell.h"
#include "app/form/klv_form_ddm.h"
#include "app/form/klv_form_section_controller_builder.h"
#include "app/styles/detailed_label_cell_style.h"
#include "platform/graphics/attributed_string.h"
#include "platform/graphics/image.h"

namespace kelvra {

class GradientLayer;
class ImageView;
class KLVBackgroundContentView;
class KLVNewButton;
class Label;
class KLVTip;

class KLVDetailedLabelViewModel : public KLVBaseViewModel, public KLVSelectableViewModelInterface {
public:
    using Callback = std::function<void(const std::shared_ptr<KLVDetailedLabelViewModel>& viewModel)>;

    // Used only when imageURL is empty.
    std::optional<Image> image;
    // A remote image; when set it wins over `image`.
    std::string imageURL;
    // Shown while the remote image loads.
    std::optional<Image> placeholderImage;
    std::optional<std::string> title;
    std::optional<std::string> details;
    // Shown only in vertical alignment.
    std::optional<std::string> details2;
    // Replaces the styled title when it is not empty.
    std::optional<AttributedString> attributedTitle;
    bool highlighted = false;
    // RectCorner bits of the card to round with the theme's corner radius; 0: no mask.
    unsigned contentBGCornerType = 0;
    Callback onArrowDidPress;
    std::shared_ptr<KLVDetailedLabelCellStyle> style;
};

class KLVDetailedLabelWithTipViewModel : public KLVDetailedLabelViewModel {
public:
    std::shared_ptr<KLVTip> tip;
};

// One measuring, in the cell's coordinates.
struct KLVDetailedLabelCellMeasure {
    Rect titleFrame;
    Rect detailsFrame;
    Rect details2Frame;
    Rect imageFrame;
    Rect arrowFrame;
    Rect bgContentViewFrame;
    Rect separatorFrame;
    double cellHeight = 0;
};

class KLVDetailedLabelCell;

// Made for one measuring of a cell and dropped afterwards.
class KLVDetailedLabelCellMeasureCalculator {
public:
    explicit KLVDetailedLabelCellMeasureCalculator(const KLVDetailedLabelCell& cell) : cell_(cell) {}
    // `size.height` is the largest finite double while sizing a prototype.
    KLVDetailedLabelCellMeasure measureForSize(Size size) const;

private:
    const KLVDetailedLabelCell& cell_;
};

class KLVDetailedLabelCell : public KLVFormCell<KLVDetailedLabelViewModel, KLVDetailedLabelCellStyle> {
public:
    KLVDetailedLabelCell();
    ~KLVDetailedLabelCell() override;

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVDetailedLabelCell"; }

    KLVDetailedLabelCellMeasure measureForSize(Size size) const {
        return KLVDetailedLabelCellMeasureCalculator(*this).measureForSize(size);
    }

    const std::shared_ptr<View>& customBgView() const { return customBgView_; }
    const std::shared_ptr<KLVBackgroundContentView>& bgContentView() const { return bgContentView_; }
    const std::shared_ptr<View>& shadowView() const { return shadowView_; }
    const std::shared_ptr<ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<Label>& detailsLabel() const { return detailsLabel_; }
    const std::shared_ptr<Label>& details2Label() const { return details2Label_; }
    const std::shared_ptr<KLVNewButton>& arrowButton() const { return arrowButton_; }
    const std::shared_ptr<View>& separator() const { return separator_; }
    const std::shared_ptr<GradientLayer>& titleGradientLayer() const { return titleGradientLayer_; }
    // The card frame the shadow was last built for; zero when there is no shadow.
    Rect cachedBgViewFrame() const { return cachedBgViewFrame_; }

    // What a press on the arrow does (also called by the button's touch-up-inside).
    void arrowDidPress();

protected:
    void reload() override;
    // Replaces one of the three labels by `label` at the same place (for cells that measure text
    // their own way).
    void replaceLabel(std::shared_ptr<Label>& slot, std::shared_ptr<Label> label);

    std::shared_ptr<View> customBgView_;
    std::shared_ptr<KLVBackgroundContentView> bgContentView_;
    std::shared_ptr<View> shadowView_;
    std::shared_ptr<GradientLayer> titleGradientLayer_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> detailsLabel_;
    std::shared_ptr<Label> details2Label_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<KLVNewButton> arrowButton_;
    std::shared_ptr<View> separator_;

private:
    friend class KLVDetailedLabelCellMeasureCalculator;
    void reloadImage(const KLVDetailedLabelCellStyle* style);
    void startTitleAnimation();
    void stopTitleAnimation();
    void layoutShadow();

    Rect cachedBgViewFrame_;
};

// The row with a one-time tip at its title.
class KLVDetailedLabelCellWithTip : public KLVDetailedLabelCell, public KLVFormCellWithTipsI {
public:
    const std::shared_ptr<KLVTipsDrawerI>& tipsDrawer() const { return tipsDrawer_; }
    void setTipsDrawer(std::shared_ptr<KLVTipsDrawerI> drawer) override { tipsDrawer_ = std::move(drawer); }
    // Asks the drawer to show the view model's tip at the title, over the list.
    void showTips() override;
    std::string debugName() const override { return "KLVDetailedLabelCellWithTip"; }

private:
    std::shared_ptr<KLVTipsDrawerI> tipsDrawer_;
};

// Sizes and configures its row with a horizontalStyle set on the cell (the view model's own style
// still wins). Screens register it themselves; the default registry does not.
class KLVDetailedLabelSectionController : public KLVBaseSectionController {
public:
    explicit KLVDetailedLabelSectionController(KLVPrototypeCachePtr prototypeCache, CellClass cellClass = {});
    static const char* prototypeKey() { return "KLVDetailedLabelCell"; }
    Size sizeForItemAtIndex(long index) override;
    std::shared_ptr<CollectionViewCell> cellForItemAtIndex(long index) override;
};

}  // namespace kelvra
