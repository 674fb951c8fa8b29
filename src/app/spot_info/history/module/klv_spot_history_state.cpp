/*
 * Produces the successive values of the screen's state and finds rows by identifier in a finished
 * list. Each mutate method copies the whole state, replaces its own field or fields in the copy
 * and leaves the receiver as it was, so whoever still holds the earlier pointer sees the earlier
 * selection. Statistics and month series are shared between the copies through pointers, not
 * duplicated.
 */
#include "app/spot_info/history/module/klv_spot_history_state.h"

#include "app/spot/forecast/cells/klv_map_rose_cell.h"

namespace kelvra {

KLVSpotHistoryStatePtr KLVSpotHistoryState::copy() const {
    auto state = std::make_shared<KLVSpotHistoryState>(*this);
    state->spot_.reset();
    return state;
}

namespace {
// A copy with one change applied; the spot goes with it.
template <class F>
KLVSpotHistoryStatePtr changedHistoryState(const KLVSpotHistoryState& state, F change) {
    // The visible range is copied by value, so a later setVisibleRange on the old state does not
    // reach the new one.
    auto next = std::make_shared<KLVSpotHistoryState>(state);
    change(*next);
    return next;
}
}  // namespace

KLVSpotHistoryStatePtr KLVSpotHistoryState::mutateWithSpot(std::optional<KLVSpotViewModel> spot) const {
    return changedHistoryState(*this, [&](KLVSpotHistoryState& s) { s.spot_ = std::move(spot); });
}
KLVSpotHistoryStatePtr KLVSpotHistoryState::mutateWithHistory(KLVStatPtr history) const {
    return changedHistoryState(*this, [&](KLVSpotHistoryState& s) { s.history_ = std::move(history); });
}
KLVSpotHistoryStatePtr KLVSpotHistoryState::mutateWithAggregatedMonthStat(KLVStatPtr stat) const {
    return changedHistoryState(*this, [&](KLVSpotHistoryState& s) { s.aggregatedMonthStat_ = std::move(stat); });
}
KLVSpotHistoryStatePtr KLVSpotHistoryState::mutateWithSelectedYear(std::optional<std::int64_t> year,
                                                                  std::optional<std::int64_t> month) const {
    // Statistics and series already loaded stay in the copy. With month 5 chosen and an earlier
    // aggregatedMonthStat_ still set, isLoadingAggregatedMonthData() gives false, so the caller
    // has to clear that data itself.
    return changedHistoryState(*this, [&](KLVSpotHistoryState& s) {
        s.selectedYear_ = year;
        s.selectedMonth_ = month;
    });
}
KLVSpotHistoryStatePtr KLVSpotHistoryState::mutateWithSelectedMonthHistory(KLVHistDataPtr history) const {
    return changedHistoryState(*this, [&](KLVSpotHistoryState& s) { s.selectedMonthHistory_ = std::move(history); });
}
KLVSpotHistoryStatePtr KLVSpotHistoryState::mutateWithSelectedIndex(std::optional<std::int64_t> index) const {
    return changedHistoryState(*this, [&](KLVSpotHistoryState& s) { s.selectedIndex_ = index; });
}
KLVSpotHistoryStatePtr KLVSpotHistoryState::mutateWithFullStatisticsMode(bool on) const {
    return changedHistoryState(*this, [&](KLVSpotHistoryState& s) { s.isFullStatisticsMode_ = on; });
}
KLVSpotHistoryStatePtr KLVSpotHistoryState::mutateWithFailure(std::optional<Error> failure) const {
    return changedHistoryState(*this, [&](KLVSpotHistoryState& s) { s.failure_ = std::move(failure); });
}

KLVBaseViewModelPtr KLVSpotHistoryViewState::viewModelForIdentifier(const std::string& identifier) const {
    if (const auto it = viewModelByID_.find(identifier); it != viewModelByID_.end()) return it->second;
    KLVBaseViewModelPtr found;
    if (viewModels_) {
        for (const auto& vm : *viewModels_) {
            if (vm && vm->identifier() == identifier) {
                found = vm;
                break;
            }
        }
    }
    // Hits alone are cached; an absent identifier is searched for again on the next call.
    if (found) viewModelByID_[identifier] = found;
    return found;
}

std::shared_ptr<KLVMapRoseViewModel> KLVSpotHistoryViewState::roseViewModel() const {
    // Null too when the row has another type. The cast needs the complete type, hence the cell
    // include.
    return std::dynamic_pointer_cast<KLVMapRoseViewModel>(viewModelForIdentifier("rose"));
}

}  // namespace kelvra
