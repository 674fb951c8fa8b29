#pragma once
// The strip of the wind bar: 60 points high, with a 10-point band near its bottom edge in which
// every time step of the shown page is a short colour gradient, day labels just above the band, a
// white frame over the band marking the part of the page that the table shows, and arrows at
// both ends to step between pages. When a neighbouring page exists, the arrow's area previews the
// nearest tenth of that page. The strip reports touches on the band and arrow taps to its
// delegate and never moves its marker itself: the owner answers with a new range.
//
// KLVWindSummaryBarView draws a row of KLVWindSummaryItemView gradients; KLVWindSummaryDatesView
// places KLVWindSummaryDateItemView day labels (weekday over day of month). Dates are read in a
// GMT calendar: the items carry the spot's wall-clock time. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/spot/forecast/klv_wind_summary.h"
#include "app/styles/wind_bar_cell_style.h"
#include "app/ui_foundation/new_button.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/date_format.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace kelvra {

// A colour scale: a value (speed or precipitation) to its colour; none draws nothing.
using KLVWindSummaryColorSource = std::function<std::optional<Color>(double value)>;
// A change applied to every colour of a band (the paler, darker look of past days).
using KLVWindSummaryColorModifyBlock = std::function<Color(const Color& color)>;

class KLVWindSummaryView;

class KLVWindSummaryViewDelegate {
public:
    virtual ~KLVWindSummaryViewDelegate() = default;
    virtual void summaryViewDidPressOnPrevButton(KLVWindSummaryView& view) = 0;
    virtual void summaryViewDidPressOnNextButton(KLVWindSummaryView& view) = 0;
    // A touch on the band at this fraction of its width.
    virtual void didScrollToPosition(double position) = 0;
    virtual void didStartDragging() = 0;
    virtual void didEndDragging() = 0;
};

// One time step as a gradient from the midpoint with the previous value to the midpoint with the
// next one; a step without a value in the unavailable-data colour, 1 point wider on each side.
class KLVWindSummaryItemView : public View {
public:
    KLVWindSummaryItemView();

    const std::optional<KLVWindSummaryItem>& item() const { return item_; }
    void setItem(std::optional<KLVWindSummaryItem> item);
    void setColorSource(KLVWindSummaryColorSource source);
    void setColorModifyBlock(KLVWindSummaryColorModifyBlock block);

    // The values at the item's left and right edges (an absent neighbour counting as 0); none
    // without a value.
    std::optional<std::pair<double, double>> gradientRange() const;
    // Fills one column per point of `rect`'s width with the colour of the value there.
    void drawSpeedGradientInContext(GraphicsContext& context, const Rect& rect, double fromSpeed, double toSpeed) const;

    void drawRect(const Rect& rect) override;
    std::string debugName() const override { return "KLVWindSummaryItemView"; }

private:
    std::optional<KLVWindSummaryItem> item_;
    KLVWindSummaryColorSource colorSource_;
    KLVWindSummaryColorModifyBlock colorModifyBlock_;
};

class KLVWindSummaryBarView : public View {
public:
    KLVWindSummaryBarView();

    const std::vector<KLVWindSummaryItem>& items() const { return items_; }
    // A different list rebuilds the item views, reusing the old ones in order.
    void setItems(std::vector<KLVWindSummaryItem> items);
    const std::vector<std::shared_ptr<KLVWindSummaryItemView>>& views() const { return views_; }
    void setColorSource(KLVWindSummaryColorSource source);
    const KLVWindSummaryColorModifyBlock& colorModifyBlock() const { return colorModifyBlock_; }
    void setColorModifyBlock(KLVWindSummaryColorModifyBlock block);

    void layoutSubviews() override;
    std::string debugName() const override { return "KLVWindSummaryBarView"; }

private:
    void p_generateBarViews();

    std::vector<KLVWindSummaryItem> items_;
    std::vector<std::shared_ptr<KLVWindSummaryItemView>> views_;
    KLVWindSummaryColorSource colorSource_;
    KLVWindSummaryColorModifyBlock colorModifyBlock_;
};

class KLVWindSummaryDateItemView : public View {
public:
    KLVWindSummaryDateItemView();

    const std::string& dateString() const { return dateString_; }
    void setDateString(std::string text);
    const std::string& weekdayString() const { return weekdayString_; }
    void setWeekdayString(std::string text);
    bool isWeekend() const { return isWeekend_; }
    void setIsWeekend(bool weekend) { isWeekend_ = weekend; }
    const std::shared_ptr<KLVWindBarCellDayStyle>& dayStyle() const { return dayStyle_; }
    void setDayStyle(std::shared_ptr<KLVWindBarCellDayStyle> style);

    const std::shared_ptr<Label>& label1() const { return label1_; }  // the weekday
    const std::shared_ptr<Label>& label2() const { return label2_; }  // the day of the month
    const std::shared_ptr<View>& verticalLine() const { return verticalLine_; }

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVWindSummaryDateItemView"; }

private:
    void p_restyle();

    std::string dateString_;
    std::string weekdayString_;
    bool isWeekend_ = false;
    std::shared_ptr<KLVWindBarCellDayStyle> dayStyle_;
    std::shared_ptr<View> verticalLine_;
    std::shared_ptr<Label> label1_;
    std::shared_ptr<Label> label2_;
};

class KLVWindSummaryDatesView : public View {
public:
    KLVWindSummaryDatesView();

    const std::vector<KLVWindSummaryItem>& items() const { return items_; }
    void setItems(std::vector<KLVWindSummaryItem> items);
    const std::shared_ptr<KLVWindBarCellStyle>& style() const { return style_; }
    void setStyle(std::shared_ptr<KLVWindBarCellStyle> style);
    // The labels shown, left to right.
    const std::vector<std::shared_ptr<KLVWindSummaryDateItemView>>& labels() const { return labels_; }

    // The sum of the labels' widths and the tallest label's height.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVWindSummaryDatesView"; }

private:
    void p_generateLabels();
    void p_applyDayStyles();

    std::vector<KLVWindSummaryItem> items_;
    std::shared_ptr<KLVWindBarCellStyle> style_;
    Calendar calendar_ = Calendar::gmt();
    DateFormatter dayFormatter_;
    DateFormatter weekdayFormatter_;
    std::vector<std::shared_ptr<KLVWindSummaryDateItemView>> labels_;
};

class KLVWindSummaryView : public View {
public:
    static constexpr double kHeight = 60;
    static constexpr double kBandHeight = 10;
    static constexpr double kSideInset = 11;
    static constexpr double kBottomInset = 21;  // from the strip's bottom to the band's top
    static constexpr double kArrowWidth = 40;
    static constexpr double kPageAnimationDuration = 0.4;

    KLVWindSummaryView();
    explicit KLVWindSummaryView(const Rect& frame);

    // Not owned.
    KLVWindSummaryViewDelegate* delegate() const { return delegate_; }
    void setDelegate(KLVWindSummaryViewDelegate* delegate) { delegate_ = delegate; }

    const std::vector<KLVWindSummaryPage>& pages() const { return pages_; }
    std::uint64_t selectedPageIndex() const { return selectedPageIndex_; }
    // Stores the pages, clamps the index to 0 … count and selects it (type 0 at once, 1 sliding to
    // an earlier page, 2 to a later one). An index not below the count changes nothing shown; an
    // empty list clears the strip. The pages and page already shown, with no new colour source
    // since, rebuild nothing (and slide nothing): the owner may hand them again on every move of
    // the marker.
    void setPages(const std::vector<KLVWindSummaryPage>& pages, std::int64_t selectedIndex, std::int64_t animationType);
    void setPages(const std::vector<KLVWindSummaryPage>& pages, std::int64_t selectedIndex);
    // Rebuilds the page at the index (when it is below the count), also when it is the one shown.
    void setSelectedPageIndex(std::uint64_t index, bool animated);
    void setSelectedPageIndex(std::uint64_t index, std::int64_t animationType);

    const KLVWindSummaryColorSource& colorSource() const { return colorSource_; }
    // Applied at the next page rebuild; the next setPages rebuilds.
    void setColorSource(KLVWindSummaryColorSource source);
    // How many times the shown page (band, previews, day labels, arrows) was built.
    int pageReloadCount() const { return pageReloadCount_; }
    const std::shared_ptr<KLVWindBarCellStyle>& style() const { return style_; }
    void setStyle(std::shared_ptr<KLVWindBarCellStyle> style);

    bool prevAvailable() const { return prevAvailable_; }
    bool nextAvailable() const { return nextAvailable_; }
    double selectionFrom() const { return selectionFrom_; }
    double selectionTo() const { return selectionTo_; }
    void setVisibleFrom(double from, double to);

    // The fraction of the band reported for a touch at x in the marker's container: the marker's
    // right edge goes to x, held inside the band.
    double positionForTouchX(double x) const;

    const std::shared_ptr<View>& barContainerView() const { return barContainerView_; }
    const std::shared_ptr<KLVWindSummaryBarView>& prevBarView() const { return prevBarView_; }
    const std::shared_ptr<KLVWindSummaryBarView>& barView() const { return barView_; }
    const std::shared_ptr<KLVWindSummaryBarView>& nextBarView() const { return nextBarView_; }
    const std::shared_ptr<KLVWindSummaryDatesView>& datesView() const { return datesView_; }
    const std::shared_ptr<KLVNewButton>& prevButton() const { return prevButton_; }
    const std::shared_ptr<KLVNewButton>& nextButton() const { return nextButton_; }
    const std::shared_ptr<View>& selectionContainerView() const { return selectionContainerView_; }
    const std::shared_ptr<View>& selectionView() const { return selectionView_; }

    // Same hue and alpha, saturation × 0.5, brightness × 0.75.
    static Color p_historyColor(const Color& color);

    Size sizeThatFits(Size size) const override { return {size.width, kHeight}; }
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVWindSummaryView"; }

private:
    void setUp();
    void p_reloadData();
    void p_clearPages();
    void p_layoutSelectionMarker();
    void p_handleTouch(GestureRecognizer& recognizer);

    KLVWindSummaryViewDelegate* delegate_ = nullptr;
    std::vector<KLVWindSummaryPage> pages_;
    std::uint64_t selectedPageIndex_ = 0;
    KLVWindSummaryColorSource colorSource_;
    std::shared_ptr<KLVWindBarCellStyle> style_;
    bool prevAvailable_ = false;
    bool nextAvailable_ = false;
    double selectionFrom_ = 0;
    double selectionTo_ = 0;
    double bandWidth_ = 0;
    bool pageShown_ = false;        // the selected page (or the empty strip) was built
    bool colorSourceChanged_ = false;
    int pageReloadCount_ = 0;

    std::shared_ptr<View> barContainerView_;
    std::shared_ptr<KLVWindSummaryBarView> prevBarView_, barView_, nextBarView_;
    std::shared_ptr<KLVWindSummaryDatesView> datesView_;
    std::shared_ptr<KLVNewButton> prevButton_, nextButton_;
    std::shared_ptr<View> selectionContainerView_, selectionView_;
    std::shared_ptr<GestureRecognizer> tapRecognizer_, panRecognizer_;
};

}  // namespace kelvra
