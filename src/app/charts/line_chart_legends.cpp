/*
 * Builds and places the legends around a line chart: the wrapped list of line names, the dots and
 * value labels of a selected column, and the value-axis labels. Setters store their input, create
 * or restyle child views where needed and request a layout; `layoutSubviews()` then turns values
 * into positions. The views that follow values share one mapping, `heightFor`, and match the chart
 * only when given its range and plot height. Values and child views are kept in parallel lists, so
 * they must change together.
 */
#include "app/charts/line_chart_legends.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/categories/text_format_helper.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "platform/foundation/text.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {
namespace {

constexpr double kSwatch = 10;
constexpr double kUnboundedLength = std::numeric_limits<double>::infinity();

// Measures down from the top edge: the maximum maps to 0 and the minimum to `height`. For 15 in a
// range of 10 to 30 and a height of 200 the result is 200 × 15 / 20 = 150. Values above the
// maximum come out negative. An empty range gives 0 instead of a division by zero.
double heightFor(double value, double minValue, double maxValue, double height) {
    const double span = std::fabs(maxValue - minValue);
    return span > 0 ? height * (maxValue - value) / span : 0;
}

// The rows stacked one under the other: the widest row's width and their heights' sum.
Size stackedRowsSize(const std::vector<std::shared_ptr<KLVWindTableLegendRowCell>>& rows, Size size) {
    double widest = 0;
    double total = 0;
    for (const auto& row : rows) {
        const Size s = row->sizeThatFits(size);
        widest = std::max(widest, s.width);
        total += s.height;
    }
    return {widest, total};
}

}  // namespace

// --- Models legend.

KLVLineChartCellModelsLegendView::KLVLineChartCellModelsLegendView() : contentView_(std::make_shared<View>()) {
    addSubview(contentView_);
    setupLayout();
}

void KLVLineChartCellModelsLegendView::setDataSets(std::vector<KLVLineChartDataSet::Ref> dataSets) {
    // Compares the shared pointers, not what they point to, so a data set edited in place does not
    // refresh its entry; a new object does.
    if (dataSets == dataSets_) return;
    dataSets_ = std::move(dataSets);
    for (const auto& v : views_) v->removeFromSuperview();
    views_.clear();
    swatches_.clear();
    labels_.clear();
    const auto theme = KLVAppTheme::colorTheme();
    for (const auto& set : dataSets_) {
        auto entry = std::make_shared<View>();
        auto swatch = std::make_shared<View>();
        swatch->setBackgroundColor(set->lineColor ? std::optional<Color>(*set->lineColor) : std::nullopt);
        auto label = std::make_shared<Label>();
        if (auto font = ztmNumberFontOfSize(13)) label->setFont(*font);
        if (theme->mainTintColor) label->setTextColor(*theme->mainTintColor);
        label->setText(text::uppercase(set->title));
        entry->addSubview(swatch);
        entry->addSubview(label);
        contentView_->addSubview(entry);
        // The three lists grow in step, since `setupLayout()` uses one index for all of them.
        views_.push_back(entry);
        swatches_.push_back(swatch);
        labels_.push_back(label);
    }
    setupLayout();
    setNeedsLayout();
}

// The settings only mark nodes dirty when a value changes, so every pass may apply them.
void KLVLineChartCellModelsLegendView::setupLayout() const {
    YogaLayout& content = contentView_->yoga();
    content.setIsEnabled(true);
    content.setFlexDirection(FlexDirection::Row);
    // Entries that do not fit move to a further line, so the legend's height depends on the width
    // offered, and with it the height left for the chart.
    content.setFlexWrap(FlexWrap::Wrap);
    content.setJustifyContent(FlexJustify::FlexStart);
    content.setAlignItems(FlexAlign::Center);
    content.setAlignContent(FlexAlignContent::Center);
    content.setFlexGrow(0);
    content.setFlexShrink(1);
    content.setPaddingTop(static_cast<float>(contentInsets.top));
    content.setPaddingLeft(static_cast<float>(contentInsets.left));
    content.setPaddingBottom(static_cast<float>(contentInsets.bottom));
    content.setPaddingRight(static_cast<float>(contentInsets.right));
    for (std::size_t i = 0; i < views_.size(); ++i) {
        YogaLayout& entry = views_[i]->yoga();
        entry.setIsEnabled(true);
        entry.setFlexDirection(FlexDirection::Row);
        entry.setAlignItems(FlexAlign::Center);
        entry.setMarginRight(static_cast<float>(entryGap));
        YogaLayout& swatch = swatches_[i]->yoga();
        swatch.setIsEnabled(true);
        swatch.setWidth(static_cast<float>(kSwatch));
        swatch.setHeight(static_cast<float>(kSwatch));
        swatch.setMarginRight(static_cast<float>(imageGap));
        YogaLayout& label = labels_[i]->yoga();
        label.setIsEnabled(true);
        label.setFlexShrink(1);
        label.setFlexGrow(1);
    }
}

Size KLVLineChartCellModelsLegendView::sizeThatFits(Size size) const {
    // Without entries the padding alone would still claim height, so an empty legend reports no
    // size.
    if (views_.empty()) return {0, 0};
    // The gaps and insets are public fields without setters, so they are applied again before
    // measuring.
    setupLayout();
    // The engine takes a given length as exact: the height is measured unbounded, then capped.
    const Size fit = contentView_->yoga().calculateLayoutWithSize(Size(size.width, kUnboundedLength));
    return {fit.width, std::min(fit.height, size.height)};
}

void KLVLineChartCellModelsLegendView::layoutSubviews() {
    View::layoutSubviews();
    setupLayout();
    contentView_->setFrame(bounds());
    contentView_->yoga().applyLayoutPreservingOrigin(true);
}

// --- Dots legend.

void KLVLineChartCellDotsLegendView::setMinMax(double minValue, double maxValue) {
    minValue_ = minValue;
    maxValue_ = maxValue;
    setNeedsLayout();
}

void KLVLineChartCellDotsLegendView::setValues(std::vector<double> values) {
    values_ = std::move(values);
    // Existing dots are reused and only the difference is removed or added. Afterwards there is
    // one dot per value, which `layoutSubviews()` needs to index `values_`.
    while (views_.size() > values_.size()) {
        views_.back()->removeFromSuperview();
        views_.pop_back();
    }
    const auto tint = KLVAppTheme::colorTheme()->mainTintColor;
    while (views_.size() < values_.size()) {
        auto dot = std::make_shared<View>();
        dot->setBackgroundColor(tint ? std::optional<Color>(*tint) : std::nullopt);
        addSubview(dot);
        views_.push_back(dot);
    }
    setNeedsLayout();
}

void KLVLineChartCellDotsLegendView::layoutSubviews() {
    View::layoutSubviews();
    for (std::size_t i = 0; i < views_.size(); ++i) {
        // Subtracting 4 centres the 8-point dot on its value. With a range of 0 to 20 and a height
        // of 100, the value 10 gives y = 46; 20 gives -4, so that dot is hidden.
        const double y = heightFor(values_[i], minValue_, maxValue_, bounds().height()) - 4;
        views_[i]->setFrame(Rect(0, y, 8, 8));
        views_[i]->layer().setCornerRadius(4);
        views_[i]->setHidden(y < 0);
    }
}

// --- Axis legend.

std::string KLVLineChartAxisTitle(double value, const std::optional<std::string>& units) {
    // Whole values are written without decimals, 20.0 as "20". The cast needs them to fit an int.
    // The space before the units is written even when there are none.
    const std::string number = std::floor(value) == value ? std::to_string(static_cast<int>(value))
                                                          : klv_intOrFloatString(value);
    return number + " " + units.value_or("");
}

void KLVLineChartCellAxisLegendView::setMinMax(double minValue, double maxValue) {
    minValue_ = minValue;
    maxValue_ = maxValue;
    setNeedsLayout();
}

void KLVLineChartCellAxisLegendView::setBottomInset(double inset) {
    // The cell's layout calls this when the models legend changes height; an equal value must not
    // request another layout.
    if (inset == bottomInset_) return;
    bottomInset_ = inset;
    setNeedsLayout();
}

void KLVLineChartCellAxisLegendView::setValues(std::vector<double> values, std::optional<std::string> units) {
    // Equal labels keep their rows; a change of range alone arrives through `setMinMax()` and only
    // moves them.
    if (values == values_ && units == units_) return;
    values_ = std::move(values);
    units_ = std::move(units);
    for (const auto& row : rowViews_) row->removeFromSuperview();
    rowViews_.clear();
    for (double v : values_) {
        auto vm = std::make_shared<KLVWindTableLegendRowViewModel>();
        vm->title = KLVLineChartAxisTitle(v, units_);
        auto row = std::make_shared<KLVWindTableLegendRowCell>();
        row->setStyle(rowStyle_);
        row->setViewModel(vm);
        addSubview(row);
        rowViews_.push_back(row);
    }
    setNeedsLayout();
}

void KLVLineChartCellAxisLegendView::setRowStyle(KLVWindTableLegendRowCellStyle::Ref style) {
    if (style == rowStyle_) return;
    rowStyle_ = std::move(style);
    applyStyle();
}

void KLVLineChartCellAxisLegendView::applyStyle() {
    // Reaches the rows that already exist; rows made later take `rowStyle_` in `setValues()`, so
    // the two setters may be called in either order.
    for (const auto& row : rowViews_) row->setStyle(rowStyle_);
    setNeedsLayout();
}

Size KLVLineChartCellAxisLegendView::sizeThatFits(Size size) const {
    const Size stacked = stackedRowsSize(rowViews_, size);
    return {std::min(size.width, stacked.width), std::min(size.height, stacked.height)};
}

void KLVLineChartCellAxisLegendView::layoutSubviews() {
    View::layoutSubviews();
    const double H = bounds().height();
    const double separator = rowStyle_ ? rowStyle_->separatorHeight : 0;
    for (std::size_t i = 0; i < rowViews_.size(); ++i) {
        const double h = rowViews_[i]->sizeThatFits(bounds().size).height;
        // Puts the row's bottom half a separator below its grid line. With H = 120, an inset of
        // 20, a range of 0 to 20, a row height of 14 and a separator of 1, the value 10 gives 50 -
        // 14 + 0.5 = 36.5.
        double y = heightFor(values_[i], minValue_, maxValue_, H - bottomInset_) - h + 0.5 * separator;
        // Keeps the row inside the view at the bottom; one that would stick out at the top is
        // hidden below.
        y = std::min(y, H - h);
        rowViews_[i]->setFrame(Rect(0, y, bounds().width(), h));
        rowViews_[i]->setHidden(y < 0);
    }
}

}  // namespace kelvra

namespace kelvra {

void KLVLineChartCellSelectionLegendView::setMinMax(double minValue, double maxValue) {
    minValue_ = minValue;
    maxValue_ = maxValue;
    setNeedsLayout();
}

void KLVLineChartCellSelectionLegendView::setRightToLeft(bool rightToLeft) {
    // The cell calls this from its own layout pass, so an unchanged direction must not trigger
    // more work.
    if (rightToLeft == rightToLeft_) return;
    rightToLeft_ = rightToLeft;
    for (const auto& row : rowViews_) row->setRightToLeft(rightToLeft_);
    setNeedsLayout();
}

void KLVLineChartCellSelectionLegendView::setRowStyle(KLVWindTableLegendRowCellStyle::Ref style) {
    if (style == rowStyle_) return;
    rowStyle_ = std::move(style);
    for (const auto& row : rowViews_) row->setStyle(rowStyle_);
    setNeedsLayout();
}

void KLVLineChartCellSelectionLegendView::setRows(std::vector<Row> rows, std::vector<double> doubleValues) {
    // Surplus entries of the longer list are dropped, leaving each row with a value.
    const std::size_t n = std::min(rows.size(), doubleValues.size());
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    // Sorts indices rather than the lists, so rows and values stay paired: 7, 3, 5 gives the order
    // 1, 2, 0. Equal values keep the order they came in. The values must not be NaN, which would
    // break the ordering `stable_sort` requires; the cell filters them out beforehand.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return doubleValues[a] < doubleValues[b]; });
    rows_.clear();
    doubleValues_.clear();
    for (std::size_t i : order) {
        rows_.push_back(rows[i]);
        doubleValues_.push_back(doubleValues[i]);
    }
    for (const auto& v : rowViews_) v->removeFromSuperview();
    rowViews_.clear();
    for (const auto& row : rows_) {
        auto vm = std::make_shared<KLVWindTableLegendRowViewModel>();
        vm->title = row.title;
        vm->model = row.model;
        vm->style = KLVWindTableLegendRowCellStyle::compareModelsSelectionLegendStyleForModelColor(row.modelColor);
        auto label = std::make_shared<KLVWindTableLegendRowCell>();
        label->setAlign(KLVLegendRowAlign::Start);
        label->setStyle(rowStyle_);
        label->setRightToLeft(rightToLeft_);
        label->setViewModel(vm);
        addSubview(label);
        rowViews_.push_back(label);
    }
    setNeedsLayout();
}

Size KLVLineChartCellSelectionLegendView::sizeThatFits(Size size) const {
    // The height is not capped to the offer; the cell takes only the width from here and uses the
    // chart's height.
    return stackedRowsSize(rowViews_, size);
}

void KLVLineChartCellSelectionLegendView::layoutSubviews() {
    View::layoutSubviews();
    if (rowViews_.size() != doubleValues_.size()) return;
    const double W = bounds().width();
    const double H = bounds().height();
    std::vector<Rect> frames;
    for (std::size_t i = 0; i < rowViews_.size(); ++i) {
        const Size fit = rowViews_[i]->sizeThatFits(bounds().size);
        const double w = fit.width;
        const double h = fit.height;
        // Centres the label on its value but keeps it from running past the bottom edge.
        double y = std::min(heightFor(doubleValues_[i], minValue_, maxValue_, H) - h / 2, H - h);
        // Right-aligned rows end next to the selected column when the labels stand on its left.
        const double x = rightToLeft_ ? W - w : 0;
        // Ascending values: the previous row lies lower; this one must end above it.
        if (i > 0 && frames[i - 1].height() > 0 && y + h > frames[i - 1].origin.y) y = frames[i - 1].origin.y - h - 3;
        frames.push_back(Rect(x, y, w, h));
    }
    double shift = 0;
    // The last row has the largest value and lies topmost. If stacking pushed it to -10, all rows
    // move down by 13, which leaves it 3 points below the top and keeps the spacing.
    if (!frames.empty() && frames.back().origin.y < 0) shift = std::fabs(frames.back().origin.y) + 3;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        frames[i].origin.y += shift;
        rowViews_[i]->setFrame(frames[i]);
        // Only a shifted stack can lose rows, and those running past the bottom are the ones with
        // the smallest values.
        rowViews_[i]->setHidden(shift > 0 && frames[i].maxY() > H);
    }
}

}  // namespace kelvra
