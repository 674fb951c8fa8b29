#pragma once
// The legend column that lies over the left edge of the scrolling forecast table: a 30-point band
// beside the day row, one legend line per table row below it (each as high as its row) and a
// 1-point line along the right edge. The table view keeps a compact and a detailed overlay.
//
// Set `style` and `isSmall` before the view model: they reach the cells when a new view model
// arrives. Cells are reused across view models; only the surplus is removed or the shortfall
// made. Main thread only.

#include <memory>
#include <vector>

#include "app/form/cells/charts/klv_wind_table_legend_row_cell.h"
#include "app/table/legend/klv_wind_table_legend_view_model.h"
#include "platform/ui/view.h"

namespace kelvra {

class KLVWindTableLegendOverlayView : public View {
public:
    static constexpr double kTopBandHeight = 30;

    explicit KLVWindTableLegendOverlayView(const Rect& frame = {});

    bool isSmall() const { return isSmall_; }
    void setIsSmall(bool isSmall) { isSmall_ = isSmall; }
    const KLVWindTableLegendRowsViewModelPtr& viewModel() const { return viewModel_; }
    // The same object again changes nothing.
    void setViewModel(KLVWindTableLegendRowsViewModelPtr viewModel);
    const KLVWindTableLegendRowCellStyle::Ref& style() const { return style_; }
    void setStyle(KLVWindTableLegendRowCellStyle::Ref style) { style_ = std::move(style); }

    const std::shared_ptr<View>& topContainer() const { return topContainer_; }
    const std::vector<std::shared_ptr<KLVWindTableLegendRowCell>>& childViews() const { return childViews_; }
    const std::shared_ptr<View>& legendRowsContainer() const { return legendRowsContainer_; }
    const std::shared_ptr<View>& rightLine() const { return rightLine_; }

    // Width: the widest cell, rounded up (0 without rows); height: the band and the rows.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVWindTableLegendOverlayView"; }

private:
    void applyLayoutSettings();
    void regenerateCells();
    void restyleCells();

    bool isSmall_ = false;
    KLVWindTableLegendRowsViewModelPtr viewModel_;
    KLVWindTableLegendRowCellStyle::Ref style_;
    std::shared_ptr<View> topContainer_;
    std::vector<std::shared_ptr<KLVWindTableLegendRowCell>> childViews_;
    std::shared_ptr<View> legendRowsContainer_;
    std::shared_ptr<View> rightLine_;
};

}  // namespace kelvra
