#pragma once
// Turns a state of the spot history screen into the list it shows:
//
//   no statistics yet         loading row (or the error banner after a failed load)
//   statistics, no month      rose of the year, year selector, year statistics
//   a month, mode off         rose of the month, year selector, year statistics, gap, open button
//   full statistics mode      rose, year selector, calendar, [loading row while the month's series
//                             of a chosen year is missing], table of the series, gap
//
// A failed load (the state's `failure`) adds an error banner above the list, or shows it in place
// of the loading row before the statistics came. Every call makes new view models. Stateless;
// main thread (it builds the table's views).

#include <memory>
#include <string>

#include "app/spot_info/history/module/klv_spot_history_state.h"

namespace kelvra {

struct KLVMapRoseViewModel;
class KLVSegmentViewModel;
class KLVHistoryYearViewModel;
class KLVHistoryCalendarViewModel;
class KLVDetailedLabelViewModel;

class KLVSpotHistoryFormIdentifiers {
public:
    KLVSpotHistoryFormIdentifiers() = delete;
    static std::string openFullStatisticsButton() { return "history-openFullStat"; }
    static std::string closeFullStatisticsButton() { return "history-closeFullStat"; }
    // The error banner of a failed load.
    static std::string errorBanner() { return "history-error"; }
};

class KLVSpotHistoryFormBuilder {
public:
    KLVSpotHistoryViewStatePtr viewModelsFromState(const KLVSpotHistoryState& state) const;

    std::shared_ptr<KLVMapRoseViewModel> p_roseForState(const KLVSpotHistoryState& state) const;
    std::shared_ptr<KLVSegmentViewModel> p_yearSelectorForState(const KLVSpotHistoryState& state) const;
    std::shared_ptr<KLVHistoryYearViewModel> p_yearHistoryForState(const KLVSpotHistoryState& state) const;
    std::shared_ptr<KLVHistoryCalendarViewModel> p_calendarForState(const KLVSpotHistoryState& state) const;
    std::shared_ptr<KLVDetailedLabelViewModel> p_openFullStatisticsButton() const;
};

}  // namespace kelvra
