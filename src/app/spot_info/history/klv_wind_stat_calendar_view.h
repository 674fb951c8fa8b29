#pragma once
// The wind calendar of one month of measured history: a month selector above a grid of the
// month's weeks, Sunday to Saturday. Every day cell is painted left to right with the colours of
// the day's wind speeds (one gradient between each two neighbouring speeds); a tap on a day with
// speeds frames it and reports where the day lies among the month's days with data, as a fraction
// 0 (first such day) ... 1. Header row 28 pt, week rows 25 pt. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/spot_info/history/model/klv_hist_data.h"
#include "app/ui_foundation/horizontal_selector.h"
#include "platform/graphics/attributed_string.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace kelvra {

class KlvWindStatCalendarDayView;

class KlvWindStatCalendarDayViewDelegate {
public:
    virtual ~KlvWindStatCalendarDayViewDelegate() = default;
    virtual void didTapOnDay(const KLVHistDataDayPtr& day) = 0;
};

// One day of the grid: the day's speeds as colour gradients and its day of month in the middle.
class KlvWindStatCalendarDayView : public View {
public:
    explicit KlvWindStatCalendarDayView(KLVHistDataDayPtr day);
    static std::shared_ptr<KlvWindStatCalendarDayView> initWithDay(KLVHistDataDayPtr day);

    const KLVHistDataDayPtr& day() const { return day_; }
    // Also the text attributes: white on a clear ground with speeds, else the theme's tint at half
    // alpha on 7 % black.
    void setDay(KLVHistDataDayPtr day);
    const TextAttributes& textAttributes() const { return textAttributes_; }
    bool selected() const { return selected_; }
    // A 2 pt border, white (black under the light theme) at alpha 0.7; none when deselected.
    void setSelected(bool selected);
    std::weak_ptr<KlvWindStatCalendarDayViewDelegate> delegate;

    void didTap();

    // The gradient segments of n speeds in a cell W pt wide and H pt high at a screen scale: n - 1
    // segments, each the equal share of the width rounded up to whole device pixels (so the last
    // ones may lie beyond the cell, where they are clipped). None for fewer than two speeds.
    static std::vector<Rect> segmentRects(std::size_t speedCount, double width, double height, double scale);
    static void drawLinearGradientInContext(GraphicsContext& context, const Rect& rect, const Color& startColor,
                                            const Color& endColor);

    void drawRect(const Rect& rect) override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KlvWindStatCalendarDayView"; }

private:
    KLVHistDataDayPtr day_;
    TextAttributes textAttributes_;
    bool selected_ = false;
};

class KLVWindStatCalendarDayOfWeekView : public View {
public:
    KLVWindStatCalendarDayOfWeekView();

    const std::shared_ptr<Label>& dayOfWeekLabel() const { return dayOfWeekLabel_; }
    std::string dayOfWeekString() const { return dayOfWeekLabel_->text(); }
    void setDayOfWeekString(const std::string& text) { dayOfWeekLabel_->setText(text); }

    void layoutSubviews() override;
    std::string debugName() const override { return "KLVWindStatCalendarDayOfWeekView"; }

private:
    std::shared_ptr<Label> dayOfWeekLabel_;
};

// The month grid.
class KLVWindStatCalendarView : public View, public KlvWindStatCalendarDayViewDelegate {
public:
    static constexpr double kHeaderHeight = 28;
    static constexpr double kWeekHeight = 25;
    // The walk over the month's days starts no earlier than this before its last step.
    static constexpr double kMaxMonthSpan = 31 * 86400.0;

    KLVWindStatCalendarView();
    static std::shared_ptr<KLVWindStatCalendarView> create();

    const std::shared_ptr<const KLVHistData>& histData() const { return histData_; }
    // Rebuilds weeks, day cells and header; the selection is lost.
    void setHistData(std::shared_ptr<const KLVHistData> histData);
    bool isLoading() const { return isLoading_; }
    void setIsLoading(bool loading) { isLoading_ = loading; }
    std::function<void(double fraction)> tapBlock;

    const std::vector<std::shared_ptr<KLVWindStatCalendarDayOfWeekView>>& dayOfWeekViews() const { return dayOfWeekViews_; }
    const std::vector<std::shared_ptr<KlvWindStatCalendarDayView>>& dayViews() const { return dayViews_; }
    const std::vector<std::shared_ptr<KLVHistDataWeek>>& weeksSet() const { return weeksSet_; }
    const std::shared_ptr<View>& viewForDays() const { return viewForDays_; }
    const std::shared_ptr<View>& viewForHud() const { return viewForHud_; }

    static std::shared_ptr<KLVHistDataWeek> generateWeekForDate(Date date);
    void didTapOnDay(const KLVHistDataDayPtr& day) override;

    void layoutSubviews() override;
    // The width; the header and one row per week.
    Size sizeThatFits(Size size) const override;
    std::string debugName() const override { return "KLVWindStatCalendarView"; }

private:
    std::shared_ptr<const KLVHistData> histData_;
    bool isLoading_ = false;
    std::vector<std::shared_ptr<KLVWindStatCalendarDayOfWeekView>> dayOfWeekViews_;
    std::vector<std::shared_ptr<KlvWindStatCalendarDayView>> dayViews_;
    std::vector<std::shared_ptr<KLVHistDataWeek>> weeksSet_;
    std::shared_ptr<View> viewForDays_;
    std::shared_ptr<View> viewForHud_;
};

// The month selector: the twelve month names in the user's language, stepped by arrows.
class KLVWindStateCalendarYearMonthView : public View {
public:
    using ChangeBlock = std::function<void(std::uint64_t year, std::uint64_t month)>;

    KLVWindStateCalendarYearMonthView();
    KLVWindStateCalendarYearMonthView(std::uint64_t month, std::uint64_t year);

    const std::shared_ptr<YQHorizontalSelector>& monthSelector() const { return monthSelector_; }
    std::uint64_t year() const { return year_; }
    void setYear(std::uint64_t year) { year_ = year; }
    std::uint64_t month() const { return month_; }
    // Selects item month - 1 (clamped to the items) without animation.
    void setMonth(std::uint64_t month);
    const std::vector<std::string>& years() const { return years_; }
    void setYears(std::vector<std::string> years) { years_ = std::move(years); }
    ChangeBlock changeBlock;

    void sendChange();

    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override { return monthSelector_->sizeThatFits(size); }
    std::string debugName() const override { return "KLVWindStateCalendarYearMonthView"; }

private:
    std::shared_ptr<YQHorizontalSelector> monthSelector_;
    std::uint64_t year_ = 0;
    std::uint64_t month_ = 0;
    std::vector<std::string> years_;
};

// The month selector above the grid.
class KLVWindStatCalendarControlView : public View {
public:
    using ChangeBlock = std::function<void(std::int64_t year, std::int64_t month)>;

    KLVWindStatCalendarControlView();

    const std::shared_ptr<KLVWindStatCalendarView>& calendarView() const { return calendarView_; }
    const std::shared_ptr<KLVWindStateCalendarYearMonthView>& monthYearView() const { return monthYearView_; }
    ChangeBlock changeBlock;

    const std::shared_ptr<const KLVHistData>& histData() const { return calendarView_->histData(); }
    void setHistData(std::shared_ptr<const KLVHistData> histData);
    const std::vector<std::int64_t>& years() const { return years_; }
    // A different list regenerates the year titles (every year but 0, as "%@").
    void setYears(std::vector<std::int64_t> years);
    std::int64_t currentYear() const { return currentYear_; }
    void setCurrentYear(std::int64_t year);
    std::int64_t currentMonth() const { return currentMonth_; }
    void setCurrentMonth(std::int64_t month);
    bool isLoading() const { return isLoading_; }
    void setIsLoading(bool loading);

    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;
    std::string debugName() const override { return "KLVWindStatCalendarControlView"; }

private:
    void p_generateTitlesForYears();

    std::shared_ptr<KLVWindStatCalendarView> calendarView_;
    std::shared_ptr<KLVWindStateCalendarYearMonthView> monthYearView_;
    std::vector<std::int64_t> years_;
    std::int64_t currentYear_ = 0;
    std::int64_t currentMonth_ = 0;
    bool isLoading_ = false;
};

}  // namespace kelvra
