#pragma once
// The small views around a line chart row: the legend of its lines along the bottom, the dots of
// the selected column and the value-axis legend (one label per major grid line, given away to the
// forecast table's fixed left column). Values map to heights with `maxValue` at the top edge and
// `minValue` at the bottom. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/charts/line_chart_data.h"
#include "app/form/cells/charts/klv_wind_table_legend_row_cell.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace kelvra {

// One entry per line: a 10 × 10 colour swatch and the upper-cased title, laid out by the flexbox
// engine in a row packed from the left that wraps onto further rows, each row's entries centred
// across and the rows centred in the legend. An entry wider than the legend takes a row of its
// own and its title gives way (truncated).
class KLVLineChartCellModelsLegendView : public View {
public:
    KLVLineChartCellModelsLegendView();

    const std::vector<KLVLineChartDataSet::Ref>& dataSets() const { return dataSets_; }
    void setDataSets(std::vector<KLVLineChartDataSet::Ref> dataSets);
    // Gap after each entry, gap between swatch and title, and the padding around the entries;
    // the next measuring or layout pass applies them.
    double entryGap = 0;
    double imageGap = 0;
    EdgeInsets contentInsets;
    // Holds the entries and fills the view.
    const std::shared_ptr<View>& contentView() const { return contentView_; }
    const std::vector<std::shared_ptr<View>>& views() const { return views_; }

    // The given width (the natural one when unbounded) and the height the entries' rows take,
    // at most the given height; no room at all without entries.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVLineChartCellModelsLegendView"; }

private:
    void setupLayout() const;

    std::vector<KLVLineChartDataSet::Ref> dataSets_;
    std::shared_ptr<View> contentView_;
    std::vector<std::shared_ptr<View>> views_;
    std::vector<std::shared_ptr<View>> swatches_;
    std::vector<std::shared_ptr<Label>> labels_;
};

class KLVLineChartCellDotsLegendView : public View {
public:
    double minValue() const { return minValue_; }
    double maxValue() const { return maxValue_; }
    void setMinMax(double minValue, double maxValue);
    const std::vector<double>& values() const { return values_; }
    // Keeps existing dots, removes surplus ones from the end and adds missing ones.
    void setValues(std::vector<double> values);
    const std::vector<std::shared_ptr<View>>& views() const { return views_; }

    void layoutSubviews() override;
    std::string debugName() const override { return "KLVLineChartCellDotsLegendView"; }

private:
    double minValue_ = 0;
    double maxValue_ = 0;
    std::vector<double> values_;
    std::vector<std::shared_ptr<View>> views_;
};

// A label per value, its bottom resting on the value's grid line; `bottomInset` at the bottom is
// left to the models legend.
class KLVLineChartCellAxisLegendView : public View {
public:
    double minValue() const { return minValue_; }
    double maxValue() const { return maxValue_; }
    void setMinMax(double minValue, double maxValue);
    double bottomInset() const { return bottomInset_; }
    void setBottomInset(double inset);
    const std::vector<double>& values() const { return values_; }
    const std::optional<std::string>& units() const { return units_; }
    // Rebuilds the rows only when values or units changed.
    void setValues(std::vector<double> values, std::optional<std::string> units);
    const KLVWindTableLegendRowCellStyle::Ref& rowStyle() const { return rowStyle_; }
    void setRowStyle(KLVWindTableLegendRowCellStyle::Ref style);
    const std::vector<std::shared_ptr<KLVWindTableLegendRowCell>>& rowViews() const { return rowViews_; }

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVLineChartCellAxisLegendView"; }

private:
    void applyStyle();

    double minValue_ = 0;
    double maxValue_ = 0;
    double bottomInset_ = 0;
    std::vector<double> values_;
    std::optional<std::string> units_;
    KLVWindTableLegendRowCellStyle::Ref rowStyle_;
    std::vector<std::shared_ptr<KLVWindTableLegendRowCell>> rowViews_;
};

// One legend row per line (its value and model chip) next to the selected column, each at the height of its value, pushed apart
// so that labels never overlap; against the right edge when `rightToLeft`.
class KLVLineChartCellSelectionLegendView : public View {
public:
    struct Row {
        std::string title;
        std::string model;
        ColorRef modelColor;
    };

    double minValue() const { return minValue_; }
    double maxValue() const { return maxValue_; }
    void setMinMax(double minValue, double maxValue);
    bool rightToLeft() const { return rightToLeft_; }
    void setRightToLeft(bool rightToLeft);
    // Two lists of equal length, stored in ascending value order (equal values keep their order).
    void setRows(std::vector<Row> rows, std::vector<double> doubleValues);
    const std::vector<Row>& rows() const { return rows_; }
    const std::vector<double>& doubleValues() const { return doubleValues_; }
    // The style of every row cell; without one each row shows the selection preset of its
    // model colour.
    const KLVWindTableLegendRowCellStyle::Ref& rowStyle() const { return rowStyle_; }
    void setRowStyle(KLVWindTableLegendRowCellStyle::Ref style);
    const std::vector<std::shared_ptr<KLVWindTableLegendRowCell>>& rowViews() const { return rowViews_; }

    // The widest row and the rows' summed height; zero without rows.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVLineChartCellSelectionLegendView"; }

private:
    double minValue_ = 0;
    double maxValue_ = 0;
    bool rightToLeft_ = false;
    std::vector<Row> rows_;
    std::vector<double> doubleValues_;
    KLVWindTableLegendRowCellStyle::Ref rowStyle_;
    std::vector<std::shared_ptr<KLVWindTableLegendRowCell>> rowViews_;
};

// "%i" for whole numbers, else the shortest decimal form; then a space and the units.
std::string KLVLineChartAxisTitle(double value, const std::optional<std::string>& units);

}  // namespace kelvra
