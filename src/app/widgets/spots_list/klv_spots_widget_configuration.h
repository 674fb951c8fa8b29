#pragma once
// What a spots-list widget shows, as its host tells it: a configuration (title, row limit, empty
// banner, remembered expanded flag, reports, place suggestions) and a query (what to load, how to
// sort, how many). Both are immutable values shared by pointer; the widget tells an older query
// from the current one by the object, never by its contents.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kelvra {

class KLVSpotsWidgetConfiguration {
public:
    static constexpr const char* kPopularInsteadOfFavoritesID = "KLVSpotsWidgetConfigPopularInsteadOfFavorites";

    KLVSpotsWidgetConfiguration(std::string cfgID, std::optional<std::string> title, std::uint64_t spotsLimit,
                                bool showEmptyPlaceholder, bool saveCollapsedStatus, bool canShowReport,
                                bool forbidMapKitSpots);

    const std::string& cfgID() const { return cfgID_; }
    const std::optional<std::string>& title() const { return title_; }
    // Rows shown while collapsed; 0: no limit and no more/less button.
    std::uint64_t spotsLimit() const { return spotsLimit_; }
    bool showEmptyPlaceholder() const { return showEmptyPlaceholder_; }
    bool saveCollapsedStatus() const { return saveCollapsedStatus_; }
    bool canShowReports() const { return canShowReports_; }
    bool forbidMapKitSpots() const { return forbidMapKitSpots_; }

    // The presets; titles are the main string table's texts of their keys.
    static std::shared_ptr<const KLVSpotsWidgetConfiguration> favoriteWidgetConfiguration();
    static std::shared_ptr<const KLVSpotsWidgetConfiguration> publicUserFavoritesWidgetConfiguration();
    static std::shared_ptr<const KLVSpotsWidgetConfiguration> popularInsteadOfFavoritesWidgetConfiguration();
    static std::shared_ptr<const KLVSpotsWidgetConfiguration> nearbyWidgetConfiguration();
    static std::shared_ptr<const KLVSpotsWidgetConfiguration> popularWidgetConfiguration();
    static std::shared_ptr<const KLVSpotsWidgetConfiguration> searchWidgetConfiguration(bool mapKitSpotsForbidden);
    static std::shared_ptr<const KLVSpotsWidgetConfiguration> publicUserReportsWidgetConfiguration();

private:
    std::string cfgID_;
    std::optional<std::string> title_;
    std::uint64_t spotsLimit_;
    bool showEmptyPlaceholder_;
    bool saveCollapsedStatus_;
    bool canShowReports_;
    bool forbidMapKitSpots_;
};

using KLVSpotsWidgetConfigurationPtr = std::shared_ptr<const KLVSpotsWidgetConfiguration>;

// Search types: 0 spots and stations, 1 spots only, 2 stations only.
// Sort types: 0 keep the order, 1 by favourite count (most first), 2 by distance, 3 smart
// (50 or more favourites first, each group by distance).
class KLVSpotsWidgetQueryInterface {
public:
    virtual ~KLVSpotsWidgetQueryInterface() = default;
    virtual std::int32_t searchType() const = 0;
    virtual std::int64_t sortType() const = 0;
    // At most this many spots; 0: no limit.
    virtual std::uint64_t limit() const = 0;
};

using KLVSpotsWidgetQueryPtr = std::shared_ptr<const KLVSpotsWidgetQueryInterface>;

class KLVSpotsWidgetBaseQuery : public KLVSpotsWidgetQueryInterface {
public:
    KLVSpotsWidgetBaseQuery(std::int32_t searchType, std::int64_t sortType, std::uint64_t limit)
        : searchType_(searchType), sortType_(sortType), limit_(limit) {}
    std::int32_t searchType() const override { return searchType_; }
    std::int64_t sortType() const override { return sortType_; }
    std::uint64_t limit() const override { return limit_; }

private:
    std::int32_t searchType_;
    std::int64_t sortType_;
    std::uint64_t limit_;
};

// A favourites load.
class KLVSpotsWidgetFavQuery : public KLVSpotsWidgetBaseQuery {
public:
    using KLVSpotsWidgetBaseQuery::KLVSpotsWidgetBaseQuery;
    // Sorted by distance, no limit.
    static std::shared_ptr<const KLVSpotsWidgetFavQuery> favoriteQueryWithSearchType(std::int32_t searchType);
};

// A text search, or the popular spots when the text is empty.
class KLVSpotsWidgetSearchQuery : public KLVSpotsWidgetBaseQuery {
public:
    KLVSpotsWidgetSearchQuery(std::int32_t searchType, std::int64_t sortType, std::uint64_t limit,
                              std::string searchQuery)
        : KLVSpotsWidgetBaseQuery(searchType, sortType, limit), searchQuery_(std::move(searchQuery)) {}
    const std::string& searchQuery() const { return searchQuery_; }

    // By favourite count.
    static std::shared_ptr<const KLVSpotsWidgetSearchQuery> searchQuery(const std::string& text, std::int32_t type,
                                                                       std::uint64_t limit = 0);
    static std::shared_ptr<const KLVSpotsWidgetSearchQuery> popularWithType(std::int32_t type, std::uint64_t limit);

private:
    std::string searchQuery_;
};

class KLVUserFavoriteSpotsWidgetQuery : public KLVSpotsWidgetBaseQuery {
public:
    KLVUserFavoriteSpotsWidgetQuery(std::int32_t searchType, std::int64_t sortType, std::uint64_t limit,
                                    std::string userID_)
        : KLVSpotsWidgetBaseQuery(searchType, sortType, limit), userID(std::move(userID_)) {}
    std::string userID;

    // Smart sort, no limit.
    static std::shared_ptr<KLVUserFavoriteSpotsWidgetQuery> favoriteSpotsQueryForUser(const std::string& userID,
                                                                                     std::int32_t searchType);
};

// The nearby widget sorts smart and keeps 50 rows itself; nothing asks this query for its sort
// type or limit (they read 3 and 50).
class KLVSpotsWidgetNearbyQuery : public KLVSpotsWidgetQueryInterface {
public:
    explicit KLVSpotsWidgetNearbyQuery(std::int32_t searchType) : searchType_(searchType) {}
    std::int32_t searchType() const override { return searchType_; }
    std::int64_t sortType() const override { return 3; }
    std::uint64_t limit() const override { return 50; }

    static std::shared_ptr<const KLVSpotsWidgetNearbyQuery> nearbyQueryWithSearchType(std::int32_t searchType);

private:
    std::int32_t searchType_;
};

}  // namespace kelvra
