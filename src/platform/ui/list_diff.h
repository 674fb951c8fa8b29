#pragma once
// Diffing of lists of identified objects, as the list adapter uses it.
//
// Objects are matched by their diff identifier; two objects with the same identifier are the same
// row, and when they are not equal (isEqualToDiffableObject) the row is updated in place. The diff
// follows Heckel's algorithm: one pass over each list and a table of identifiers, so it runs in
// linear time; duplicates of an identifier are matched in order of appearance. Moves are then kept
// to the fewest: the matched rows whose relative order stays the same (the longest increasing run of
// old indexes, found in n log n) do not move, every other matched row is one move.
//
// Applying a result the way a batch update of a collection view does (deletes and move sources by
// old index, inserts and move destinations by new index, every other row keeping its relative
// order) turns the old list into the new one; updated rows are then replaced by their new objects.

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kelvra {

// An object that a list shows. Identity across updates is the diff identifier; equality decides
// whether a row with an unchanged identifier must be configured again.
class ListDiffable {
public:
    virtual ~ListDiffable() = default;
    virtual std::string diffIdentifier() const = 0;
    // By default only the very same object is equal (a new instance is always an update).
    virtual bool isEqualToDiffableObject(const ListDiffable& other) const { return this == &other; }
};

using ListObject = std::shared_ptr<ListDiffable>;

struct ListMove {
    long from = 0;  // old index
    long to = 0;    // new index
    friend bool operator==(const ListMove&, const ListMove&) = default;
};
std::ostream& operator<<(std::ostream& os, const ListMove& move);

struct ListIndexSetResult {
    std::vector<long> inserts;    // new indexes, ascending
    std::vector<long> deletes;    // old indexes, ascending
    std::vector<long> updates;    // old indexes of rows equal by identifier but changed, ascending
    std::vector<ListMove> moves;  // by ascending new index

    bool hasChanges() const { return !inserts.empty() || !deletes.empty() || !updates.empty() || !moves.empty(); }
    std::size_t changeCount() const { return inserts.size() + deletes.size() + updates.size() + moves.size(); }

    // The index of the first object with the identifier in the old / new list; -1 when absent.
    long oldIndexForIdentifier(const std::string& identifier) const;
    long newIndexForIdentifier(const std::string& identifier) const;

    std::unordered_map<std::string, long> oldIndexes;
    std::unordered_map<std::string, long> newIndexes;
};

// Every element must be non-null (the list adapter drops null objects first).
ListIndexSetResult ListDiff(const std::vector<ListObject>& oldArray, const std::vector<ListObject>& newArray);

// The objects with every later duplicate of an identifier (and every null object) removed; each
// one removed is logged.
std::vector<ListObject> ListObjectsWithDuplicateIdentifiersRemoved(const std::vector<ListObject>& objects);

// Where the list package writes its diagnostics (standard error by default); tests may listen.
using ListLogHandler = std::function<void(const std::string& message)>;
void setListLogHandler(ListLogHandler handler);
void listLog(const std::string& message);

}  // namespace kelvra
