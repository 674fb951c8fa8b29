#pragma once
// The cell reuse of the list views (CollectionView, TableView): factories registered under reuse
// identifiers, and the cells that left the screen waiting to be shown again. Main thread only.
//
// A dequeued cell comes from the pool (prepareForReuse first) or, when the pool has none, new from
// the identifier's factory, marked with the identifier. A cell taken back leaves its superview and
// loses its running animations; one without an identifier (made by hand) is not kept.
//
// Cell is a view with `reuseIdentifier()`, a `reuseIdentifier_` that the pool may set (as a
// friend) and `prepareForReuse()`.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kelvra {

template <class Cell>
class ReusePool {
public:
    using Factory = std::function<std::shared_ptr<Cell>()>;

    void registerFactory(const std::string& reuseIdentifier, Factory factory) {
        factories_[reuseIdentifier] = std::move(factory);
    }
    bool isRegistered(const std::string& reuseIdentifier) const {
        auto it = factories_.find(reuseIdentifier);
        return it != factories_.end() && it->second;
    }

    // A pooled cell (prepared for reuse) or a new one of the registered factory; null when neither.
    std::shared_ptr<Cell> dequeue(const std::string& reuseIdentifier) {
        auto pooled = pool_.find(reuseIdentifier);
        if (pooled != pool_.end() && !pooled->second.empty()) {
            auto cell = std::move(pooled->second.back());
            pooled->second.pop_back();
            cell->prepareForReuse();
            return cell;
        }
        auto factory = factories_.find(reuseIdentifier);
        if (factory == factories_.end() || !factory->second) return nullptr;
        auto cell = factory->second();
        if (cell) cell->reuseIdentifier_ = reuseIdentifier;
        return cell;
    }

    // Takes a cell back (see above).
    void enqueue(const std::shared_ptr<Cell>& cell) {
        if (!cell) return;
        cell->removeFromSuperview();
        cell->removeAllAnimations();
        if (cell->reuseIdentifier().empty()) return;
        pool_[cell->reuseIdentifier()].push_back(cell);
    }

    // The cells waiting under an identifier.
    std::size_t pooledCount(const std::string& reuseIdentifier) const {
        auto it = pool_.find(reuseIdentifier);
        return it == pool_.end() ? 0 : it->second.size();
    }

private:
    std::unordered_map<std::string, Factory> factories_;
    std::unordered_map<std::string, std::vector<std::shared_ptr<Cell>>> pool_;
};

}  // namespace kelvra
