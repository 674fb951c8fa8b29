/*
 * Works out the deletes, inserts, updates and moves that turn one list into another, and filters
 * lists so that they can be diffed. ListDiff threads the old occurrences of each identifier into a
 * chain, lets the new rows consume those chains from the front, and reads the other index lists
 * off the resulting newToOld table. longestIncreasingRun then picks the matched rows that may stay
 * where they are. The log handler is shared process-wide state without a lock.
 */
#include "platform/ui/list_diff.h"

#include <algorithm>
#include <iostream>
#include <string_view>
#include <unordered_set>

namespace kelvra {

namespace {

ListLogHandler& logHandler() {
    // Being a function-local static, the handler is constructed on first use, so other static
    // initialisers may already set it or log.
    static ListLogHandler handler;
    return handler;
}

// Ends of one identifier's chain of old indexes, linked through nextOld. The tail serves while the
// chain is built; the head advances as rows are matched and is -1 once the chain is used up.
struct Entry {
    long head = -1;  // first old index not yet matched
    long tail = -1;
};

// Indexes (into `values`) of a longest strictly increasing subsequence.
std::vector<std::size_t> longestIncreasingRun(const std::vector<long>& values) {
    std::vector<std::size_t> tails;  // index of the smallest tail of each run length
    std::vector<long> previous(values.size(), -1);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // For {2, 0, 1}: 2 starts a run, 0 replaces it as the smaller tail of length one, and 1
        // extends it with previous pointing at 0. The result is positions {1, 2}.
        auto it = std::lower_bound(tails.begin(), tails.end(), values[i],
                                   [&](std::size_t t, long v) { return values[t] < v; });
        if (it != tails.begin()) previous[i] = static_cast<long>(*(it - 1));
        if (it == tails.end()) {
            tails.push_back(i);
        } else {
            *it = i;
        }
    }
    std::vector<std::size_t> run(tails.size());
    long k = tails.empty() ? -1 : static_cast<long>(tails.back());
    // tails holds the ends of different runs, so the answer is rebuilt backwards through previous.
    // There are exactly run.size() links, so k is a valid index at every use.
    for (std::size_t n = run.size(); n > 0; --n) {
        run[n - 1] = static_cast<std::size_t>(k);
        k = previous[static_cast<std::size_t>(k)];
    }
    return run;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const ListMove& move) { return os << move.from << "->" << move.to; }

long ListIndexSetResult::oldIndexForIdentifier(const std::string& identifier) const {
    auto it = oldIndexes.find(identifier);
    return it == oldIndexes.end() ? -1 : it->second;
}

long ListIndexSetResult::newIndexForIdentifier(const std::string& identifier) const {
    auto it = newIndexes.find(identifier);
    return it == newIndexes.end() ? -1 : it->second;
}

ListIndexSetResult ListDiff(const std::vector<ListObject>& oldArray, const std::vector<ListObject>& newArray) {
    ListIndexSetResult result;
    const std::size_t oldCount = oldArray.size();
    const std::size_t newCount = newArray.size();
    std::vector<std::string> oldIds(oldCount), newIds(newCount);
    result.oldIndexes.reserve(oldCount);
    result.newIndexes.reserve(newCount);
    for (std::size_t i = 0; i < oldCount; ++i) {
        oldIds[i] = oldArray[i]->diffIdentifier();
        // emplace leaves an existing key alone, which is why the first index wins for a duplicate.
        result.oldIndexes.emplace(oldIds[i], static_cast<long>(i));
    }
    for (std::size_t i = 0; i < newCount; ++i) {
        newIds[i] = newArray[i]->diffIdentifier();
        result.newIndexes.emplace(newIds[i], static_cast<long>(i));
    }

    // The symbol table: for every identifier the old occurrences still free, in order.
    std::unordered_map<std::string_view, Entry> table;
    // The keys are views into the strings of oldIds, so oldIds must not be changed or resized
    // while the table is in use.
    table.reserve(oldCount + newCount);
    std::vector<long> nextOld(oldCount, -1);
    for (std::size_t i = 0; i < oldCount; ++i) {
        Entry& e = table[oldIds[i]];
        if (e.tail < 0) {
            e.head = static_cast<long>(i);
        } else {
            // For old identifiers a, b, a the entry for a has head 0 and tail 2, and nextOld[0] is
            // 2.
            nextOld[static_cast<std::size_t>(e.tail)] = static_cast<long>(i);
        }
        e.tail = static_cast<long>(i);
    }

    // Match each new occurrence with the next free old one.
    std::vector<long> newToOld(newCount, -1);
    std::vector<char> oldMatched(oldCount, 0);
    for (std::size_t i = 0; i < newCount; ++i) {
        auto it = table.find(newIds[i]);
        // An unknown identifier, or one more duplicate than the old list had, keeps -1 and becomes
        // an insert below.
        if (it == table.end() || it->second.head < 0) continue;
        const long o = it->second.head;
        it->second.head = nextOld[static_cast<std::size_t>(o)];
        newToOld[i] = o;
        oldMatched[static_cast<std::size_t>(o)] = 1;
        if (!newArray[i]->isEqualToDiffableObject(*oldArray[static_cast<std::size_t>(o)])) {
            result.updates.push_back(o);
        }
    }
    // Updates were collected in new order, but the result promises ascending old indexes.
    std::sort(result.updates.begin(), result.updates.end());

    for (std::size_t i = 0; i < oldCount; ++i) {
        if (!oldMatched[i]) result.deletes.push_back(static_cast<long>(i));
    }
    std::vector<long> matchedOld;
    std::vector<long> matchedNew;
    matchedOld.reserve(newCount);
    matchedNew.reserve(newCount);
    for (std::size_t i = 0; i < newCount; ++i) {
        if (newToOld[i] < 0) {
            result.inserts.push_back(static_cast<long>(i));
        } else {
            matchedOld.push_back(newToOld[i]);
            matchedNew.push_back(static_cast<long>(i));
        }
    }

    // Rows in the longest run of increasing old indexes keep their order: they stay; the rest move.
    const auto run = longestIncreasingRun(matchedOld);
    // Both run and k ascend, so one cursor is enough. Old A B C against new C A B gives matchedOld
    // {2, 0, 1} and run {1, 2}, leaving the single move 2->0.
    std::size_t r = 0;
    for (std::size_t k = 0; k < matchedOld.size(); ++k) {
        if (r < run.size() && run[r] == k) {
            ++r;
            continue;
        }
        result.moves.push_back({matchedOld[k], matchedNew[k]});
    }
    return result;
}

std::vector<ListObject> ListObjectsWithDuplicateIdentifiersRemoved(const std::vector<ListObject>& objects) {
    std::vector<ListObject> unique;
    unique.reserve(objects.size());
    std::unordered_set<std::string> seen;
    seen.reserve(objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const auto& object = objects[i];
        if (!object) {
            listLog("List: dropped a null object at index " + std::to_string(i));
            continue;
        }
        std::string id = object->diffIdentifier();
        // The identifier is copied into the set, so id is still intact for the log message.
        if (!seen.insert(id).second) {
            listLog("List: duplicate identifier \"" + id + "\" at index " + std::to_string(i) +
                    "; the first object with it is kept");
            continue;
        }
        unique.push_back(object);
    }
    return unique;
}

// Passing an empty handler brings back the output on standard error.
void setListLogHandler(ListLogHandler handler) { logHandler() = std::move(handler); }

void listLog(const std::string& message) {
    if (const auto& handler = logHandler()) {
        handler(message);
    } else {
        std::cerr << message << '\n';
    }
}

}  // namespace kelvra
