/*
 * Wraps each timed value with the absolute time at which it expires, so a read settles validity by
 * comparing with the clock.
 */
#include "app/data/klv_ttl_cache.h"

#include "platform/foundation/clock.h"

namespace kelvra {

void KLVTTLCache::setObject(const std::string& key, std::any object, std::size_t cost, double ttl) {
    store::MemoryCache<std::any>::setObject(key, KLVTTLCacheItem(std::move(object), Clock::current().now() + ttl), cost);
}

std::optional<std::any> KLVTTLCache::objectForKey(const std::string& key) const {
    auto value = object(key);
    if (!value) return std::nullopt;
    if (const auto* item = std::any_cast<KLVTTLCacheItem>(&*value)) {
        // The last moment still counts: stored at 100 with a ttl of 30, an object is returned at
        // 130 but not at 130.5.
        if (item->expiredTime() == 0 || Clock::current().now() <= item->expiredTime()) return item->object();
        return std::nullopt;
    }
    return value;
}

}  // namespace kelvra
