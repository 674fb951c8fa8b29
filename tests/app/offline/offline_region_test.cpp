// Offline map regions: the box's text form, the copying mutations and the region store.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/offline/klv_offline_region.h"
#include "app/offline/klv_offline_region_db_service.h"
#include "platform/foundation/error.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

// Corners go in as south-west then north-east, each with latitude first. The four numbers all
// differ, so a mixed-up axis or corner shows in the expected values.
const KLVBBox kBarcelona = KLVBBoxMake({41.3, 2.1}, {41.5, 2.3});

TEST(OfflineRegionBBoxTest, TextFormIsWestSouthEastNorth) {
    EXPECT_EQ(KLVBBoxString(kBarcelona), "2.100000,41.300000,2.300000,41.500000");
    // The text keeps six decimals, so a round trip rounds: -33.8688197 comes back as -33.868820
    // and 151.2092956 as 151.209296. Both shifts are far above the 1e-9 tolerance, so a text form
    // with more digits fails here too.
    const KLVBBox back = KLVBBoxFromString(KLVBBoxString(KLVBBoxMake({-33.8688197, 151.2092956}, {-33.5, 151.3})));
    EXPECT_NEAR(back.southWest.latitude, -33.868820, 1e-9);
    EXPECT_NEAR(back.southWest.longitude, 151.209296, 1e-9);
    EXPECT_EQ(back.northEast, (KLVCoordinate2D{-33.5, 151.3}));
    // The region's coordinate is the north-west corner, north latitude 41.5 with west longitude
    // 2.1; the swapped form is the south-east corner.
    EXPECT_EQ(KLVOfflineRegionCoordinateMake(kBarcelona), (KLVCoordinate2D{41.5, 2.1}));
    EXPECT_EQ(KLVOfflineRegionCoordinateMakeSwapped(kBarcelona), (KLVCoordinate2D{41.3, 2.3}));
}

TEST(OfflineRegionBBoxTest, MalformedTextGivesZeroCorners) {
    // Any count of parts other than four gives the zero box: none, three and five are tried. Four
    // empty parts end at zero as well.
    for (const char* text : {"", "2.1,41.3,2.3", "1,2,3,4,5", ",,,"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(KLVBBoxFromString(text), KLVBBoxZero());
    }
    // Four parts, some no number: those read 0.
    EXPECT_EQ(KLVBBoxFromString("a,41.3,nan,x"), KLVBBoxMake({41.3, 0}, {0, 0}));
}

TEST(OfflineRegionTest, MutationsCopyAndClearTheError) {
    const Error failure = Error::make("test", 1, "it failed");
    const KLVOfflineRegion added("ID", kBarcelona);
    // Each mutation returns a new region that keeps the other fields, so the 500 bytes survive the
    // error set after them.
    const KLVOfflineRegion failed = added.mutateWithReceivedBytes(500).mutateWithError(&failure);
    EXPECT_EQ(added.receivedBytes(), 0u);  // the receiver never changes
    EXPECT_EQ(failed.lastError(), "it failed");
    EXPECT_EQ(failed.receivedBytes(), 500u);

    // The response gives the full size before the zip size, while the region's constructor takes
    // the zip size first. Learning the remote file also starts the count again: 500 received bytes
    // become 0.
    const KLVOfflineRegion known =
        failed.mutateWithAPIResponse({"https://maps.example/abc.mbtiles.zip", "7", 3'000'000'000, 1'000});
    EXPECT_EQ(known.remoteFileURL(), "https://maps.example/abc.mbtiles.zip");
    EXPECT_EQ(known.mapVersion(), "7");
    EXPECT_EQ(known.expectedBytes(), 3'000'000'000u);
    EXPECT_EQ(known.zipExpectedBytes(), 1'000u);
    EXPECT_EQ(known.receivedBytes(), 0u);
    EXPECT_FALSE(known.lastError());

    // The error is set first to show that a local file clears it and moves the state to
    // downloaded.
    const KLVOfflineRegion ready = known.mutateWithError(&failure).mutateWithLocalFileURL("/root/abc.mbtiles");
    EXPECT_EQ(ready.state(), KLVOfflineRegionStateDownloaded);
    EXPECT_FALSE(ready.lastError());
    EXPECT_EQ(ready.remoteFileURL(), known.remoteFileURL());
    EXPECT_EQ(ready.mutateWithError(nullptr), ready);
}

class OfflineRegionStoreTest : public ::testing::Test {
protected:
    kelvra::testing::TempDir dir{"offline-region-store"};
    std::filesystem::path root = dir.path() / "offline";
};

TEST_F(OfflineRegionStoreTest, SavedRegionsSurviveANewStore) {
    // The last three numbers are zip size, full size and received bytes. 5'000'000'000 does not
    // fit in 32 bits, so a narrower stored field would fail on reload.
    const KLVOfflineRegion big("BIG", kBarcelona, KLVOfflineRegionStateDownloaded, std::nullopt, "3",
                               "https://maps.example/abc.mbtiles.zip", root / "abc.mbtiles", 3'000'000'000,
                               5'000'000'000, 3'000'000'000);
    const KLVOfflineRegion bare("BARE", KLVBBoxMake({1, 2}, {3, 4}));
    {
        // The inner scope destroys this store before its directory is copied below.
        KLVOfflineRegionDBService store(root);
        store.saveRegion(bare.mutateWithReceivedBytes(10));
        store.saveRegion(bare);  // replaces the first save
        store.saveRegion(big);
        store.saveRegion(KLVOfflineRegion("", kBarcelona));  // no identifier: ignored
        store.deleteRegionWithID("NEVER-SAVED");
        EXPECT_EQ(store.regions().size(), 2u);
    }
    EXPECT_TRUE(std::filesystem::exists(root / "offline.realm"));

    // Another root: the local file follows the store's directory, by name.
    const auto moved = dir.path() / "moved";
    std::filesystem::copy(root, moved, std::filesystem::copy_options::recursive);  // with its journal
    KLVOfflineRegionDBService reopened(moved);
    ASSERT_EQ(reopened.regions().size(), 2u);
    const auto loadedBig = reopened.regionByID("BIG");
    ASSERT_TRUE(loadedBig);
    EXPECT_EQ(loadedBig->localFileURL(), moved / "abc.mbtiles");
    EXPECT_EQ(loadedBig->expectedBytes(), 5'000'000'000u);
    EXPECT_EQ(loadedBig->zipExpectedBytes(), 3'000'000'000u);
    EXPECT_EQ(loadedBig->state(), KLVOfflineRegionStateDownloaded);
    EXPECT_EQ(loadedBig->mapVersion(), "3");
    EXPECT_EQ(reopened.regionByID("BARE"), bare);  // no URLs stored, none loaded

    reopened.deleteRegionWithID("BIG");
    EXPECT_FALSE(reopened.regionByID("BIG"));
    // A further store on the same directory, opened while `reopened` is still alive, shows that
    // the delete reached the disk without waiting for the destructor.
    EXPECT_EQ(KLVOfflineRegionDBService(moved).regions(), (std::vector<KLVOfflineRegion>{bare}));
}

TEST_F(OfflineRegionStoreTest, ConcurrentWritersKeepEveryChange) {
    KLVOfflineRegionDBService store(root);
    std::vector<std::thread> writers;
    // Four threads save ten regions each under distinct identifiers, "0-0" to "3-9", so one lost
    // write brings the count below 40. The thread number is captured by value because the loop
    // goes on changing it.
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i)
                store.saveRegion(KLVOfflineRegion(std::to_string(t) + "-" + std::to_string(i), kBarcelona));
        });
    for (auto& w : writers) w.join();
    EXPECT_EQ(store.regions().size(), 40u);
    EXPECT_EQ(KLVOfflineRegionDBService(root).regions().size(), 40u);
}

}  // namespace
}  // namespace kelvra
