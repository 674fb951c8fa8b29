/*
 * Lays out a chart as a row of clipped charts, with dots and images placed by value. A new view
 * model or range raises a flag; the next layout pass then splits the model into batches, matches
 * the containers to them and rebuilds the dots before it places anything. Limit lines skip that
 * path and go straight to the existing charts, while a reload applies them again to each
 * container. The marker view keeps its own model and range, so both must be set on it as well.
 */
#include "app/charts/line_chart_view.h"

#include <algorithm>
#include <cmath>

namespace kelvra {
namespace {

// Returns 0 without line data. The count sizes the last container and the right inset of short
// batches.
std::size_t maxEntryCount(const charts::CombinedChartDataPtr& data) {
    if (!data || !data->lineData) return 0;
    auto set = data->lineData->maxEntryCountSet();
    return set ? set->entryCount() : 0;
}

}  // namespace

KLVLineChartBatchChartContainerView::KLVLineChartBatchChartContainerView()
    : chartView_(charts::CombinedChartView::create()) {
    setClipsToBounds(true);
    auto& chart = *chartView_;
    chart.descriptionEnabled = false;
    chart.dragEnabled = true;
    chart.scaleEnabled = false;
    chart.pinchZoomEnabled = false;
    chart.highlightPerDragEnabled = false;
    chart.highlightPerTapEnabled = false;
    chart.drawGridBackgroundEnabled = false;
    // The left axis stays enabled although its line, labels and grid are off, because the value
    // range and the limit lines are set on it.
    chart.leftAxis().enabled = true;
    chart.leftAxis().axisMinimum = 0;
    chart.leftAxis().drawAxisLineEnabled = false;
    chart.leftAxis().drawLabelsEnabled = false;
    chart.leftAxis().drawGridLinesEnabled = false;
    chart.rightAxis().enabled = false;
    chart.xAxis().enabled = false;
    chart.legendEnabled = false;
    chart.minOffset = 0;
    chart.maxVisibleCount = 1000;
    addSubview(chartView_);
}

void KLVLineChartBatchChartContainerView::setLeftInset(double inset) {
    if (inset == leftInset_) return;
    leftInset_ = inset;
    setNeedsLayout();
}

void KLVLineChartBatchChartContainerView::setRightInset(double inset) {
    if (inset == rightInset_) return;
    rightInset_ = inset;
    setNeedsLayout();
}

// The chart is wider than its container by both insets and starts leftInset_ points to the left,
// so the overlap with the neighbours is clipped. A container 288 wide with insets of 32 holds a
// chart 352 wide at x = -32.
void KLVLineChartBatchChartContainerView::layoutSubviews() {
    View::layoutSubviews();
    const Rect b = bounds();
    chartView_->setFrame(Rect(-leftInset_, 0, b.width() + leftInset_ + rightInset_, b.height()));
}

KLVLineChartView::KLVLineChartView() = default;

void KLVLineChartView::setViewModel(KLVLineChartViewModelPtr viewModel) {
    if (viewModel == viewModel_) return;
    viewModel_ = std::move(viewModel);
    needReloadChartViews_ = true;
    setNeedsLayout();
}

void KLVLineChartView::setStyle(KLVLineChartCellStyle::Ref style) {
    if (style == style_) return;
    style_ = std::move(style);
    setNeedsLayout();
}

// Does not compare with the old bounds, so each call rebuilds the batches at the next layout. That
// is when the bounds reach the chart axes.
void KLVLineChartView::setMinMax(double minValue, double maxValue) {
    minValue_ = minValue;
    maxValue_ = maxValue;
    needReloadChartViews_ = true;
    setNeedsLayout();
}

void KLVLineChartView::setLimitLines(std::vector<charts::ChartLimitLinePtr> limitLines) {
    if (limitLines == limitLines_) return;
    limitLines_ = std::move(limitLines);
    // Applied at once, since a layout at an unchanged width would return early and leave the old
    // lines in place.
    for (const auto& container : chartViews_) applyLimitLines(*container->chartView());
}

void KLVLineChartView::applyLimitLines(charts::CombinedChartView& chart) const {
    chart.leftAxis().removeAllLimitLines();
    for (const auto& line : limitLines_) chart.leftAxis().addLimitLine(line);
    chart.notifyDataSetChanged();
}

void KLVLineChartView::reloadChartViews() {
    const std::optional<Color> bg = style_ && style_->bgColor ? std::optional<Color>(*style_->bgColor) : std::nullopt;
    setBackgroundColor(bg);
    const bool hasBgImage = style_ && style_->chartBgImage;
    if (hasBgImage) {
        if (!bgImageView_) {
            bgImageView_ = std::make_shared<ImageView>();
            // Index 0 puts the image behind the charts, whose background is made clear below so
            // that it shows through.
            insertSubview(bgImageView_, 0);
        }
        bgImageView_->setImage(style_->chartBgImage->resizable({}, ImageResizingMode::Tile));
    }

    const auto batches = viewModel_ ? combinedDataBuilder_.combinedChartDataForViewModel(*viewModel_)
                                    : std::vector<charts::CombinedChartDataPtr>{};
    // Containers are reused by position and surplus ones leave from the end. The loop below sets
    // bounds, insets, data and limit lines on all of them again, so nothing depends on which batch
    // a container held before.
    while (chartViews_.size() < batches.size()) {
        auto container = KLVLineChartBatchChartContainerView::create();
        addSubview(container);
        chartViews_.push_back(container);
    }
    while (chartViews_.size() > batches.size()) {
        chartViews_.back()->removeFromSuperview();
        chartViews_.pop_back();
    }

    const double gap = combinedDataBuilder_.overlayGap;
    const double halfStep = viewModel_ ? viewModel_->xStep() / 2 : 0;
    const std::size_t n = batches.size();
    for (std::size_t i = 0; i < n; ++i) {
        auto& container = *chartViews_[i];
        auto& chart = *container.chartView();
        chart.setBackgroundColor(hasBgImage ? std::optional<Color>(Color::clearColor()) : bg);
        chart.leftAxis().axisMinimum = minValue_;
        chart.leftAxis().axisMaximum = maxValue_;
        const bool first = i == 0;
        const bool last = i + 1 == n;
        // The outer edges of the row have no neighbour to overlap, so they get no inset.
        container.setLeftInset(first ? 0 : gap * kColumnWidth);
        container.setRightInset(last ? 0 : gap * kColumnWidth);
        container.setData(batches[i]);
        const double e = static_cast<double>(maxEntryCount(batches[i]));
        // A batch before the last one can be short of points on its right side. With a gap of 1
        // the limit is 12 entries: 10 entries give a right inset of 2 - 10 + 9 = 1 column, 9
        // entries give 2 columns, and 11 give none.
        if (!last && e < 2 * gap + 10) {
            if (!first) {
                container.setRightInset(std::max(2 * gap - e + 9, 0.0) * kColumnWidth);
            } else {
                chart.xAxis().axisMinimum -= halfStep;
            }
        } else {
            // Half a step of room is added before the first column, and after the last one when
            // there is more than one batch. Inner edges get none, because the neighbouring chart
            // continues there.
            if (first) chart.xAxis().axisMinimum -= halfStep;
            if (last && !first) chart.xAxis().axisMaximum += halfStep;
        }
        applyLimitLines(chart);
    }
    rebuildDots();
}

// Dots are removed and added again rather than reused, which keeps them above containers that a
// reload has just added. Their order follows the data sets, and layoutSubviews pairs the two by
// index.
void KLVLineChartView::rebuildDots() {
    for (const auto& dot : dotViews_) dot->removeFromSuperview();
    dotViews_.clear();
    if (!viewModel_) return;
    for (const auto& set : viewModel_->dataSets) {
        auto dot = std::make_shared<View>();
        dot->setFrame(Rect(0, 0, 8, 8));
        dot->setBackgroundColor(set->lineColor ? std::optional<Color>(*set->lineColor) : std::nullopt);
        addSubview(dot);
        dotViews_.push_back(dot);
    }
}

void KLVLineChartView::layoutSubviews() {
    View::layoutSubviews();
    const Rect b = bounds();
    // lastWidth_ starts at -1, so the first layout gets past this test even without a reload.
    if (b.width() == lastWidth_ && !needReloadChartViews_) return;
    if (needReloadChartViews_) reloadChartViews();

    const double w = style_ ? style_->leftLegendWidth : 0;
    const double gap = combinedDataBuilder_.overlayGap;
    double x = 0;
    for (std::size_t i = 0; i < chartViews_.size(); ++i) {
        // 320 points are ten columns. With a legend width of 16 the first container is 304 wide
        // and the middle ones 288, so each seam falls on the centre of a column. A last batch of 6
        // entries with a gap of 1 is 5 * 32 - 16 = 144 wide. A single batch counts as the first.
        double width = 320 - 2 * w;
        if (i == 0) {
            width = 320 - w;
        } else if (i + 1 == chartViews_.size()) {
            width = (static_cast<double>(maxEntryCount(chartViews_[i]->data())) - gap) * kColumnWidth - w;
        }
        chartViews_[i]->setFrame(Rect(x, 0, width, b.height()));
        x += width;
    }

    if (viewModel_) {
        const std::vector<double> xs = viewModel_->xValues();
        const double span = maxValue_ - minValue_;
        for (std::size_t i = 0; i < dotViews_.size() && i < viewModel_->dataSets.size(); ++i) {
            const auto& values = viewModel_->dataSets[i]->values;
            auto& dot = *dotViews_[i];
            // A line that ends in a gap has no end dot.
            if (values.empty() || span == 0 || !std::isfinite(values.back()->y())) {
                dot.setHidden(true);
                continue;
            }
            dot.setHidden(false);
            // The line's points are taken to fill consecutive columns from its first x, which must
            // equal an entry of xs exactly; otherwise the line counts from column 0. Five values
            // starting at the third x end in column 2 + 5 - 1 = 6.
            const auto found = std::find(xs.begin(), xs.end(), values.front()->x());
            const double start = found == xs.end() ? 0 : static_cast<double>(found - xs.begin());
            const double k = start + static_cast<double>(values.size()) - 1;
            // The 4 is half the dot's size and centres it on the point. In a range of 0 to 10 and
            // a height of 100, the value 5 lies at 50 and the dot starts at 46.
            const double y = (maxValue_ - values.back()->y()) * b.height() / span - 4;
            dot.setFrame(Rect(kColumnWidth * k + w - 4, y, 8, 8));
            dot.layer().setCornerRadius(4);
        }
    }

    lastWidth_ = b.width();
    needReloadChartViews_ = false;
    if (bgImageView_ && style_) {
        const auto& in = style_->chartBgInsets;
        bgImageView_->setFrame(Rect(b.origin.x + in.left, b.origin.y + in.top, b.width() - in.left - in.right,
                                    b.height() - in.top - in.bottom));
    }
}

}  // namespace kelvra

namespace kelvra {

// Images are keyed by a point's position in its own line, not by its x value. The old ones must
// leave the view tree before the maps are cleared, as the maps are how they are found.
void KLVLineChartCellMarkersView::setViewModel(KLVLineChartViewModelPtr viewModel) {
    if (viewModel == viewModel_) return;
    viewModel_ = std::move(viewModel);
    for (auto* markers : {&upper_, &lower_}) {
        for (const auto& [index, view] : *markers) view->removeFromSuperview();
        markers->clear();
    }
    if (viewModel_) {
        for (const auto& set : viewModel_->dataSets) {
            for (std::size_t i = 0; i < set->values.size(); ++i) {
                const auto& meta = set->values[i]->meta();
                if (!meta) continue;
                // A later line replaces an earlier line's image at the same column.
                if (meta->topImage) {
                    auto view = std::make_shared<ImageView>();
                    view->setImage(*meta->topImage);
                    upper_[i] = view;
                }
                if (meta->bottomImage) {
                    auto view = std::make_shared<ImageView>();
                    view->setImage(*meta->bottomImage);
                    lower_[i] = view;
                }
            }
        }
    }
    // Views are added only once the maps are final, so an image replaced by a later line never
    // enters the view tree.
    for (const auto& [index, view] : upper_) addSubview(view);
    for (const auto& [index, view] : lower_) addSubview(view);
    setNeedsLayout();
}

void KLVLineChartCellMarkersView::setMinMax(double minValue, double maxValue) {
    minValue_ = minValue;
    maxValue_ = maxValue;
    setNeedsLayout();
}

// The sign c picks the side of the point: -1 puts the image's bottom 3 points above it, +1 its top
// 3 points below. With the point at 50 and an image 20 high, the tops are 27 and 53.
void KLVLineChartCellMarkersView::layoutMarkers(const std::map<std::size_t, std::shared_ptr<ImageView>>& markers,
                                                double c) {
    if (!viewModel_ || viewModel_->dataSets.empty()) return;
    const auto& anchorLine = viewModel_->dataSets.front()->values;
    const double H = bounds().height();
    const double span = maxValue_ - minValue_;
    for (const auto& [index, view] : markers) {
        // Without a point of the first line the image keeps its frame.
        if (index >= anchorLine.size() || span == 0) continue;
        const double ax = KLVLineChartView::kColumnWidth * static_cast<double>(index);
        const double ay = (maxValue_ - anchorLine[index]->y()) / span * H;
        const Size s = view->sizeThatFits(bounds().size);
        const double top = ay - s.height / 2 + c * s.height / 2 + 3 * c;
        view->setFrame(Rect(ax - s.width / 2, top, s.width, s.height));
        // Touching the top edge is allowed, but touching the bottom edge already hides the image.
        view->setHidden(top < 0 || top + s.height >= H);
    }
}

void KLVLineChartCellMarkersView::layoutSubviews() {
    View::layoutSubviews();
    layoutMarkers(upper_, -1);
    layoutMarkers(lower_, +1);
}

}  // namespace kelvra
