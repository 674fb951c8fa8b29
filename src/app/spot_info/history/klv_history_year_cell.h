#pragma once
// The history list's row of the selected year's wind statistics: the view model carries the
// statistics and the selection, the cell shows them in a wind statistics view and reports a
// tapped month as "historyYear-selectMonthAndYear" with the date components of that month and the
// last selected year above 0 (0 when there was none). Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/form/klv_form_action.h"
#include "app/form/klv_form_cell.h"
#include "app/spot_info/history/klv_wind_stat_view.h"
#include "app/spot_info/history/model/klv_stat.h"

namespace kelvra {

// No settings: the cell's look is the statistics view's.
class KLVHistoryYearCellStyle {};

class KLVHistoryYearViewModel : public KLVBaseViewModel {
public:
    KLVStatPtr stat;
    // None or 0: all years.
    std::optional<std::int64_t> selectedYear;
    // 1 ... 12; none: no month highlighted.
    std::optional<std::int64_t> selectedMonth;
    std::shared_ptr<KLVHistoryYearCellStyle> style;

    CellClass defaultCellClass() const override;
};

class KLVHistoryYearActionsEnum {
public:
    KLVHistoryYearActionsEnum() = delete;
    // "historyYear-selectMonthAndYear"; its user data is a DateComponents with year and month.
    static std::string didSelectMonthAndYearActionType() { return "historyYear-selectMonthAndYear"; }
    static std::shared_ptr<KLVFormActionHandler> actionForSelectMonthAndYear(KLVFormActionBlock block) {
        return KLVFormActionHandler::handlerWithBlock(std::move(block));
    }
};

class KLVHistoryYearCell : public KLVFormCell<KLVHistoryYearViewModel, KLVHistoryYearCellStyle> {
public:
    KLVHistoryYearCell();

    const std::shared_ptr<KLVWindStatView>& statView() const { return statView_; }

    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;
    std::string debugName() const override { return "KLVHistoryYearCell"; }

    void p_didSelectYear(std::int64_t year, std::int64_t month);

protected:
    void reload() override;

private:
    void p_setupLayout();

    std::shared_ptr<KLVWindStatView> statView_;
};

}  // namespace kelvra
