#include "app/search/klv_favorite_manager.h"

#include <memory>

#include "app/data/klv_realm_manager.h"
#include "platform/foundation/date.h"
#include "platform/foundation/notification_center.h"

namespace kelvra {

KLVFavoriteManager& KLVFavoriteManager::sharedInstance() {
    static KLVFavoriteManager* manager = [] {
        auto* m = new KLVFavoriteManager();
        m->installAsFavoriteLookup();
        return m;
    }();
    return *manager;
}

void KLVFavoriteManager::prepare() {
    auto& manager = sharedInstance();
    (void)manager.reloadFavorites();
}

KLVFavoriteManager::KLVFavoriteManager(DatabaseProvider database, NotificationCenter* center,
                                       std::function<double()> now)
    : database_(database ? std::move(database) : DatabaseProvider([] { return KLVRealmManager::realmForFavorites(); })),
      center_(center ? center : &NotificationCenter::defaultCenter()),
      now_(now ? std::move(now) : std::function<double()>([] { return Date::now().timeIntervalSince1970(); })) {}

void KLVFavoriteManager::installAsFavoriteLookup() {
    KLVSpotViewModel::setFavoriteLookup([this](const KLVSpotViewModel& model) { return isFavorited(model.ID); });
}

Result<std::vector<KLVFavorite>> KLVFavoriteManager::favorites() const {
    auto db = database_();
    if (!db) return db.error();
    return db->objects<KLVFavorite>().filter(store::field("deleted") == 0).all();
}

Result<void> KLVFavoriteManager::reloadFavorites() {
    auto rows = favorites();
    if (!rows) return rows.error();
    std::set<std::string> ids;
    for (const auto& row : *rows) ids.insert(row.itemID);
    std::lock_guard<std::mutex> guard(lock_);
    ids_ = std::move(ids);
    loaded_ = true;
    return {};
}

bool KLVFavoriteManager::isFavorited(const std::string& itemID) const {
    if (itemID.empty()) return false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (loaded_) return ids_.count(itemID) > 0;
    }
    if (!const_cast<KLVFavoriteManager*>(this)->reloadFavorites()) return false;
    std::lock_guard<std::mutex> guard(lock_);
    return ids_.count(itemID) > 0;
}

Result<void> KLVFavoriteManager::write(const KLVSpotViewModel& spot, bool favorite) {
    auto db = database_();
    if (!db) return db.error();
    return db->write([&](store::WriteTransaction& tx) -> Result<void> {
        KLVFavorite row;
        row.itemID = spot.ID;
        row.type = spot.type;
        row.modificationTimestamp = static_cast<std::int32_t>(now_());
        row.deleted = favorite ? 0 : 1;
        if (auto stored = db->object<KLVFavorite>(spot.ID); stored && *stored) row.pinned = (*stored)->pinned;
        return tx.addOrUpdate(row);
    });
}

bool KLVFavoriteManager::toggle(const KLVSpotViewModel& spot) {
    if (spot.ID.empty()) return false;
    const bool favorite = !isFavorited(spot.ID);
    if (!write(spot, favorite)) return !favorite;
    (void)reloadFavorites();
    const bool now = isFavorited(spot.ID);
    auto model = std::make_shared<KLVSpotViewModel>(spot);
    model->favorited = now;
    center_->post(Notification{kEventFavoriteChanged, std::any(std::shared_ptr<const KLVSpotViewModel>(model)), this,
                               nlohmann::json{{"itemID", spot.ID}, {"favorited", now}}});
    return now;
}

namespace {
bool toggleFavoriteOfType(const std::string& itemID, std::int32_t type) {
    if (itemID.empty()) return false;
    KLVSpotViewModel item;
    item.ID = itemID;
    item.type = type;
    return KLVFavoriteManager::sharedInstance().toggle(item);
}
}  // namespace

bool KLVFavoriteManager::toggleFavoritesForSpot(const std::string& spotID) {
    return toggleFavoriteOfType(spotID, KLVSpotViewModelTypeSpot);
}

bool KLVFavoriteManager::toggleFavoritesForMeteostation(const std::string& meteostationID) {
    return toggleFavoriteOfType(meteostationID, KLVSpotViewModelTypeMeteostation);
}

std::vector<KLVSpotViewModel> KLVFavoriteManager::favoritedItems() const {
    std::vector<KLVSpotViewModel> items;
    auto rows = favorites();
    if (!rows) return items;
    for (std::int32_t type : {KLVSpotViewModelTypeSpot, KLVSpotViewModelTypeMeteostation}) {
        for (const auto& row : *rows) {
            if (row.type != type) continue;
            KLVSpotViewModel item;
            item.ID = row.itemID;
            item.type = row.type;
            item.favorited = true;
            items.push_back(std::move(item));
        }
    }
    return items;
}

}  // namespace kelvra
