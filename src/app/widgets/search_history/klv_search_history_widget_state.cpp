/*
 * Builds the widget's rows from a state: a header, then one row per place with separator lines
 * between them. History items are filtered by search type, turned into place or point rows in
 * their given order, and then styled by position so that they read as one rounded card. Each place
 * row carries its link as identifier, which the presenter parses when the row is tapped.
 */
#include "app/widgets/search_history/klv_search_history_widget_state.h"

#include <cstdio>

#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/root/klv_app_link.h"
#include "app/search/klv_spot_compact_cell.h"
#include "app/styles/detailed_label_cell_style.h"
#include "app/styles/line_cell_style.h"
#include "app/styles/spot_compact_cell_style.h"
#include "platform/foundation/localized_strings.h"

namespace kelvra {
namespace {

// The two masks share no bits, so a row that is both first and last can combine them.
constexpr std::uint64_t kHistoryTopCorners = 1 | 2;
constexpr std::uint64_t kHistoryBottomCorners = 4 | 8;

// Search type 0 takes kinds 0, 1 and 2; type 1 takes only kind 0 and type 2 only kind 1. Points
// (kind 2) thus vanish under a narrower search, and an unknown kind or type matches nothing.
bool historyTypeTakes(std::int32_t searchType, std::int32_t kind) {
    switch (kind) {
        case 0: return searchType == 0 || searchType == 1;
        case 1: return searchType == 0 || searchType == 2;
        case 2: return searchType == 0;
        default: return false;
    }
}

KLVSpotCompactViewModelPtr historyPlaceRow(const KLVSpotViewModel& place, bool station, const std::string& link) {
    auto row = std::make_shared<KLVSpotCompactViewModel>();
    row->setIdentifier(link);
    row->title = place.simplifiedName;
    row->favHidden = true;
    row->isFavorite = place.isFavorited();
    row->isMeteostation = station;
    row->style = station ? KLVSpotCompactCellStyle::sharedMeteostationStyle() : KLVSpotCompactCellStyle::sharedSpotStyle();
    return row;
}

KLVSpotCompactViewModelPtr historyPointRow(const KLVSearchHistoryItem& item) {
    const std::string prefix = KLVSearchHistoryWidgetViewStateBuilder::kLinkPrefix;
    const LocationCoordinate2D coordinate{item.lat, item.lon};
    auto row = std::make_shared<KLVSpotCompactViewModel>();
    // An empty name counts as no name. The title then shows the coordinate, latitude first: 12.5
    // and -7.25 give "12.5000, -7.2500". The link is built from the unrounded values, so the
    // title's rounding doesn't move the point.
    if (item.name && !item.name->empty()) {
        row->setIdentifier(KLVAppLinkBuilder::appLinkForCoordinate(coordinate, *item.name, prefix).urlString());
        row->title = *item.name;
    } else {
        char title[96];
        std::snprintf(title, sizeof title, "%.4lf, %.4lf", item.lat, item.lon);
        row->setIdentifier(KLVAppLinkBuilder::appLinkForCoordinate(coordinate, prefix).urlString());
        row->title = std::string(title);
    }
    row->favHidden = true;
    row->style = KLVSpotCompactCellStyle::sharedSpotStyle();
    return row;
}

}  // namespace

std::vector<KLVBaseViewModelPtr> KLVSearchHistoryWidgetViewStateBuilder::viewModelsForState(
    const KLVSearchHistoryWidgetState& state) const {
    std::vector<KLVSpotCompactViewModelPtr> places;
    if (state.result) {
        const auto& result = *state.result;
        for (const auto& item : result.historyItems) {
            if (!historyTypeTakes(state.searchType, item.kind)) continue;
            if (item.kind == 2) {
                places.push_back(historyPointRow(item));
                continue;
            }
            const bool station = item.kind == 1;
            const auto& catalogue = station ? result.meteostations : result.spots;
            const auto it = catalogue.find(item.itemID);
            // The interactor keys the catalogue by the place's own ID, so an item shows only if
            // its itemID equals that key.
            if (it == catalogue.end()) continue;
            const auto link = station ? KLVAppLinkBuilder::appLinkForMeteostationID(item.itemID, kLinkPrefix)
                                      : KLVAppLinkBuilder::appLinkForSpotID(item.itemID, kLinkPrefix);
            places.push_back(historyPlaceRow(it->second, station, link.urlString()));
        }
    }
    std::vector<KLVBaseViewModelPtr> rows;
    // Also the path before the first result arrives. Returning here keeps a header with its clear
    // button from standing above an empty list.
    if (places.empty()) return rows;

    auto header = std::make_shared<KLVDetailedLabelViewModel>();
    // The presenter finds the header by this identifier to attach the clear action; without it the
    // button would do nothing.
    header->setIdentifier(KLVSearchHistoryWidgetIdentifiersEnum::header());
    header->title = localizedString("main_screen_history_spots_title");
    header->style = KLVDetailedLabelCellStyle::mainWithClearButtonStyle();
    rows.push_back(header);
    for (std::size_t i = 0; i < places.size(); ++i) {
        auto& row = places[i];
        const bool first = i == 0;
        const bool last = i + 1 == places.size();
        // Only the end rows swap the style set at creation for one with additional insets; a
        // single row is both first and last and asks for both.
        if (first || last) {
            row->style = row->isMeteostation ? KLVSpotCompactCellStyle::meteostationStyleWithAdditionalInsets(first, last)
                                             : KLVSpotCompactCellStyle::spotStyleWithAdditionalInsets(first, last);
        }
        // A single row gets 3 | 12 = 15, all four corners; a middle row gets 0 and stays square.
        row->contentBGCornerType = (first ? kHistoryTopCorners : 0) | (last ? kHistoryBottomCorners : 0);
        rows.push_back(row);
        // No line follows the last place, so n places give 2n rows with the header: three places
        // make 1 + 3 + 2 = 6.
        if (!last) {
            auto line = std::make_shared<KLVLineViewModel>();
            line->style = KLVLineCellStyle::defaultBgContentEmptyStyle();
            rows.push_back(line);
        }
    }
    return rows;
}

}  // namespace kelvra
