#pragma once
// The one entity of the favourites database: a favourite spot or station, kept by the
// favourites code.
//
// Spots and stations have ids of their own, so the same id text can name a spot and a station at
// once: a favourite is keyed by its kind and its id together (`favoriteKey`), never by the id
// alone. Files of schema version 2 and older were keyed by `itemID`; opening them fills the key
// from each row's type and id (see KLVRealmManager).

#include <cstdint>
#include <string>

#include "platform/store/entity.h"

namespace kelvra {

struct KLVFavorite {
    std::string itemID;                    // the spot id in decimal, or the station id
    std::int32_t type = 0;                 // 0 spot, 1 station (any other value counts as a station)
    std::int32_t modificationTimestamp = 0;
    std::int32_t deleted = 0;
    std::int32_t pinned = 0;
    std::string favoriteKey;               // primary key: keyFor(type, itemID), set by `withKey`

    // "spot:<id>" for type 0, "meteostation:<id>" for any other type.
    static std::string keyFor(std::int32_t type, const std::string& itemID) {
        return (type == 0 ? "spot:" : "meteostation:") + itemID;
    }
    // This record with its key filled from its type and id.
    KLVFavorite withKey() const {
        KLVFavorite keyed = *this;
        keyed.favoriteKey = keyFor(type, itemID);
        return keyed;
    }
};

}  // namespace kelvra

template <>
struct kelvra::store::EntityTraits<kelvra::KLVFavorite> {
    static const EntitySchema<KLVFavorite>& schema() {
        static const auto& s = store::lifelong(EntitySchema<KLVFavorite>("KLVFavorite")
                                  .property("itemID", &KLVFavorite::itemID, kIndexed)
                                  .property("type", &KLVFavorite::type)
                                  .property("modificationTimestamp", &KLVFavorite::modificationTimestamp)
                                  .property("deleted", &KLVFavorite::deleted)
                                  .property("pinned", &KLVFavorite::pinned)
                                  .primaryKey("favoriteKey", &KLVFavorite::favoriteKey));
        return s;
    }
};
