/*
 * Checks a SQLite database wrapper against a real file in a temporary directory. The fixture opens
 * one connection and makes a table t with a text key and an untyped value column. The tests send
 * statements, bindings and transactions through that connection, and the last one opens further
 * connections to the same file to see how each is memory-mapped and whether it keeps up with rows
 * written by the first.
 */
#include "platform/store/database.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace kelvra::store {
namespace {

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto db = Database::open(dir_ / "t.db");
        ASSERT_TRUE(db.ok()) << db.error();
        db_ = std::move(*db);
        // v has no declared type, so SQLite converts nothing and hands back the type that was
        // bound.
        ASSERT_TRUE(db_.execute("CREATE TABLE t (k TEXT PRIMARY KEY, v)").ok());
    }
    std::int64_t rows() { return std::get<std::int64_t>(*db_.queryValue("SELECT count(*) FROM t")); }

    // Declared before db_, so destroyed after it: the connection closes before the directory's
    // destructor runs.
    kelvra::testing::TempDir dir_{"kelvra-db"};
    Database db_;
};

TEST_F(DatabaseTest, BoundValuesRoundTripByType) {
    // The explicit length 8 keeps the NUL and the c after it; made from the literal alone, the
    // string would end after 6 characters.
    const std::vector<Value> values = {nullptr, std::int64_t{-7}, 2.5, std::string("a'b\"%_\0c", 8),
                                       Blob{0, 1, 0}, Blob{}};
    auto insert = db_.prepare("INSERT INTO t VALUES (?, ?)");
    ASSERT_TRUE(insert.ok());
    for (std::size_t i = 0; i < values.size(); ++i) {
        insert->reset();
        ASSERT_TRUE(insert->bindAll({std::string(1, static_cast<char>('a' + i)), values[i]}).ok());
        ASSERT_TRUE(insert->run().ok());
    }
    auto select = db_.prepare("SELECT v FROM t WHERE k = ?");
    for (std::size_t i = 0; i < values.size(); ++i) {
        select->reset();
        ASSERT_TRUE(select->bind(1, std::string(1, static_cast<char>('a' + i))).ok());
        ASSERT_TRUE(*select->step());
        EXPECT_EQ(select->columnValue(0), values[i]) << "value " << i;
    }
    EXPECT_EQ(db_.prepare("SELECT 1; SELECT 2").error().code, static_cast<long>(StoreErrc::misuse));
    EXPECT_FALSE(db_.execute("INSERT INTO t VALUES (?, ?)", {std::string("only one")}).ok());
}

TEST_F(DatabaseTest, TransactionRollsBackUnlessCommitted) {
    {
        auto tx = Transaction::begin(db_);
        ASSERT_TRUE(tx.ok());
        ASSERT_TRUE(db_.execute("INSERT INTO t VALUES ('x', 1)").ok());
    }
    EXPECT_EQ(rows(), 0);
    auto tx = Transaction::begin(db_);
    ASSERT_TRUE(db_.execute("INSERT INTO t VALUES ('x', 1)").ok());
    // The open transaction passes to moved, and a commit through it must end the one that tx
    // began.
    auto moved = std::move(*tx);
    ASSERT_TRUE(moved.commit().ok());
    EXPECT_FALSE(db_.inTransaction());
    EXPECT_EQ(rows(), 1);

    auto dup = db_.execute("INSERT INTO t VALUES ('x', 2)");
    EXPECT_TRUE(isStoreError(dup.error(), StoreErrc::constraint)) << dup.error();
}

// Own files are read through a memory map of the size asked for; a file from outside never is.
TEST_F(DatabaseTest, MemoryMapOnlyForOwnFilesAsAsked) {
    struct Case {
        std::int64_t asked;
        bool untrusted;
        std::int64_t mapped;
    };
    const std::int64_t size = std::int64_t{64} << 20;
    for (const Case& c : {Case{0, false, 0}, Case{size, false, size}, Case{size, true, 0}}) {
        OpenOptions options;
        options.memoryMapBytes = c.asked;
        options.untrusted = c.untrusted;
        auto db = Database::open(dir_ / "t.db", options);
        ASSERT_TRUE(db.ok()) << db.error();
        EXPECT_EQ(*db->queryValue("PRAGMA mmap_size"), Value(c.mapped)) << c.asked << " untrusted " << c.untrusted;
        // Rows another connection wrote after the map was made are read.
        ASSERT_TRUE(db->queryValue("SELECT count(*) FROM t").ok());
        // The keys are "0", "67108864" and "67108864u"; the suffix keeps the third from colliding
        // with the second under the primary key. The blob makes the file grow after db has already
        // counted its rows.
        ASSERT_TRUE(db_.execute("INSERT INTO t VALUES (?, zeroblob(100000))", {std::to_string(c.asked) + (c.untrusted ? "u" : "")}).ok());
        EXPECT_EQ(*db->queryValue("SELECT count(*) FROM t"), Value(rows()));
    }
}

}  // namespace
}  // namespace kelvra::store
