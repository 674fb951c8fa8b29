/*
 * Declares three plain structs and, for each, an EntityTraits specialization through which the
 * store reaches the struct's schema. The structs hold no mapping code: each schema() ties a stored
 * property name to a member pointer. Between them the schemas cover an integer key, a string key
 * and no key, plus required, indexed and ignored properties. Each schema is a function-local
 * static, built on the first call and handed out by reference after that.
 */
#pragma once
// Entity types shared by the store tests.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/store/object_database.h"

namespace kelvra::store::testing {

struct Spot {
    std::int32_t spotID = 0;
    float lat = 0;
    float lon = 0;
    std::optional<std::string> name;
    std::optional<std::string> searchName;
    std::int32_t favoriteCount = 0;
    std::int32_t tags = 0;
    bool deleted = false;  // not stored
};

struct CacheEntry {
    std::string key;
    std::optional<Date> expiredDate;
    Blob data;
};

// No primary key: rows are kept in the order they were added.
struct HistoryRow {
    std::int32_t type = 0;
    Date addedDate;
    std::optional<std::string> itemID;
    double lat = 0;
    double lon = 0;
};

}  // namespace kelvra::store::testing

// Stored names are strings separate from the member pointers, so renaming a member leaves the
// stored name as it was. "deleted" goes to ignored() by name alone, with no pointer through which
// its value could be read.
template <>
struct kelvra::store::EntityTraits<kelvra::store::testing::Spot> {
    using S = kelvra::store::testing::Spot;
    static const EntitySchema<S>& schema() {
        static const auto s = EntitySchema<S>("KLVSpot")
                                  .primaryKey("spotID", &S::spotID)
                                  .property("lat", &S::lat)
                                  .property("lon", &S::lon)
                                  .property("name", &S::name, kRequired)
                                  .property("searchName", &S::searchName, kIndexed)
                                  .property("favoriteCount", &S::favoriteCount)
                                  .property("tags", &S::tags)
                                  .ignored("deleted");
        return s;
    }
};

template <>
struct kelvra::store::EntityTraits<kelvra::store::testing::CacheEntry> {
    using S = kelvra::store::testing::CacheEntry;
    static const EntitySchema<S>& schema() {
        static const auto s = EntitySchema<S>("KLVPersistentCacheRealmModel")
                                  .primaryKey("key", &S::key)
                                  .property("expiredDate", &S::expiredDate)
                                  .property("data", &S::data);
        return s;
    }
};

// With no primaryKey() call, two rows with equal values remain two rows. Just type and addedDate
// are marked kRequired here.
template <>
struct kelvra::store::EntityTraits<kelvra::store::testing::HistoryRow> {
    using S = kelvra::store::testing::HistoryRow;
    static const EntitySchema<S>& schema() {
        static const auto s = EntitySchema<S>("KLVSearchHistoryDBItem")
                                  .property("type", &S::type, kRequired)
                                  .property("addedDate", &S::addedDate, kRequired)
                                  .property("itemID", &S::itemID)
                                  .property("lat", &S::lat)
                                  .property("lon", &S::lon);
        return s;
    }
};
