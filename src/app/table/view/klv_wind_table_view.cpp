/*
 * Shows a horizontally scrolling table whose content starts with a detailed legend that gives way
 * to a compact one at the left edge. setColumns builds the content, layoutSubviews measures and
 * places it, and scrollViewDidScroll derives legend fade, overlay, drawn columns and selection
 * from the offset. They share leftMargin_, the width kept for the compact legend, and
 * legendWidth(), that of the detailed one; a content x is a view x plus the scroll offset. Day
 * views belong before setColumns, which shifts them past the legend, and a tide view after it, as
 * its frame comes from the columns and the content width.
 */
#include "app/table/view/klv_wind_table_view.h"

#include <algorithm>
#include <cmath>

#include "app/analytics/klv_both_loggers.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/style_values.h"
#include "app/styles/wind_table_legend_row_cell_style.h"
#include "app/table/klv_wind_table_row_drawing.h"
#include "app/ui_foundation/view_helpers.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/gesture_recognizer.h"

namespace kelvra {
namespace {

// Both periods are in seconds; updateButtonIcon has an icon for these two values and clears it for
// others.
constexpr double kPeriodHour = 3600;
constexpr double kPeriodThreeHours = 10800;

BlurView::Style blurStyleOfTheme() {
    const auto theme = KLVAppTheme::colorTheme();
    switch (theme ? theme->blurEffectStyle : KLVBlurEffectStyle::ExtraLight) {
        case KLVBlurEffectStyle::Light: return BlurView::Style::Light;
        case KLVBlurEffectStyle::Dark: return BlurView::Style::Dark;
        default: return BlurView::Style::ExtraLight;
    }
}

}  // namespace

// Forwards the scroll view's events; owned by the table view, so it never outlives it.
class KLVWindTableView::ScrollDelegate : public ScrollViewDelegate {
public:
    explicit ScrollDelegate(KLVWindTableView& owner) : owner_(owner) {}
    void scrollViewDidScroll(ScrollView&) override { owner_.scrollViewDidScroll(); }
    void scrollViewWillBeginDragging(ScrollView&) override { owner_.scrollViewWillBeginDragging(); }
    void scrollViewWillEndDragging(ScrollView&, Point velocity, Point& target) override {
        owner_.scrollViewWillEndDragging(velocity, target);
    }
    // Runs the ordinary scroll handling again after the last movement, which gives its branch for
    // a resting table, the one that lines the marker up with a column, a chance to run.
    void scrollViewDidEndDecelerating(ScrollView&) override { owner_.scrollViewDidScroll(); }

private:
    KLVWindTableView& owner_;
};

KLVWindTableView::KLVWindTableView(const Rect& frame, const UserDefaults* defaults) : View(frame) {
    // Without a defaults object the standard one is read, and without a stored value the compact
    // legend is shown. The value is read here once; scrollViewDidScroll can later clear the flag,
    // in memory.
    smallLegendHidden_ = (defaults ? *defaults : UserDefaults::standard()).boolValue(kSmallLegendHiddenKey).value_or(false);
    setBackgroundColor(std::nullopt);
    setOpaque(false);

    scrollDelegate_ = std::make_shared<ScrollDelegate>(*this);
    scrollView_ = View::create<ScrollView>(bounds());
    scrollView_->setContentSize(Size(1, 1));
    scrollView_->setDecelerationRate(ScrollView::kDecelerationRateFast);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setContentInsetAdjustmentBehavior(ContentInsetAdjustmentBehavior::Never);
    scrollView_->setDelegate(scrollDelegate_);
    addSubview(scrollView_);

    addGestureRecognizer(std::make_shared<TapGestureRecognizer>(
        [this](GestureRecognizer& recognizer) { didTap(recognizer.locationInView(this)); }));

    // Added after the scroll view and before the button: later subviews lie above earlier ones, so
    // the marker covers the columns but not the button.
    selectionView_ = View::create<KLVWindTableColumnSelectionView>();
    selectionView_->setHidden(true);
    addSubview(selectionView_);

    periodButton_ = Button::withType(Button::Type::Custom);
    periodButton_->setFrame(Rect(0, 5, 40, 40));
    periodButton_->addAction([this](Control&, unsigned) { didPressOnPeriodButton(); }, ControlEvent::TouchUpInside);
    addSubview(periodButton_);
    updateButtonIcon();
}

KLVWindTableView::~KLVWindTableView() {
    // The delayed block holds a weak pointer and would do nothing by now; invalidating it also
    // drops the pending work.
    if (pendingScrollHandling_) pendingScrollHandling_->invalidate();
}

// --- Loading.

void KLVWindTableView::setColumns(const std::vector<std::shared_ptr<KLVWindTableColumn>>& columns,
                                  std::shared_ptr<KLVWindTableLegendViewModel> legendViewModel) {
    // What the previous call added is detached while the fields still name it; once they are
    // overwritten, the superviews would go on showing the old views. Day views are left alone,
    // since setDayViews manages them.
    for (const auto& column : columns_) column->removeFromSuperview();
    for (const auto& cell : fullWidthCells_) cell->removeFromSuperview();
    fullWidthCells_.clear();
    if (legendViewLeft_) legendViewLeft_->removeFromSuperview();
    if (overlayView_) overlayView_->removeFromSuperview();

    // Comes first because it sets leftMargin_ and legendViewModel_, which the rest of this method
    // reads; the parameter itself is moved from here on.
    setLegendViewModel(std::move(legendViewModel));
    columns_ = columns;
    columnsToDraw_ = columns;

    if (columns_.empty()) {
        // A plain view keeps legendViewLeft_ non-null for an empty table, so the code below needs
        // no separate path.
        legendViewLeft_ = View::create();
    } else {
        auto legend = makeLegendOverlay(false);
        auto rows = std::make_shared<KLVWindTableLegendRowsViewModel>();
        if (legendViewModel_) rows->rows = legendViewModel_->detailedRows;
        legend->setViewModel(std::move(rows));
        const Size fit = legend->sizeThatFits(bounds().size);
        legend->setFrame(Rect(0, 0, fit.width, fit.height));
        legendViewLeft_ = legend;
    }

    // A named empty list lets both branches of the conditional refer to an existing vector, and
    // front() is not called on an empty table.
    static const std::vector<std::shared_ptr<KLVWindTableRow>> kNoRows;
    overlayView_ = View::create<KLVWindTableOverlayView>(columns_.empty() ? kNoRows : columns_.front()->rows());
    // Directly above the scroll view, hence below the selection marker and the period button.
    insertSubviewAbove(overlayView_, scrollView_.get());

    const double legendRight = legendViewLeft_->frame().maxX();
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        auto& column = *columns_[i];
        // Columns are expected to share one width: position i is i times the width, and the last
        // value stays in columnWidth_ for all later index arithmetic. With a legend of 120 and a
        // width of 30, column 2 starts at 180.
        columnWidth_ = column.frame().width();
        Rect frame = column.frame();
        frame.origin.x = columnWidth_ * static_cast<double>(i) + legendRight;
        column.setFrame(frame);
        scrollView_->addSubview(columns_[i]);
    }

    addSubview(legendViewLeft_);
    // Recorded before the layout call, which compares them with its own measurement and moves the
    // content again only when the width or the margin differs.
    placedLegendWidth_ = legendRight;
    placedMargin_ = leftMargin_;
    layoutContentAndLegend();

    const double shift = legendWidth();
    for (const auto& day : dayViews_) {
        Rect frame = day->frame();
        // The x a day view was built with is kept once, so reloads shift from it and do not add
        // up: built at 60, it goes to 180 for a legend of 120 and to 200 for one of 140.
        if (!day->builtOriginX) day->builtOriginX = frame.origin.x;
        frame.origin.x = *day->builtOriginX + shift;
        day->setFrame(frame);
    }

    // The legend's width, not its right edge: a legend already scrolled partly away would otherwise
    // open a reloaded table fully expanded.
    scrollView_->setContentOffset(Point(shift - leftMargin_, 0), false);
    // An empty percent marks the opening position, the detailed legend scrolled away up to the
    // margin. The widths it was computed from are stored so that a later layout can tell whether
    // it still holds.
    programmaticPosition_ = ProgrammaticPosition{std::nullopt, shift, leftMargin_, scrollView_->contentSize().width,
                                                 scrollView_->bounds().width()};

    // A second load within the delay replaces the first one's block, so one handling runs for
    // both. The block holds the table weakly because the table may be gone when it fires.
    if (pendingScrollHandling_) pendingScrollHandling_->invalidate();
    std::weak_ptr<View> weakSelf = sharedFromThis();
    pendingScrollHandling_ = dispatchAfter(0.01, MainQueue::shared(), [weakSelf] {
        if (auto self = std::static_pointer_cast<KLVWindTableView>(weakSelf.lock())) self->scrollViewDidScroll();
    });

    if (!columns_.empty()) {
        const double contentWidth = scrollView_->contentSize().width;
        // The first column's rows stand for the whole table: a full-width chart takes its y and
        // height from its row there and spans from the legend's right edge to the end of the
        // content. Being added after the columns, it lies above them.
        for (const auto& row : columns_.front()->rows()) {
            auto* fullWidth = dynamic_cast<KVLWindTableFullwidthRow*>(row.get());
            if (!fullWidth) continue;
            auto cell = std::dynamic_pointer_cast<KLVLineChartCell>(fullWidth->fullWidthView);
            if (!cell) continue;
            cell->superviewLeftMargin = leftMargin_;
            cell->setFrame(Rect(shift, row->frame.minY(), contentWidth - shift, row->frame.height()));
            scrollView_->addSubview(cell);
            fullWidthCells_.push_back(std::move(cell));
        }
    }

    // The legend and overlay added above would otherwise cover these two, and the button must stay
    // reachable for taps.
    if (legendOverlayView_) bringSubviewToFront(legendOverlayView_.get());
    bringSubviewToFront(periodButton_.get());
    setNeedsLayout();
}

void KLVWindTableView::setDayViews(const std::vector<std::shared_ptr<KLVWindTableDayView>>& dayViews) {
    // Compares the pointers in order, so the same view objects in the same order change nothing.
    if (dayViews == dayViews_) return;
    for (const auto& day : dayViews_) day->removeFromSuperview();
    dayViews_ = dayViews;
    for (const auto& day : dayViews_) scrollView_->addSubview(day);
}

void KLVWindTableView::setTideView(std::shared_ptr<KLVTideView> tideView) {
    if (tideView_) {
        // The tiles sit in the scroll view, not in the tide view, so removing the tide view alone
        // would leave them on screen.
        tideView_->removeAllTileViews();
        tideView_->removeFromSuperview();
    }
    tideView_ = std::move(tideView);
    if (!tideView_ || columns_.empty()) return;
    const double legend = legendWidth();
    const double contentWidth = scrollView_->contentSize().width;
    for (const auto& row : columns_.front()->rows()) {
        if (!dynamic_cast<KLVWindTableTideRow*>(row.get())) continue;
        const Rect frame(legend, row->frame.minY(), contentWidth - legend, row->frame.height());
        tideView_->setFrame(frame);
        tideView_->showTideViewInView(*scrollView_, frame);
    }
    tideView_->setLegendEdge(scrollView_->contentOffset().x + (isExpanded_ ? legend : leftMargin_));
}

void KLVWindTableView::setLegendViewModel(std::shared_ptr<KLVWindTableLegendViewModel> legendViewModel) {
    // With the same model and a legend already made, the rows, the text legend and leftMargin_
    // stay as they are.
    if (legendViewModel == legendViewModel_ && legendOverlayView_) return;
    legendViewModel_ = std::move(legendViewModel);
    // A switch of the colour theme rebuilds the table's rows: the legend is made again in the new colours.
    const auto theme = KLVAppTheme::colorTheme();
    if (legendOverlayView_ && legendTheme_ != theme) {
        legendOverlayBlurView_->removeFromSuperview();
        legendOverlayView_->removeFromSuperview();
        legendOverlayBlurView_.reset();
        legendOverlayView_.reset();
        updateButtonIcon();
    }
    legendTheme_ = theme;
    if (!legendOverlayView_) {
        legendOverlayBlurView_ = View::create<BlurView>(blurStyleOfTheme());
        legendOverlayView_ = makeLegendOverlay(true);
        addSubview(legendOverlayBlurView_);
        addSubview(legendOverlayView_);
    }
    // The text legend takes its rows in its constructor, so a new model means a new view. While
    // one exists, layoutContentAndLegend keeps the compact overlay hidden.
    if (legendTextBlocksView_) legendTextBlocksView_->removeFromSuperview();
    legendTextBlocksView_.reset();
    if (legendViewModel_ && !legendViewModel_->textLegendRows.empty()) {
        legendTextBlocksView_ = std::make_shared<KlvTableTextLegendView>(legendViewModel_->textLegendRows);
        addSubview(legendTextBlocksView_);
    }
    auto rows = std::make_shared<KLVWindTableLegendRowsViewModel>();
    if (legendViewModel_) rows->rows = legendViewModel_->compactRows;
    legendOverlayView_->setViewModel(std::move(rows));
    // At least 32 wide while shown: a fitting width of 27 gives 32, one of 41 stays 41. A hidden
    // legend gives 0, which other methods treat as having no compact legend. layoutSubviews
    // repeats this with the final size.
    leftMargin_ = smallLegendHidden_ ? 0 : std::max(32.0, legendOverlayView_->sizeThatFits(bounds().size).width);
}

std::shared_ptr<KLVWindTableLegendOverlayView> KLVWindTableView::makeLegendOverlay(bool small) {
    auto legend = View::create<KLVWindTableLegendOverlayView>();
    legend->setStyle(small ? KLVWindTableLegendRowCellStyle::smallLegend() : KLVWindTableLegendRowCellStyle::detailedLegend());
    legend->setBackgroundColor(table_drawing::themeColor(&KLVColorTheme::mainBgColor, Color::blackColor()));
    legend->setIsSmall(small);
    // Both legends get the same tap handling, so didTapOnLegend decides from the table's state and
    // not from which legend was hit.
    legend->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& recognizer) {
        didTapOnLegend(recognizer.state() == GestureRecognizerState::Ended);
    }));
    return legend;
}

// --- Period button.

void KLVWindTableView::setPeriod(unsigned long period) {
    if (period == period_) return;
    period_ = period;
    updateButtonIcon();
}

void KLVWindTableView::setAvailableChangePeriod(bool available) {
    if (available == availableChangePeriod_) return;
    availableChangePeriod_ = available;
    updateButtonIcon();
}

void KLVWindTableView::updateButtonIcon() {
    const auto tint = table_drawing::themeColorRef(&KLVColorTheme::mainTintColor);
    // Stays empty for a period other than the two known ones, which clears the button's image. The
    // tint is read from the theme on each call, so a theme change needs another call to show.
    std::optional<Image> image;
    if (period_ == kPeriodThreeHours) {
        image = imageNamed("spot_details_period_3h", tint);
    } else if (period_ == kPeriodHour) {
        image = imageNamed("spot_details_period_1h", tint);
    }
    periodButton_->setImage(image, ControlState::Normal);
    periodButton_->setEnabled(availableChangePeriod_);
}

void KLVWindTableView::layoutPeriodButton() {
    Rect frame = periodButton_->frame();
    const double w = frame.width();
    const double wl = legendWidth();
    const double m = leftMargin_;
    if (isExpanded_) {
        // Centres the button in the last m points of the detailed legend: with wl 200, m 50 and w
        // 40 it gets x 155, so its centre is at 175.
        frame.origin.x = (wl - w) - (m / 2 - w / 2);
    } else {
        const double xo = scrollView_->contentOffset().x;
        // Same place at offset 0, then the button moves left with the content until it is centred
        // in the compact legend. With wl 200, m 50 and w 40, offset 0 gives 155, offset 100 gives
        // 55, and from 150 on it stays at 5.
        frame.origin.x = (m / 2 - w / 2) + std::min(wl - m, std::max(wl - m - xo, 0.0));
    }
    periodButton_->setFrame(frame);
}

void KLVWindTableView::didPressOnPeriodButton() {
    if (auto d = delegate()) d->windTableViewDidPressOnPeriodButton(*this);
}

// --- Scrolling.

Point KLVWindTableView::contentOffset() const { return scrollView_->contentOffset(); }

void KLVWindTableView::setContentOffset(Point offset) {
    // An explicit offset replaces the remembered position; otherwise the next layout with changed
    // widths would move the content back.
    programmaticPosition_.reset();
    scrollView_->setContentOffset(offset, false);
}

void KLVWindTableView::setIsScollEnabled(bool enabled) {
    // The flag also gates scrollViewDidScroll, which returns at once while scrolling is disabled.
    isScollEnabled_ = enabled;
    scrollView_->setScrollEnabled(enabled);
}

// Takes a fraction from 0 to 1 and returns the offset that puts the nearest column edge at the
// compact legend's right edge, but no further than the end of the content. With legend 120, margin
// 40, columns of 30 and content 1320, 0.26 is 10.4 columns, rounds to 10 and gives 300 + 120 - 40
// = 380. columnWidth_ is a divisor, so columns must be set first.
double KLVWindTableView::offsetForPercent(double percent) const {
    const double c = columnWidth_;
    const double wl = legendWidth();
    const double wc = scrollView_->contentSize().width;
    const double x = c * std::round((wc - wl) * percent / c) + wl - leftMargin_;
    return std::min(x, wc - scrollView_->bounds().width());
}

void KLVWindTableView::scrollToPositionPercent(double percent, bool animated) {
    const double x = offsetForPercent(percent);
    scrollView_->setContentOffset(Point(x, scrollView_->contentOffset().y), animated);
    // Stores the fraction with the widths used, so restoreProgrammaticPosition can compute the
    // offset anew if a layout changes them.
    programmaticPosition_ = ProgrammaticPosition{percent, legendWidth(), leftMargin_, scrollView_->contentSize().width,
                                                 scrollView_->bounds().width()};
    // Reports the position now and once more after the next layout, when the widths behind the
    // fractions may have changed.
    notifyAboutScrollAfterLayout_ = true;
    notifyAboutScroll();
}

void KLVWindTableView::scrollViewWillBeginDragging() {
    scrollBeganDraggingContentOffset_ = scrollView_->contentOffset();
    // From here the user decides the position, so a later layout must not restore the programmatic
    // one.
    programmaticPosition_.reset();
}

// Changes where the movement will come to rest so that it ends on an edge. With wl 120 and m 40, d
// is 80: a target of 30 goes to 0 with the detailed legend in full, and 50 goes to 80 with the
// legend just scrolled away.
void KLVWindTableView::scrollViewWillEndDragging(Point /*velocity*/, Point& target) {
    const double wl = legendWidth();
    const double m = leftMargin_;
    const double c = columnWidth_;
    const double d = wl - m;
    const double t = target.x;
    if (t > 0 && t < d / 2) {
        target.x = 0;
    } else if (t >= d / 2 && t < d) {
        target.x = d;
    } else if (t == 0) {
        // The legend stays fully shown.
    } else {
        // Puts the nearest column edge at the margin: with wl 120, m 40 and columns of 30, a
        // target of 210 becomes 200 and 217 becomes 230. A target of 0 must not get here, as it
        // would round to -10.
        target.x = wl + c * std::round((m + t - wl) / c) - m;
    }
}

// Brings everything that depends on the offset up to date. It runs for scroll events, from
// layoutSubviews and from the delayed block in setColumns, so it must give the same result when
// repeated at an unchanged offset.
void KLVWindTableView::scrollViewDidScroll() {
    if (!isScollEnabled_) return;
    const double xo = scrollView_->contentOffset().x;
    const double m = leftMargin_;
    const double wl = legendWidth();
    const bool dragging = scrollView_->isDragging();
    const bool decelerating = scrollView_->isDecelerating();

    // An expanded legend collapses once a drag has moved the content by a full margin from where
    // it began; smaller movements leave it open.
    if (isExpanded_ && dragging && !decelerating && xo >= scrollBeganDraggingContentOffset_.x + m) {
        setIsExpanded(false, true);
    }

    postWindTableViewDidScroll(xo + m);
    if (tideView_) tideView_->setLegendEdge(xo + (isExpanded_ ? wl : m));
    drawVisibleCells();

    // The overlay does not scroll, so its left edge is set from the legend's right edge on screen
    // and never goes below the margin.
    overlayInsets_.left = std::max(m, std::max(legendViewLeft_ ? legendViewLeft_->frame().maxX() : 0.0, 0.0));
    if (overlayView_) {
        const Rect scroll = scrollView_->frame();
        overlayView_->setFrame(Rect(overlayInsets_.left, scroll.minY(),
                                    scroll.width() - overlayInsets_.left - overlayInsets_.right, scroll.height()));
    }

    // Movement by the user is reported from here; programmatic moves report through
    // scrollToPositionPercent or the flag read in layoutSubviews.
    if (dragging || decelerating) notifyAboutScroll();

    if (!selectionView_->isHidden()) {
        if (!dragging && !decelerating) updateSelectionView();
        // The marker stays put in the view while the columns pass under it, so its middle plus the
        // offset gives the column now selected. Comparing with selectedColumn_ limits the reports
        // to changes of column.
        const long index = columnIndexForX(selectionView_->frame().midX() + xo);
        if (index != kNotFound) {
            const auto& column = columns_[static_cast<std::size_t>(index)];
                    if (column != selectedColumn_.lock()) {
                selectedColumn_ = column;
                notifyDidSelectIndex(index);
            }
        }
    }

    // Fades between the legends over the last margin's width of travel; k is the detailed legend's
    // alpha. With wl 120 and m 40, offsets up to 40 give 1, 60 gives 0.5 and 80 gives 0. A running
    // expand or collapse sets these alphas itself, so it is left alone.
    if (!isExpanded_ && !isAnimation_ && legendViewLeft_) {
        // Without a margin the compact legend is gone: the detailed legend shows while any of it is
        // on screen.
        const double k = m > 0 ? std::clamp((wl - m - xo) / m, 0.0, 1.0) : (xo < wl ? 1.0 : 0.0);
        if (legendOverlayView_) legendOverlayView_->setAlpha(1 - k);
        if (legendOverlayBlurView_) legendOverlayBlurView_->setAlpha(1 - k);
        legendViewLeft_->setAlpha(k);
        Rect frame = legendViewLeft_->frame();
        // The legend moves left with the content but does not follow it to the right when the
        // offset is negative.
        frame.origin.x = std::min(-xo, 0.0);
        legendViewLeft_->setFrame(frame);
        layoutPeriodButton();
    }

    // Acts on the change from not visible to visible, so staying at the left edge logs once.
    // Coming back here also brings a hidden compact legend back; the layout then computes
    // leftMargin_ again.
    if (!leftLegendVisible_ && xo <= m) {
        const std::string event = "spot_details_legend_shown_left";
        KLVLogEventOnBothLoggers(event);
        if (smallLegendHidden_) {
            smallLegendHidden_ = false;
            setNeedsLayout();
        }
    }
    leftLegendVisible_ = xo <= m;

    // The label column stays opaque wherever the table is scrolled: the hours passing under it
    // would otherwise show through its labels as ghost digits.
    if (legendOverlayBlurView_) legendOverlayBlurView_->setHidden(true);
    if (legendOverlayView_) {
        legendOverlayView_->setBackgroundColor(table_drawing::themeColor(&KLVColorTheme::mainBgColor, Color::blackColor()));
    }
}

// Asks for drawing of columns that touch the visible range and have not drawn yet. A drawn column
// is skipped and keeps its permission even off screen, so scrolling back costs no new drawing. An
// undrawn one outside the range loses its permission.
void KLVWindTableView::drawVisibleCells() {
    if (drawingDeferred_) return;
    const double xo = scrollView_->contentOffset().x;
    const double ws = scrollView_->bounds().width();
    for (const auto& column : columnsToDraw_) {
        if (column->canDraw && column->drawn) continue;
        const Rect frame = column->frame();
        if (frame.minX() > xo + ws || frame.maxX() < xo) {
            column->canDraw = false;
        } else {
            column->requestDraw();
        }
    }
}

void KLVWindTableView::notifyAboutScroll() {
    const double xo = scrollView_->contentOffset().x;
    const double wl = legendWidth();
    const double s = scrollView_->contentSize().width - wl;
    const double from = s > 0 ? std::max((xo - wl + leftMargin_) / s, 0.0) : 0.0;
    double to = s != 0 ? (xo + scrollView_->bounds().width() - wl) / s : 0.0;
    if (to < 0) to = 0;
    if (auto d = delegate()) d->windTableViewDidScrollToPosition(*this, from, to);
}

// --- Taps and selection.

long KLVWindTableView::columnIndexForX(double x) const {
    if (columns_.empty()) return kNotFound;
    // Takes a content x: with legend 120 and columns of 30, 200 falls in column 2. Positions over
    // the legend give column 0 and those past the end give the last one, so kNotFound means there
    // are no columns.
    const double index = std::floor((x - legendWidth()) / columnWidth_);
    return static_cast<long>(std::clamp(index, 0.0, static_cast<double>(columns_.size() - 1)));
}

void KLVWindTableView::didTap(Point point) {
    lastTouchedPoint_ = point;
    const double xo = scrollView_->contentOffset().x;
    // Ignores taps on the strip kept for the compact legend and on the part of the detailed legend
    // still on screen.
    if (point.x < leftMargin_ || point.x + xo < legendWidth()) return;
    const long index = columnIndexForX(point.x + xo);
    if (index == kNotFound) return;
    const auto& column = columns_[static_cast<std::size_t>(index)];
    // A second tap on the selected column clears the selection. selectedColumn_ is weak, so it
    // does not keep a replaced column alive.
    if (column == selectedColumn_.lock()) {
        if (auto d = delegate()) d->windTableViewDidDeselectColumnWithIndex(*this, column->tag());
        for (const auto& cell : fullWidthCells_) cell->didDeselectRows();
        selectedColumn_.reset();
        selectionView_->setHidden(true);
        return;
    }
    updateSelectionView();
    selectionView_->setHidden(false);
    selectedColumn_ = column;
    notifyDidSelectIndex(index);
}

// Aligns the marker with the column under the last touched point, or with the last fully visible
// one if the touch was beyond it. With legend 120, margin 40, columns of 30, view width 410 and
// offset 380, 12 whole columns fit from column 10, so the last is 21; a touch at 405 hits column
// 22 and the marker goes to 21, at x 370. The touch is stored in view coordinates, so after
// scrolling the same point picks another column.
void KLVWindTableView::updateSelectionView() {
    const float xo = static_cast<float>(scrollView_->contentOffset().x);
    const float wl = static_cast<float>(legendWidth());
    const float m = static_cast<float>(leftMargin_);
    const float c = static_cast<float>(columnWidth_);
    const float base = xo < wl - m ? wl : m;
    const long visible = static_cast<long>(std::floor((static_cast<float>(bounds().width()) - base) / c));
    const long first = static_cast<long>(std::ceil((base + xo - wl) / c));
    const long last = std::min(visible + first - 1, static_cast<long>(columns_.size()) - 1);
    const long tapped = static_cast<long>(std::floor((static_cast<float>(lastTouchedPoint_.x) + xo - wl) / c));
    Rect frame = selectionView_->frame();
    frame.origin.x = legendWidth() + columnWidth_ * static_cast<double>(std::max(std::min(tapped, last), 0L)) -
                     scrollView_->contentOffset().x;
    selectionView_->setFrame(frame);
}

void KLVWindTableView::notifyDidSelectIndex(long index) {
    if (auto d = delegate()) d->windTableViewDidSelectColumnWithIndex(*this, index);
    for (const auto& cell : fullWidthCells_) cell->didSelectRowWithIndex(static_cast<int>(index));
}

// --- Legend.

void KLVWindTableView::didTapOnLegend(bool ended) {
    if (leftLegendVisible_) {
        // With the detailed legend at the left edge, a tap scrolls it away: position 0 puts the
        // first column beside the margin. Elsewhere a finished tap opens or closes the legend over
        // the columns.
        scrollToPositionPercent(0, true);
    } else if (ended) {
        setIsExpanded(!isExpanded_, true);
    }
}

void KLVWindTableView::setIsExpanded(bool expanded, bool animated) {
    if (expanded == isExpanded_) return;
    isExpanded_ = expanded;
    updateButtonIcon();
    if (animated) {
        animatedChangeLegend();
    } else {
        setNeedsLayout();
    }
}

void KLVWindTableView::animatedChangeLegend() {
    // setIsExpanded has already stored the new state, so this reads the direction of the change.
    const bool expanding = isExpanded_;
    const double wl = legendWidth();
    if (expanding) {
        Rect frame = legendViewLeft_->frame();
        // Starts with the detailed legend's right edge on the compact one's: margin 40 and width
        // 120 give x -80. The layout inside the animation then slides it to 0.
        frame.origin.x = leftMargin_ - wl;
        legendViewLeft_->setFrame(frame);
        legendViewLeft_->setAlpha(0.8);
    } else if (legendOverlayView_) {
        for (View* view : {static_cast<View*>(legendOverlayView_.get()), static_cast<View*>(legendOverlayBlurView_.get())}) {
            Rect frame = view->frame();
            // Closing starts with the compact legend at the right edge of the detailed one, from
            // where the layout in the animation takes it to 0.
            frame.origin.x = wl - legendOverlayView_->frame().width();
            view->setFrame(frame);
        }
    }
    // Must be set before the animation block, whose layout runs scrollViewDidScroll; without it
    // that method would overwrite the alphas set here.
    isAnimation_ = true;
    std::weak_ptr<View> weakSelf = sharedFromThis();
    klv_animationWithDuration(
        0.2, expanding ? klv_decelerateTimingFunction() : klv_accelerateTimingFunction(),
        [this, expanding] {
            legendViewLeft_->setAlpha(expanding ? 1 : 0.8);
            const double compactAlpha = expanding ? 0 : 1;
            if (legendOverlayView_) legendOverlayView_->setAlpha(compactAlpha);
            if (legendOverlayBlurView_) legendOverlayBlurView_->setAlpha(compactAlpha);
            setNeedsLayout();
            // Laying out inside the block makes the new frames part of the animation; left to a
            // later pass, they would jump.
            layoutIfNeeded();
            layoutPeriodButton();
        },
        [weakSelf](bool finished) {
            auto self = std::static_pointer_cast<KLVWindTableView>(weakSelf.lock());
            if (!self || !finished) return;
            self->legendViewLeft_->setAlpha(self->isExpanded_ ? 1 : 0);
            self->isAnimation_ = false;
        });
}

// --- Layout.

double KLVWindTableView::legendWidth() const { return legendViewLeft_ ? legendViewLeft_->bounds().width() : 0; }

void KLVWindTableView::layoutContentAndLegend() {
    if (!legendViewLeft_) return;
    const Size fit = legendViewLeft_->sizeThatFits(bounds().size);
    const double wl = fit.width;
    const double height = bounds().height();
    double x = 0;
    if (!isExpanded_) {
        // Follows the scroll but stops with its right edge at the margin: with margin 40 and width
        // 120, x stays between -80 and 0.
        x = std::max(std::min(-scrollView_->contentOffset().x, 0.0), leftMargin_ - wl);
    }
    legendViewLeft_->setFrame(Rect(x, 0, wl, height));
    // Set before the content is placed, because placeContentBesideLegend reads the content width
    // for the charts and the tide strip.
    scrollView_->setContentSize(Size(columnWidth_ * static_cast<double>(columns_.size()) + wl, height));
    if (!columns_.empty() && (wl != placedLegendWidth_ || leftMargin_ != placedMargin_)) placeContentBesideLegend();
    if (legendOverlayView_) legendOverlayView_->setHidden(true);
    if (legendTextBlocksView_) legendTextBlocksView_->applyRotation();
    if (legendOverlayView_ && !legendTextBlocksView_) legendOverlayView_->setHidden(false);
}

// Columns, day headers, full-width cells and the tide strip start at the detailed legend's right
// edge in the scroll content; the legend's width is only known for the view's size.
void KLVWindTableView::placeContentBesideLegend() {
    const double wl = legendWidth();
    placedLegendWidth_ = wl;
    placedMargin_ = leftMargin_;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        Rect frame = columns_[i]->frame();
        frame.origin.x = columnWidth_ * static_cast<double>(i) + wl;
        columns_[i]->setFrame(frame);
    }
    for (const auto& day : dayViews_) {
        // A day view gets its built position in setColumns; one without it has not been shifted
        // yet, so there is no base to place it from.
        if (!day->builtOriginX) continue;
        Rect frame = day->frame();
        frame.origin.x = *day->builtOriginX + wl;
        day->setFrame(frame);
    }
    const double contentWidth = scrollView_->contentSize().width;
    for (const auto& cell : fullWidthCells_) {
        cell->superviewLeftMargin = leftMargin_;
        Rect frame = cell->frame();
        cell->setFrame(Rect(wl, frame.minY(), contentWidth - wl, frame.height()));
    }
    if (tideView_) {
        for (const auto& row : columns_.front()->rows()) {
            if (!dynamic_cast<KLVWindTableTideRow*>(row.get())) continue;
            const Rect frame(wl, row->frame.minY(), contentWidth - wl, row->frame.height());
            tideView_->setFrame(frame);
            tideView_->showTideViewInView(*scrollView_, frame);
        }
    }
}

// After a layout changed what a programmatic position was computed from, puts the content there
// again; a position given as a fraction is reported once more.
void KLVWindTableView::restoreProgrammaticPosition() {
    if (!programmaticPosition_ || columns_.empty()) return;
    auto& at = *programmaticPosition_;
    const double wl = legendWidth();
    const double wc = scrollView_->contentSize().width;
    const double ws = scrollView_->bounds().width();
    // Without this check each layout would set the offset again and interrupt an animated scroll
    // under way.
    if (at.legendWidth == wl && at.margin == leftMargin_ && at.contentWidth == wc && at.boundsWidth == ws) return;
    at.legendWidth = wl;
    at.margin = leftMargin_;
    at.contentWidth = wc;
    at.boundsWidth = ws;
    const double x = at.percent ? offsetForPercent(*at.percent) : wl - leftMargin_;
    scrollView_->setContentOffset(Point(x, scrollView_->contentOffset().y), false);
    if (at.percent) notifyAboutScrollAfterLayout_ = true;
}

void KLVWindTableView::layoutCompactLegend() {
    if (!legendOverlayView_) return;
    // A small legend takes the width kept free for it, 0 when hidden, and not its own fitting
    // width, so it matches what the scroll arithmetic assumes.
    const double w = legendOverlayView_->isSmall() ? leftMargin_ : legendOverlayView_->sizeThatFits(bounds().size).width;
    const double x = isExpanded_ ? legendWidth() - w : 0;
    const Rect frame(x, 0, w, bounds().height());
    legendOverlayView_->setFrame(frame);
    if (legendOverlayBlurView_) legendOverlayBlurView_->setFrame(frame);
    if (legendTextBlocksView_) {
        // The text legend is turned a quarter: its bounds run along the frame's height.
        legendTextBlocksView_->setCenter(frame.center());
        legendTextBlocksView_->setBounds(Rect(0, 0, frame.height(), frame.width()));
        legendTextBlocksView_->setNeedsLayout();
    }
}

void KLVWindTableView::layoutSubviews() {
    View::layoutSubviews();
    // Measured first, for the current size, because the legend frames, offsets and drawn range
    // below all build on the margin.
    leftMargin_ = smallLegendHidden_ ? 0
                                     : std::max(32.0, legendOverlayView_ ? legendOverlayView_->sizeThatFits(bounds().size).width : 0.0);
    scrollView_->setFrame(bounds());
    layoutContentAndLegend();
    // The content may move on the way (a restored position, the scroll handling): the visible
    // columns are drawn once, where it comes to rest.
    const bool insideOuterLayout = drawingDeferred_;
    // The old value is kept because layouts can nest: a legend collapsing in the scroll handling
    // lays the view out again from its animation. The inner pass then leaves drawing deferred and
    // the outer one draws.
    drawingDeferred_ = true;
    restoreProgrammaticPosition();
    scrollViewDidScroll();
    drawingDeferred_ = insideOuterLayout;
    // Called directly because scrollViewDidScroll returns early when scrolling is disabled, and
    // the columns must still be drawn then.
    drawVisibleCells();
    if (notifyAboutScrollAfterLayout_) {
        // Cleared before the report, so a delegate that scrolls to a position in reply can request
        // another one.
        notifyAboutScrollAfterLayout_ = false;
        notifyAboutScroll();
    }
    Rect button = periodButton_->frame();
    periodButton_->setFrame(Rect(button.minX(), 5, 40, 40));
    if (!columns_.empty()) {
        const auto& rows = columns_.front()->rows();
        // The marker begins 2 points above the bottom of the first row and leaves the rest of that
        // row uncovered. Its x is kept, since updateSelectionView sets it.
        const double top = rows.empty() ? 0 : rows.front()->frame.maxY();
        Rect selection = selectionView_->frame();
        selectionView_->setFrame(Rect(selection.minX(), top - 2, columnWidth_, bounds().height() - top));
    }
    layoutCompactLegend();
}

// Ignores the offered size: the width counts the columns without the legend, and the height is the
// first column's bottom edge. An empty table needs no space.
Size KLVWindTableView::sizeThatFits(Size /*size*/) const {
    if (columns_.empty()) return Size(0, 0);
    const Rect first = columns_.front()->frame();
    return Size(first.width() * static_cast<double>(columns_.size()), first.maxY());
}

}  // namespace kelvra
