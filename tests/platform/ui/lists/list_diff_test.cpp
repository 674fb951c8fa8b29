// The list diff: applying a result as a batch update does it turns the old list into the new one,
// with the fewest moves; duplicates and rows equal by identifier but changed.

#include "platform/ui/list_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace kelvra {
namespace {

// The identifier alone decides whether two rows are the same row, while equality also looks at the
// value. "B" and "B2" therefore match as one changed row rather than as a delete plus an insert.
struct Item : ListDiffable {
    Item(std::string id_, int value_) : id(std::move(id_)), value(value_) {}
    std::string diffIdentifier() const override { return id; }
    bool isEqualToDiffableObject(const ListDiffable& other) const override {
        // The pointer form of the cast gives null for another row type, so such a row compares as
        // unequal instead of throwing.
        auto* o = dynamic_cast<const Item*>(&other);
        return o && o->id == id && o->value == value;
    }
    std::string id;
    int value;
};

// "A B2 C": identifiers with an optional value (1 when left out).
std::vector<ListObject> items(const std::string& spec) {
    // Only the first character of a word is the identifier, so "B2" gives B with value 2. Every
    // call makes fresh objects, so two lists built here share no pointers even where their rows
    // are equal.
    std::vector<ListObject> list;
    std::istringstream in(spec);
    std::string word;
    while (in >> word) list.push_back(std::make_shared<Item>(word.substr(0, 1), word.size() > 1 ? std::stoi(word.substr(1)) : 1));
    return list;
}

// Each entry must be a non-null Item, since the cast is unchecked. The value is always written, so
// "A" reads back as "A1".
std::string describe(const std::vector<ListObject>& list) {
    std::string s;
    for (auto& o : list) {
        auto& i = static_cast<Item&>(*o);
        s += (s.empty() ? "" : " ") + i.id + std::to_string(i.value);
    }
    return s;
}

// Applies the result the way a collection view's batch update does: deletes and move sources by
// old index, inserts and move destinations by new index, the rest in their old order; updated rows
// then take their new objects.
std::vector<ListObject> apply(const std::vector<ListObject>& from, const std::vector<ListObject>& to,
                              const ListIndexSetResult& r) {
    std::vector<ListObject> out(to.size());
    // "fixed" marks new places already taken by an insert or a move; "gone" marks old rows that
    // were deleted or moved away.
    std::vector<char> fixed(to.size(), 0), gone(from.size(), 0);
    for (long i : r.inserts) {
        out[static_cast<std::size_t>(i)] = to[static_cast<std::size_t>(i)];
        fixed[static_cast<std::size_t>(i)] = 1;
    }
    for (long i : r.deletes) gone[static_cast<std::size_t>(i)] = 1;
    for (auto m : r.moves) {
        out[static_cast<std::size_t>(m.to)] = from[static_cast<std::size_t>(m.from)];
        fixed[static_cast<std::size_t>(m.to)] = 1;
        gone[static_cast<std::size_t>(m.from)] = 1;
    }
    // The slot only goes forward, so staying rows fill the free places in their old order. For "A
    // B C D" to "C A E D", places 0 and 2 are fixed and old rows 1 and 2 are gone, so A lands at 1
    // and D at 3.
    std::size_t slot = 0;
    std::vector<std::pair<long, std::size_t>> placed;  // old index, new index
    for (std::size_t i = 0; i < from.size(); ++i) {
        if (gone[i]) continue;
        while (slot < fixed.size() && fixed[slot]) ++slot;
        EXPECT_LT(slot, out.size()) << "more rows stay than there are places";
        // The expectation above records a failure but does not stop the run, so this return
        // prevents a write past the end.
        if (slot >= out.size()) return out;
        out[slot] = from[i];
        placed.emplace_back(static_cast<long>(i), slot++);
    }
    // Moved rows are recorded too, or a row both moved and updated would keep its old object: in
    // "changed and moved", update 2 must find new index 0.
    for (auto m : r.moves) placed.emplace_back(m.from, static_cast<std::size_t>(m.to));
    for (long u : r.updates) {
        for (auto [o, n] : placed) {
            if (o == u) out[n] = to[n];
        }
    }
    return out;
}

TEST(ListDiffTest, ApplyingTheResultGivesTheNewListWithTheFewestMoves) {
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        // These are compared element by element, so their order counts. In "reversed" one row, A,
        // can stay, and the three moves are listed by rising destination.
        std::vector<long> inserts, deletes, updates;
        std::vector<ListMove> moves;
    } cases[] = {
        {"both empty", "", "", {}, {}, {}, {}},
        {"all new", "", "A B", {0, 1}, {}, {}, {}},
        {"all gone", "A B", "", {}, {0, 1}, {}, {}},
        {"same rows", "A B C", "A B C", {}, {}, {}, {}},
        {"one row changed", "A B C", "A B2 C", {}, {}, {1}, {}},
        {"last to front: the others keep their order and do not move", "A B C D E", "E A B C D", {}, {}, {}, {{4, 0}}},
        {"first to back", "A B C D E", "B C D E A", {}, {}, {}, {{0, 4}}},
        {"swap", "A B", "B A", {}, {}, {}, {{1, 0}}},
        {"delete, insert and move together", "A B C D", "C A E D", {2}, {1}, {}, {{2, 0}}},
        {"changed and moved", "A B C", "C2 A B", {}, {}, {2}, {{2, 0}}},
        {"insert between, delete around", "A B C", "B X C", {1}, {0}, {}, {}},
        {"everything replaced", "A B", "C D", {0, 1}, {0, 1}, {}, {}},
        {"duplicates matched in order", "A A2 B", "B A A2", {}, {}, {}, {{2, 0}}},
        {"a duplicate added", "A B", "A A B", {1}, {}, {}, {}},
        {"a duplicate removed", "A A B", "A B", {}, {1}, {}, {}},
        {"duplicates changed", "A A", "A3 A", {}, {}, {0}, {}},
        {"reversed", "A B C D", "D C B A", {}, {}, {}, {{3, 0}, {2, 1}, {1, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto from = items(c.from);
        const auto to = items(c.to);
        const auto r = ListDiff(from, to);
        EXPECT_EQ(r.inserts, c.inserts);
        EXPECT_EQ(r.deletes, c.deletes);
        EXPECT_EQ(r.updates, c.updates);
        EXPECT_EQ(r.moves, c.moves);
        const auto applied = apply(from, to, r);
        EXPECT_EQ(describe(applied), describe(to));
        // This compares the spec texts, so a case without changes must spell both lists
        // identically.
        EXPECT_EQ(r.hasChanges(), std::string(c.from) != c.to);
    }
}

TEST(ListDiffTest, UnchangedRowsKeepTheirObjectsAndIndexesAreFound) {
    const auto from = items("A B C");
    auto to = items("C B2 A D");
    to[0] = from[2];  // the very same object
    const auto r = ListDiff(from, to);
    EXPECT_EQ(r.updates, std::vector<long>{1});
    EXPECT_EQ(r.oldIndexForIdentifier("C"), 2);
    EXPECT_EQ(r.newIndexForIdentifier("C"), 0);
    EXPECT_EQ(r.newIndexForIdentifier("Z"), -1);
    const auto applied = apply(from, to, r);
    // Shared pointers compare by address, so this checks the object itself and not just an equal
    // value.
    EXPECT_EQ(applied[0], from[2]);
    EXPECT_EQ(applied[1], to[1]);  // changed: the new object
}

TEST(ListDiffTest, LargeShuffleStillAppliesExactly) {
    std::vector<ListObject> from, to;
    for (int i = 0; i < 500; ++i) from.push_back(std::make_shared<Item>("i" + std::to_string(i), 0));
    // Every 7th removed, every 11th changed, a block moved, new rows spread in.
    for (int i = 0; i < 500; ++i) {
        // Removal comes first, so row 77, a multiple of both 7 and 11, is dropped and not changed,
        // and row 91 brings no new row after it.
        if (i % 7 == 0) continue;
        auto& item = static_cast<Item&>(*from[static_cast<std::size_t>(i)]);
        to.push_back(i % 11 == 0 ? std::make_shared<Item>(item.id, 1) : from[static_cast<std::size_t>(i)]);
        if (i % 13 == 0) to.push_back(std::make_shared<Item>("n" + std::to_string(i), 0));
    }
    // Places 40 to 59 come to the front, ahead of the 40 rows they pass. Moving the shorter block
    // is the cheaper way, and its new "n" rows count as inserts, not moves.
    std::rotate(to.begin(), to.begin() + 40, to.begin() + 60);
    const auto r = ListDiff(from, to);
    EXPECT_EQ(describe(apply(from, to, r)), describe(to));
    // Only the old rows of the rotated block move.
    const auto movedRows = std::count_if(to.begin(), to.begin() + 20, [](auto& o) { return o->diffIdentifier()[0] == 'i'; });
    EXPECT_EQ(r.moves.size(), static_cast<std::size_t>(movedRows));
}

TEST(ListDiffTest, DuplicatesAndNullsAreDroppedKeepingTheFirstAndLogged) {
    std::vector<std::string> log;
    setListLogHandler([&](const std::string& m) { log.push_back(m); });
    auto list = items("A B A2 C B3");
    // The list is now A, null, B, A2, C, B3, so three entries are dropped and the second message
    // is the one about A.
    list.insert(list.begin() + 1, nullptr);
    const auto unique = ListObjectsWithDuplicateIdentifiersRemoved(list);
    // The handler holds a reference to the local log, so it is cleared before that log goes out of
    // scope.
    setListLogHandler({});
    EXPECT_EQ(describe(unique), "A1 B1 C1");
    EXPECT_EQ(unique[0], list[0]);
    // This must stop the test on a mismatch, because log[1] is read next.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_NE(log[1].find("duplicate identifier \"A\""), std::string::npos) << log[1];
}

}  // namespace
}  // namespace kelvra
