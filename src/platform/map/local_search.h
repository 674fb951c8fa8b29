#pragma once
// The platform's local place search, as the desktop has it: the places come from a list that the
// program installs (the shared search starts with none). A completer suggests the names that begin
// with the typed text, case and accents folded; a search resolves a text to the first place whose
// name begins with it. The places are kept sorted by their folded names, so a text finds its
// names by a binary search, not a walk over every town. The shared search does its work on a
// worker queue of its own, never on the caller's thread. Every answer is delivered on the main
// queue, never inside the call. Safe from any thread.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/services/location_source.h"

namespace kelvra {

class DispatchQueue;

struct LocalSearchPlace {
    std::string name;
    LocationCoordinate2D coordinate;
    // The region or town a smaller place lies in (a street's town); empty for towns and regions.
    std::string subtitle;
};

// One suggestion of the completer.
struct LocalSearchCompletion {
    std::string title;
    std::string subtitle;
};

class LocalSearch {
public:
    using PlacesProvider = std::function<std::vector<LocalSearchPlace>()>;
    using CompletionBlock = std::function<void(const std::vector<LocalSearchCompletion>& completions)>;
    using SearchBlock = std::function<void(const std::optional<LocalSearchPlace>& place, const std::optional<Error>& error)>;

    // The most suggestions one answer carries.
    static constexpr std::size_t kMaxSuggestions = 15;

    static LocalSearch& shared();

    // `queue` null: the main queue. `worker` null: the work runs on the calling thread.
    explicit LocalSearch(DispatchQueue* queue = nullptr, std::shared_ptr<DispatchQueue> worker = nullptr);

    // The places are read from the provider once, on the first search after it is set.
    void setPlacesProvider(PlacesProvider provider);

    // Places whose names begin with the text (folded), shortest first, then alphabetically, each
    // title and subtitle once; a blank text gives none.
    void completions(const std::string& text, CompletionBlock block);
    // The first place whose folded name equals the folded text, else the first that begins with it;
    // an error ("No place matches") when none does.
    void search(const std::string& text, SearchBlock block);

    // Lower case without accents.
    static std::string fold(const std::string& text);

private:
    struct Indexed {
        std::string folded;
        LocalSearchPlace place;
    };
    std::shared_ptr<const std::vector<Indexed>> p_places();
    std::vector<const Indexed*> p_matches(const std::vector<Indexed>& places, const std::string& text) const;
    void p_work(std::function<void()> task);

    DispatchQueue* queue_;
    std::shared_ptr<DispatchQueue> worker_;
    std::mutex mutex_;
    PlacesProvider provider_;
    std::shared_ptr<const std::vector<Indexed>> places_;
};

}  // namespace kelvra
