#pragma once
// A line chart row across the forecast table's time columns: the batch-chart drawing, the grid
// lines of its value range, the end dots, the legend of its lines floating at the left edge of the
// visible part of the table while it scrolls, the dots of a selected column, and the value-axis
// legend given to the table as the row's compact legend (`smallLegendView`).
//
// The table places the cell to the right of its legend column (one column is 32 points), sets
// `superviewLeftMargin` and posts its scroll position as "kWindTableViewDidScroll" (an x offset
// plus the left margin). The cell sends no action. Main thread only.

#include <memory>

#include "app/charts/line_chart_legends.h"
#include "app/charts/line_chart_limits.h"
#include "app/charts/line_chart_view.h"
#include "app/form/klv_form_cell.h"

namespace kelvra {

class KLVLineChartCell : public KLVFormCell<KLVLineChartViewModel, KLVLineChartCellStyle> {
public:
    explicit KLVLineChartCell(const Rect& frame = {});
    ~KLVLineChartCell() override;

    double superviewLeftMargin = 0;
    // The value-axis legend; the cell never shows it itself.
    std::shared_ptr<View> smallLegendView() const { return leftLegend_; }

    KLVLineChartCellLimitBuilder& limitBuilder() { return limitBuilder_; }
    const std::shared_ptr<KLVLineChartView>& chartView() const { return chartView_; }
    const std::shared_ptr<KLVLineChartCellMarkersView>& markersView() const { return markersView_; }
    const std::shared_ptr<KLVLineChartCellSelectionLegendView>& selectionValuesView() const { return selectionValuesView_; }
    const std::shared_ptr<KLVLineChartCellDotsLegendView>& selectionDotsView() const { return selectionDotsView_; }
    const std::shared_ptr<KLVLineChartCellAxisLegendView>& leftLegend() const { return leftLegend_; }
    const std::shared_ptr<KLVLineChartCellModelsLegendView>& modelsLegend() const { return modelsLegend_; }
    // The drawn range from the last reload.
    double minY() const { return minY_; }
    double maxY() const { return maxY_; }
    double containerOffsetX() const { return containerOffsetX_; }
    int selectedIndex() const { return selectedIndex_; }
    bool isSelection() const { return isSelection_; }

    // Column selection reported by the table.
    void didSelectRowWithIndex(int index);
    void didDeselectRows();

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVLineChartCell"; }

protected:
    void reload() override;

private:
    void layoutModelsLegend();
    void layoutSelection();
    void containerDidScroll(double offset);
    bool hidesBottomLegend() const;

    KLVLineChartCellLimitBuilder limitBuilder_;
    std::shared_ptr<KLVLineChartView> chartView_;
    std::shared_ptr<KLVLineChartCellMarkersView> markersView_;
    std::shared_ptr<KLVLineChartCellSelectionLegendView> selectionValuesView_;
    std::shared_ptr<KLVLineChartCellDotsLegendView> selectionDotsView_;
    std::shared_ptr<KLVLineChartCellAxisLegendView> leftLegend_;
    std::shared_ptr<KLVLineChartCellModelsLegendView> modelsLegend_;
    double minY_ = 0;
    double maxY_ = 0;
    double containerOffsetX_ = 0;
    double cachedModelsLegendHeight_ = 0;
    int selectedIndex_ = 0;
    bool isSelection_ = false;
};

}  // namespace kelvra
