/*
 * Arranges the legend column with Yoga: a band of fixed height, below it a container with one cell
 * per row of the view model. Setting a new view model drives the rest: the number of cells is
 * adjusted, the rows are handed out, the style is applied and a layout is requested. The line at
 * the right edge stays outside Yoga and is placed by hand after each layout pass.
 */
#include "app/table/legend/klv_wind_table_legend_overlay_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ui/yoga_layout.h"

namespace kelvra {

KLVWindTableLegendOverlayView::KLVWindTableLegendOverlayView(const Rect& frame)
    : topContainer_(std::make_shared<View>()),
      legendRowsContainer_(std::make_shared<View>()),
      rightLine_(std::make_shared<View>()) {
    setFrame(frame);
    setClipsToBounds(true);
    setBackgroundColor(Color::clearColor());
    addSubview(topContainer_);
    addSubview(legendRowsContainer_);
    addSubview(rightLine_);
    applyLayoutSettings();
}

void KLVWindTableLegendOverlayView::applyLayoutSettings() {
    YogaLayout& root = yoga();
    root.setIsEnabled(true);
    root.setFlexDirection(FlexDirection::Column);
    root.setJustifyContent(FlexJustify::FlexStart);

    YogaLayout& band = topContainer_->yoga();
    band.setIsEnabled(true);
    band.setFlexDirection(FlexDirection::Row);
    band.setJustifyContent(FlexJustify::FlexStart);
    band.setHeight(FlexValue(static_cast<float>(kTopBandHeight)));
    band.setPaddingLeft(11);

    YogaLayout& rows = legendRowsContainer_->yoga();
    rows.setIsEnabled(true);
    rows.setFlexDirection(FlexDirection::Column);
    rows.setJustifyContent(FlexJustify::FlexStart);
    rows.setFlexGrow(0);

    // Keeps the line out of the column, where it would take part in the flow; layoutSubviews sets
    // its frame.
    rightLine_->yoga().setIsEnabled(false);
}

void KLVWindTableLegendOverlayView::setViewModel(KLVWindTableLegendRowsViewModelPtr viewModel) {
    if (viewModel == viewModel_) return;
    viewModel_ = std::move(viewModel);
    // Has to run before the rows are handed out: it makes as many cells as there are rows, so
    // index n is valid in both lists.
    regenerateCells();
    const auto& rows = viewModel_ ? viewModel_->rows : std::vector<KLVWindTableLegendRowViewModelPtr>{};
    for (std::size_t n = 0; n < rows.size(); ++n) childViews_[n]->setViewModel(rows[n]);
    restyleCells();
    setNeedsLayout();
}

// Adds and removes at the end only, so the first cells stay in place: going from 5 rows to 3 drops
// the last two. A cell has to leave both the container and childViews_, as each holds it.
void KLVWindTableLegendOverlayView::regenerateCells() {
    const std::size_t wanted = viewModel_ ? viewModel_->rows.size() : 0;
    while (childViews_.size() < wanted) {
        auto cell = std::make_shared<KLVWindTableLegendRowCell>();
        cell->yoga().setIsEnabled(true);
        legendRowsContainer_->addSubview(cell);
        childViews_.push_back(std::move(cell));
    }
    while (childViews_.size() > wanted) {
        childViews_.back()->removeFromSuperview();
        childViews_.pop_back();
    }
    // Without cells the container would be measured as a leaf of its old size.
    legendRowsContainer_->yoga().setIsIncludedInLayout(!childViews_.empty());
}

void KLVWindTableLegendOverlayView::restyleCells() {
    for (const auto& cell : childViews_) {
        cell->setStyle(style_);
        cell->setAlign(isSmall_ ? KLVLegendRowAlign::Center : KLVLegendRowAlign::End);
        cell->setCanWrap(isSmall_);
        // Yoga keeps measured sizes; content and style have changed, so the cell must be measured
        // again.
        cell->yoga().markDirty();
    }
    // Without a style or a separator colour the background is cleared, so a reused overlay does
    // not keep the old colour.
    rightLine_->setBackgroundColor(style_ && style_->separatorColor ? std::optional<Color>(*style_->separatorColor)
                                                                     : std::nullopt);
}

Size KLVWindTableLegendOverlayView::sizeThatFits(Size size) const {
    double width = 0;
    for (const auto& cell : childViews_) width = std::max(width, std::ceil(cell->sizeThatFits(size).width));
    // Calculating the layout changes the Yoga nodes, which a const method could not do otherwise.
    auto& self = const_cast<KLVWindTableLegendOverlayView&>(*this);
    // The engine takes a given length as exact: the height is measured unbounded.
    const double inf = std::numeric_limits<double>::infinity();
    const double height = self.yoga().calculateLayoutWithSize(Size(inf, inf)).height;
    return {width, height};
}

void KLVWindTableLegendOverlayView::layoutSubviews() {
    View::layoutSubviews();
    // The owner decides where the overlay lies, so its origin is kept. The line follows last, from
    // the bounds.
    yoga().applyLayoutPreservingOrigin(true);
    const Rect b = bounds();
    rightLine_->setFrame(Rect(b.width() - 1, 0, 1, b.height()));
}

}  // namespace kelvra
