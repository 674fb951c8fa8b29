#pragma once
// A thread-safe in-memory cache with costs and eviction, in the manner of the platform's
// object cache: `countLimit` and `totalCostLimit` (0 = no limit) bound what it keeps; when a
// new object pushes it over either limit, the least recently used objects are evicted first
// (a lookup counts as a use). An object whose own cost exceeds the total limit is not kept.
// `didReceiveMemoryWarning` empties the cache, as the platform does under memory pressure.
//
// Values are copied in and out under a lock; keep them cheap to copy (shared pointers).

#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace kelvra::store {

template <class V>
class MemoryCache {
public:
    MemoryCache() = default;
    MemoryCache(const MemoryCache&) = delete;
    MemoryCache& operator=(const MemoryCache&) = delete;
    virtual ~MemoryCache() = default;

    void setObject(const std::string& key, V value, std::size_t cost = 0) {
        std::lock_guard lock(mutex_);
        if (auto it = index_.find(key); it != index_.end()) eraseLocked(it->second);
        entries_.push_front(Entry{key, std::move(value), cost});
        index_[key] = entries_.begin();
        totalCost_ += cost;
        evictLocked();
    }

    std::optional<V> object(const std::string& key) const {
        std::lock_guard lock(mutex_);
        auto it = index_.find(key);
        if (it == index_.end()) return std::nullopt;
        entries_.splice(entries_.begin(), entries_, it->second);  // most recently used
        return it->second->value;
    }

    void removeObject(const std::string& key) {
        std::lock_guard lock(mutex_);
        if (auto it = index_.find(key); it != index_.end()) eraseLocked(it->second);
    }

    void removeAllObjects() {
        std::lock_guard lock(mutex_);
        entries_.clear();
        index_.clear();
        totalCost_ = 0;
    }

    void didReceiveMemoryWarning() { removeAllObjects(); }

    void setCountLimit(std::size_t limit) {
        std::lock_guard lock(mutex_);
        countLimit_ = limit;
        evictLocked();
    }
    void setTotalCostLimit(std::size_t limit) {
        std::lock_guard lock(mutex_);
        totalCostLimit_ = limit;
        evictLocked();
    }
    std::size_t countLimit() const {
        std::lock_guard lock(mutex_);
        return countLimit_;
    }
    std::size_t totalCostLimit() const {
        std::lock_guard lock(mutex_);
        return totalCostLimit_;
    }
    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }
    std::size_t totalCost() const {
        std::lock_guard lock(mutex_);
        return totalCost_;
    }

private:
    struct Entry {
        std::string key;
        V value;
        std::size_t cost = 0;
    };
    using List = std::list<Entry>;

    void eraseLocked(typename List::iterator it) {
        totalCost_ -= it->cost;
        index_.erase(it->key);
        entries_.erase(it);
    }
    void evictLocked() {
        while (!entries_.empty() && ((countLimit_ && entries_.size() > countLimit_) ||
                                     (totalCostLimit_ && totalCost_ > totalCostLimit_))) {
            eraseLocked(std::prev(entries_.end()));
        }
    }

    mutable std::mutex mutex_;
    mutable List entries_;  // most recently used first
    std::unordered_map<std::string, typename List::iterator> index_;
    std::size_t totalCost_ = 0;
    std::size_t countLimit_ = 0;
    std::size_t totalCostLimit_ = 0;
};

}  // namespace kelvra::store
