#pragma once
// The history list's wind calendar row: the view model carries the month's measured series and
// the chosen year and month; the cell shows them in a calendar control view and sends
// "historyCalendar-didSelectMonthAndYear" (DateComponents with year and month) when the user steps
// to another month, and "historyCalendar-didSelectDay" (double: where the tapped day lies among
// the month's days with data, 0 ... 1) when a day with data is tapped. The cell rebuilds its grid
// only for a different view model object. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/form/klv_form_action.h"
#include "app/form/klv_form_cell.h"
#include "app/spot_info/history/klv_wind_stat_calendar_view.h"
#include "app/spot_info/history/model/klv_hist_data.h"

namespace kelvra {

// No settings.
class KLVHistoryCalendarCellStyle {};

class KLVHistoryCalendarViewModel : public KLVBaseViewModel {
public:
    std::shared_ptr<KLVHistoryCalendarCellStyle> style;
    std::vector<std::int64_t> years;
    // None while nothing is loaded.
    std::shared_ptr<const KLVHistData> monthForecast;
    std::optional<std::int64_t> selectedYear;
    // 1 ... 12; none or 0 shows January.
    std::optional<std::int64_t> selectedMonth;
    // Handed down and kept; nothing is drawn for it.
    bool loading = false;

    CellClass defaultCellClass() const override;
};

class KLVHistoryCalendarActionsEnum {
public:
    KLVHistoryCalendarActionsEnum() = delete;
    static std::string didSelectMonthAndYearActionType() { return "historyCalendar-didSelectMonthAndYear"; }
    static std::string didSelectDayActionType() { return "historyCalendar-didSelectDay"; }
    static KLVFormActionHandlerPtr actionForSelectMonthAndYear(KLVFormActionBlock block) {
        return KLVFormActionHandler::handlerWithBlock(std::move(block));
    }
    static KLVFormActionHandlerPtr actionForSelectDay(KLVFormActionBlock block) {
        return KLVFormActionHandler::handlerWithBlock(std::move(block));
    }
};

class KLVHistoryCalendarCell : public KLVFormCell<KLVHistoryCalendarViewModel, KLVHistoryCalendarCellStyle> {
public:
    KLVHistoryCalendarCell();

    const std::shared_ptr<KLVWindStatCalendarControlView>& calendarView() const { return calendarView_; }

    void layoutSubviews() override;
    // The offered width; the height of the flexbox layout for it.
    Size sizeThatFits(Size size) const override;
    std::string debugName() const override { return "KLVHistoryCalendarCell"; }

    void p_didChangeYear(std::int64_t year, std::int64_t month);
    void p_didSelectDay(double fraction);

protected:
    void reload() override;

private:
    void p_setupLayout();

    std::shared_ptr<KLVWindStatCalendarControlView> calendarView_;
};

}  // namespace kelvra
