/*
 * Builds a statistics panel that scrolls sideways: a legend on the left, then the band graph with
 * a temperature strip below it, and a marker over the selected month. setStat hands the statistics
 * to the three parts, each of which rebuilds its own content, and then moves the marker. The
 * legend decides the height: layout asks for its fitting size first, places the graph and strip
 * beside it and scrolls so that the legend starts out of sight. The end of a drag is adjusted so
 * that the legend does not stay partly shown, and taps are turned into a month for monthTapBlock.
 */
#include "app/spot_info/history/klv_wind_stat_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/categories/localized_string.h"
#include "app/core/yq_session.h"
#include "app/styles/app_theme.h"
#include "app/styles/fonts.h"
#include "app/table/model/klv_wind_table_row_color_util.h"
#include "platform/foundation/format.h"
#include "platform/foundation/numeric.h"
#include "platform/graphics/graphics_context.h"
#include "platform/ui/animation.h"
#include "platform/ui/gesture_recognizer.h"

namespace kelvra {
namespace {

constexpr double kStatLegendSideGap = 12;
constexpr double kStatTempStripHeight = 60;
constexpr double kStatMarkerSecondsPerMonth = 0.045;
// Equal to the default duration of the graph's own morph, so that both run at about the same pace.
constexpr double kStatAnimationDuration = 0.5;
constexpr double kStatUnbounded = std::numeric_limits<double>::max();

Color statTintColor() {
    const auto theme = KLVAppTheme::colorTheme();
    return theme ? colorOrBlack(theme->mainTintColor) : Color::blackColor();
}

std::shared_ptr<Label> statLegendLabel(const std::string& text) {
    auto label = View::create<Label>();
    label->setText(text);
    label->setTextColor(statTintColor());
    label->setNumberOfLines(0);
    label->setTextAlignment(TextAlignment::Right);
    return label;
}

// A localised legend format with the unit: its " %s" become ", %@" before it is filled.
std::string statTemperatureLegend(const char* key, const std::string& unit) {
    std::string format = YQLocalizedString::stringForKey(key);
    // The search goes on 4 characters later, just past the ", %@" that was written. "Day %s"
    // becomes "Day, %@", and the unit then fills the placeholder.
    for (std::size_t at = format.find(" %s"); at != std::string::npos; at = format.find(" %s", at + 4))
        format.replace(at, 3, ", %@");
    return stringWithFormat(format, {unit});
}

double statFittedHeight(const Label& label, double width) {
    return label.sizeThatFits(Size(width, kStatUnbounded)).height;
}

}  // namespace

// --- Legend row ----------------------------------------------------------------------------------

KLVWindStatLegendSpeedGradeView::KLVWindStatLegendSpeedGradeView() {
    label_ = View::create<Label>();
    label_->setTextColor(statTintColor());
    label_->setNumberOfLines(0);
    label_->setTextAlignment(TextAlignment::Right);
    if (auto font = ztmFontOfSize(10)) label_->setFont(*font);
    circleView_ = View::create<View>();
    circleView_->setClipsToBounds(true);
    addSubview(circleView_);
    addSubview(label_);
}

void KLVWindStatLegendSpeedGradeView::layoutSubviews() {
    View::layoutSubviews();
    const double w = bounds().size.width;
    const double h = bounds().size.height;
    // A square as high as the row with a radius of half its height gives a circle. Its left edge
    // is a fixed 90 points from the right side, so the dots of all rows line up whatever the
    // length of their titles.
    circleView_->setFrame(Rect(w - 90, 0, h, h));
    circleView_->layer().setCornerRadius(h / 2);
    // Measured without a width limit, so a title is not wrapped into the low row; it ends 4 points
    // from the right edge.
    const Size fitted = label_->sizeThatFits(Size(kStatUnbounded, kStatUnbounded));
    label_->setFrame(Rect(w - fitted.width - 4, 0, fitted.width, h));
}

// --- Legend --------------------------------------------------------------------------------------

KLVWindStatLegendView::KLVWindStatLegendView() {
    const std::string unit = YQSession::session()->tempUnitString();
    monthDescriptionLabel_ = statLegendLabel(YQLocalizedString::stringForKey("month"));
    descriptionLabel_ = statLegendLabel(YQLocalizedString::stringForKey("wind_distribution_title"));
    dayTempLabel_ = statLegendLabel(statTemperatureLegend("legend_day_temperature", unit));
    nightTempLabel_ = statLegendLabel(statTemperatureLegend("legend_night_temperature", unit));
    for (const auto& label : {monthDescriptionLabel_, descriptionLabel_, dayTempLabel_, nightTempLabel_}) addSubview(label);
}

std::string KLVWindStatLegendView::titleForGrade(const KLVStatSpeedGrade& grade, std::int32_t unit,
                                                 const std::string& unitText) {
    double from = 0;
    double to = 0;
    // Bounds prepared for the unit take precedence over converted ones. They are used without
    // conversion, so their fromMS and toMS hold values in that unit in spite of the names.
    if (const KLVStatSpeedGrade* bounds = grade.descriptionForUnit(unit)) {
        from = bounds->fromMS;
        to = bounds->toMS;
    } else {
        auto session = YQSession::session();
        from = session->windSpeedFromWindSpeedMS(static_cast<float>(grade.fromMS));
        to = session->windSpeedFromWindSpeedMS(static_cast<float>(grade.toMS));
    }
    // The last grade drops its upper bound, so 12 gives "12+ m/s". Equal bounds shrink to a single
    // number, and 3 and 5 give "3 - 5 m/s". %g leaves out the decimals of whole numbers.
    if (grade.isLastGrade()) return stringWithFormat("%g+ %@", {from, unitText});
    if (from == to) return stringWithFormat("%g %@", {from, unitText});
    return stringWithFormat("%g - %g %@", {from, to, unitText});
}

void KLVWindStatLegendView::setStat(const KLVStatPtr& stat) {
    stat_ = stat;
    // The rows are rebuilt on each call. The old ones must leave the view tree before the list is
    // cleared, or they would stay on screen with nothing here left to reach them.
    for (const auto& row : gradeViews_) row->removeFromSuperview();
    gradeViews_.clear();
    if (stat) {
        auto session = YQSession::session();
        // Read on each call, so a changed wind speed unit shows up in the titles at the next
        // setStat.
        const std::int32_t unit = session->windSpeedUnit();
        const std::string unitText = session->windSpeedUnitStringShort();
        const auto colorOf = KLVWindTableRowColorUtil::windSpeedColorOpacityFunctor();
        for (const auto& grade : stat->speedGrades()) {
            auto row = View::create<KLVWindStatLegendSpeedGradeView>();
            row->setTitle(titleForGrade(grade, unit, unitText));
            // The same representative speed as in the graph, so that a dot matches its band.
            const double speed = grade.isLastGrade() ? grade.fromMS : (grade.fromMS + grade.toMS) / 2;
            row->setColor(colorOf ? colorOf(speed).value_or(Color::blackColor()) : Color::blackColor());
            addSubview(row);
            gradeViews_.push_back(row);
        }
    }
    setNeedsLayout();
}

// Stacks the labels and rows from the top down. sizeCoef_ scales the fonts and the row height, but
// not the gaps or the 30-point month label at the top.
void KLVWindStatLegendView::layoutSubviewsForWidth(double width) {
    const double k = sizeCoef_;
    const double labelWidth = width - 2 * kStatLegendSideGap;
    const auto font = [k](double size) { return ztmFontOfSize(size * k); };
    // Here and below the font is set before a height is measured, since the fitted height depends
    // on it. If the font cannot be had, the label keeps its current one.
    if (auto f = font(11)) monthDescriptionLabel_->setFont(*f);
    monthDescriptionLabel_->setFrame(Rect(kStatLegendSideGap, 0, labelWidth, 30));
    if (auto f = font(11)) descriptionLabel_->setFont(*f);
    descriptionLabel_->setFrame(
        Rect(kStatLegendSideGap, 30, labelWidth, statFittedHeight(*descriptionLabel_, labelWidth)));
    double y = descriptionLabel_->frame().maxY() + 6;
    for (const auto& row : gradeViews_) {
        if (auto f = font(10)) row->setFont(*f);
        row->setFrame(Rect(kStatLegendSideGap, y, labelWidth, 20 * k));
        // At a coefficient of 1 a row takes 20 + 12 = 32 points, so five rows move y down by 160.
        y += 20 * k + 12;
    }
    if (auto f = font(11)) dayTempLabel_->setFont(*f);
    // y already contains the gap after the last row, so the distance from that row to this label
    // is 24 points.
    dayTempLabel_->setFrame(Rect(kStatLegendSideGap, y + 12, labelWidth, statFittedHeight(*dayTempLabel_, labelWidth)));
    if (auto f = font(11)) nightTempLabel_->setFont(*f);
    nightTempLabel_->setFrame(Rect(kStatLegendSideGap, dayTempLabel_->frame().maxY() + 12, labelWidth,
                                   statFittedHeight(*nightTempLabel_, labelWidth)));
}

// Changes the view although it is const: the height is read from the frame of the last label, so
// the labels and rows are really laid out for the width found. Whoever asks for the size gets the
// subviews moved as well.
Size KLVWindStatLegendView::sizeThatFits(Size size) const {
    double widest = 0;
    for (const auto& label : {monthDescriptionLabel_, descriptionLabel_, nightTempLabel_, dayTempLabel_})
        widest = std::max(widest, label->sizeThatFits(Size(size.width, kStatUnbounded)).width);
    // The grade rows are not measured. The minimum of 140 leaves them 140 - 24 = 116 points,
    // enough for a dot that starts 90 points from the right edge.
    const double width = std::max(widest + 2 * kStatLegendSideGap, 140.0);
    const_cast<KLVWindStatLegendView*>(this)->layoutSubviewsForWidth(width);
    return Size(width, nightTempLabel_->frame().maxY() + 10);
}

// --- Temperature strip ---------------------------------------------------------------------------

KLVWindStatTempView::KLVWindStatTempView() { setOpaque(false); }

void KLVWindStatTempView::setStat(const KLVStatPtr& stat, std::optional<std::int64_t> year) {
    stat_ = stat;
    year_ = year;
    dayRows_.clear();
    nightRows_.clear();
    const KLVStatYear* yearStat = stat ? stat->statForYear(year) : nullptr;
    if (!yearStat) return;
    const KLVStatTemperature* temps = yearStat->tempStat.get();
    const auto makeRow = [temps](std::int64_t month, bool day) {
        auto row = std::make_shared<KLVWindTableWindTempRow>();
        row->font = ztmFontOfSize(11);
        // Without temperatures the rows are still created, marked as having no data, so the strip
        // keeps its twelve columns.
        row->isDataAvailable = temps != nullptr;
        if (temps) {
            const auto kelvin = [&](std::int64_t m) {
                return day ? temps->dayTempKelvinForMonth(m) : temps->nightTempKelvinForMonth(m);
            };
            // The neighbouring months are clamped to the year: January gets itself as the previous
            // month and December itself as the next. Unlike the graph's curves, the values do not
            // wrap around from December to January.
            row->prevTempKelvin = kelvin(std::max<std::int64_t>(month - 1, 1));
            row->tempKelvin = kelvin(month);
            row->nextTempKelvin = kelvin(std::min<std::int64_t>(month + 1, 12));
        }
        return row;
    };
    for (std::int64_t m = 1; m <= 12; ++m) {
        dayRows_.push_back(makeRow(m, true));
        nightRows_.push_back(makeRow(m, false));
    }
    setNeedsDisplay();
}

void KLVWindStatTempView::layoutSubviews() {
    View::layoutSubviews();
    setNeedsDisplay();
}

void KLVWindStatTempView::drawRect(const Rect& rect) {
    GraphicsContext* context = currentGraphicsContext();
    if (!context) return;
    context->clearRect(rect);
    const double column = bounds().size.width / 12;
    for (std::size_t i = 0; i < dayRows_.size() && i < nightRows_.size(); ++i) {
        // Frames are set while drawing, so the rows follow the current bounds. The day row covers
        // 0 to 24 and the night row 26 to 50; layoutSubviewsForWidth relies on these 50 points.
        dayRows_[i]->frame = Rect(column * static_cast<double>(i), 0, column, 24);
        dayRows_[i]->drawInContext(*context);
        nightRows_[i]->frame = Rect(column * static_cast<double>(i), 26, column, 24);
        nightRows_[i]->drawInContext(*context);
    }
}

// --- Statistics view -----------------------------------------------------------------------------

class KLVWindStatView::ScrollDelegate : public ScrollViewDelegate {
public:
    explicit ScrollDelegate(KLVWindStatView& owner) : owner_(owner) {}
    void scrollViewWillEndDragging(ScrollView& scrollView, Point velocity, Point& targetContentOffset) override {
        owner_.scrollViewWillEndDragging(scrollView, velocity, targetContentOffset);
    }

private:
    KLVWindStatView& owner_;
};

KLVWindStatView::KLVWindStatView() {
    scrollView_ = View::create<ScrollView>();
    scrollDelegate_ = std::make_shared<ScrollDelegate>(*this);
    scrollView_->setDelegate(scrollDelegate_);
    addSubview(scrollView_);
    legendView_ = View::create<KLVWindStatLegendView>();
    scrollView_->addSubview(legendView_);
    // didTap expects content coordinates, in which the graph begins at the legend's width, so the
    // location is taken relative to the scroll view and not to this view.
    scrollView_->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& recognizer) {
        didTap(recognizer.locationInView(scrollView_.get()));
    }));
    graphView_ = View::create<KLVWindStatGraphView>(Rect());
    scrollView_->addSubview(graphView_);
    const auto theme = KLVAppTheme::colorTheme();
    const Color tint = statTintColor();
    const bool light = theme && theme->type == KLVColorThemeType::Light;
    const double cornerRadius = KLVAppTheme::defaultTheme()->contentCornerRadius();
    // The marker's wash lies under the temperature strip, so that the selected month's figures
    // keep their colours (a white wash over them in the dark theme left them unreadable); its
    // frame stays on top of everything.
    selectedMonthFillView_ = View::create<View>();
    selectedMonthFillView_->setHidden(true);
    selectedMonthFillView_->setBackgroundColor(light ? Color(0, 0, 0, 0.1) : tint.withAlpha(0.3));
    selectedMonthFillView_->layer().setCornerRadius(cornerRadius);
    scrollView_->addSubview(selectedMonthFillView_);
    tempView_ = View::create<KLVWindStatTempView>();
    scrollView_->addSubview(tempView_);

    selectedMonthMarkerView_ = View::create<View>();
    selectedMonthMarkerView_->setHidden(true);
    selectedMonthMarkerView_->layer().setBorderWidth(1);
    selectedMonthMarkerView_->layer().setBorderColor(tint);
    selectedMonthMarkerView_->layer().setCornerRadius(cornerRadius);
    scrollView_->addSubview(selectedMonthMarkerView_);
}

// The delegate refers to this view by reference. If something else keeps the scroll view alive, it
// must not call back into a destroyed owner.
KLVWindStatView::~KLVWindStatView() { scrollView_->setDelegate({}); }

void KLVWindStatView::setStat(const KLVStatPtr& stat, std::optional<std::int64_t> selectedMonth,
                              std::optional<std::int64_t> selectedYear, bool animated) {
    // Must be computed before selectedMonth_ is replaced below. Going from March to August takes 5
    // * 0.045 = 0.225 s; if either month is missing, the marker jumps.
    const double markerDuration =
        selectedMonth_ && selectedMonth
            ? static_cast<double>(std::llabs(*selectedMonth - *selectedMonth_)) * kStatMarkerSecondsPerMonth
            : 0;
    stat_ = stat;
    selectedYear_ = selectedYear;
    selectedMonth_ = selectedMonth;
    // Keeps the last positive year, so that didTap still has one to report when no year is
    // selected and the statistics of all years are shown.
    if (selectedYear && *selectedYear > 0) year_ = *selectedYear;

    // The duration covers only changes made directly in this block. The graph starts its morph by
    // itself in setStat, driven by its display link.
    ViewAnimation::animate(animated ? kStatAnimationDuration : 0, 0, AnimationOptions::withCurve(AnimationCurve::EaseOut),
                           [&] {
                               legendView_->setStat(stat);
                               graphView_->setStat(stat, selectedYear);
                               tempView_->setStat(stat, selectedYear);
                           });
    if (animated) {
        // Layout is forced inside the block so that its frame changes are animated too; a layout
        // left pending would run later, outside the animation.
        ViewAnimation::animate(markerDuration, 0, AnimationOptions::withCurve(AnimationCurve::EaseIn), [this] {
            p_updateSelectedMonthMarkerPosition();
            setNeedsLayout();
            layoutIfNeeded();
        });
    } else {
        setNeedsLayout();
    }
}

void KLVWindStatView::layoutSubviewsForWidth(double width) {
    const double height = bounds().size.height;
    scrollView_->setFrame(bounds());
    // Comes first because the positions and heights of the graph and the strip are derived from
    // it.
    const Size legendSize = legendView_->sizeThatFits(Size(kStatUnbounded, kStatUnbounded));
    legendView_->setSizeCoef(1);
    legendView_->setFrame(Rect(0, 0, legendSize.width, legendSize.height));
    legendView_->layoutSubviewsForWidth(legendSize.width);
    const double legendRight = legendView_->frame().maxX();
    // The 50 points left free hold the strip's two rows. With a legend 400 points high the graph
    // ends at 350 and the night row at 400; the strip's frame is 60 high and reaches a little
    // further, but nothing is drawn there.
    graphView_->setFrame(Rect(legendRight, 0, width, legendSize.height - 50));
    tempView_->setFrame(Rect(legendRight, graphView_->frame().maxY(), width, kStatTempStripHeight));
    scrollView_->setContentSize(Size(width + legendSize.width, height));
    // An offset of the legend's width puts the graph at the left edge. This happens on each call,
    // so a legend that was scrolled into view is hidden again by a new layout.
    scrollView_->setContentOffset(Point(legendSize.width, 0));
    // Must follow the graph's new frame, from which the marker's position is computed.
    p_updateSelectedMonthMarkerPosition();
}

// Takes the offered width as it is and the height from the legend, whose measuring also lays out
// its labels.
Size KLVWindStatView::sizeThatFits(Size size) const {
    const Size legend = legendView_->sizeThatFits(Size(kStatUnbounded, kStatUnbounded));
    return Size(size.width, legend.height);
}

void KLVWindStatView::p_updateSelectedMonthMarkerPosition() {
    for (const auto& marker : {selectedMonthFillView_, selectedMonthMarkerView_}) {
        marker->setHidden(!selectedMonth_);
        if (!selectedMonth_) continue;
        const Rect graph = graphView_->frame();
        const double column = graph.size.width / 12;
        // The wash and the border get the same frame. With the graph at x 140 and 360 wide, month
        // 3 starts at 30 * 2 + 140 = 200 and is 30 wide. The full height makes it cover the month
        // name and the temperatures as well.
        marker->setFrame(
            Rect(column * static_cast<double>(*selectedMonth_ - 1) + graph.origin.x, 0, column, bounds().size.height));
    }
}

// Changes the resting offset through the reference. With a legend 140 wide, a drag that would stop
// at 60 goes on to 140 and hides the legend, while one that stops at 0 while moving back leaves it
// fully shown. A forward flick that begins to coast before 140 also ends there, so it does not run
// past the graph's start.
void KLVWindStatView::scrollViewWillEndDragging(ScrollView& scrollView, Point velocity, Point& targetContentOffset) {
    const double legendWidth = legendView_->frame().size.width;
    const double t = targetContentOffset.x;
    if (t > 0 && t < legendWidth) {
        targetContentOffset.x = legendWidth;
    } else if (velocity.x > 0 && scrollView.contentOffset().x < legendWidth) {
        targetContentOffset.x = legendWidth;
    }
}

void KLVWindStatView::didTap(Point contentPoint) {
    const double legendWidth = legendView_->frame().size.width;
    const double column = bounds().size.width / 12;
    // Only the distance is rounded; the month keeps its fraction until saturatingInt64 converts
    // it. With a legend 140 wide and columns of 30, a tap at x 215 gives 75 / 30 + 1 = 3.5, which
    // lies in the column of month 3.
    const double month = std::round(contentPoint.x - legendWidth) / column + 1;
    if (monthTapBlock) monthTapBlock(saturatingInt64(month), year_);
}

}  // namespace kelvra
