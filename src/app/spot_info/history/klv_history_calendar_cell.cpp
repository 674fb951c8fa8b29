/*
 * Shows a month calendar in a form row and turns its callbacks into form actions. The view model's
 * values are pushed into the calendar view on reload, and taps travel back through two blocks set
 * in the constructor. Measuring and layout share one flexbox node, whose width each of them sets
 * before using it.
 */
#include "app/spot_info/history/klv_history_calendar_cell.h"

#include "platform/foundation/calendar.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {

CellClass KLVHistoryCalendarViewModel::defaultCellClass() const {
    return CellClass::of<KLVHistoryCalendarCell>("KLVHistoryCalendarCell");
}

KLVHistoryCalendarCell::KLVHistoryCalendarCell() : calendarView_(View::create<KLVWindStatCalendarControlView>()) {
    contentView().addSubview(calendarView_);
    // The views live as long as the cell that owns them.
    calendarView_->changeBlock = [this](std::int64_t year, std::int64_t month) { p_didChangeYear(year, month); };
    calendarView_->calendarView()->tapBlock = [this](double fraction) { p_didSelectDay(fraction); };
    p_setupLayout();
}

// Without a view model the calendar is reset to no years, month 0, year 0 and no data, so a cell
// that loses its model keeps nothing of the old month.
void KLVHistoryCalendarCell::reload() {
    const auto vm = viewModel();
    calendarView_->setYears(vm ? vm->years : std::vector<std::int64_t>{});
    calendarView_->setCurrentMonth(vm ? vm->selectedMonth.value_or(0) : 0);
    calendarView_->setCurrentYear(vm ? vm->selectedYear.value_or(0) : 0);
    calendarView_->setHistData(vm ? vm->monthForecast : nullptr);
    calendarView_->setIsLoading(vm && vm->loading);
    // New data can change the calendar's height; marking the node dirty keeps flexbox from
    // answering with a cached measurement.
    calendarView_->yoga().markDirty();
    p_setupLayout();
    setNeedsLayout();
}

void KLVHistoryCalendarCell::p_setupLayout() {
    auto& content = contentView().yoga();
    content.setIsEnabled(true);
    content.setFlexDirection(FlexDirection::Row);
    content.setPadding(0);
    calendarView_->yoga().setIsEnabled(true);
}

void KLVHistoryCalendarCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    // Pins the calendar to the row's full width; its height is left to flexbox.
    calendarView_->yoga().setWidth(FlexValue::points(static_cast<float>(bounds().size.width)));
    contentView().yoga().applyLayoutPreservingOrigin(true);
}

Size KLVHistoryCalendarCell::sizeThatFits(Size size) const {
    auto& self = const_cast<KLVHistoryCalendarCell&>(*this);
    // Drops the fixed width left by the last layout pass, which would otherwise take part in the
    // new measurement. Measuring writes to the node, hence the const_cast.
    self.calendarView_->yoga().setWidth(FlexValue::automatic());
    self.calendarView_->yoga().setHeight(FlexValue::automatic());
    return Size(size.width, self.contentView().yoga().calculateLayoutWithSize(size).height);
}

void KLVHistoryCalendarCell::p_didChangeYear(std::int64_t year, std::int64_t month) {
    // Year 2023 and month 4 go out as components with just those two fields set here.
    DateComponents components;
    components.year = static_cast<int>(year);
    components.month = static_cast<int>(month);
    sendAction(KLVHistoryCalendarActionsEnum::didSelectMonthAndYearActionType(), components);
}

void KLVHistoryCalendarCell::p_didSelectDay(double fraction) {
    sendAction(KLVHistoryCalendarActionsEnum::didSelectDayActionType(), fraction);
}

}  // namespace kelvra
