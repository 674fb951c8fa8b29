#pragma once
// An in-memory cache whose entries expire: the platform's cache (costs, eviction under memory
// pressure) with values wrapped in `KLVTTLCacheItem`. Thread-safe as the platform cache is.

#include <any>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/store/memory_cache.h"

namespace kelvra {

class KLVTTLCacheItem {
public:
    KLVTTLCacheItem(std::any object, double expiredTime) : expiredTime_(expiredTime), object_(std::move(object)) {}
    double expiredTime() const { return expiredTime_; }  // seconds since 1970; 0 = never
    const std::any& object() const { return object_; }

private:
    double expiredTime_;
    std::any object_;
};

class KLVTTLCache : public store::MemoryCache<std::any> {
public:
    // Stores the object until now + `ttl` seconds.
    void setObject(const std::string& key, std::any object, std::size_t cost, double ttl);
    using store::MemoryCache<std::any>::setObject;  // the plain platform operation, without expiry

    // The object while it is valid; a value stored without expiry is returned unchanged. An
    // expired item stays until the platform evicts it or the key is overwritten.
    std::optional<std::any> objectForKey(const std::string& key) const;
};

}  // namespace kelvra
