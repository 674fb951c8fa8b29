#pragma once
// The history of places the user opened (spots, weather stations, map points), kept in its own
// object-database file: <documents>/Kelvra/history/kelvra.search_history.realm. Each `addShowing...`
// adds an item dated now (the foundation clock). Reading gives the newest items first, one per
// place. Storage failures are logged and otherwise ignored: the history is a convenience. Any
// thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/search/model/klv_spot_view_model.h"
#include "platform/foundation/date.h"
#include "platform/store/entity.h"

namespace kelvra {

// One stored visit. `kind`: 0 a spot (`itemID`), 1 a station (`itemID`), 2 a map point (`lat`,
// `lon`, `name`).
struct KLVSearchHistoryItem {
    std::string uid;  // primary key
    double date = 0;  // seconds since 1970
    std::int32_t kind = 0;
    std::string itemID;
    double lat = 0;
    double lon = 0;
    std::optional<std::string> name;

    Date dateValue() const { return Date(date); }
    KLVCoordinate2D coordinate() const { return {lat, lon}; }
};

class KLVSearchHistoryService {
public:
    static constexpr std::uint64_t kSchemaVersion = 1;

    // The application's history file.
    static std::shared_ptr<KLVSearchHistoryService> sharedInstance();
    explicit KLVSearchHistoryService(std::filesystem::path file);
    virtual ~KLVSearchHistoryService() = default;

    const std::filesystem::path& file() const { return file_; }

    virtual void addShowingSpotID(const std::string& spotID);
    virtual void addShowingMeteostationID(const std::string& meteostationID);
    virtual void addShowingCoordinate(KLVCoordinate2D coordinate);
    virtual void addShowingCoordinate(KLVCoordinate2D coordinate, const std::string& name);

    // The newest items first, one per place (kind and identifier, or kind and coordinate), at most
    // `limit`.
    std::vector<KLVSearchHistoryItem> getLastSearchWithLimit(std::size_t limit) const;
    void clearHistory();

private:
    void p_add(KLVSearchHistoryItem item);

    std::filesystem::path file_;
};

}  // namespace kelvra

template <>
struct kelvra::store::EntityTraits<kelvra::KLVSearchHistoryItem> {
    static const EntitySchema<KLVSearchHistoryItem>& schema() {
        static const auto s = EntitySchema<KLVSearchHistoryItem>("KLVSearchHistoryItem")
                                  .primaryKey("uid", &KLVSearchHistoryItem::uid)
                                  .property("date", &KLVSearchHistoryItem::date, kIndexed)
                                  .property("kind", &KLVSearchHistoryItem::kind)
                                  .property("itemID", &KLVSearchHistoryItem::itemID)
                                  .property("lat", &KLVSearchHistoryItem::lat)
                                  .property("lon", &KLVSearchHistoryItem::lon)
                                  .property("name", &KLVSearchHistoryItem::name);
        return s;
    }
};
