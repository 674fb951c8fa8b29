/*
 * Makes the preset configurations and the queries that hosts hand to a spots-list widget. A title
 * is looked up when its preset is made, so a configuration keeps the text of that moment. The
 * factories return a new object on each call, and that matters for queries: the interactor
 * compares them by pointer, so asking for the same text twice gives two different queries and the
 * first one's late answer is dropped.
 */
#include "app/widgets/spots_list/klv_spots_widget_configuration.h"

#include "platform/foundation/localized_strings.h"

namespace kelvra {
namespace {

// The four flags are positional: empty banner, remembered expanded flag, reports, place
// suggestions forbidden. Check a preset's literals against this order when changing one.
KLVSpotsWidgetConfigurationPtr makeSpotsConfiguration(const char* cfgID, const char* titleKey, std::uint64_t limit,
                                                      bool emptyBanner, bool saveCollapsed, bool reports,
                                                      bool noPlaces) {
    return std::make_shared<const KLVSpotsWidgetConfiguration>(cfgID, localizedString(titleKey), limit, emptyBanner,
                                                               saveCollapsed, reports, noPlaces);
}

}  // namespace

KLVSpotsWidgetConfiguration::KLVSpotsWidgetConfiguration(std::string cfgID, std::optional<std::string> title,
                                                         std::uint64_t spotsLimit, bool showEmptyPlaceholder,
                                                         bool saveCollapsedStatus, bool canShowReport,
                                                         bool forbidMapKitSpots)
    : cfgID_(std::move(cfgID)),
      title_(std::move(title)),
      spotsLimit_(spotsLimit),
      showEmptyPlaceholder_(showEmptyPlaceholder),
      saveCollapsedStatus_(saveCollapsedStatus),
      canShowReports_(canShowReport),
      forbidMapKitSpots_(forbidMapKitSpots) {}

KLVSpotsWidgetConfigurationPtr KLVSpotsWidgetConfiguration::favoriteWidgetConfiguration() {
    return makeSpotsConfiguration("favorites", "favorite_spots_title", 5, false, true, true, false);
}

// Has the same id, title and limit as the user's own favourites. Only the remembered expanded flag
// differs, and it is off here.
KLVSpotsWidgetConfigurationPtr KLVSpotsWidgetConfiguration::publicUserFavoritesWidgetConfiguration() {
    return makeSpotsConfiguration("favorites", "favorite_spots_title", 5, false, false, true, false);
}

// Shares its title with the popular preset but collapses to five rows and may show reports. Its
// own id tells the two apart.
KLVSpotsWidgetConfigurationPtr KLVSpotsWidgetConfiguration::popularInsteadOfFavoritesWidgetConfiguration() {
    return makeSpotsConfiguration(kPopularInsteadOfFavoritesID, "main_screen_popular_spots_title", 5, false, false,
                                  true, false);
}

KLVSpotsWidgetConfigurationPtr KLVSpotsWidgetConfiguration::nearbyWidgetConfiguration() {
    return makeSpotsConfiguration("nearest", "mains_screen_nearest_spots_title", 5, false, false, false, false);
}

// Limit 0 means no collapsing, so the query has to bound the number of rows.
KLVSpotsWidgetConfigurationPtr KLVSpotsWidgetConfiguration::popularWidgetConfiguration() {
    return makeSpotsConfiguration("popular", "main_screen_popular_spots_title", 0, false, false, false, false);
}

// The only preset that turns the empty banner on, so a search without results has something to
// show.
KLVSpotsWidgetConfigurationPtr KLVSpotsWidgetConfiguration::searchWidgetConfiguration(bool mapKitSpotsForbidden) {
    return makeSpotsConfiguration("search", "main_screen_search_results_title", 80, true, false, false,
                                  mapKitSpotsForbidden);
}

KLVSpotsWidgetConfigurationPtr KLVSpotsWidgetConfiguration::publicUserReportsWidgetConfiguration() {
    return makeSpotsConfiguration("reports", "last_reports", 3, false, false, true, false);
}

// Sort 2 takes effect only with a known position and location permission; otherwise the interactor
// keeps the order of the favourites.
std::shared_ptr<const KLVSpotsWidgetFavQuery> KLVSpotsWidgetFavQuery::favoriteQueryWithSearchType(
    std::int32_t searchType) {
    return std::make_shared<const KLVSpotsWidgetFavQuery>(searchType, 2, 0);
}

std::shared_ptr<const KLVSpotsWidgetSearchQuery> KLVSpotsWidgetSearchQuery::searchQuery(const std::string& text,
                                                                                        std::int32_t type,
                                                                                        std::uint64_t limit) {
    return std::make_shared<const KLVSpotsWidgetSearchQuery>(type, 1, limit, text);
}

// The empty text is what sends the interactor down its popular path instead of a text search.
std::shared_ptr<const KLVSpotsWidgetSearchQuery> KLVSpotsWidgetSearchQuery::popularWithType(std::int32_t type,
                                                                                           std::uint64_t limit) {
    return std::make_shared<const KLVSpotsWidgetSearchQuery>(type, 1, limit, std::string());
}

// Unlike the other queries this one is shared as a mutable object, and its `userID` can be changed
// after creation.
std::shared_ptr<KLVUserFavoriteSpotsWidgetQuery> KLVUserFavoriteSpotsWidgetQuery::favoriteSpotsQueryForUser(
    const std::string& userID, std::int32_t searchType) {
    return std::make_shared<KLVUserFavoriteSpotsWidgetQuery>(searchType, 3, 0, userID);
}

std::shared_ptr<const KLVSpotsWidgetNearbyQuery> KLVSpotsWidgetNearbyQuery::nearbyQueryWithSearchType(
    std::int32_t searchType) {
    return std::make_shared<const KLVSpotsWidgetNearbyQuery>(searchType);
}

}  // namespace kelvra
