#pragma once
// The wind statistics of one year of a place (or of all years together): a sideways strip with,
// from left to right, a legend panel and the wind distribution graph with a strip of monthly day
// and night temperatures below it. At rest the graph fills the view and the legend lies to its
// left, out of sight; dragging the strip to the right reveals it. A highlighted column marks the
// selected month; a tap on a month column reports that month with the last year above 0.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/spot_info/history/klv_wind_stat_graph_view.h"
#include "app/spot_info/history/model/klv_stat.h"
#include "app/table/klv_wind_table_wind_rows.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view.h"

namespace kelvra {

// One legend row: a circle in the grade's colour and the grade's bounds.
class KLVWindStatLegendSpeedGradeView : public View {
public:
    KLVWindStatLegendSpeedGradeView();

    void setTitle(const std::string& title) { label_->setText(title); }
    void setColor(const Color& color) { circleView_->setBackgroundColor(color); }
    void setFont(const Font& font) { label_->setFont(font); }

    const std::shared_ptr<Label>& label() const { return label_; }
    const std::shared_ptr<View>& circleView() const { return circleView_; }

    void layoutSubviews() override;
    std::string debugName() const override { return "KLVWindStatLegendSpeedGradeView"; }

private:
    std::shared_ptr<Label> label_;
    std::shared_ptr<View> circleView_;
};

// The legend panel: what the graph shows, one row per grade and what the temperatures are. The
// temperature unit is the one in force when the legend is made.
class KLVWindStatLegendView : public View {
public:
    KLVWindStatLegendView();

    // Rebuilds the grade rows in the user's wind-speed unit.
    void setStat(const KLVStatPtr& stat);
    const KLVStatPtr& stat() const { return stat_; }
    double sizeCoef() const { return sizeCoef_; }
    void setSizeCoef(double sizeCoef) { sizeCoef_ = sizeCoef; }

    const std::shared_ptr<Label>& monthDescriptionLabel() const { return monthDescriptionLabel_; }
    const std::shared_ptr<Label>& descriptionLabel() const { return descriptionLabel_; }
    const std::shared_ptr<Label>& dayTempLabel() const { return dayTempLabel_; }
    const std::shared_ptr<Label>& nightTempLabel() const { return nightTempLabel_; }
    const std::vector<std::shared_ptr<KLVWindStatLegendSpeedGradeView>>& gradeViews() const { return gradeViews_; }

    // The row title of a grade in a unit ("%g - %g %@", "%g %@", "%g+ %@").
    static std::string titleForGrade(const KLVStatSpeedGrade& grade, std::int32_t unit, const std::string& unitText);

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override { layoutSubviewsForWidth(bounds().size.width); }
    void layoutSubviewsForWidth(double width);
    std::string debugName() const override { return "KLVWindStatLegendView"; }

private:
    KLVStatPtr stat_;
    double sizeCoef_ = 1;
    std::shared_ptr<Label> monthDescriptionLabel_;
    std::shared_ptr<Label> descriptionLabel_;
    std::shared_ptr<Label> dayTempLabel_;
    std::shared_ptr<Label> nightTempLabel_;
    std::vector<std::shared_ptr<KLVWindStatLegendSpeedGradeView>> gradeViews_;
};

// Day (top) and night (bottom) temperature of every month, as the forecast table draws them.
class KLVWindStatTempView : public View {
public:
    KLVWindStatTempView();

    // Builds twelve day and twelve night rows; none when the year has no statistics. A year
    // without temperatures shows the rows' no-data state.
    void setStat(const KLVStatPtr& stat, std::optional<std::int64_t> year);
    const KLVStatPtr& stat() const { return stat_; }
    const std::optional<std::int64_t>& year() const { return year_; }
    const std::vector<std::shared_ptr<KLVWindTableWindTempRow>>& dayRows() const { return dayRows_; }
    const std::vector<std::shared_ptr<KLVWindTableWindTempRow>>& nightRows() const { return nightRows_; }

    void drawRect(const Rect& rect) override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVWindStatTempView"; }

private:
    KLVStatPtr stat_;
    std::optional<std::int64_t> year_;
    std::vector<std::shared_ptr<KLVWindTableWindTempRow>> dayRows_;
    std::vector<std::shared_ptr<KLVWindTableWindTempRow>> nightRows_;
};

class KLVWindStatView : public View {
public:
    using MonthTapBlock = std::function<void(std::int64_t month, std::int64_t year)>;

    KLVWindStatView();
    ~KLVWindStatView() override;

    // Shows the statistics of a year (none or 0: all years) with a month selected (none: no
    // marker). Animated: the legend and the graph change in 0.5 s and the marker moves 0.045 s
    // per month of distance.
    void setStat(const KLVStatPtr& stat, std::optional<std::int64_t> selectedMonth,
                 std::optional<std::int64_t> selectedYear, bool animated);
    const KLVStatPtr& stat() const { return stat_; }
    const std::optional<std::int64_t>& selectedYear() const { return selectedYear_; }
    const std::optional<std::int64_t>& selectedMonth() const { return selectedMonth_; }
    // The last selected year above 0; 0 until there is one.
    std::int64_t year() const { return year_; }
    double sizeCoef() const { return 1; }

    MonthTapBlock monthTapBlock;

    const std::shared_ptr<ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<KLVWindStatLegendView>& legendView() const { return legendView_; }
    const std::shared_ptr<KLVWindStatGraphView>& graphView() const { return graphView_; }
    const std::shared_ptr<KLVWindStatTempView>& tempView() const { return tempView_; }
    // The selected month's frame, over everything, and its wash, under the temperature strip.
    const std::shared_ptr<View>& selectedMonthMarkerView() const { return selectedMonthMarkerView_; }
    const std::shared_ptr<View>& selectedMonthFillView() const { return selectedMonthFillView_; }

    void layoutSubviews() override { layoutSubviewsForWidth(bounds().size.width); }
    void layoutSubviewsForWidth(double width);
    // The offered width and the legend's height.
    Size sizeThatFits(Size size) const override;

    // Keeps the strip on the graph unless the drag aims at the very start of the legend.
    void scrollViewWillEndDragging(ScrollView& scrollView, Point velocity, Point& targetContentOffset);
    // A tap at a point of the scroll view's content: reports its month column (0 or below inside
    // the legend) with `year`.
    void didTap(Point contentPoint);
    void p_updateSelectedMonthMarkerPosition();

    std::string debugName() const override { return "KLVWindStatView"; }

private:
    class ScrollDelegate;

    KLVStatPtr stat_;
    std::optional<std::int64_t> selectedYear_;
    std::optional<std::int64_t> selectedMonth_;
    std::int64_t year_ = 0;
    std::shared_ptr<ScrollView> scrollView_;
    std::shared_ptr<ScrollDelegate> scrollDelegate_;
    std::shared_ptr<KLVWindStatLegendView> legendView_;
    std::shared_ptr<KLVWindStatGraphView> graphView_;
    std::shared_ptr<KLVWindStatTempView> tempView_;
    std::shared_ptr<View> selectedMonthFillView_;
    std::shared_ptr<View> selectedMonthMarkerView_;
};

}  // namespace kelvra
