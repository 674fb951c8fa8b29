/*
 * Builds and paints a month of wind speeds as a calendar grid with a month selector above it. New
 * data goes from the control view to the grid, which derives the weeks, sorts the speeds into
 * their days and makes seven cells per week. Each cell shares its day object with its week, and a
 * tap sends that object back to the grid, which finds the cell by pointer, frames it and reports a
 * fraction. A month change travels the other way, from the selector through the control view's
 * block to the owner. Grid weeks, weekdays and day numbers all follow GMT.
 */
#include "app/spot_info/history/klv_wind_stat_calendar_view.h"

#include <algorithm>
#include <cmath>

#include "app/core/yq_session.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/fonts.h"
#include "app/table/model/klv_wind_table_row_color_util.h"
#include "app/ui_foundation/view_borders.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/date_format.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/text_layout.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/screen.h"

namespace kelvra {

namespace {
constexpr double kCalendarDaySeconds = 86400;
constexpr long kCalendarWeekTagStride = 100;
}  // namespace

// --- Day cell

KlvWindStatCalendarDayView::KlvWindStatCalendarDayView(KLVHistDataDayPtr day) {
    setClipsToBounds(true);
    setDay(std::move(day));
    addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) { didTap(); }));
}

std::shared_ptr<KlvWindStatCalendarDayView> KlvWindStatCalendarDayView::initWithDay(KLVHistDataDayPtr day) {
    return View::create<KlvWindStatCalendarDayView>(std::move(day));
}

void KlvWindStatCalendarDayView::setDay(KLVHistDataDayPtr day) {
    // The colours are chosen here and not while drawing, so a cell keeps the theme it had at its
    // last setDay.
    day_ = std::move(day);
    TextAttributes attributes;
    if (auto font = ztmFontOfSize(13)) attributes.font = *font;
    if (day_ && !day_->dayItems.empty()) {
        attributes.foregroundColor = Color::whiteColor();
        setBackgroundColor(std::nullopt);
    } else {
        setBackgroundColor(Color(0, 0, 0, 0.07));
        attributes.foregroundColor = colorOrBlack(KLVAppTheme::colorTheme()->mainTintColor).withAlpha(0.5);
    }
    textAttributes_ = attributes;
    setNeedsDisplay();
}

void KlvWindStatCalendarDayView::setSelected(bool selected) {
    selected_ = selected;
    const bool light = KLVAppTheme::colorTheme()->type == KLVColorThemeType::Light;
    const Color color = light ? Color(0, 0, 0, 0.7) : Color::fromHex(0xFFFFFF, 0.7);
    // Width 0 stands for no border, so deselecting takes the same path as selecting.
    showBorderWithColor(*this, color, selected ? 2 : 0);
}

void KlvWindStatCalendarDayView::didTap() {
    if (auto d = delegate.lock()) d->didTapOnDay(day_);
}

std::vector<Rect> KlvWindStatCalendarDayView::segmentRects(std::size_t speedCount, double width, double height,
                                                          double scale) {
    std::vector<Rect> rects;
    if (speedCount < 2 || !(scale > 0)) return rects;
    const double share = width / static_cast<double>(speedCount - 1);
    // Rounding up makes the segments cover the whole width without gaps. Five speeds in 50 pt at
    // scale 2: the share is 12.5, the step 2 * ceil(6.25) = 14, and the segments start at 0, 14,
    // 28 and 42; the last one ends at 56 and is cut off at 50 when drawn.
    const double w = scale * std::ceil(share / scale);
    rects.reserve(speedCount - 1);
    for (std::size_t i = 0; i + 1 < speedCount; ++i) rects.emplace_back(static_cast<double>(i) * w, 0, w, height);
    return rects;
}

void KlvWindStatCalendarDayView::drawLinearGradientInContext(GraphicsContext& context, const Rect& rect,
                                                             const Color& startColor, const Color& endColor) {
    Gradient gradient;
    gradient.colors = {startColor, endColor};
    gradient.locations = {0, 1};
    // Save and restore enclose the clip; otherwise the next segment would be clipped to this one
    // as well and vanish.
    context.save();
    context.clipToRect(rect);
    context.drawLinearGradient(gradient, Point(rect.minX(), rect.midY()), Point(rect.maxX(), rect.midY()));
    context.restore();
}

void KlvWindStatCalendarDayView::drawRect(const Rect&) {
    GraphicsContext* context = currentGraphicsContext();
    if (!context || !day_) return;
    const Rect b = bounds();
    const auto& speeds = day_->dayItems;
    // n speeds give n - 1 segments, which is why reading speeds[i + 1] below stays within the
    // list.
    const auto rects = segmentRects(speeds.size(), b.size.width, b.size.height, Screen::mainScreen().scale());
    if (!rects.empty()) {
        const auto colorOf = KLVWindTableRowColorUtil::windSpeedColorOpacityFunctor();
        context->save();
        context->clipToRect(b);
        for (std::size_t i = 0; i < rects.size(); ++i) {
            // Segments run left to right, so all that follow the first one outside are outside
            // too.
            if (rects[i].minX() >= b.size.width) break;  // wholly beyond the cell
            drawLinearGradientInContext(*context, rects[i], colorOf(speeds[i]).value_or(Color::blackColor()),
                                        colorOf(speeds[i + 1]).value_or(Color::blackColor()));
        }
        context->restore();
    }
    if (!day_->dayStart()) return;
    // Drawn after the gradients so that the number lies on top. The GMT calendar is the one that
    // placed the speeds; a local one could show the neighbouring day's number.
    const int dayOfMonth = YQSession::session()->gmtCalendar().components(*day_->dayStart()).day;
    const AttributedString text(std::to_string(dayOfMonth), textAttributes_);
    // The huge limit keeps the text on one line, and its measured size then centres it in the
    // cell.
    const Size size = measureText(text, Size(1e9, 1e9)).size;
    context->drawText(text, Rect((b.size.width - size.width) / 2, (b.size.height - size.height) / 2, size.width,
                                 size.height));
}

void KlvWindStatCalendarDayView::layoutSubviews() {
    View::layoutSubviews();
    // The segments and the centred number depend on the bounds, so a new size needs a new drawing.
    setNeedsDisplay();
}

// --- Header cell

KLVWindStatCalendarDayOfWeekView::KLVWindStatCalendarDayOfWeekView() : dayOfWeekLabel_(View::create<Label>()) {
    dayOfWeekLabel_->setTextAlignment(TextAlignment::Center);
    if (auto font = ztmFontOfSize(12)) dayOfWeekLabel_->setFont(*font);
    dayOfWeekLabel_->setTextColor(colorOrBlack(KLVAppTheme::colorTheme()->mainTintColor).withAlpha(0.5));
    addSubview(dayOfWeekLabel_);
}

void KLVWindStatCalendarDayOfWeekView::layoutSubviews() {
    View::layoutSubviews();
    dayOfWeekLabel_->setFrame(bounds());
}

// --- Grid

KLVWindStatCalendarView::KLVWindStatCalendarView()
    : viewForDays_(View::create<View>()), viewForHud_(View::create<View>()) {
    // The layer lies over the day cells with the same frame; if it took touches, taps would not
    // reach the days.
    viewForHud_->setUserInteractionEnabled(false);
    addSubview(viewForDays_);
    addSubview(viewForHud_);
}

std::shared_ptr<KLVWindStatCalendarView> KLVWindStatCalendarView::create() { return View::create<KLVWindStatCalendarView>(); }

std::shared_ptr<KLVHistDataWeek> KLVWindStatCalendarView::generateWeekForDate(Date date) {
    auto week = std::make_shared<KLVHistDataWeek>();
    week->setWeekStartDate(date);
    return week;
}

void KLVWindStatCalendarView::setHistData(std::shared_ptr<const KLVHistData> histData) {
    histData_ = std::move(histData);
    // The cells have to leave their superview before the lists are cleared, since the container
    // would otherwise go on showing the old month.
    for (const auto& v : dayViews_) v->removeFromSuperview();
    for (const auto& v : dayOfWeekViews_) v->removeFromSuperview();
    dayOfWeekViews_.clear();
    dayViews_.clear();
    weeksSet_.clear();

    if (histData_) {
        // A first stamp that is far off (a key that was no number reads as 1970) would walk weeks
        // of other months: a month never spans more than 31 days back from its last step.
        const double end = histData_->endTimestamp();
        double t = std::trunc(histData_->startTimestamp());
        if (std::isnan(t) || t < end - kMaxMonthSpan) t = std::trunc(end - kMaxMonthSpan);
        // One step per day, 32 at most: the start is no more than 31 days before the end. Most
        // steps fall into a week already found and add nothing. A NaN end fails the comparison at
        // once and gives no weeks.
        for (; t <= end; t += kCalendarDaySeconds) {
            auto week = generateWeekForDate(Date(t));
            const bool known = std::any_of(weeksSet_.begin(), weeksSet_.end(),
                                           [&](const auto& w) { return *w == *week; });
            if (!known) weeksSet_.push_back(std::move(week));
        }
        const Calendar& calendar = YQSession::session()->gmtCalendar();
        const auto& items = histData_->dataItems();
        // Each step's week and weekday once, then the speeds of every week in time order.
        std::vector<std::pair<std::uint64_t, int>> places;
        places.reserve(items.size());
        for (const auto& item : items) {
            if (!item) {
                // A placeholder keeps places[i] in line with items[i]; the loop below skips it
                // because the item itself is null.
                places.emplace_back(0, 0);
                continue;
            }
            places.emplace_back(KLVGMTWeekOfYear(item->date()), calendar.components(item->date()).weekday);
        }
        for (const auto& week : weeksSet_) {
            for (std::size_t i = 0; i < items.size(); ++i) {
                // Weeks are matched by number alone, without the year. Items are visited in list
                // order for each week, so a day's speeds keep the order in which the gradient
                // joins them.
                if (!items[i] || places[i].first != week->weekNum()) continue;
                if (auto day = week->dayWithDayNum(places[i].second)) {
                    day->addWindSpeed(items[i]->doubleValueForType(KLVForecastParameterTypeWindSpeed,
                                                                   KLVForecastModelTypeGFS27));
                }
            }
        }
    }

    for (std::size_t w = 0; w < weeksSet_.size(); ++w) {
        for (int d = 1; d <= 7; ++d) {
            auto cell = KlvWindStatCalendarDayView::initWithDay(weeksSet_[w]->dayWithDayNum(d));
            // Needs a grid already owned by a shared_ptr, so data can't be set from its
            // constructor. The cell holds the delegate weakly, as the grid owns the cell.
            cell->delegate = std::static_pointer_cast<KLVWindStatCalendarView>(shared_from_this());
            // Packs row and column into one number for layoutSubviews: the fourth day of the third
            // week gets 2 * 100 + 3 = 203. The column must stay below the stride.
            cell->setTag(static_cast<long>(w) * kCalendarWeekTagStride + (d - 1));
            dayViews_.push_back(cell);
            viewForDays_->addSubview(cell);
        }
    }

    const auto& formatter = YQSession::session()->dayOfWeekShortDateFormatter();
    std::optional<Date> date;
    if (!weeksSet_.empty()) date = weeksSet_.front()->weekStartDate();
    // All seven headers are made even without data, but then they get no text. With data, the
    // names come from the first week's start date and the six days after it.
    for (int i = 0; i < 7; ++i) {
        auto header = View::create<KLVWindStatCalendarDayOfWeekView>();
        if (date) {
            header->setDayOfWeekString(formatter.string(*date));
            date = *date + kCalendarDaySeconds;
        }
        viewForDays_->addSubview(header);
        dayOfWeekViews_.push_back(std::move(header));
    }
    setNeedsLayout();
}

void KLVWindStatCalendarView::didTapOnDay(const KLVHistDataDayPtr& day) {
    // Days without speeds are ignored entirely: the earlier selection stays and no fraction is
    // sent.
    if (!day || day->dayItems.empty()) return;
    std::size_t count = 0;
    std::optional<std::size_t> first;
    std::size_t tapped = 0;
    for (std::size_t k = 0; k < dayViews_.size(); ++k) {
        const auto& cell = dayViews_[k];
        // Compares pointers, not contents, so it takes the very day object that the cell was
        // given.
        const bool isTapped = cell->day() == day;
        cell->setSelected(isTapped);
        if (isTapped) tapped = k;
        if (cell->day() && !cell->day()->dayItems.empty()) {
            ++count;
            if (!first) first = k;
        }
    }
    if (tapBlock) {
        // The distance is counted in grid cells from the first day with speeds and divided by the
        // number of such days. First at cell 3, tapped cell 10, 28 days with speeds: 7 / 28 =
        // 0.25.
        tapBlock((static_cast<double>(tapped) - static_cast<double>(first.value_or(0))) / static_cast<double>(count));
    }
}

void KLVWindStatCalendarView::layoutSubviews() {
    View::layoutSubviews();
    const Rect b = bounds();
    viewForHud_->setFrame(b);
    viewForDays_->setFrame(b);
    const double column = b.size.width / 7;
    for (std::size_t i = 0; i < dayOfWeekViews_.size(); ++i)
        dayOfWeekViews_[i]->setFrame(Rect(static_cast<double>(i) * column, 0, column, kHeaderHeight));
    for (const auto& cell : dayViews_) {
        const long tag = cell->tag();
        // Undoes the tag: 203 gives column 3 and row 2, so the top edge is 2 * 25 + 28 = 78.
        cell->setFrame(Rect(column * static_cast<double>(tag % kCalendarWeekTagStride),
                            static_cast<double>(tag / kCalendarWeekTagStride) * kWeekHeight + kHeaderHeight, column,
                            kWeekHeight));
    }
}

Size KLVWindStatCalendarView::sizeThatFits(Size size) const {
    // Five weeks need 5 * 25 + 28 = 153 pt; without data only the header's height remains.
    return Size(size.width, static_cast<double>(weeksSet_.size()) * kWeekHeight + kHeaderHeight);
}

// --- Month selector

KLVWindStateCalendarYearMonthView::KLVWindStateCalendarYearMonthView()
    : monthSelector_(View::create<YQHorizontalSelector>(
          YQSession::session()->dayOfWeekShortDateFormatter().standaloneMonthSymbols(), 0)) {
    monthSelector_->setChangeBlock([this](std::int64_t index) {
        // Items count from 0 and months from 1. The month is stored first because sendChange reads
        // it from the member.
        setMonth(static_cast<std::uint64_t>(index + 1));
        sendChange();
    });
    addSubview(monthSelector_);
}

KLVWindStateCalendarYearMonthView::KLVWindStateCalendarYearMonthView(std::uint64_t month, std::uint64_t year)
    : KLVWindStateCalendarYearMonthView() {
    setMonth(month);
    setYear(year);
}

void KLVWindStateCalendarYearMonthView::setMonth(std::uint64_t month) {
    month_ = month;
    monthSelector_->setSelectedIndex(static_cast<std::int64_t>(month) - 1, false);
}

void KLVWindStateCalendarYearMonthView::sendChange() {
    if (changeBlock) changeBlock(year_, month_);
}

void KLVWindStateCalendarYearMonthView::layoutSubviews() {
    View::layoutSubviews();
    monthSelector_->setFrame(bounds());
}

// --- Control view

KLVWindStatCalendarControlView::KLVWindStatCalendarControlView()
    : calendarView_(KLVWindStatCalendarView::create()),
      monthYearView_(View::create<KLVWindStateCalendarYearMonthView>()) {
    if (const auto& bg = KLVAppTheme::colorTheme()->mainBgColor) monthYearView_->setBackgroundColor(*bg);
    monthYearView_->changeBlock = [this](std::uint64_t year, std::uint64_t month) {
        // Looks up the owner's block at the time of the change, so it may be set or replaced after
        // construction. currentYear_ and currentMonth_ are not touched here; they hold what the
        // owner last set.
        if (changeBlock) changeBlock(static_cast<std::int64_t>(year), static_cast<std::int64_t>(month));
    };
    addSubview(monthYearView_);
    addSubview(calendarView_);
}

void KLVWindStatCalendarControlView::setHistData(std::shared_ptr<const KLVHistData> histData) {
    calendarView_->setHistData(std::move(histData));
    // Another month may have another number of weeks, which alters the height this view asks for.
    setNeedsLayout();
}

void KLVWindStatCalendarControlView::setYears(std::vector<std::int64_t> years) {
    if (years == years_) return;
    years_ = std::move(years);
    p_generateTitlesForYears();
}

void KLVWindStatCalendarControlView::p_generateTitlesForYears() {
    std::vector<std::string> titles;
    for (std::int64_t year : years_)
        if (year != 0) titles.push_back(std::to_string(year));
    monthYearView_->setYears(std::move(titles));
    setNeedsLayout();
}

void KLVWindStatCalendarControlView::setCurrentYear(std::int64_t year) {
    currentYear_ = year;
    // The selector only stores the year and sends it back with each month change; until it is set,
    // 0 is reported.
    monthYearView_->setYear(static_cast<std::uint64_t>(year));
}

void KLVWindStatCalendarControlView::setCurrentMonth(std::int64_t month) {
    currentMonth_ = month;
    monthYearView_->setMonth(static_cast<std::uint64_t>(month));
}

void KLVWindStatCalendarControlView::setIsLoading(bool loading) {
    if (loading == isLoading_) return;
    isLoading_ = loading;
    calendarView_->setIsLoading(loading);
}

void KLVWindStatCalendarControlView::layoutSubviews() {
    View::layoutSubviews();
    const Rect b = bounds();
    const double selector = monthYearView_->sizeThatFits(b.size).height;
    monthYearView_->setFrame(Rect(0, 0, b.size.width, selector));
    // The grid gets what the selector leaves over, held at 0 so that a view lower than the
    // selector doesn't give a negative height.
    calendarView_->setFrame(Rect(0, selector, b.size.width, std::max(0.0, b.size.height - selector)));
}

Size KLVWindStatCalendarControlView::sizeThatFits(Size size) const {
    return Size(size.width, monthYearView_->sizeThatFits(size).height + calendarView_->sizeThatFits(size).height);
}

}  // namespace kelvra
