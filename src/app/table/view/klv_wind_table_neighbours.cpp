/*
 * Stacks legend lines for the table's rows under a fixed top band, and manages the tide strip's
 * tiles, which live in another view. Changes of size mode, model or style end in reload, which
 * matches the cells to the model and asks for a layout; layoutSubviews then places them.
 */
#include "app/table/view/klv_wind_table_neighbours.h"

#include <algorithm>
#include <cmath>

namespace kelvra {
namespace {
constexpr double kTopBand = 30;
}

KLVWindTableLegendOverlayView::KLVWindTableLegendOverlayView(const Rect& frame) : View(frame) {
    setClipsToBounds(true);
    setBackgroundColor(std::nullopt);
    rightLine_ = View::create();
    addSubview(rightLine_);
}

void KLVWindTableLegendOverlayView::setIsSmall(bool isSmall) {
    isSmall_ = isSmall;
    reload();
}

void KLVWindTableLegendOverlayView::setViewModel(std::shared_ptr<KLVWindTableLegendRowsViewModel> viewModel) {
    // Compares pointers, not contents: rows changed inside the model already set do not reach the
    // cells until something else causes a reload.
    if (viewModel == viewModel_) return;
    viewModel_ = std::move(viewModel);
    reload();
}

void KLVWindTableLegendOverlayView::setStyle(KLVWindTableLegendRowCellStyle::Ref style) {
    if (style == style_) return;
    style_ = std::move(style);
    reload();
}

void KLVWindTableLegendOverlayView::reload() {
    const std::size_t count = viewModel_ ? viewModel_->rows.size() : 0;
    // Cells are reused: surplus ones leave from the end and missing ones are appended. A null
    // model counts as zero rows and empties the legend.
    while (childViews_.size() > count) {
        childViews_.back()->removeFromSuperview();
        childViews_.pop_back();
    }
    while (childViews_.size() < count) {
        auto cell = View::create<KLVWindTableLegendRowCell>();
        addSubview(cell);
        childViews_.push_back(std::move(cell));
    }
    for (std::size_t i = 0; i < count; ++i) {
        auto& cell = *childViews_[i];
        cell.setStyle(style_);
        cell.setAlign(isSmall_ ? KLVLegendRowAlign::Center : KLVLegendRowAlign::End);
        cell.setCanWrap(isSmall_);
        cell.setViewModel(viewModel_->rows[i]);
    }
    rightLine_->setBackgroundColor(style_ && style_->separatorColor ? std::optional<Color>(*style_->separatorColor)
                                                                     : std::nullopt);
    // Cells added later than the line would cover it, so it is raised again after each reload.
    bringSubviewToFront(rightLine_.get());
    setNeedsLayout();
}

Size KLVWindTableLegendOverlayView::sizeThatFits(Size size) const {
    double width = 0;
    double height = kTopBand;
    for (const auto& cell : childViews_) {
        const Size fit = cell->sizeThatFits(size);
        width = std::max(width, fit.width);
        height += fit.height;
    }
    return Size(std::ceil(width), height);
}

void KLVWindTableLegendOverlayView::layoutSubviews() {
    View::layoutSubviews();
    const double width = bounds().width();
    double y = kTopBand;
    for (const auto& cell : childViews_) {
        // Measured at the final width, because a cell that may wrap can need more height there;
        // 1e9 stands for no height limit.
        const double h = cell->sizeThatFits(Size(width, 1e9)).height;
        cell->setFrame(Rect(0, y, width, h));
        y += h;
    }
    rightLine_->setFrame(Rect(width - 1, 0, 1, bounds().height()));
}

KLVTideView::KLVTideView(const Rect& frame) : View(frame) { setBackgroundColor(std::nullopt); }

void KLVTideView::showTideViewInView(View& host, const Rect& frame) {
    // The tiles are children of the host, so they must be detached while tileViews_ still names
    // them; removeAllTileViews leaves the list itself filled.
    removeAllTileViews();
    tileViews_.clear();
    auto tile = View::create(frame);
    tile->setBackgroundColor(std::nullopt);
    host.addSubview(tile);
    tileViews_.push_back(std::move(tile));
}

void KLVTideView::removeAllTileViews() {
    for (const auto& tile : tileViews_) tile->removeFromSuperview();
}

}  // namespace kelvra
