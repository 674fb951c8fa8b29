/*
 * Feeds one view model, style and value range into a stack of chart, marker and legend views, then
 * places them on a grid of 32-point columns. `reload()` hands the same minimum and maximum to the
 * views that map values to heights, so grid lines, dots and labels agree. Layout runs in a fixed
 * order: the models legend is measured first, its height is cached, the chart and markers take
 * what is left, and the selection views follow the chart's height. Scrolling moves only the models
 * legend, while selecting a column refills and places the selection views at once.
 */
#include "app/charts/line_chart_cell.h"

#include <algorithm>
#include <any>
#include <cmath>

#include "app/categories/text_format_helper.h"
#include "platform/foundation/format.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/screen.h"

namespace kelvra {
namespace {
// Posted by the forecast table with its horizontal offset plus its left margin.
constexpr const char* kWindTableViewDidScroll = "kWindTableViewDidScroll";
}  // namespace

KLVLineChartCell::KLVLineChartCell(const Rect& frame)
    : chartView_(KLVLineChartView::create()),
      markersView_(std::make_shared<KLVLineChartCellMarkersView>()),
      selectionValuesView_(std::make_shared<KLVLineChartCellSelectionLegendView>()),
      selectionDotsView_(std::make_shared<KLVLineChartCellDotsLegendView>()),
      leftLegend_(std::make_shared<KLVLineChartCellAxisLegendView>()),
      modelsLegend_(std::make_shared<KLVLineChartCellModelsLegendView>()) {
    setFrame(frame);
    contentView().addSubview(chartView_);
    contentView().addSubview(markersView_);
    contentView().addSubview(selectionValuesView_);
    contentView().addSubview(selectionDotsView_);
    selectionValuesView_->setHidden(true);
    contentView().addSubview(modelsLegend_);
    selectionDotsView_->setHidden(true);
    // The pointer form of `any_cast` gives null on a type mismatch, so a payload that is neither
    // double nor float is ignored without an exception.
    NotificationCenter::defaultCenter().addObserver(this, kWindTableViewDidScroll, [this](const Notification& n) {
        if (const auto* d = std::any_cast<double>(&n.object)) {
            containerDidScroll(*d);
        } else if (const auto* f = std::any_cast<float>(&n.object)) {
            containerDidScroll(*f);
        }
    });
}

// The observer callback captures a plain `this`, so it must be removed before the cell goes away.
KLVLineChartCell::~KLVLineChartCell() { NotificationCenter::defaultCenter().removeObserver(this); }

// Without a style the legend is shown.
bool KLVLineChartCell::hidesBottomLegend() const {
    auto s = style();
    return s && s->hideBottomLegend;
}

void KLVLineChartCell::reload() {
    auto vm = viewModel();
    auto s = style();
    // Without a view model the row keeps whatever the last reload put in place.
    if (!vm) return;
    const auto range = KLVLineChartDrawnRange(*vm);
    minY_ = range.minY;
    maxY_ = range.maxY;
    contentView().setBackgroundColor(s && s->bgColor ? std::optional<Color>(*s->bgColor) : std::nullopt);

    chartView_->setViewModel(vm);
    chartView_->setStyle(s);
    chartView_->setMinMax(minY_, maxY_);
    selectionDotsView_->setMinMax(minY_, maxY_);
    selectionValuesView_->setMinMax(minY_, maxY_);

    if (s) {
        // These are plain fields that request no layout; the legend reads them at its next
        // measuring or layout pass, which the `setNeedsLayout()` at the end brings about.
        modelsLegend_->entryGap = s->modelsGap;
        modelsLegend_->imageGap = s->modelsImageToTitleGap;
        modelsLegend_->contentInsets = s->modelsContentInsets;
    }
    modelsLegend_->setDataSets(vm->dataSets);
    modelsLegend_->setHidden(hidesBottomLegend());

    limitBuilder_.minorStep = s ? s->axisStep : 0;
    limitBuilder_.majorStep = s ? s->boldAxisStep : 0;
    std::vector<charts::ChartLimitLinePtr> lines;
    std::vector<double> majorValues;
    for (const auto& limit : limitBuilder_.limitsForMinY(minY_, maxY_)) {
        auto line = std::make_shared<charts::ChartLimitLine>();
        line->limit = limit.y();
        line->lineWidth = limit.isMajor() ? 2 : 1;
        const ColorRef& color = limit.isMajor() ? (s ? s->majorGridColor : nullptr) : (s ? s->gridColor : nullptr);
        // A missing colour gives an invisible line, but a major limit still gets its label in the
        // axis legend.
        line->lineColor = color ? *color : Color::clearColor();
        lines.push_back(line);
        // Only the bold limits are labelled, so the axis legend's values are a subset of the grid
        // lines drawn here.
        if (limit.isMajor()) majorValues.push_back(limit.y());
    }
    chartView_->setLimitLines(std::move(lines));

    leftLegend_->setRowStyle(s ? s->leftLegendStyle : nullptr);
    leftLegend_->setMinMax(minY_, maxY_);
    leftLegend_->setValues(std::move(majorValues), vm->unitsTitle);
    markersView_->setViewModel(vm);
    markersView_->setMinMax(minY_, maxY_);
    setNeedsLayout();
}

Size KLVLineChartCell::sizeThatFits(Size size) const {
    // The chart stretches to whatever height the row is given.
    const double height = std::isfinite(size.height) ? size.height : bounds().height();
    return {size.width, height};
}

void KLVLineChartCell::layoutModelsLegend() {
    // Turns the table's offset into the cell's own coordinates: offset 100 with the cell at 80
    // puts the legend at x = 20. The inner `max` keeps the upper bound from falling below 0, since
    // `std::clamp` needs ordered bounds.
    const double x = std::clamp(containerOffsetX_ - frame().origin.x, 0.0, std::max(0.0, frame().width()));
    Size legend{0, 0};
    if (!hidesBottomLegend()) {
        // Entries wrap to the superview's width less the left margin, not to the cell's full width
        // across all time columns. The 1e9 leaves the height practically unlimited.
        const double available = superview() ? superview()->bounds().width() - superviewLeftMargin : bounds().width();
        legend = modelsLegend_->sizeThatFits({available, 1e9});
    }
    modelsLegend_->setFrame(Rect(x, bounds().height() - legend.height, legend.width, legend.height));
    // The axis legend must leave out the same strip at the bottom as the chart does, or its labels
    // would drift off the grid lines.
    if (legend.height != cachedModelsLegendHeight_) leftLegend_->setBottomInset(legend.height);
    cachedModelsLegendHeight_ = legend.height;
}

void KLVLineChartCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    // Has to come first: it refreshes `cachedModelsLegendHeight_`, which both frames below
    // subtract.
    layoutModelsLegend();
    const Rect b = bounds();
    chartView_->setFrame(Rect(0, 0, b.width(), b.height() - cachedModelsLegendHeight_));
    // The inset of 16 on each side is half a column, so x = 0 in the markers view is the centre of
    // the first column.
    markersView_->setFrame(Rect(16, 0, b.width() - 32, b.height() - cachedModelsLegendHeight_));
    layoutSelection();
}

void KLVLineChartCell::layoutSelection() {
    selectionDotsView_->setHidden(!isSelection_);
    selectionValuesView_->setHidden(!isSelection_);
    if (!isSelection_) return;
    const double h = chartView_->frame().height();
    const double w = selectionValuesView_->sizeThatFits({bounds().width(), h}).width;
    // Starts 3 points right of the selected column: index 2 spans 64 to 96, so the labels begin at
    // 99.
    const double left = selectedIndex_ * 32.0 + 32 + 3;
    const Point onScreen = convertPointToView(Point(left, 0), nullptr);
    if (onScreen.x + w > Screen::mainScreen().bounds().width()) {
        // With no room on the right, the labels end at the column's left edge: for index 2, 99 -
        // 32 - w - 3 = 64 - w.
        selectionValuesView_->setFrame(Rect(left - 32 - w - 3, 0, w, h));
        selectionValuesView_->setRightToLeft(true);
    } else {
        selectionValuesView_->setFrame(Rect(left, 0, w, h));
        selectionValuesView_->setRightToLeft(false);
    }
    // Centres the 8-point dots in the column: index 2 gives x = 76 to 84, around 80.
    selectionDotsView_->setFrame(Rect(selectedIndex_ * 32.0 + 16 - 4, 0, 8, h));
}

void KLVLineChartCell::didSelectRowWithIndex(int index) {
    selectedIndex_ = index;
    isSelection_ = true;
    std::vector<double> values;
    std::vector<KLVLineChartCellSelectionLegendView::Row> rows;
    if (auto vm = viewModel()) {
        for (const auto& set : vm->dataSets) {
            // The negative test must stay first, because the cast would turn a negative index into
            // a huge one. Lines too short to reach the column are skipped.
            if (index < 0 || static_cast<std::size_t>(index) >= set->values.size()) continue;
            const double y = set->values[index]->y();
            // A gap in the line (no value of that model at this step) has no label.
            if (!std::isfinite(y)) continue;
            KLVLineChartCellSelectionLegendView::Row row;
            row.title = vm->useNotCutTitle ? stringWithFormat("%.0f", {y})
                                           : KLVTextFormatHelper::shortStringFromValueNumberOfSymbols(
                                                 y, vm->useDoubleAccuracyTitle ? 2 : 1);
            row.model = set->title;
            row.modelColor = set->legendColor;
            rows.push_back(std::move(row));
            // Pushed together with the row, so both lists stay paired by position.
            values.push_back(y);
        }
    }
    // Passed before the next call moves `values` away.
    selectionDotsView_->setValues(values);
    selectionValuesView_->setRows(std::move(rows), std::move(values));
    // Runs after the rows are set, because the side and width depend on their measured size.
    layoutSelection();
}

void KLVLineChartCell::didDeselectRows() {
    isSelection_ = false;
    layoutSelection();
}

void KLVLineChartCell::containerDidScroll(double offset) {
    containerOffsetX_ = static_cast<float>(offset);
    // The offset is stored even while the legend is hidden, so a later layout finds the current
    // position.
    if (!hidesBottomLegend()) layoutModelsLegend();
}

}  // namespace kelvra
