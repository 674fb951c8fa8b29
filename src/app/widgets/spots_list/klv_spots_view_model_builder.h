#pragma once
// The rows of a spots-list widget. `KLVSpotViewModelBuilder` makes the compact row of one spot or
// station; `KLVSpotsViewModelBuilder` makes the widget's whole stretch of the host's list: a
// header, the rows with separators, the more/less button and the empty banner.
//
// Row identifiers are in-app links carrying the builder's prefix: four lower-case letters drawn
// when the list builder is made, different from the prefix of every other live list builder, so
// that two widgets showing one spot give distinct rows in one diffing list. The identifiers serve
// the diffing only: a row carries what its selection opens in its own fields (`spotID`,
// `isMeteostation`, `placeName`).
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/form/klv_base_view_model.h"
#include "app/search/klv_spot_compact_cell.h"
#include "app/widgets/spots_list/klv_spots_widget_state.h"

namespace kelvra {

class KLVReportViewModelBuilder;

class KLVSpotViewModelBuilder : public std::enable_shared_from_this<KLVSpotViewModelBuilder> {
public:
    explicit KLVSpotViewModelBuilder(std::string vmPrefix) : vmPrefix_(std::move(vmPrefix)) {}

    const std::string& vmPrefix() const { return vmPrefix_; }

    // The compact row of a spot, station or place suggestion; `distance` in metres (none: "? "
    // and the unit).
    KLVSpotCompactViewModelPtr viewModelForSpot(const KLVSpotViewModel& spot, std::optional<double> distance);

private:
    std::string vmPrefix_;
};

class KLVSpotsViewModelBuilder : public std::enable_shared_from_this<KLVSpotsViewModelBuilder> {
public:
    KLVSpotsViewModelBuilder();
    virtual ~KLVSpotsViewModelBuilder();
    KLVSpotsViewModelBuilder(const KLVSpotsViewModelBuilder&) = delete;
    KLVSpotsViewModelBuilder& operator=(const KLVSpotsViewModelBuilder&) = delete;

    std::optional<std::string> title;
    // Rows while collapsed; 0: no limit.
    std::uint64_t limit = 0;
    bool showAll = false;
    bool showEmptyBanner = false;
    std::function<void()> onMoreButtonCallback;
    std::function<void()> onEmptyButtonClick;
    // With the item's key (`KLVSpotsWidgetState::keyForSpot`): a spot's id, "meteostation:<id>".
    std::function<void(const std::string& itemKey)> onLongPressCallback;

    const std::string& vmPrefix() const { return spotBuilder_->vmPrefix(); }
    const std::shared_ptr<KLVSpotViewModelBuilder>& spotBuilder() const { return spotBuilder_; }
    const std::shared_ptr<KLVReportViewModelBuilder>& reportBuilder() const { return reportBuilder_; }

    virtual std::vector<KLVBaseViewModelPtr> viewModelsForState(const KLVSpotsWidgetState& state);

    KLVBaseViewModelPtr headerViewModel();
    KLVBaseViewModelPtr moreButton();
    KLVBaseViewModelPtr emptyBanner();
    KLVBaseViewModelPtr separatorVm();
    std::vector<KLVBaseViewModelPtr> messageViewModelWithDescription(const std::string& text);

    // The number of prefixes held by live list builders.
    static std::size_t livePrefixCount();

private:
    std::shared_ptr<KLVSpotViewModelBuilder> spotBuilder_;
    std::shared_ptr<KLVReportViewModelBuilder> reportBuilder_;
};

}  // namespace kelvra
