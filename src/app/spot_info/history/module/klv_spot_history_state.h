#pragma once
// What the spot history screen shows, as one immutable value (`KLVSpotHistoryState`: every change
// makes a changed copy, only the table's visible part is written in place), and the list the
// form builder made of it (`KLVSpotHistoryViewState`). Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "app/form/klv_base_view_model.h"
#include "app/search/model/klv_spot_view_model.h"
#include "app/spot_info/history/model/klv_hist_data.h"
#include "app/spot_info/history/model/klv_stat.h"
#include "app/table/klv_wind_table_value_rows.h"
#include "platform/foundation/error.h"

namespace kelvra {

struct KLVMapRoseViewModel;
class KLVSpotHistoryState;
using KLVSpotHistoryStatePtr = std::shared_ptr<KLVSpotHistoryState>;
using KLVHistDataPtr = std::shared_ptr<const KLVHistData>;

class KLVSpotHistoryState {
public:
    KLVSpotHistoryState() = default;
    static KLVSpotHistoryStatePtr create() { return std::make_shared<KLVSpotHistoryState>(); }
    // A copy of everything but the spot.
    KLVSpotHistoryStatePtr copy() const;

    const std::optional<KLVSpotViewModel>& spot() const { return spot_; }
    const KLVStatPtr& history() const { return history_; }
    const KLVStatPtr& aggregatedMonthStat() const { return aggregatedMonthStat_; }
    // None (or 0): all years.
    const std::optional<std::int64_t>& selectedYear() const { return selectedYear_; }
    // 1 ... 12; none: no month.
    const std::optional<std::int64_t>& selectedMonth() const { return selectedMonth_; }
    const KLVHistDataPtr& selectedMonthHistory() const { return selectedMonthHistory_; }
    const std::optional<std::int64_t>& selectedIndex() const { return selectedIndex_; }
    bool isFullStatisticsMode() const { return isFullStatisticsMode_; }
    // The last load that failed, shown as an error banner until the next load or selection.
    const std::optional<Error>& failure() const { return failure_; }
    KLVDoubleRange visibleRange() const { return visibleRange_; }
    void setVisibleRange(KLVDoubleRange range) { visibleRange_ = range; }

    // A month is picked, its statistics are missing and full statistics mode is off.
    bool isLoadingAggregatedMonthData() const {
        return selectedMonth_.has_value() && !aggregatedMonthStat_ && !isFullStatisticsMode_;
    }

    KLVSpotHistoryStatePtr mutateWithSpot(std::optional<KLVSpotViewModel> spot) const;
    KLVSpotHistoryStatePtr mutateWithHistory(KLVStatPtr history) const;
    KLVSpotHistoryStatePtr mutateWithAggregatedMonthStat(KLVStatPtr stat) const;
    KLVSpotHistoryStatePtr mutateWithSelectedYear(std::optional<std::int64_t> year, std::optional<std::int64_t> month) const;
    KLVSpotHistoryStatePtr mutateWithSelectedMonthHistory(KLVHistDataPtr history) const;
    KLVSpotHistoryStatePtr mutateWithSelectedIndex(std::optional<std::int64_t> index) const;
    KLVSpotHistoryStatePtr mutateWithFullStatisticsMode(bool on) const;
    KLVSpotHistoryStatePtr mutateWithFailure(std::optional<Error> failure) const;

private:
    std::optional<KLVSpotViewModel> spot_;
    KLVStatPtr history_;
    KLVStatPtr aggregatedMonthStat_;
    std::optional<std::int64_t> selectedYear_;
    std::optional<std::int64_t> selectedMonth_;
    KLVHistDataPtr selectedMonthHistory_;
    std::optional<std::int64_t> selectedIndex_;
    bool isFullStatisticsMode_ = false;
    std::optional<Error> failure_;
    KLVDoubleRange visibleRange_;
};

class KLVSpotHistoryViewState {
public:
    KLVSpotHistoryViewState(KLVViewModelArray viewModels, bool isThrobberInNavBarVisibled)
        : viewModels_(std::move(viewModels)), isThrobberInNavBarVisibled_(isThrobberInNavBarVisibled) {}

    const KLVViewModelArray& viewModels() const { return viewModels_; }
    bool isThrobberInNavBarVisibled() const { return isThrobberInNavBarVisibled_; }
    // The first view model with that identifier; null when none. Look-ups are cached.
    KLVBaseViewModelPtr viewModelForIdentifier(const std::string& identifier) const;
    // The view model "rose"; null when the list has none.
    std::shared_ptr<KLVMapRoseViewModel> roseViewModel() const;

private:
    KLVViewModelArray viewModels_;
    bool isThrobberInNavBarVisibled_ = false;
    mutable std::unordered_map<std::string, KLVBaseViewModelPtr> viewModelByID_;
};

using KLVSpotHistoryViewStatePtr = std::shared_ptr<const KLVSpotHistoryViewState>;

}  // namespace kelvra
