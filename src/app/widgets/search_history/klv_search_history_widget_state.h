#pragma once
// What the search history widget shows: the search type its host chose and the last loaded
// history (items newest first, with the spots and stations they name). Both are immutable values;
// a change makes a new state. `KLVSearchHistoryWidgetViewStateBuilder` turns a state into rows:
// the header with its clear button, then one compact row per item the search type takes, with a
// line between rows.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/form/klv_base_view_model.h"
#include "app/search/klv_search_history_service.h"
#include "app/search/model/klv_spot_view_model.h"

namespace kelvra {

struct KLVSearchHistoryWidgetResult {
    std::vector<KLVSearchHistoryItem> historyItems;
    std::map<std::string, KLVSpotViewModel> spots;
    std::map<std::string, KLVSpotViewModel> meteostations;
};

using KLVSearchHistoryWidgetResultPtr = std::shared_ptr<const KLVSearchHistoryWidgetResult>;

struct KLVSearchHistoryWidgetState {
    // 0 all, 1 spots, 2 weather stations.
    std::int32_t searchType = 0;
    KLVSearchHistoryWidgetResultPtr result;
};

using KLVSearchHistoryWidgetStatePtr = std::shared_ptr<const KLVSearchHistoryWidgetState>;

class KLVSearchHistoryWidgetIdentifiersEnum {
public:
    static std::string header() { return "history-header"; }
};

class KLVSearchHistoryWidgetViewStateBuilder {
public:
    static constexpr std::size_t kHistoryLimit = 10;
    static constexpr const char* kLinkPrefix = "history";

    std::vector<KLVBaseViewModelPtr> viewModelsForState(const KLVSearchHistoryWidgetState& state) const;
};

}  // namespace kelvra
