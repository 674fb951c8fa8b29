#pragma once
// The scrolling forecast grid of the spot screen: one column per time step in a horizontal scroll
// view, the day headers above them, the tide strip and the full-width chart cells, a legend on
// the left that is either collapsed to a narrow compact legend or expanded to the detailed one, a
// column selection marker and the one-hour / three-hour period button.
//
// Geometry: W_L is the detailed legend's width, M the left margin kept for the compact legend, c
// the column width, x_o the horizontal content offset, W_c the content width (c x columns + W_L)
// and W_s the scroll view's width. Columns and day headers sit in the content shifted right by W_L.
//
// Only columns in the visible range may draw, once per visit; the end of a drag snaps so that a
// column edge meets the left margin; the visible range is reported as fractions of the scrollable
// width. Every scroll posts kWindTableViewDidScroll with x_o + M. Main thread only.

#include <memory>
#include <limits>
#include <optional>
#include <vector>

#include "app/charts/line_chart_cell.h"
#include "app/table/klv_table_text_legend.h"
#include "app/table/klv_wind_table_day_view.h"
#include "app/table/view/klv_wind_table_column.h"
#include "app/table/klv_wind_table_value_rows.h"
#include "app/table/legend/klv_wind_table_legend_overlay_view.h"
#include "app/table/legend/klv_wind_table_legend_view_model.h"
#include "app/table/tide/klv_tide_view.h"
#include "platform/foundation/timer.h"
#include "platform/ui/blur_view.h"
#include "platform/ui/button.h"
#include "platform/ui/scroll_view.h"

namespace kelvra {

class KLVColorTheme;

class KLVWindTableView;
class UserDefaults;

class KLVWindTableViewDelegate {
public:
    virtual ~KLVWindTableViewDelegate() = default;
    // The visible range changed: fractions of the scrollable width, never negative.
    virtual void windTableViewDidScrollToPosition(KLVWindTableView& view, double from, double to) = 0;
    virtual void windTableViewDidSelectColumnWithIndex(KLVWindTableView& view, long index) = 0;
    // The selected column (its tag) was tapped again.
    virtual void windTableViewDidDeselectColumnWithIndex(KLVWindTableView& view, long index) = 0;
    // A delegate that does not care about the period button keeps the empty default.
    virtual void windTableViewDidPressOnPeriodButton(KLVWindTableView& /*view*/) {}
};

class KLVWindTableView : public View {
public:
    // The user-defaults key of the hidden compact legend.
    static constexpr const char* kSmallLegendHiddenKey = "small_legend_hidden";
    static constexpr long kNotFound = std::numeric_limits<long>::max();

    // `defaults` nullptr: the standard user defaults.
    explicit KLVWindTableView(const Rect& frame = Rect(), const UserDefaults* defaults = nullptr);
    ~KLVWindTableView() override;

    std::shared_ptr<KLVWindTableViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KLVWindTableViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // --- Loading.
    void setColumns(const std::vector<std::shared_ptr<KLVWindTableColumn>>& columns,
                    std::shared_ptr<KLVWindTableLegendViewModel> legendViewModel);
    const std::vector<std::shared_ptr<KLVWindTableColumn>>& columns() const { return columns_; }
    void setDayViews(const std::vector<std::shared_ptr<KLVWindTableDayView>>& dayViews);
    const std::vector<std::shared_ptr<KLVWindTableDayView>>& dayViews() const { return dayViews_; }
    void setTideView(std::shared_ptr<KLVTideView> tideView);
    const std::shared_ptr<KLVTideView>& tideView() const { return tideView_; }
    void setLegendViewModel(std::shared_ptr<KLVWindTableLegendViewModel> legendViewModel);
    const std::shared_ptr<KLVWindTableLegendViewModel>& legendViewModel() const { return legendViewModel_; }

    // --- Period button.
    unsigned long period() const { return period_; }
    void setPeriod(unsigned long period);
    bool availableChangePeriod() const { return availableChangePeriod_; }
    void setAvailableChangePeriod(bool available);

    // --- Scrolling.
    // Scrolls so that the column nearest to the fraction p of the scrollable width meets the left
    // margin, never past the end; reports the position at once.
    void scrollToPositionPercent(double percent, bool animated = false);
    Point contentOffset() const;
    void setContentOffset(Point offset);
    bool isScollEnabled() const { return isScollEnabled_; }
    void setIsScollEnabled(bool enabled);

    // --- Legend.
    bool isExpanded() const { return isExpanded_; }
    void setIsExpanded(bool expanded, bool animated);
    bool isAnimation() const { return isAnimation_; }
    bool leftLegendVisible() const { return leftLegendVisible_; }
    bool smallLegendHidden() const { return smallLegendHidden_; }

    // --- Taps (in the view's coordinates); public so that hosts and tests can drive them.
    void didTap(Point point);
    // A tap on either legend; `ended` is whether the recogniser reached its ended state.
    void didTapOnLegend(bool ended);
    void didPressOnPeriodButton();

    // --- Scroll view events (the table view is its scroll view's delegate).
    void scrollViewDidScroll();
    void scrollViewWillBeginDragging();
    // Changes `target` so that a drag ends on the legend's two rests or on a column edge.
    void scrollViewWillEndDragging(Point velocity, Point& target);

    // --- State, for hosts and tests.
    const std::shared_ptr<ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<View>& legendViewLeft() const { return legendViewLeft_; }
    const std::shared_ptr<KLVWindTableLegendOverlayView>& legendOverlayView() const { return legendOverlayView_; }
    const std::shared_ptr<BlurView>& legendOverlayBlurView() const { return legendOverlayBlurView_; }
    const std::shared_ptr<KlvTableTextLegendView>& legendTextBlocksView() const { return legendTextBlocksView_; }
    const std::shared_ptr<KLVWindTableOverlayView>& overlayView() const { return overlayView_; }
    const std::shared_ptr<KLVWindTableColumnSelectionView>& selectionView() const { return selectionView_; }
    const std::vector<std::shared_ptr<KLVLineChartCell>>& fullWidthCells() const { return fullWidthCells_; }
    const std::shared_ptr<Button>& periodButton() const { return periodButton_; }
    // The selected column; it may belong to a table loaded before.
    std::shared_ptr<KLVWindTableColumn> selectedColumn() const { return selectedColumn_.lock(); }
    double columnWidth() const { return columnWidth_; }
    double leftMargin() const { return leftMargin_; }
    const EdgeInsets& overlayInsets() const { return overlayInsets_; }
    Point lastTouchedPoint() const { return lastTouchedPoint_; }
    // The column index of a content x: the not-found value without columns.
    long columnIndexForX(double x) const;

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVWindTableView"; }

private:
    class ScrollDelegate;

    double legendWidth() const;
    void layoutContentAndLegend();
    void placeContentBesideLegend();
    double offsetForPercent(double percent) const;
    void restoreProgrammaticPosition();
    void layoutCompactLegend();
    void drawVisibleCells();
    void notifyAboutScroll();
    void updateSelectionView();
    void notifyDidSelectIndex(long index);
    void animatedChangeLegend();
    void updateButtonIcon();
    void layoutPeriodButton();
    std::shared_ptr<KLVWindTableLegendOverlayView> makeLegendOverlay(bool small);

    std::weak_ptr<KLVWindTableViewDelegate> delegate_;
    std::shared_ptr<ScrollDelegate> scrollDelegate_;
    std::shared_ptr<ScrollView> scrollView_;
    std::vector<std::shared_ptr<KLVWindTableColumn>> columns_;
    std::vector<std::shared_ptr<KLVWindTableColumn>> columnsToDraw_;
    std::vector<std::shared_ptr<KLVWindTableDayView>> dayViews_;
    std::shared_ptr<KLVTideView> tideView_;
    std::vector<std::shared_ptr<KLVLineChartCell>> fullWidthCells_;
    std::shared_ptr<KLVWindTableLegendViewModel> legendViewModel_;
    std::shared_ptr<View> legendViewLeft_;
    std::shared_ptr<KLVWindTableLegendOverlayView> legendOverlayView_;
    std::shared_ptr<BlurView> legendOverlayBlurView_;
    // The colour theme the legend overlay and the period button were made in.
    std::shared_ptr<const KLVColorTheme> legendTheme_;
    std::shared_ptr<KlvTableTextLegendView> legendTextBlocksView_;
    std::shared_ptr<KLVWindTableOverlayView> overlayView_;
    std::shared_ptr<KLVWindTableColumnSelectionView> selectionView_;
    std::weak_ptr<KLVWindTableColumn> selectedColumn_;
    std::shared_ptr<Button> periodButton_;
    std::shared_ptr<Timer> pendingScrollHandling_;
    double columnWidth_ = 32;
    double leftMargin_ = 45;
    EdgeInsets overlayInsets_;
    unsigned long period_ = 0;
    bool availableChangePeriod_ = false;
    bool isScollEnabled_ = true;
    bool isExpanded_ = false;
    bool isAnimation_ = false;
    bool leftLegendVisible_ = false;
    bool smallLegendHidden_ = false;
    bool notifyAboutScrollAfterLayout_ = false;
    // Inside a layout pass: the scroll events it causes leave the drawing to its end.
    bool drawingDeferred_ = false;
    Point lastTouchedPoint_;
    Point scrollBeganDraggingContentOffset_;
    // The legend width and margin the scroll content was placed for; a layout that measures the
    // legend otherwise (a table loaded before the view had its size) places the content again.
    double placedLegendWidth_ = 0;
    double placedMargin_ = 0;
    // Where the program last put the content (a load or a scroll to a position) and the geometry it
    // was computed for. Until the user drags, a layout that changes that geometry puts the content
    // there again, so that a column edge still meets the margin.
    struct ProgrammaticPosition {
        std::optional<double> percent;  // none: where a load leaves it, the legend collapsed to the margin
        double legendWidth = 0;
        double margin = 0;
        double contentWidth = 0;
        double boundsWidth = 0;
    };
    std::optional<ProgrammaticPosition> programmaticPosition_;
};

}  // namespace kelvra
