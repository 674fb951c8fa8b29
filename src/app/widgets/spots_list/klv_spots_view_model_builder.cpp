/*
 * Builds the rows of a spots list from its state: an optional header, spot rows with separators
 * between them, a button that expands or collapses a long list, and a banner when there is nothing
 * to show. `KLVSpotViewModelBuilder` makes a single row, and the list builder then adjusts its
 * alert mark, corners and style by position. Each list builder draws a prefix that no other live
 * one has and frees it when destroyed, which keeps the row identifiers of two lists apart. Button
 * and banner reach the builder through weak pointers, so it must be owned by a `shared_ptr` for
 * their callbacks to work.
 */
#include "app/widgets/spots_list/klv_spots_view_model_builder.h"

#include <mutex>
#include <random>
#include <set>

#include "app/core/yq_session.h"
#include "app/form/cells/components/klv_info_banner_view_model.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/form/klv_form_action.h"
#include "app/reports/screens/klv_report_view_model_builder.h"
#include "app/root/klv_app_link.h"
#include "app/styles/button_style.h"
#include "app/styles/detailed_label_cell_style.h"
#include "app/styles/info_banner_cell_style.h"
#include "app/styles/line_cell_style.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"

namespace kelvra {
namespace {

// The prefixes of the live list builders: a new builder draws until it finds a free one.
struct LivePrefixes {
    // Guards the generator as well as the set; drawing a letter changes the generator's state.
    std::mutex mutex;
    std::set<std::string> prefixes;
    std::mt19937 random{std::random_device{}()};
};

LivePrefixes& livePrefixes() {
    static LivePrefixes live;
    return live;
}

// Draws four letters, one of 26^4 = 456,976 combinations, and repeats until `insert` reports a new
// one. Check and reservation are a single step under the lock, so two builders cannot get the same
// prefix.
std::string drawLivePrefix() {
    auto& live = livePrefixes();
    std::lock_guard lock(live.mutex);
    std::uniform_int_distribution<int> letter(0, 25);
    for (;;) {
        std::string prefix;
        for (int i = 0; i < 4; ++i) prefix.push_back(static_cast<char>('a' + letter(live.random)));
        if (live.prefixes.insert(prefix).second) return prefix;
    }
}

void releaseLivePrefix(const std::string& prefix) {
    auto& live = livePrefixes();
    std::lock_guard lock(live.mutex);
    live.prefixes.erase(prefix);
}

// The top and bottom masks share no bits and can be combined with OR: the only row of a list gets
// 3 | 12 = 15.
constexpr std::uint64_t kTopCorners = 3;
// The platform's invalid coordinate: a place suggestion has none until it is resolved.
constexpr LocationCoordinate2D kInvalidCoordinate{-180, -180};
constexpr std::uint64_t kBottomCorners = 12;

}  // namespace

// --- One row.

KLVSpotCompactViewModelPtr KLVSpotViewModelBuilder::viewModelForSpot(const KLVSpotViewModel& spot,
                                                                     std::optional<double> distance) {
    auto row = std::make_shared<KLVSpotCompactViewModel>();
    row->title = spot.simplifiedName;
    row->isFavorite = spot.isFavorited();
    row->isMeteostation = spot.type == KLVSpotViewModelTypeMeteostation;
    row->style = spot.type != KLVSpotViewModelTypeSpot ? KLVSpotCompactCellStyle::sharedMeteostationStyle()
                                                       : KLVSpotCompactCellStyle::sharedSpotStyle();
    if (spot.isSuggestion) {
        // A suggestion is not linked by a spot ID. All suggestions share the invalid coordinate,
        // so the name is what tells their identifiers apart.
        row->setIdentifier(
            KLVAppLinkBuilder::appLinkForCoordinate(kInvalidCoordinate, spot.name, vmPrefix_).urlString());
        row->placeName = spot.name;
        row->favHidden = true;
    } else {
        row->spotID = spot.ID;
        // A station's row links to the station: spot 1 and station 1 are two rows of one list.
        const auto link = row->isMeteostation ? KLVAppLinkBuilder::appLinkForMeteostationID(spot.ID, vmPrefix_)
                                              : KLVAppLinkBuilder::appLinkForSpotID(spot.ID, vmPrefix_);
        row->setIdentifier(link.urlString());
        auto session = YQSession::session();
        // An unknown distance is passed to the formatter as -1.
        row->dist = session->distanceWithUnitString(static_cast<float>(distance.value_or(-1)));
        row->favCount = YQSession::formatedInteger(spot.favoriteCount);
        // A negative count hides the favourites figure; a count of 0 is still shown.
        row->favHidden = spot.favoriteCount < 0;
    }
    return row;
}

// --- The list.

KLVSpotsViewModelBuilder::KLVSpotsViewModelBuilder()
    : spotBuilder_(std::make_shared<KLVSpotViewModelBuilder>(drawLivePrefix())),
      reportBuilder_(std::make_shared<KLVReportViewModelBuilder>()) {}

// The prefix stays reserved for the builder's whole life and may be drawn again by a later one
// afterwards.
KLVSpotsViewModelBuilder::~KLVSpotsViewModelBuilder() { releaseLivePrefix(spotBuilder_->vmPrefix()); }

std::size_t KLVSpotsViewModelBuilder::livePrefixCount() {
    auto& live = livePrefixes();
    std::lock_guard lock(live.mutex);
    return live.prefixes.size();
}

std::vector<KLVBaseViewModelPtr> KLVSpotsViewModelBuilder::viewModelsForState(const KLVSpotsWidgetState& state) {
    std::vector<KLVBaseViewModelPtr> rows;
    // A limit of 0 means no limit. With a limit of 3 and 5 spots, 3 rows are shown, or 5 once
    // `showAll` is set; `hasMore` is true in both cases, so the button stays to collapse the list
    // again.
    const bool hasMore = limit != 0 && state.spots.size() > limit;
    const std::size_t count = hasMore && !showAll ? static_cast<std::size_t>(limit) : state.spots.size();
    bool appended = false;
    for (std::size_t i = 0; i < count; ++i) {
        const auto& spot = state.spots[i];
        std::optional<double> distance;
        const auto it = state.distances.find(KLVSpotsWidgetState::keyForSpot(spot));
        if (it != state.distances.end()) distance = it->second;
        auto row = spotBuilder_->viewModelForSpot(spot, distance);
        if (!row) continue;
        // Alerts are looked up by spot ID alone, so stations are excluded: a station may have the
        // same ID as a spot with an alert.
        row->haveAlert = !row->isMeteostation && state.windAlertsEnabled.contains(spot.ID);
        const bool first = i == 0;
        // When the button follows, no row counts as last: the button closes the block with the
        // bottom corners, and the final row keeps a separator below it.
        const bool last = !hasMore && i + 1 == count;
        row->contentBGCornerType = (first ? kTopCorners : 0) | (last ? kBottomCorners : 0);
        // Replaces the plain style set by the row builder with one that has extra insets at the
        // list's outer edge. Two spots without a limit give a row with corners 3, a separator and
        // a row with corners 12.
        if (first || last) {
            row->style = row->isMeteostation ? KLVSpotCompactCellStyle::meteostationStyleWithAdditionalInsets(first, last)
                                             : KLVSpotCompactCellStyle::spotStyleWithAdditionalInsets(first, last);
        }
        rows.push_back(row);
        appended = true;
        if (!last) rows.push_back(separatorVm());
    }
    // Added after the loop because it depends on at least one row having been made; an empty list
    // gets no title.
    if (appended && title) rows.insert(rows.begin(), headerViewModel());
    if (hasMore) rows.push_back(moreButton());
    // Cannot coincide with the button, which needs more spots than a non-zero limit.
    if (state.spots.empty() && showEmptyBanner) rows.push_back(emptyBanner());
    return rows;
}

KLVBaseViewModelPtr KLVSpotsViewModelBuilder::headerViewModel() {
    auto header = std::make_shared<KLVDetailedLabelViewModel>();
    header->setIdentifier(vmPrefix() + "-header");
    header->title = title;
    header->style = KLVDetailedLabelCellStyle::mainStyle();
    return header;
}

// Pressing only notifies the owner; `showAll` is not changed here. The owner has to switch it and
// build the rows again for the arrow and the row count to change.
KLVBaseViewModelPtr KLVSpotsViewModelBuilder::moreButton() {
    auto button = std::make_shared<KLVButtonViewModel>();
    button->setIdentifier(vmPrefix() + "-more");
    button->icon = imageNamed(showAll ? "cmn_arrow_up" : "cmn_arrow_down");
    button->style = KLVButtonCellStyle::mainMoreStyle();
    button->contentBGCornerType = kBottomCorners;
    // The row may outlive the builder; with a weak pointer a late press does nothing, and the row
    // does not keep the builder alive. `onMoreButtonCallback` is read at the press, so it can be
    // set after the rows are built.
    std::weak_ptr<KLVSpotsViewModelBuilder> weak = weak_from_this();
    button->didPressCallback = [weak](const std::shared_ptr<KLVButtonViewModel>&, const std::shared_ptr<KLVButtonCell>&) {
        if (auto self = weak.lock(); self && self->onMoreButtonCallback) self->onMoreButtonCallback();
    };
    return button;
}

KLVBaseViewModelPtr KLVSpotsViewModelBuilder::emptyBanner() {
    auto banner = std::make_shared<KLVInfoBannerViewModel>();
    banner->setIdentifier(vmPrefix() + "-empty");
    banner->title = text::uppercase(localizedString("nothing_found_extended"));
    banner->actionTitle = text::uppercase(localizedString("search_spot_search_on_map"));
    banner->style = KLVInfoBannerCellStyle::mainClearStyle();
    std::weak_ptr<KLVSpotsViewModelBuilder> weak = weak_from_this();
    // Follows the same weak pattern as the more button, but through a form action, and reports to
    // `onEmptyButtonClick`.
    banner->on(KLVFormActionEnum::infoBannerButtonDidPress(), [weak](const KLVFormActionOptionsPtr&) {
        if (auto self = weak.lock(); self && self->onEmptyButtonClick) self->onEmptyButtonClick();
    });
    return banner;
}

// A new line object for every gap; unlike the header, button and banner it is given no identifier
// here.
KLVBaseViewModelPtr KLVSpotsViewModelBuilder::separatorVm() {
    auto line = std::make_shared<KLVLineViewModel>();
    line->style = KLVLineCellStyle::defaultBgContentEmptyStyle();
    return line;
}

// Returns a list holding one text row, independent of the state and of `viewModelsForState`. The
// text goes into `details`, and `title` is left unset.
std::vector<KLVBaseViewModelPtr> KLVSpotsViewModelBuilder::messageViewModelWithDescription(const std::string& text) {
    auto message = std::make_shared<KLVDetailedLabelViewModel>();
    message->details = text;
    message->style = KLVDetailedLabelCellStyle::messageStyle();
    return {message};
}

}  // namespace kelvra
