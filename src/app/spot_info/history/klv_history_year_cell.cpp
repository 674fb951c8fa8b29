/*
 * Shows a statistics view in a form row and reports a tapped month as a form action. Reload hands
 * over the statistics with the selected month and year, then marks the flexbox node for measuring
 * again. Layout fixes the view to the row's bounds, and measuring releases it again to find the
 * natural height.
 */
#include "app/spot_info/history/klv_history_year_cell.h"

#include "platform/foundation/calendar.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {

CellClass KLVHistoryYearViewModel::defaultCellClass() const {
    return CellClass::of<KLVHistoryYearCell>("KLVHistoryYearCell");
}

KLVHistoryYearCell::KLVHistoryYearCell() {
    statView_ = View::create<KLVWindStatView>();
    // The view reports the month first, while the handler takes the year first: a tap giving (4,
    // 2023) becomes p_didSelectYear(2023, 4). Both are plain integers, so a mix-up would still
    // compile.
    statView_->monthTapBlock = [this](std::int64_t month, std::int64_t year) { p_didSelectYear(year, month); };
    contentView().addSubview(statView_);
}

void KLVHistoryYearCell::reload() {
    const auto vm = viewModel();
    statView_->setStat(vm ? vm->stat : nullptr, vm ? vm->selectedMonth : std::nullopt,
                       vm ? vm->selectedYear : std::nullopt, !isPrototypeCell());
    p_setupLayout();
    setNeedsLayout();
}

void KLVHistoryYearCell::p_setupLayout() {
    auto& content = contentView().yoga();
    content.setIsEnabled(true);
    content.setFlexDirection(FlexDirection::Row);
    statView_->yoga().setIsEnabled(true);
    // Runs on each reload, since new statistics may need another height than the cached one.
    statView_->yoga().markDirty();
}

void KLVHistoryYearCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    auto& stat = statView_->yoga();
    // Width and height are both fixed here, so the statistics fill the height the row was given.
    stat.setWidth(FlexValue::points(static_cast<float>(bounds().size.width)));
    stat.setHeight(FlexValue::points(static_cast<float>(bounds().size.height)));
    contentView().yoga().applyLayoutPreservingOrigin(true);
}

Size KLVHistoryYearCell::sizeThatFits(Size size) const {
    auto& self = const_cast<KLVHistoryYearCell&>(*this);
    // Measured by the statistics view itself, not by the size of the last layout pass.
    self.statView_->yoga().setWidth(FlexValue::automatic());
    // The height must be released too, or the measurement would just return the row's previous
    // height.
    self.statView_->yoga().setHeight(FlexValue::automatic());
    return Size(size.width, self.contentView().yoga().calculateLayoutWithSize(size).height);
}

void KLVHistoryYearCell::p_didSelectYear(std::int64_t year, std::int64_t month) {
    DateComponents components;
    components.year = static_cast<int>(year);
    components.month = static_cast<int>(month);
    sendAction(KLVHistoryYearActionsEnum::didSelectMonthAndYearActionType(), components);
}

}  // namespace kelvra
