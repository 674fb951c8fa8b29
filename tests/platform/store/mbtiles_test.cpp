#include <gtest/gtest.h>

#include <fstream>

#include "platform/store/mbtiles.h"
#include "temp_dir.h"

namespace kelvra::store {
namespace {

class MBTilesTest : public ::testing::Test {
protected:
    void SetUp() override {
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
    std::filesystem::path path_ = dir_ / "region.mbtiles";
};

TEST_F(MBTilesTest, ReadsTilesWithTheRowFlippedAndMetadata) {
    auto reader = MBTilesReader::open(path_);
    ASSERT_TRUE(reader.ok()) << reader.error();

    auto top = reader->tile(3, 2, 0);  // the map's row 0 is the file's row 7 at zoom 3
    ASSERT_TRUE(top.ok());
    EXPECT_EQ(top->state, TileLookup::State::data);
    EXPECT_EQ(top->data, (Blob{0x89, 'P', 'N', 'G'}));
    EXPECT_EQ(reader->tile(3, 2, 1)->state, TileLookup::State::null);
    EXPECT_EQ(reader->tile(3, 2, 2)->state, TileLookup::State::missing);
    EXPECT_EQ(reader->tile(3, 2, 8)->state, TileLookup::State::missing) << "row beyond the zoom";
    EXPECT_EQ(reader->tileTMS(3, 2, 7)->state, TileLookup::State::data);

    EXPECT_EQ(MBTilesReader::tmsRow(0, 0), 0u);
    EXPECT_EQ(MBTilesReader::tmsRow(31, 0), std::nullopt);

    auto meta = reader->metadata();
    ASSERT_TRUE(meta.ok());
    EXPECT_EQ(meta->at("format"), "png");
    EXPECT_EQ(*reader->metadataValue("maxzoom"), "9");
    EXPECT_EQ(*reader->metadataValue("absent"), std::nullopt);
}

TEST_F(MBTilesTest, RefusesFilesThatAreNoTileSets) {
    {
        std::ofstream junk(dir_ / "junk.mbtiles", std::ios::binary);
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

}  // namespace
}  // namespace kelvra::store
