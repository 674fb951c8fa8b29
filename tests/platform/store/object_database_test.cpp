/*
 * Checks an object store that keeps C++ structs in SQLite files, from single objects up to whole
 * files being swapped underneath it. A test opens a store from a configuration, writes through a
 * transaction and reads copies back through queries. Behind the tests lies a rule they share: a
 * thread that opens the same file again gets its existing connection, so a second connection needs
 * another thread, a plain Database, or an invalidate() first. Later tests cover migration between
 * two layouts of one entity, locking, replaced or damaged files, and the process-wide default
 * configuration.
 */
#include "platform/store/object_database.h"

#include <atomic>
#include <fstream>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "platform/store/set_aside.h"
#include "store_fixtures.h"
#include "temp_dir.h"

namespace kelvra::store {
namespace {

using testing::CacheEntry;
using testing::HistoryRow;
using testing::Spot;

// The search name is the name with a space on both sides, so a word start can be searched for as a
// space plus letters, even for the first word. Fields not set here keep the defaults of Spot.
Spot spot(std::int32_t id, float lat, float lon, std::string name, std::int32_t favs = 0) {
    Spot s;
    s.spotID = id;
    s.lat = lat;
    s.lon = lon;
    s.name = std::move(name);
    s.searchName = " " + *s.name + " ";
    s.favoriteCount = favs;
    return s;
}

// Keeps the order of the result, so comparing with a list checks the sorting as well as the
// selection.
std::vector<std::int32_t> ids(const std::vector<Spot>& spots) {
    std::vector<std::int32_t> out;
    for (const auto& s : spots) out.push_back(s.spotID);
    return out;
}

class ObjectDatabaseTest : public ::testing::Test {
protected:
    // Version 6 matters to later tests: the default-configuration test reads it back from the
    // file, and the replacement test sets 5 to force a migration.
    Configuration config(const std::string& file = "spots.realm") const {
        Configuration c;
        c.fileURL = dir_ / file;
        c.schemaVersion = 6;
        c.objectClasses = {entityType<Spot>(), entityType<CacheEntry>(), entityType<HistoryRow>()};
        return c;
    }
    ObjectDatabase open(const Configuration& c) {
        auto db = ObjectDatabase::open(c);
        EXPECT_TRUE(db.ok()) << (db.ok() ? Error{} : db.error());
        return std::move(db).value();
    }
    // Writes the whole list in one transaction; the first error is returned from the callback and
    // ends the batch. The assertion leaves only this helper, so the calling test goes on after a
    // failure here.
    void seed(ObjectDatabase& db, const std::vector<Spot>& spots) {
        auto r = db.write([&](WriteTransaction& tx) -> Result<void> {
            for (const auto& s : spots) {
                if (auto w = tx.addOrUpdate(s); !w) return w;
            }
            return {};
        });
        ASSERT_TRUE(r.ok()) << r.error();
    }

    kelvra::testing::TempDir dir_{"kelvra-store"};
};

TEST_F(ObjectDatabaseTest, StoresCopiesByPrimaryKeyAndUpdatesInPlace) {
    auto db = open(config());
    Spot s = spot(7, 43.5f, 7.25f, "Lac d'Été", 12);
    // Set to true so that the check below can tell a value that was not stored from one that was:
    // the object read back must have the default false.
    s.deleted = true;
    seed(db, {s});

    auto read = db.object<Spot>(7);
    ASSERT_TRUE(read.ok());
    ASSERT_TRUE(read->has_value());
    EXPECT_EQ((*read)->name, "Lac d'Été");
    EXPECT_FLOAT_EQ((*read)->lat, 43.5f);
    EXPECT_FALSE((*read)->deleted) << "an ignored property is never stored";

    // Saving twice under one key keeps one object with the second values.
    s.favoriteCount = 99;
    s.name = "Renamed";
    seed(db, {s});
    EXPECT_EQ(*db.objects<Spot>().count(), 1u);
    EXPECT_EQ((*db.object<Spot>(7))->favoriteCount, 99);
    EXPECT_FALSE(db.object<Spot>(8)->has_value());

    // Optional dates and blobs, including an empty blob and an absent date.
    CacheEntry a{"a", Date(1'700'000'000.5), Blob{0, 1, 2, 255}};
    // An empty blob and an absent date must stay different things: the date comes back as no
    // value, the blob as a present one of length zero.
    CacheEntry b{"b", std::nullopt, Blob{}};
    ASSERT_TRUE(db.write([&](WriteTransaction& tx) -> Result<void> {
                      if (auto r = tx.addOrUpdate(a); !r) return r;
                      return tx.addOrUpdate(b);
                  }).ok());
    auto ra = *db.object<CacheEntry>(std::string("a"));
    auto rb = *db.object<CacheEntry>("b");
    ASSERT_TRUE(ra && rb);
    EXPECT_EQ(ra->expiredDate, Date(1'700'000'000.5));
    EXPECT_EQ(ra->data, (Blob{0, 1, 2, 255}));
    EXPECT_FALSE(rb->expiredDate.has_value());
    EXPECT_TRUE(rb->data.empty());
}

TEST_F(ObjectDatabaseTest, MissingRequiredValueFailsAndCancelledWriteLeavesNothing) {
    auto db = open(config());
    Spot nameless = spot(2, 0, 0, "x");
    // The member is an optional in C++, yet the store requires a value for it, so this fails only
    // when the object is written.
    nameless.name.reset();

    auto tx = db.beginWrite();
    ASSERT_TRUE(tx.ok());
    ASSERT_TRUE(tx->addOrUpdate(spot(1, 0, 0, "first")).ok());
    // The failure comes after a good write in the same transaction, so the cancel below has
    // something to undo.
    auto failed = tx->addOrUpdate(nameless);
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(isStoreError(failed.error(), StoreErrc::constraint)) << failed.error();
    tx->cancel();
    EXPECT_EQ(*db.objects<Spot>().count(), 0u) << "the whole batch is dropped";

    // A transaction that goes out of scope uncommitted is rolled back too.
    {
        // The earlier tx is still in scope here, but once cancelled it no longer stands in the way
        // of a new transaction.
        auto t = db.beginWrite();
        ASSERT_TRUE(t->add(spot(3, 0, 0, "three")).ok());
    }
    EXPECT_EQ(*db.objects<Spot>().count(), 0u);

    // add() refuses a key that is stored; writes need a transaction.
    seed(db, {spot(4, 0, 0, "four")});
    // The error from add() comes out of write(), and no transaction may be left open by it: t2
    // below could not begin and commit otherwise.
    auto again = db.write([&](WriteTransaction& t) { return t.add(spot(4, 0, 0, "dup")); });
    EXPECT_TRUE(isStoreError(again.error(), StoreErrc::constraint));
    auto t2 = db.beginWrite();
    EXPECT_TRUE(isStoreError(db.beginWrite().error(), StoreErrc::misuse)) << "no nested write transactions";
    ASSERT_TRUE(t2->commit().ok());
    // A committed transaction object takes no more writes, although it still exists.
    EXPECT_TRUE(isStoreError(t2->add(spot(5, 0, 0, "late")).error(), StoreErrc::misuse));
}

TEST_F(ObjectDatabaseTest, PredicatesSelectTheRightObjects) {
    auto db = open(config());
    seed(db, {spot(1, 10.3f, 179.5f, "Snowkite Spot", 600), spot(2, 11.0f, -179.0f, "Dakhla", 2),
              spot(3, 12.0f, 20.0f, "Tarifa", 1), spot(4, -5.0f, 0.0f, "Lac d'Été", 5000)});
    Spot noSearch = spot(5, 0, 0, "Null Search");
    // Leaves spot 5 with a NULL search name, for the cases that compare with NULL.
    noSearch.searchName.reset();
    seed(db, {noSearch});

    struct Case {
        const char* what;
        Predicate predicate;
        std::vector<std::int32_t> expected;
    };
    // 10.3f is about 10.30000019 and 12.0 is exact as a float, so spots 1 and 3 lie just inside
    // the first range. Spot 1 holds " Snowkite Spot ", where "kite" occurs but " kite" does not.
    // In plain SQL a comparison of NULL with != is not true and would drop spot 5; here it has to
    // be among the results. An empty IN list matches nothing and is no error.
    const std::vector<Case> cases = {
        {"float bound equal to a stored float", field("lat") >= 10.3 && field("lat") <= 12.0, {1, 2, 3}},
        {"box across the antimeridian",
         field("lat") >= 10.0 && field("lat") <= 12.0 && (field("lon") <= -170.0 || field("lon") >= 170.0), {1, 2}},
        {"IN with ids", field("spotID").in(std::vector<int>{4, 2, 99}), {2, 4}},
        {"IN with an empty list", field("spotID").in(std::vector<int>{}), {}},
        {"IN with texts", field("name").in(std::vector<std::string>{"Tarifa", "Lac d'Été"}), {3, 4}},
        {"greater than", field("favoriteCount") > 500, {1, 4}},
        {"NOT", !(field("favoriteCount") > 1), {3, 5}},
        {"contains a word start", field("searchName").contains(" kite"), {}},
        {"contains inside a word", field("searchName").contains("kite"), {1}},
        {"contains is case-sensitive", field("searchName").contains("Tarifa"), {3}},
        {"contains is case-sensitive (other case)", field("searchName").contains("tarifa"), {}},
        {"begins with", field("name").beginsWith("Lac d'"), {4}},
        {"equals NULL", field("searchName") == nullptr, {5}},
        {"not equal includes NULL", field("searchName") != " Tarifa ", {1, 2, 4, 5}},
        {"everything", Predicate(), {1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        auto found = db.objects<Spot>().filter(c.predicate).all();
        ASSERT_TRUE(found.ok()) << c.what << ": " << found.error();
        // No sort is asked for, so the expected lists are in storage order: IN with 4, 2, 99 gives
        // 2, 4 and not the order of the list.
        EXPECT_EQ(ids(*found), c.expected) << c.what << " — " << c.predicate;
    }
}

TEST_F(ObjectDatabaseTest, QuotesAndPercentInValuesAreMatchedLiterally) {
    auto db = open(config());
    // Holds a single quote, double quotes, both LIKE wildcards and a statement that would drop the
    // table behind Spot if the text were pasted into the SQL.
    const std::string tricky = "it's 100%_ \"done\"'; DROP TABLE KLVSpot; --";
    seed(db, {spot(1, 0, 0, tricky), spot(2, 0, 0, "it's 100 done"), spot(3, 0, 0, "its 1000 done")});
    HistoryRow row;
    row.itemID = tricky;
    ASSERT_TRUE(db.write([&](WriteTransaction& tx) { return tx.add(row); }).ok());

    EXPECT_EQ(ids(*db.objects<Spot>().filter(field("name") == tricky).all()), (std::vector<std::int32_t>{1}));
    // As a LIKE pattern, 100%_ would mean "100 and at least one more character" and match all
    // three names. Taken literally it is found only in the first.
    EXPECT_EQ(ids(*db.objects<Spot>().filter(field("name").contains("100%_")).all()), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(ids(*db.objects<Spot>().filter(field("name").contains("'s 100")).all()),
              (std::vector<std::int32_t>{1, 2}));
    // Read as a wildcard, "it%" would match all three names; no name starts with those exact
    // characters.
    EXPECT_EQ(ids(*db.objects<Spot>().filter(field("name").beginsWith("it%")).all()), (std::vector<std::int32_t>{}));
    EXPECT_EQ(*db.objects<HistoryRow>().filter(field("itemID") == tricky).count(), 1u);
    EXPECT_EQ(*db.objects<Spot>().count(), 3u) << "the table is still there";
}

TEST_F(ObjectDatabaseTest, SortsLimitsCountsAndDeletes) {
    auto db = open(config());
    seed(db, {spot(1, 0, 0, "a", 10), spot(2, 0, 0, "b", 30), spot(3, 0, 0, "c", 20), spot(4, 0, 0, "d", 30)});

    auto popular = db.objects<Spot>().sorted("favoriteCount", false).all();
    EXPECT_EQ(ids(*popular), (std::vector<std::int32_t>{2, 4, 3, 1})) << "ties keep storage order";
    // The second key settles the tie: spots 2 and 4 both have 30, and descending names put "d"
    // before "b".
    auto two = db.objects<Spot>().sorted("favoriteCount", false).sorted("name", false).limit(2).all();
    EXPECT_EQ(ids(*two), (std::vector<std::int32_t>{4, 2}));
    // Three spots have at least 20 (30, 20 and 30), so the count shows that the limit applies to
    // counting too.
    EXPECT_EQ(*db.objects<Spot>().filter(field("favoriteCount") >= 20).limit(2).count(), 2u);
    EXPECT_EQ((*db.objects<Spot>().sorted("name").first())->spotID, 1);

    std::vector<std::int32_t> visited;
    // A callback that returns false stops the walk: the first call leaves one id and returns true,
    // the second leaves two and returns false, so spots 3 and 4 are not visited.
    ASSERT_TRUE(db.objects<Spot>().forEach([&](Spot&& s) {
                      visited.push_back(s.spotID);
                      return visited.size() < 2;
                  }).ok());
    EXPECT_EQ(visited.size(), 2u);

    auto tx = db.beginWrite();
    // The result is the number of objects really deleted: 42 is not stored, so three ids give 2.
    EXPECT_EQ(*tx->remove(db.objects<Spot>().filter(field("spotID").in(std::vector<int>{1, 3, 42}))), 2u);
    EXPECT_EQ(*tx->removeObject<Spot>(4), 1u);
    // Removing a key that is already gone succeeds with 0, so callers need not look first.
    EXPECT_EQ(*tx->removeObject<Spot>(4), 0u);
    ASSERT_TRUE(tx->commit().ok());
    EXPECT_EQ(ids(*db.objects<Spot>().all()), (std::vector<std::int32_t>{2}));

    ASSERT_TRUE(db.write([](WriteTransaction& t) { return t.removeAllObjects(); }).ok());
    EXPECT_EQ(*db.objects<Spot>().count(), 0u);
}

TEST_F(ObjectDatabaseTest, RefusesUnknownPropertiesEntitiesAndOtherThreads) {
    Configuration c = config();
    // CacheEntry is left out on purpose, to have an entity that exists as a type but not in this
    // store.
    c.objectClasses = {entityType<Spot>()};
    auto db = open(c);

    // The member exists in the struct, but the schema ignores it, so there is no stored property
    // to compare.
    auto ignored = db.objects<Spot>().filter(field("deleted") == true).all();
    EXPECT_TRUE(isStoreError(ignored.error(), StoreErrc::misuse));
    EXPECT_TRUE(isStoreError(db.objects<Spot>().sorted("nope").all().error(), StoreErrc::misuse));
    EXPECT_TRUE(isStoreError(db.objects<CacheEntry>().count().error(), StoreErrc::misuse));

    // The async launch policy guarantees another thread. An instance belongs to the thread that
    // opened it, and its use elsewhere is reported as an error value.
    auto elsewhere = std::async(std::launch::async, [&] { return db.objects<Spot>().count(); }).get();
    EXPECT_TRUE(isStoreError(elsewhere.error(), StoreErrc::misuse));
}

// ---- Migration

struct ItemV1 {
    std::string id;
    std::string name;
    std::int32_t count = 0;
};
// Both versions register under the entity name "Item", so for the store they are two layouts of
// the same entity.
struct ItemV2 {
    std::string id;
    std::optional<std::string> title;  // was "name"
    std::int32_t count = 0;
    double weight = 0;                 // new
};

}  // namespace
}  // namespace kelvra::store

// The specializations have to stand outside the unnamed namespace, in one that encloses the
// template, and before the first entityType<ItemV1>() or entityType<ItemV2>() that would use them.
template <>
struct kelvra::store::EntityTraits<kelvra::store::ItemV1> {
    static const EntitySchema<ItemV1>& schema() {
        // Built on the first call and shared from then on; the returned reference stays valid
        // until the program ends.
        static const auto s = EntitySchema<ItemV1>("Item")
                                  .primaryKey("id", &ItemV1::id)
                                  .property("name", &ItemV1::name, kIndexed)
                                  .property("count", &ItemV1::count);
        return s;
    }
};
template <>
struct kelvra::store::EntityTraits<kelvra::store::ItemV2> {
    static const EntitySchema<ItemV2>& schema() {
        static const auto s = EntitySchema<ItemV2>("Item")
                                  .primaryKey("id", &ItemV2::id)
                                  .property("title", &ItemV2::title, kIndexed)
                                  .property("count", &ItemV2::count)
                                  .property("weight", &ItemV2::weight);
        return s;
    }
};

namespace kelvra::store {
namespace {

class MigrationTest : public ObjectDatabaseTest {
protected:
    Configuration v1() const {
        Configuration c;
        c.fileURL = dir_ / "items.realm";
        c.schemaVersion = 1;
        c.objectClasses = {entityType<ItemV1>()};
        return c;
    }
    // Starts from v1, so it points at the same file; only the version, the layout and the block
    // differ. An empty function means that no block is given.
    Configuration v2(std::function<Result<void>(Migration&)> block) const {
        Configuration c = v1();
        c.schemaVersion = 2;
        c.objectClasses = {entityType<ItemV2>()};
        c.migrationBlock = std::move(block);
        return c;
    }
    void writeV1() {
        auto db = open(v1());
        ASSERT_TRUE(db.write([](WriteTransaction& tx) -> Result<void> {
                          if (auto r = tx.add(ItemV1{"a", "Alpha", 1}); !r) return r;
                          return tx.add(ItemV1{"b", "Beta", 2});
                      }).ok());
        // Lets go of this thread's connection, so the next open with another configuration really
        // goes to the file.
        db.invalidate();
    }
};

TEST_F(MigrationTest, FromVersionOneToTwoKeepsRows) {
    writeV1();
    std::uint64_t seenOld = 0;
    auto db = ObjectDatabase::open(v2([&](Migration& m) -> Result<void> {
        seenOld = m.oldSchemaVersion();
        // The rename comes first, so title takes over the stored names instead of starting out as
        // a new, empty property.
        if (auto r = m.renameProperty("Item", "name", "title"); !r) return r;
        return m.enumerateObjects("Item", [](MigrationObject& o) {
            // Integers arrive as 64 bits in the variant, although count is a 32-bit member. For
            // Beta this gives 2 * 1.5 = 3.0, which is checked below.
            o.set("weight", static_cast<double>(std::get<std::int64_t>(o.get("count"))) * 1.5);
        });
    }));
    ASSERT_TRUE(db.ok()) << db.error();
    EXPECT_EQ(seenOld, 1u);
    auto items = db->objects<ItemV2>().sorted("id").all();
    ASSERT_TRUE(items.ok()) << items.error();
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0].title, "Alpha");
    EXPECT_EQ((*items)[1].count, 2);
    EXPECT_DOUBLE_EQ((*items)[1].weight, 3.0);
    EXPECT_EQ(*db->objects<ItemV2>().filter(field("title") == "Beta").count(), 1u);

    // The file is now version 2: the old configuration cannot open it any more.
    db->invalidate();
    auto old = ObjectDatabase::open(v1());
    ASSERT_FALSE(old.ok());
    EXPECT_TRUE(isCorruptOrUnmigratable(old.error())) << old.error();
}

TEST_F(MigrationTest, LayoutChangeWithoutNewVersionOrFailingBlockIsUnmigratable) {
    writeV1();
    // The new layout under the old number: without a higher version no migration is due, and the
    // mismatch has to be reported rather than adapted to.
    Configuration sameVersion = v2({});
    sameVersion.schemaVersion = 1;
    auto r = ObjectDatabase::open(sameVersion);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(isStoreError(r.error(), StoreErrc::unmigratable)) << r.error();

    // The block's own error does not decide the code: a failing block comes out as unmigratable.
    auto failing = ObjectDatabase::open(v2([](Migration&) -> Result<void> { return Error::make("x", 1, "nope"); }));
    ASSERT_FALSE(failing.ok());
    EXPECT_TRUE(isStoreError(failing.error(), StoreErrc::unmigratable));

    // Nothing of the failed migration stuck: version 1 still opens with its rows.
    auto db = ObjectDatabase::open(v1());
    ASSERT_TRUE(db.ok()) << db.error();
    EXPECT_EQ(*db->objects<ItemV1>().count(), 2u);
}

// ---- Files and threads

TEST_F(ObjectDatabaseTest, CorruptFileIsCorruptAndLockedFileIsBusy) {
    {
        std::ofstream garbage(dir_ / "corrupt.realm", std::ios::binary);
        for (int i = 0; i < 512; ++i) garbage << "not a database, just bytes ";
    }
    auto corrupt = ObjectDatabase::open(config("corrupt.realm"));
    ASSERT_FALSE(corrupt.ok());
    EXPECT_TRUE(isStoreError(corrupt.error(), StoreErrc::corrupt)) << corrupt.error();
    EXPECT_TRUE(isCorruptOrUnmigratable(corrupt.error()));

    // Another connection holds the file exclusively (a rollback-journal file, as a foreign
    // writer would leave it).
    OpenOptions plain;
    plain.writeAheadLog = false;
    auto holder = Database::open(dir_ / "locked.realm", plain);
    ASSERT_TRUE(holder.ok());
    ASSERT_TRUE(holder->execute("CREATE TABLE t (x)").ok());
    ASSERT_TRUE(holder->execute("BEGIN EXCLUSIVE").ok());
    Configuration c = config("locked.realm");
    // With no waiting time the lock is reported at once, both here and for the second writer
    // further down, which uses the same configuration.
    c.busyTimeoutMs = 0;
    auto locked = ObjectDatabase::open(c);
    ASSERT_FALSE(locked.ok());
    EXPECT_TRUE(isStoreError(locked.error(), StoreErrc::busy)) << locked.error();
    EXPECT_FALSE(isCorruptOrUnmigratable(locked.error())) << "a busy file must not be replaced";
    ASSERT_TRUE(holder->execute("COMMIT").ok());

    // In WAL mode a second writer is told "busy" while readers carry on.
    auto db = open(c);
    auto tx = db.beginWrite();  // held before the second writer starts
    ASSERT_TRUE(tx.ok());
    // The second writer needs its own thread, because opening again on this one would give back
    // the connection that already holds the transaction.
    auto writer = std::async(std::launch::async, [&] {
        auto other = ObjectDatabase::open(c);
        auto otherTx = other->beginWrite();
        // Only the outcome crosses to the other thread; the second transaction and its store are
        // destroyed where they were made.
        return otherTx.ok() ? Result<void>() : Result<void>(otherTx.error());
    });
    auto second = writer.get();
    ASSERT_FALSE(second.ok());
    EXPECT_TRUE(isStoreError(second.error(), StoreErrc::busy)) << second.error();
}

TEST_F(ObjectDatabaseTest, ReaderOnAnotherThreadSeesCommittedWritesOnly) {
    auto db = open(config());
    // Two accounts whose sum never changes inside a committed state.
    seed(db, {spot(1, 0, 0, "a", 1000), spot(2, 0, 0, "b", 0)});
    constexpr int kTransfers = 300;

    std::atomic<bool> done{false};
    auto reader = std::async(std::launch::async, [&]() -> std::string {
        // Opened inside the task, because the instance from the main thread may not be used here.
        auto mine = ObjectDatabase::open(config());
        if (!mine) return "open failed";
        int lastSeen = 0;
        for (;;) {
            // Read before the query, not after it. If it is true, the last commit came before this
            // read, which must then see b at 300. Read afterwards, the flag could turn true
            // between the query and the check, and an older but correct result would look like a
            // lost write.
            const bool finished = done.load();
            auto both = mine->objects<Spot>().sorted("spotID").all();
            if (!both || both->size() != 2) return "read failed";
            const int a = (*both)[0].favoriteCount, b = (*both)[1].favoriteCount;
            if (a + b != 1000) return "half-written state seen: " + std::to_string(a) + "+" + std::to_string(b);
            // Each commit raises b by one, so a smaller value than before would mean an older
            // snapshot after a newer one.
            if (b < lastSeen) return "went back in time";
            lastSeen = b;
            if (finished) return b == kTransfers ? "" : "final write not seen: " + std::to_string(b);
        }
    });
    for (int i = 1; i <= kTransfers; ++i) {
        auto tx = db.beginWrite();
        ASSERT_TRUE(tx.ok()) << tx.error();
        // Both sides of a transfer are in one transaction: after step 5 they hold 995 and 5. Two
        // separate commits would let the reader see a sum other than 1000.
        ASSERT_TRUE(tx->addOrUpdate(spot(1, 0, 0, "a", 1000 - i)).ok());
        ASSERT_TRUE(tx->addOrUpdate(spot(2, 0, 0, "b", i)).ok());
        ASSERT_TRUE(tx->commit().ok());
    }
    // Set only after the last commit, which is what the reader's final check relies on.
    done = true;
    EXPECT_EQ(reader.get(), "");
}

TEST_F(ObjectDatabaseTest, ThreadInstanceIsReusedAndFollowsAReplacedFile) {
    auto a = open(config());
    seed(a, {spot(1, 0, 0, "old")});
    // Opening again on the same thread gives the same instance, inside its write transaction.
    auto tx = a.beginWrite();
    ASSERT_TRUE(tx->add(spot(9, 0, 0, "pending")).ok());
    auto b = open(config());
    EXPECT_TRUE(b.inWriteTransaction());
    // The pending spot counts for b as well, since both instances work on one connection; after
    // the cancel only the committed spot is left.
    EXPECT_EQ(*b.objects<Spot>().count(), 2u);
    tx->cancel();
    EXPECT_EQ(*b.objects<Spot>().count(), 1u);

    // The file is replaced (as a seed copy would): the next open reads the new file.
    std::filesystem::remove(dir_ / "spots.realm");
    // The log and its index belong to the old database and must go with it, or SQLite would find
    // them beside the new file.
    std::filesystem::remove(dir_ / "spots.realm-wal");
    std::filesystem::remove(dir_ / "spots.realm-shm");
    auto fresh = open(config());
    EXPECT_EQ(*fresh.objects<Spot>().count(), 0u);

    // Invalidate lets go of the thread's connection; the instance itself stays usable.
    seed(fresh, {spot(2, 0, 0, "new")});
    fresh.invalidate();
    EXPECT_EQ(*fresh.objects<Spot>().count(), 1u);
    EXPECT_EQ(*open(config()).objects<Spot>().count(), 1u);
}

// A file deleted and made again at the same path: the next write lands in the new file, as a
// connection of its own (not the store's cache) reads it back. The file is replaced either
// between two opens, or while the open itself runs (here: inside the migration, after SQLite has
// opened the old file), which is where a cache keyed by the path's identity alone goes wrong.
TEST_F(ObjectDatabaseTest, WritesAfterADeleteAndRecreateLandInTheNewFile) {
    const auto file = dir_ / "spots.realm";
    const auto removeWithCompanions = [](const std::filesystem::path& f) {
        // remove() only returns false for a file that does not exist, so companions that are
        // already gone do no harm.
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(f.string() + suffix);
    };
    // A complete file with one spot, made apart and then moved to the path.
    const auto replacement = [&](const std::string& name) {
        auto other = open(config("replacement.realm"));
        seed(other, {spot(7, 0, 0, name)});
        // Without this the newest rows could still be in the log, and moving the main file alone
        // would leave them behind.
        other.invalidate();  // closed: its log is taken in and goes
        return dir_ / "replacement.realm";
    };
    const auto namesOnDisk = [&] {
        OpenOptions plain;
        // Read-only, so that the check cannot change the file it looks at.
        plain.readOnly = true;
        auto raw = Database::open(file, plain);
        EXPECT_TRUE(raw.ok()) << raw.error();
        std::vector<std::string> names;
        auto st = raw->prepare("SELECT name FROM KLVSpot ORDER BY spotID");
        while (st.ok() && *st->step()) names.push_back(st->columnText(0));
        return names;
    };

    struct Case {
        const char* name;
        bool duringTheOpen;
    };
    for (const Case& c : {Case{"between two opens", false}, Case{"during the open", true}}) {
        SCOPED_TRACE(c.name);
        removeWithCompanions(file);
        // During the open the old file needs a migration, so that something runs in between.
        Configuration first = config();
        // Version 5 is below the 6 of the current configuration, so the open further down has to
        // run the migration block, where the swap is made.
        if (c.duringTheOpen) first.schemaVersion = 5;
        {
            auto db = open(first);
            seed(db, {spot(1, 0, 0, "old")});
            // The connection must not stay cached in this case, or the later open could reuse it
            // instead of opening the old file. In the other case the cached connection is the very
            // thing under test.
            if (c.duringTheOpen) db.invalidate();
        }
        Configuration current = config();
        bool replaced = false;
        current.migrationBlock = [&](Migration&) -> Result<void> {
            // The flag limits the swap to one, should the block run again for the file that was
            // moved in. That file was made with version 6 and already holds the spot "new".
            if (c.duringTheOpen && !replaced) {
                replaced = true;
                const auto made = replacement("new");
                removeWithCompanions(file);
                std::filesystem::rename(made, file);
            }
            return {};
        };
        if (!c.duringTheOpen) {
            // This thread's connection stays cached while the file is deleted and made again.
            const auto made = replacement("new");
            removeWithCompanions(file);
            std::filesystem::rename(made, file);
        }

        auto db = ObjectDatabase::open(current);
        ASSERT_TRUE(db.ok()) << db.error();
        // Makes sure the swap took place where the case says: inside the migration, or before the
        // open without any migration.
        EXPECT_EQ(replaced, c.duringTheOpen);
        auto names = db->objects<Spot>().sorted("spotID").all();
        ASSERT_TRUE(names.ok());
        ASSERT_EQ(names->size(), 1u);
        EXPECT_EQ((*names)[0].name, "new");
        seed(*db, {spot(8, 0, 0, "written after")});
        // Both names must be seen from outside the store. Had the write gone to the deleted file,
        // only "new" would be found here.
        EXPECT_EQ(namesOnDisk(), (std::vector<std::string>{"new", "written after"}));
        // And the next open on this thread is the same connection to the new file.
        auto again = ObjectDatabase::open(current);
        ASSERT_TRUE(again.ok());
        EXPECT_EQ(*again->objects<Spot>().count(), 2u);
        // Ends the cached connection, so that the next case starts without one for this path.
        db->invalidate();
    }
}

// A configuration that does not make its file fails on a missing one and leaves nothing behind.
TEST_F(ObjectDatabaseTest, AFileThatMustNotBeMadeIsNotMadeEmpty) {
    Configuration c = config();
    c.createIfMissing = false;
    auto missing = ObjectDatabase::open(c);
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(isStoreError(missing.error(), StoreErrc::io)) << missing.error();
    // A missing file is kept apart from a damaged one, as the busy file is, so it does not count
    // as a reason for replacing anything.
    EXPECT_FALSE(isCorruptOrUnmigratable(missing.error()));
    // The whole directory is checked, which also covers log files that an attempted open might
    // leave.
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));

    auto made = open(config());
    seed(made, {spot(1, 0, 0, "there")});
    EXPECT_EQ(*open(c).objects<Spot>().count(), 1u);
}

TEST_F(ObjectDatabaseTest, CloseAllClosesTheConnectionsOfEveryThreadAndTheLogFilesGo) {
    auto mine = open(config());
    seed(mine, {spot(1, 0, 0, "kept")});
    // A worker thread that keeps its connection, as the program's worker threads do.
    std::promise<void> opened, release;
    std::thread worker([&] {
        auto theirs = ObjectDatabase::open(config());
        EXPECT_EQ(*theirs->objects<Spot>().count(), 1u);
        opened.set_value();
        release.get_future().wait();
    });
    // Waits until the worker has its connection; otherwise closeAll() might run before there is a
    // second one to close.
    opened.get_future().wait();
    const auto wal = dir_ / "spots.realm-wal", shm = dir_ / "spots.realm-shm";
    EXPECT_TRUE(std::filesystem::exists(wal));

    // SQLite removes the log and its index when the last connection to a file closes cleanly, so
    // their absence below shows that the worker's connection was closed too, although its thread
    // is still waiting.
    ObjectDatabase::closeAll();
    EXPECT_FALSE(std::filesystem::exists(wal));
    EXPECT_FALSE(std::filesystem::exists(shm));
    // An instance kept from before answers with an error; a new open finds what was written.
    EXPECT_FALSE(mine.objects<Spot>().count().ok());
    EXPECT_EQ(*open(config()).objects<Spot>().count(), 1u);
    release.set_value();
    worker.join();
}

TEST_F(ObjectDatabaseTest, ADamagedFileIsSetAsideOnceAndAFreshOneOpened) {
    // The temporary stream is destroyed at the end of the statement, so the bytes are written and
    // the file is closed before the open.
    std::ofstream(dir_ / "spots.realm") << "not a database";
    std::vector<std::string> reports;
    const auto report = [&](const Error& damage, const std::optional<std::filesystem::path>& keptAs) {
        // The first 23 characters are exactly "spots.realm.unreadable-"; what follows the dash in
        // the name is not compared. A dash alone stands for a file that was not kept.
        reports.push_back(std::string(isStoreError(damage, StoreErrc::corrupt) ? "corrupt" : "other") + " " +
                          (keptAs ? keptAs->filename().string().substr(0, 23) : "-"));
    };
    auto fresh = openSettingDamagedAside(config(), report);
    ASSERT_TRUE(fresh.ok()) << fresh.error();
    seed(*fresh, {spot(1, 0, 0, "new")});
    // The fresh file opens normally, so nothing is reported or set aside a second time, and the
    // spot written in between is still there.
    auto again = openSettingDamagedAside(config(), report);
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(*again->objects<Spot>().count(), 1u);
    EXPECT_EQ(reports, std::vector<std::string>{"corrupt spots.realm.unreadable-"});
}

TEST_F(ObjectDatabaseTest, AFileOpenInAnyConnectionIsNotSetAside) {
    const auto file = dir_ / "spots.realm";
    {
        auto db = open(config());  // this thread's connection stays cached, idle
        seed(db, {spot(1, 0, 0, "kept")});
    }

    // Another thread's connection holds it.
    std::promise<void> opened, release;
    // The instance lives until the release, so the file is in use by another thread while the
    // first attempt is made.
    std::thread worker([&] {
        auto theirs = ObjectDatabase::open(config());
        EXPECT_TRUE(theirs.ok());
        opened.set_value();
        release.get_future().wait();
    });
    opened.get_future().wait();
    // No value means that the file was left where it is. The cause here is the worker, since this
    // thread's own connection is idle.
    EXPECT_EQ(setDatabaseAside(file), std::nullopt);
    release.set_value();
    worker.join();  // its connections close with the thread

    // So does an instance this thread still holds.
    {
        auto held = open(config());
        // An instance in use on the calling thread blocks the move just as another thread does,
        // and it must go on reading its spot afterwards.
        EXPECT_EQ(setDatabaseAside(file), std::nullopt);
        EXPECT_TRUE(std::filesystem::exists(file));
        EXPECT_EQ(*held.objects<Spot>().count(), 1u);
    }
    // This thread's idle connection is let go of, and the file goes with its companions.
    const auto moved = setDatabaseAside(file);
    ASSERT_TRUE(moved.has_value());
    EXPECT_FALSE(std::filesystem::exists(file));
    // A log left here would lie beside the new database made by the next open, which has to start
    // out empty.
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
    EXPECT_EQ(*open(config()).objects<Spot>().count(), 0u);
}

TEST_F(ObjectDatabaseTest, DefaultConfigurationIsProcessWide) {
    // Kept to be put back at the end, because the default is shared by the whole process and would
    // otherwise reach later tests with a path into this test's directory.
    const Configuration previous = Configuration::defaultConfiguration();
    EXPECT_EQ(previous.fileURL.filename(), "default.realm");
    Configuration c = config("default-test.realm");
    Configuration::setDefaultConfiguration(c);
    // Read on another thread to show that the default is not kept per thread, unlike the
    // connections.
    auto fromThread = std::async(std::launch::async, [] { return Configuration::defaultConfiguration(); }).get();
    EXPECT_EQ(fromThread.fileURL, c.fileURL);
    EXPECT_EQ(fromThread.schemaVersion, 6u);

    // A copy with the file and entities replaced gets the default's schema version.
    Configuration copy = Configuration::defaultConfiguration();
    copy.fileURL = dir_ / "history.db";
    copy.objectClasses = {entityType<HistoryRow>()};
    auto db = open(copy);
    HistoryRow row;
    row.addedDate = Date(5);
    ASSERT_TRUE(db.write([&](WriteTransaction& tx) { return tx.add(row); }).ok());
    auto raw = Database::open(dir_ / "history.db");
    // The schema version is stored in SQLite's user_version, so a plain connection can read it; 6
    // shows that it came along with the copied default.
    EXPECT_EQ(std::get<std::int64_t>(*raw->queryValue("PRAGMA user_version")), 6);
    Configuration::setDefaultConfiguration(previous);
}

}  // namespace
}  // namespace kelvra::store
