#pragma once
// Least versions of the table's legend overlay, legend view models and tide strip,
// so that the table view builds and shows a legend; the full versions replace this file.

#include <cstdint>
#include <memory>
#include <vector>

#include "app/form/cells/charts/klv_wind_table_legend_row_cell.h"
#include "app/table/klv_table_text_legend.h"
#include "app/table/klv_wind_table_drawn_row.h"
#include "platform/ui/view.h"

namespace kelvra {

class KLVWindTableLegendViewModel {
public:
    std::vector<std::shared_ptr<KLVWindTableLegendRowViewModel>> detailedRows;
    std::vector<std::shared_ptr<KLVWindTableLegendRowViewModel>> compactRows;
    std::vector<KlvTableTextLegendLabelRow> textLegendRows;
};

class KLVWindTableLegendRowsViewModel {
public:
    std::vector<std::shared_ptr<KLVWindTableLegendRowViewModel>> rows;
};

// A band of 30 points at the top, then one legend line per row, as high as its row.
class KLVWindTableLegendOverlayView : public View {
public:
    explicit KLVWindTableLegendOverlayView(const Rect& frame = Rect());

    bool isSmall() const { return isSmall_; }
    void setIsSmall(bool isSmall);
    const std::shared_ptr<KLVWindTableLegendRowsViewModel>& viewModel() const { return viewModel_; }
    void setViewModel(std::shared_ptr<KLVWindTableLegendRowsViewModel> viewModel);
    const KLVWindTableLegendRowCellStyle::Ref& style() const { return style_; }
    void setStyle(KLVWindTableLegendRowCellStyle::Ref style);
    const std::vector<std::shared_ptr<KLVWindTableLegendRowCell>>& childViews() const { return childViews_; }

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVWindTableLegendOverlayView"; }

private:
    void reload();

    bool isSmall_ = false;
    std::shared_ptr<KLVWindTableLegendRowsViewModel> viewModel_;
    KLVWindTableLegendRowCellStyle::Ref style_;
    std::vector<std::shared_ptr<KLVWindTableLegendRowCell>> childViews_;
    std::shared_ptr<View> rightLine_;
};

struct KLVTideValue;

// The tide strip over the table's tide row.
class KLVTideView : public View {
public:
    explicit KLVTideView(const Rect& frame = Rect());
    std::int64_t startTimestamp = 0;
    std::int64_t endTimestamp = 0;
    double minTideValue = 0;
    double maxTideValue = 0;
    std::int64_t timezoneOffset = 0;

    const std::vector<std::shared_ptr<View>>& tileViews() const { return tileViews_; }
    void showTideViewInView(View& host, const Rect& frame);
    void removeAllTileViews();

private:
    std::vector<std::shared_ptr<View>> tileViews_;
};

}  // namespace kelvra
