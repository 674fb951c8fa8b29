#pragma once
// Draws a line chart across all forecast-table columns as a row of narrow batch charts placed side
// by side (nine columns each, sharing one column with each neighbour outside their visible part),
// with a dot at the end of every line and an optional tiled background image.
//
// Column k (k = 0 for the first x value) is 32 points wide and centred at 32 k + leftLegendWidth.
// A new view model or range rebuilds the batches at the next layout; layouts at an unchanged width
// otherwise do nothing. Main thread only.

#include <map>
#include <memory>
#include <vector>

#include "app/charts/line_chart_combined_data_builder.h"
#include "platform/charts/line_chart.h"
#include "platform/ui/image_view.h"
#include "platform/ui/view.h"

namespace kelvra {

// One batch: a chart view inside a clipping container; `leftInset` / `rightInset` points of the
// chart lie outside the container on each side.
class KLVLineChartBatchChartContainerView : public View {
public:
    KLVLineChartBatchChartContainerView();
    static std::shared_ptr<KLVLineChartBatchChartContainerView> create() {
        return std::make_shared<KLVLineChartBatchChartContainerView>();
    }

    const std::shared_ptr<charts::CombinedChartView>& chartView() const { return chartView_; }
    double leftInset() const { return leftInset_; }
    double rightInset() const { return rightInset_; }
    void setLeftInset(double inset);
    void setRightInset(double inset);
    const charts::CombinedChartDataPtr& data() const { return chartView_->data(); }
    void setData(charts::CombinedChartDataPtr data) { chartView_->setData(std::move(data)); }

    void layoutSubviews() override;
    std::string debugName() const override { return "KLVLineChartBatchChartContainerView"; }

private:
    std::shared_ptr<charts::CombinedChartView> chartView_;
    double leftInset_ = 0;
    double rightInset_ = 0;
};

class KLVLineChartView : public View {
public:
    static constexpr double kColumnWidth = 32;

    KLVLineChartView();
    static std::shared_ptr<KLVLineChartView> create() { return std::make_shared<KLVLineChartView>(); }

    const KLVLineChartViewModelPtr& viewModel() const { return viewModel_; }
    void setViewModel(KLVLineChartViewModelPtr viewModel);
    const KLVLineChartCellStyle::Ref& style() const { return style_; }
    void setStyle(KLVLineChartCellStyle::Ref style);
    const std::vector<charts::ChartLimitLinePtr>& limitLines() const { return limitLines_; }
    void setLimitLines(std::vector<charts::ChartLimitLinePtr> limitLines);
    double minValue() const { return minValue_; }
    double maxValue() const { return maxValue_; }
    void setMinMax(double minValue, double maxValue);

    const std::vector<std::shared_ptr<KLVLineChartBatchChartContainerView>>& chartViews() const { return chartViews_; }
    const std::vector<std::shared_ptr<View>>& dotViews() const { return dotViews_; }
    const std::shared_ptr<ImageView>& bgImageView() const { return bgImageView_; }
    KLVLineChartCombinedDataBuilder& combinedDataBuilder() { return combinedDataBuilder_; }

    void layoutSubviews() override;
    std::string debugName() const override { return "KLVLineChartView"; }

private:
    void reloadChartViews();
    void applyLimitLines(charts::CombinedChartView& chart) const;
    void rebuildDots();

    KLVLineChartViewModelPtr viewModel_;
    KLVLineChartCellStyle::Ref style_;
    std::vector<charts::ChartLimitLinePtr> limitLines_;
    double minValue_ = 0;
    double maxValue_ = 0;
    std::vector<std::shared_ptr<KLVLineChartBatchChartContainerView>> chartViews_;
    std::vector<std::shared_ptr<View>> dotViews_;
    std::shared_ptr<ImageView> bgImageView_;
    KLVLineChartCombinedDataBuilder combinedDataBuilder_;
    double lastWidth_ = -1;
    bool needReloadChartViews_ = false;
};

}  // namespace kelvra

namespace kelvra {

// Images above ("top_image") and below ("bottom_image") the first line's points. Placed 16
// points right of the chart view, so x = 32 k is the centre of column k. An image that would
// cross the top or reach the bottom is hidden.
class KLVLineChartCellMarkersView : public View {
public:
    const KLVLineChartViewModelPtr& viewModel() const { return viewModel_; }
    void setViewModel(KLVLineChartViewModelPtr viewModel);
    double minValue() const { return minValue_; }
    double maxValue() const { return maxValue_; }
    void setMinMax(double minValue, double maxValue);
    const std::map<std::size_t, std::shared_ptr<ImageView>>& upperMarkerViewsByIndex() const { return upper_; }
    const std::map<std::size_t, std::shared_ptr<ImageView>>& lowerMarkerViewsByIndex() const { return lower_; }

    void layoutSubviews() override;
    std::string debugName() const override { return "KLVLineChartCellMarkersView"; }

private:
    void layoutMarkers(const std::map<std::size_t, std::shared_ptr<ImageView>>& markers, double c);

    KLVLineChartViewModelPtr viewModel_;
    double minValue_ = 0;
    double maxValue_ = 0;
    std::map<std::size_t, std::shared_ptr<ImageView>> upper_;
    std::map<std::size_t, std::shared_ptr<ImageView>> lower_;
};

}  // namespace kelvra
