#pragma once
// The one entity of the favourites database: a favourite spot or station, kept by the
// favourites code.

#include <cstdint>
#include <string>

#include "platform/store/entity.h"

namespace kelvra {

struct KLVFavorite {
    std::string itemID;                    // primary key: the spot id in decimal, or the station id
    std::int32_t type = 0;                 // 0 spot, 1 station
    std::int32_t modificationTimestamp = 0;
    std::int32_t deleted = 0;
    std::int32_t pinned = 0;
};

}  // namespace kelvra

template <>
struct kelvra::store::EntityTraits<kelvra::KLVFavorite> {
    static const EntitySchema<KLVFavorite>& schema() {
        static const auto s = EntitySchema<KLVFavorite>("KLVFavorite")
                                  .primaryKey("itemID", &KLVFavorite::itemID)
                                  .property("type", &KLVFavorite::type)
                                  .property("modificationTimestamp", &KLVFavorite::modificationTimestamp)
                                  .property("deleted", &KLVFavorite::deleted)
                                  .property("pinned", &KLVFavorite::pinned);
        return s;
    }
};
