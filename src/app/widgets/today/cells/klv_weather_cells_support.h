#pragma once
// What the today and weekly weather cells share.

#include <limits>
#include <memory>

#include "app/form/cells/klv_card_shadow.h"
#include "platform/geometry/geometry.h"
#include "platform/ui/view.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {

// A phone whose longer screen side is at most 568 points (the presets' smaller values).
bool KLVWeatherCellsIsSmallPhone();

// The substrate shadow of the weather cards: from 10 above the substrate to 10 below it when the
// substrate reaches the cell's bottom (bottom inset 0), else to its bottom edge.
KLVCardShadow::Edges KLVWeatherCardShadowEdges(const EdgeInsets& bgContentInsets);

// A block of the weather cells (a parameter, a day) with its item and style: a root view filling
// it is laid out by its own flexbox tree, while the block itself is one leaf of the layouts it sits
// in, as tall as its tree at the width it is given. Setting the same item or style again does
// nothing; the item's style wins over the one set on the block.
template <class Item, class Style>
class KLVWeatherBlockView : public View {
public:
    const std::shared_ptr<Item>& viewModel() const { return viewModel_; }
    void setViewModel(const std::shared_ptr<Item>& viewModel) {
        if (viewModel == viewModel_) return;
        viewModel_ = viewModel;
        reloadData();
    }
    std::shared_ptr<Style> style() const { return viewModel_ && viewModel_->style ? viewModel_->style : ownStyle_; }
    void setStyle(const std::shared_ptr<Style>& style) {
        if (style == ownStyle_) return;
        ownStyle_ = style;
        reloadData();
    }

    Size sizeThatFits(Size size) const override {
        const Size fitted = root_->yoga().calculateLayoutWithSize(Size(size.width, std::numeric_limits<double>::max()));
        return {size.width, fitted.height};
    }
    void layoutSubviews() override {
        View::layoutSubviews();
        root_->setFrame(bounds());
        root_->yoga().applyLayoutPreservingOrigin(true);
    }

protected:
    KLVWeatherBlockView() : root_(View::create<View>()) {
        addSubview(root_);
        yoga().setIsEnabled(true);
        root_->yoga().setIsEnabled(true);
        root_->yoga().setIsIncludedInLayout(false);
    }
    const std::shared_ptr<View>& root() const { return root_; }
    // Brings the labels up to date; ends with `blockDidReload`.
    virtual void reloadData() = 0;
    void blockDidReload() {
        yoga().markDirty();
        setNeedsLayout();
    }

private:
    std::shared_ptr<Item> viewModel_;
    std::shared_ptr<Style> ownStyle_;
    std::shared_ptr<View> root_;
};

}  // namespace kelvra
