#pragma once
// The history of places the user opened (spots, weather stations, map points), one stored row per
// visit in its own object-database file, "searchHistory.db" in the caches directory. Each
// `addShowing...` adds an item dated now (the foundation clock) and tells the delegates. Reading
// gives the newest entries first, one per place. Making a service queues a trim of the file to its
// newest 50 rows on a background queue, so the file grows during a run and is cut back at the
// next start.
//
// A file that cannot be opened is logged ("Can't open realm %@"): reads are empty, writes store
// nothing. A damaged file is set aside once, by whichever call meets it first, and a new history
// begins in its place. Any thread; each call opens the calling thread's database.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/search/model/klv_spot_view_model.h"
#include "platform/foundation/date.h"
#include "platform/store/entity.h"

namespace kelvra {

class DispatchQueue;

// One visit. `kind`: 0 a spot (`itemID` = the spot id), 1 a station (`itemID` = the station id),
// 2 a map point (`lat`, `lon` and its `name`, if any).
struct KLVSearchHistoryItem {
    double date = 0;  // seconds since 1970
    std::int32_t kind = 0;
    std::string itemID;
    double lat = 0;
    double lon = 0;
    std::optional<std::string> name;

    Date dateValue() const { return Date(date); }
    KLVCoordinate2D coordinate() const { return {lat, lon}; }
};

// A stored visit (no primary key: one row per visit).
struct KLVSearchHistoryDBItem {
    std::int32_t type = 0;
    double addedDate = 0;
    std::optional<std::string> itemID;  // the spot or station id, or the point's name
    double lat = 0;
    double lon = 0;

    void configureWithHistoryItem(const KLVSearchHistoryItem& item);
    // None for a row of an unknown type.
    std::optional<KLVSearchHistoryItem> historyItem() const;
};

class KLVSearchHistoryService;

class KLVSearchHistoryServiceDelegate {
public:
    virtual ~KLVSearchHistoryServiceDelegate() = default;
    virtual void searchHistoryServiceDidAddItem(KLVSearchHistoryService& service, const KLVSearchHistoryItem& item) = 0;
};

class KLVSearchHistoryService {
public:
    static constexpr const char* kFileName = "searchHistory.db";
    static constexpr std::uint64_t kSchemaVersion = 1;
    // Rows kept by the trim at start.
    static constexpr std::size_t kKeptRows = 50;

    // The application's history: "searchHistory.db" in the caches directory.
    static std::shared_ptr<KLVSearchHistoryService> sharedInstance();
    // `trimQueue`: where the trim runs; nullptr: the background global queue.
    explicit KLVSearchHistoryService(std::filesystem::path file, DispatchQueue* trimQueue = nullptr);
    virtual ~KLVSearchHistoryService() = default;

    const std::filesystem::path& file() const { return file_; }

    virtual void addShowingSpotID(const std::string& spotID);
    virtual void addShowingMeteostationID(const std::string& meteostationID);
    virtual void addShowingCoordinate(KLVCoordinate2D coordinate);
    virtual void addShowingCoordinate(KLVCoordinate2D coordinate, const std::string& name);
    // Stores the visit, then tells the delegates on the calling thread.
    void addHistoryItem(const KLVSearchHistoryItem& item);

    // The newest entries first, one per place: a spot or station by type and id, a named point by
    // its name, a nameless point by its exact coordinate; at most `limit`.
    std::vector<KLVSearchHistoryItem> getLastSearchWithLimit(std::size_t limit) const;
    // Deletes every visit; delegates are not told.
    void clearHistory();
    // The rows whose id (or point name) is `itemID`: how often it was opened since the last trim.
    std::int64_t entriesCountForItemWithId(const std::string& itemID) const;
    // Deletes all but the newest `kKeptRows` rows (the trim at start).
    void trimHistory();

    // Delegates are held weakly.
    void addDelegate(const std::shared_ptr<KLVSearchHistoryServiceDelegate>& delegate);
    void removeDelegate(const std::shared_ptr<KLVSearchHistoryServiceDelegate>& delegate);

private:
    // A service over the file that queues no trim.
    KLVSearchHistoryService(std::filesystem::path file, DispatchQueue* trimQueue, int noTrim);

    std::filesystem::path file_;
    mutable std::mutex delegatesMutex_;
    std::vector<std::weak_ptr<KLVSearchHistoryServiceDelegate>> delegates_;
};

}  // namespace kelvra

template <>
struct kelvra::store::EntityTraits<kelvra::KLVSearchHistoryDBItem> {
    static const EntitySchema<KLVSearchHistoryDBItem>& schema() {
        static const auto& s = store::lifelong(EntitySchema<KLVSearchHistoryDBItem>("KLVSearchHistoryDBItem")
                                  .property("type", &KLVSearchHistoryDBItem::type, kRequired)
                                  .property("addedDate", &KLVSearchHistoryDBItem::addedDate, kRequired | kIndexed)
                                  .property("itemID", &KLVSearchHistoryDBItem::itemID, kIndexed)
                                  .property("lat", &KLVSearchHistoryDBItem::lat)
                                  .property("lon", &KLVSearchHistoryDBItem::lon));
        return s;
    }
};
