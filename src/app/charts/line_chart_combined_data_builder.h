#pragma once
// Cuts a line chart into the data of its batch charts and turns each line into the chart
// package's data sets, with an optional gradient fill under the line.
//
// A batch owns nine columns and shares `overlayGap` columns with each neighbour (drawn outside
// its visible part), so the lines run on without a break from batch to batch.

#include <vector>

#include "app/charts/line_chart_data.h"
#include "platform/charts/line_chart.h"

namespace kelvra {

class KLVLineChartGradientBuilder {
public:
    // The functor's colours for min, min + step, ... up to max (step a tenth of the span when it
    // is above 50, else 1), at evenly spaced locations; no colours when min > max.
    Gradient buildGradientColorsForMin(double min, double max, const KLVLineChartColorFunctor& functor) const;
};

class KLVLineChartCombinedDataBuilder {
public:
    int overlayGap = 1;
    KLVLineChartGradientBuilder chartGradientBuilder;

    // One entry per batch, left to right; windows in which no line has points are left out.
    std::vector<charts::CombinedChartDataPtr> combinedChartDataForViewModel(const KLVLineChartViewModel& viewModel) const;

private:
    charts::CombinedChartDataPtr combinedChartDataSets(const KLVLineChartViewModel& viewModel, double fromX,
                                                       double toX, double maxY) const;
    charts::LineChartDataSetPtr lineChartDataSet(const std::vector<KLVLineChartDataValue::Ref>& values,
                                                 const ColorRef& lineColor, double lineWidth,
                                                 const KLVLineChartColorFunctor& functor, double maxValue,
                                                 const std::vector<double>& lineDashLengths) const;
};

}  // namespace kelvra
