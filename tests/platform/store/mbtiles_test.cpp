/*
 * Checks a reader of MBTiles files, which are SQLite databases of map tiles, against files that
 * the tests write themselves through the plain database wrapper. The fixture makes a small
 * well-formed set with one stored tile, one NULL tile and two metadata values. From there the
 * tests look up tiles and metadata, then offer files that are not SQLite, have no tiles table, or
 * carry views and generated columns. Failures are told apart by their store error code, either at
 * the open or at the later read.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/store/mbtiles.h"
#include "temp_dir.h"

namespace kelvra::store {
namespace {

class MBTilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a write-ahead log the committed rows sit in the one file. The connection is
        // local, so it closes when SetUp returns, before a test opens the reader.
        auto db = Database::open(path_, OpenOptions{.writeAheadLog = false});
        ASSERT_TRUE(db.ok());
        ASSERT_TRUE(db->execute("CREATE TABLE metadata (name TEXT, value TEXT)").ok());
        ASSERT_TRUE(db->execute("CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, "
                                "tile_data BLOB)").ok());
        ASSERT_TRUE(db->execute("INSERT INTO metadata VALUES ('format', 'png'), ('maxzoom', '9')").ok());
        const std::string insert = "INSERT INTO tiles VALUES (?, ?, ?, ?)";
        ASSERT_TRUE(db->execute(insert, {std::int64_t{3}, std::int64_t{2}, std::int64_t{7}, Blob{0x89, 'P', 'N', 'G'}}).ok());
        ASSERT_TRUE(db->execute(insert, {std::int64_t{3}, std::int64_t{2}, std::int64_t{6}, nullptr}).ok());
    }
    kelvra::testing::TempDir dir_{"kelvra-mbtiles"};
    // Built from dir_, which must stay declared above it, since members are initialized in
    // declaration order.
    std::filesystem::path path_ = dir_ / "region.mbtiles";
};

TEST_F(MBTilesTest, ReadsTilesWithTheRowFlippedAndMetadata) {
    auto reader = MBTilesReader::open(path_);
    ASSERT_TRUE(reader.ok()) << reader.error();

    auto top = reader->tile(3, 2, 0);  // the map's row 0 is the file's row 7 at zoom 3
    ASSERT_TRUE(top.ok());
    EXPECT_EQ(top->state, TileLookup::State::data);
    EXPECT_EQ(top->data, (Blob{0x89, 'P', 'N', 'G'}));
    // Map row 1 is file row 6 (8 - 1 - 1), stored with a NULL blob, which is a state of its own.
    // Map row 2 is file row 5, which has no record.
    EXPECT_EQ(reader->tile(3, 2, 1)->state, TileLookup::State::null);
    EXPECT_EQ(reader->tile(3, 2, 2)->state, TileLookup::State::missing);
    EXPECT_EQ(reader->tile(3, 2, 8)->state, TileLookup::State::missing) << "row beyond the zoom";
    EXPECT_EQ(reader->tileTMS(3, 2, 7)->state, TileLookup::State::data);

    // Zoom 0 has a single row, so row 0 maps to itself; zoom 31 is beyond the range and gives no
    // row.
    EXPECT_EQ(MBTilesReader::tmsRow(0, 0), 0u);
    EXPECT_EQ(MBTilesReader::tmsRow(31, 0), std::nullopt);

    auto meta = reader->metadata();
    ASSERT_TRUE(meta.ok());
    EXPECT_EQ(meta->at("format"), "png");
    EXPECT_EQ(*reader->metadataValue("maxzoom"), "9");
    // An absent name is a successful read without a value, not an error.
    EXPECT_EQ(*reader->metadataValue("absent"), std::nullopt);
}

TEST_F(MBTilesTest, RefusesFilesThatAreNoTileSets) {
    {
        std::ofstream junk(dir_ / "junk.mbtiles", std::ios::binary);
        // These bytes lack the header string a SQLite file starts with. The block closes the
        // stream, so they are written out before the open.
        junk << std::string(8192, 'j');
    }
    auto junk = MBTilesReader::open(dir_ / "junk.mbtiles");
    EXPECT_TRUE(isStoreError(junk.error(), StoreErrc::corrupt)) << junk.error();

    auto other = Database::open(dir_ / "other.db");
    ASSERT_TRUE(other->execute("CREATE TABLE t (x)").ok());
    auto noTiles = MBTilesReader::open(dir_ / "other.db");
    EXPECT_TRUE(isStoreError(noTiles.error(), StoreErrc::invalidFormat)) << noTiles.error();

    auto missing = MBTilesReader::open(dir_ / "missing.mbtiles");
    EXPECT_TRUE(isStoreError(missing.error(), StoreErrc::io)) << missing.error();
}

// A downloaded tile set runs none of its own SQL: a "tiles" view is refused, a view elsewhere
// fails to read, and a generated blob beyond the length bound is an error rather than 100 MB.
TEST_F(MBTilesTest, ACraftedFileRunsNoSQLOfItsOwn) {
    struct Case {
        const char* name;
        std::vector<const char*> schema;
        StoreErrc openError;  // misuse: opens
        bool metadataReads;
        bool tileReads;
    };
    // The generated column is not declared STORED, so SQLite computes it on reading: the file
    // stays small and the 100 MB arise only when the tile is asked for. Its INSERT gives three
    // values because a generated column takes none.
    const Case cases[] = {
        {"tiles as a view",
         {"CREATE TABLE t (zoom_level, tile_column, tile_row, tile_data)",
          "CREATE VIEW tiles AS SELECT zoom_level, tile_column, tile_row, tile_data FROM t"},
         StoreErrc::invalidFormat, false, false},
        {"metadata as a view",
         {"CREATE TABLE tiles (zoom_level, tile_column, tile_row, tile_data)",
          "INSERT INTO tiles VALUES (0, 0, 0, x'89')",
          "CREATE VIEW metadata AS SELECT 'name' AS name, sqlite_version() AS value"},
         StoreErrc::misuse, false, true},
        {"a generated 100 MB tile",
         {"CREATE TABLE metadata (name, value)",
          "CREATE TABLE tiles (zoom_level, tile_column, tile_row, tile_data AS (zeroblob(100000000)))",
          "INSERT INTO tiles VALUES (0, 0, 0)"},
         StoreErrc::misuse, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir_ / (std::string(c.name) + ".mbtiles");
        {
            auto db = Database::open(path, OpenOptions{.writeAheadLog = false});
            ASSERT_TRUE(db.ok());
            for (const char* sql : c.schema) ASSERT_TRUE(db->execute(sql).ok()) << sql;
        }
        auto reader = MBTilesReader::open(path);
        // For a file refused at the open, the two read flags are not looked at.
        if (c.openError != StoreErrc::misuse) {
            ASSERT_FALSE(reader.ok());
            EXPECT_TRUE(isStoreError(reader.error(), c.openError)) << reader.error();
            continue;
        }
        ASSERT_TRUE(reader.ok()) << reader.error();
        EXPECT_EQ(reader->metadata().ok(), c.metadataReads);
        EXPECT_EQ(reader->tile(0, 0, 0).ok(), c.tileReads);
    }
}

}  // namespace
}  // namespace kelvra::store
