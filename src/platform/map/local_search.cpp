/*
 * Answers prefix queries over place names from a sorted list built on first use. A call goes
 * through p_work to the worker or runs in place, takes the list from p_places, filters it with
 * p_matches and posts its answer to the callback queue. The mutex guards the provider and the list
 * pointer; a finished list is not changed again, so it is read without the lock.
 */
#include "platform/map/local_search.h"

#include <algorithm>
#include <set>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/text.h"

namespace kelvra {

LocalSearch& LocalSearch::shared() {
    // Never destroyed: a worker may still be reading the places when the program ends.
    static auto* search = new LocalSearch(nullptr, SerialQueue::create("LocalSearch.worker", QualityOfService::UserInitiated));
    return *search;
}

// The queue is a plain pointer, not owned, and must outlive the search.
LocalSearch::LocalSearch(DispatchQueue* queue, std::shared_ptr<DispatchQueue> worker)
    : queue_(queue), worker_(std::move(worker)) {}

void LocalSearch::p_work(std::function<void()> task) {
    if (worker_) {
        worker_->async(std::move(task));
    } else {
        task();
    }
}

void LocalSearch::setPlacesProvider(PlacesProvider provider) {
    std::lock_guard lock(mutex_);
    provider_ = std::move(provider);
    // Searches already holding the old list finish with it; the next one rebuilds.
    places_.reset();
}

std::string LocalSearch::fold(const std::string& text) { return text::lowercase(text::foldDiacritics(text)); }

std::shared_ptr<const std::vector<LocalSearch::Indexed>> LocalSearch::p_places() {
    // Held while the provider runs, so searches racing for the first list build it once. The
    // provider must not call setPlacesProvider on this object, as the mutex is not recursive.
    std::lock_guard lock(mutex_);
    if (!places_) {
        auto places = std::make_shared<std::vector<Indexed>>();
        if (provider_) {
            // Braces evaluate left to right, so the name is folded before the place is moved away.
            for (auto& place : provider_()) places->push_back({fold(place.name), std::move(place)});
        }
        // Equal names keep the provider's order.
        std::stable_sort(places->begin(), places->end(),
                         [](const Indexed& a, const Indexed& b) { return a.folded < b.folded; });
        places_ = std::move(places);
    }
    return places_;
}

// The pointers lead into `places`, so the caller must keep that list alive while using them.
std::vector<const LocalSearch::Indexed*> LocalSearch::p_matches(const std::vector<Indexed>& places,
                                                                const std::string& text) const {
    std::vector<const Indexed*> found;
    const std::string key = fold(text);
    if (key.find_first_not_of(" \t\n") == std::string::npos) return found;
    // In sorted order the names sharing a prefix stand together, so the walk can stop at the first
    // name without it.
    auto it = std::lower_bound(places.begin(), places.end(), key,
                               [](const Indexed& entry, const std::string& k) { return entry.folded < k; });
    for (; it != places.end() && it->folded.starts_with(key); ++it) found.push_back(&*it);
    // By length in bytes, "bern" comes before "berlin".
    std::stable_sort(found.begin(), found.end(), [](const Indexed* a, const Indexed* b) {
        if (a->folded.size() != b->folded.size()) return a->folded.size() < b->folded.size();
        return a->folded < b->folded;
    });
    return found;
}

void LocalSearch::completions(const std::string& text, CompletionBlock block) {
    p_work([this, text, block = std::move(block)]() mutable {
        const auto places = p_places();
        std::vector<LocalSearchCompletion> titles;
        std::set<std::pair<std::string, std::string>> seen;
        for (const auto* entry : p_matches(*places, text)) {
            if (titles.size() == kMaxSuggestions) break;
            // Compares the unfolded name with the subtitle, so two towns' streets of one name both
            // appear.
            if (seen.insert({entry->place.name, entry->place.subtitle}).second) {
                titles.push_back({entry->place.name, entry->place.subtitle});
            }
        }
        DispatchQueue& queue = queue_ ? *queue_ : MainQueue::shared();
        queue.async([block = std::move(block), titles = std::move(titles)] {
            if (block) block(titles);
        });
    });
}

void LocalSearch::search(const std::string& text, SearchBlock block) {
    p_work([this, text, block = std::move(block)]() mutable {
        const auto places = p_places();
        std::optional<LocalSearchPlace> place;
        // The place is copied out, since these pointers end with the task; the callback gets
        // either a place or an error.
        const auto found = p_matches(*places, text);
        // Shortest first, so an exact name comes first.
        if (!found.empty()) place = found.front()->place;
        std::optional<Error> error;
        if (!place) error = Error::make("kelvra.localsearch", 4, "No place matches");
        DispatchQueue& queue = queue_ ? *queue_ : MainQueue::shared();
        queue.async([block = std::move(block), place = std::move(place), error = std::move(error)] {
            if (block) block(place, error);
        });
    });
}

}  // namespace kelvra
