#pragma once
// The system search index (Spotlight) of this platform: items kept in an SQLite full-text table
// (FTS5) in the data directory, found again by their words. An activity that opens an item
// carries the item's identifier under kSearchableItemActivityIdentifier of its user info.
//
// Threads: an index may be used from any thread; its calls are serialised by a lock.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"

namespace kelvra {

inline constexpr const char* kSearchableItemActionType = "com.apple.corespotlightitem";
inline constexpr const char* kSearchableItemActivityIdentifier = "kCSSearchableItemActivityIdentifier";
inline constexpr const char* kUTTypeJPEG = "public.jpeg";
inline constexpr const char* kUTTypeImage = "public.image";

struct SearchableItem {
    std::string uniqueIdentifier;
    std::string domainIdentifier;
    std::string contentType;
    std::string title;
    std::string contentDescription;
    std::vector<std::string> keywords;
    friend bool operator==(const SearchableItem&, const SearchableItem&) = default;
};

std::ostream& operator<<(std::ostream& os, const SearchableItem& item);

class SearchableIndex {
public:
    // The index in "<data>/spotlight.sqlite", made on first use.
    static SearchableIndex& defaultSearchableIndex();
    explicit SearchableIndex(std::filesystem::path file);
    ~SearchableIndex();

    // Adds the items, replacing stored items of the same domain and identifier, in one
    // transaction. `completion` (the calling thread, when given) gets the error of a failed write.
    void indexSearchableItems(const std::vector<SearchableItem>& items,
                              const std::function<void(const std::optional<Error>&)>& completion = {});
    // The items whose title, description or keywords hold every word of `text` (word prefixes
    // match), best first. The text is taken as plain words, never as query syntax.
    Result<std::vector<SearchableItem>> search(const std::string& text, std::size_t limit = 20);
    Result<std::size_t> count();
    Result<void> deleteAllSearchableItems();
    // Closes the file (its write-ahead log folded in); the next use opens it again.
    void close();

private:
    struct Impl;
    Result<void> open();  // caller holds mutex_
    std::mutex mutex_;
    std::filesystem::path file_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelvra
