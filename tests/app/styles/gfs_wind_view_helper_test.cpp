// The wind arrow pictures: ring keys, what is cached (rings per whole speed, finished pictures per
// ring, arrow and direction, least recently used dropped), the white and tinted arrows, the caches cleared on a
// profile change and a new arrow, and pictures asked for off the main thread.

#include "app/styles/gfs_wind_view_helper.h"

#include "app/forecast/color_utils.h"
#include "app/settings/klv_color_profile_manager.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "platform/foundation/notification_center.h"
#include "platform/graphics/engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace kelvra {
namespace {

Color ringColorOfSpeed(double speedMS) {
    const auto profile = KLVColorProfileManager::sharedManager().currentColorProfile();
    return colorWithColorStruct(profile->colorStructForWindSpeedMS(speedMS)).withAlpha(1);
}

class GFSWindViewHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        graphics::setScreenScale(2);
        // The rings take the profile's colours through the forecast model's colour source.
        KLVColorProfileManager::installForecastColorSources();
        helper.clearRingCache();
    }
    KLVGFSWindViewHelper helper;
};

TEST_F(GFSWindViewHelperTest, RingKeysRoundHalvesAwayFromZero) {
    const struct {
        float speed;
        long key;
    } cases[] = {{4.5f, 5}, {5.4f, 5}, {4.4f, 4}, {-4.5f, -5}, {0.2f, 0}, {NAN, 0}, {INFINITY, 0}};
    for (const auto& c : cases) EXPECT_EQ(KLVGFSWindViewHelper::ringKeyForSpeed(c.speed), c.key) << c.speed;
}

TEST_F(GFSWindViewHelperTest, OnlyTheTintedRingIsCachedPerWholeSpeed) {
    const Image first = helper.imageInCircle(4.5f, 0, false);
    const Image second = helper.imageInCircle(5.4f, 90, false);
    EXPECT_EQ(helper.cachedRingCount(), 1u);
    ASSERT_TRUE(helper.cachedRing(5).has_value());
    helper.imageInCircle(4.4f, 0, false);
    EXPECT_EQ(helper.cachedRingCount(), 2u);
    EXPECT_TRUE(helper.cachedRing(4).has_value());
    // 45 × 45 points at the screen's scale; the ring is stroked near the left edge's middle in the
    // colour of the key's first speed.
    EXPECT_EQ(first.size(), Size(45, 45));
    EXPECT_EQ(first.pixelWidth(), 90);
    const Color ring = *second.pixelColor(4, 45);
    EXPECT_TRUE(ring.nearlyEquals(ringColorOfSpeed(4.5), 0.03)) << ring;
    // Other directions: the two pictures differ where the arrow lies.
    EXPECT_FALSE(first.isSameImage(second));
    EXPECT_NE(first.rgbaPixels(), second.rgbaPixels());
    // Not a number: the ring of 0.
    helper.imageInCircle(NAN, 0, false);
    EXPECT_TRUE(helper.cachedRing(0).has_value());
}

TEST_F(GFSWindViewHelperTest, FinishedPicturesAreKeptPerRingArrowAndDirection) {
    const Image picture = helper.imageInCircle(5, 30, false);
    EXPECT_TRUE(helper.imageInCircle(5.3f, 30, false).isSameImage(picture)) << "same ring, same direction";
    EXPECT_FALSE(helper.imageInCircle(5, 30.2f, false).isSameImage(picture)) << "the arrow turns by the exact direction";
    EXPECT_FALSE(helper.imageInCircle(6, 30, false).isSameImage(picture)) << "another ring";
    const Image white = helper.imageInCircle(5, 30, true);
    EXPECT_FALSE(white.isSameImage(picture)) << "another arrow";
    EXPECT_TRUE(helper.imageInCircle(5, 30, true).isSameImage(white));
    EXPECT_EQ(helper.cachedPictureCount(), 4u);
    // Not finite: drawn at 0 degrees.
    EXPECT_EQ(helper.imageInCircle(5, NAN, false).rgbaPixels(), helper.imageInCircle(5, 0, false).rgbaPixels());
    // Another screen scale draws its own.
    graphics::setScreenScale(3);
    EXPECT_EQ(helper.imageInCircle(5, 30, false).pixelWidth(), 135);
    graphics::setScreenScale(2);

    // A new tinted arrow, as after a theme switch, drops every picture.
    helper.setArrow(std::nullopt);
    EXPECT_EQ(helper.cachedPictureCount(), 0u);
    EXPECT_FALSE(helper.imageInCircle(5, 30, false).isSameImage(picture));
}

TEST_F(GFSWindViewHelperTest, LeastRecentlyUsedPicturesAreDropped) {
    const Image first = helper.imageInCircle(1, 0, false);
    const Image second = helper.imageInCircle(1, 1, false);
    // Fill the cache with other pictures, asking for the first again before it is the oldest.
    for (std::size_t i = 2; i < KLVGFSWindViewHelper::kPictureCacheLimit; ++i) {
        helper.imageInCircle(static_cast<float>(2 + i / 360), static_cast<float>(i % 360), false);
    }
    EXPECT_EQ(helper.cachedPictureCount(), KLVGFSWindViewHelper::kPictureCacheLimit);
    EXPECT_TRUE(helper.imageInCircle(1, 0, false).isSameImage(first));
    helper.imageInCircle(9, 0, false);
    EXPECT_EQ(helper.cachedPictureCount(), KLVGFSWindViewHelper::kPictureCacheLimit);
    EXPECT_TRUE(helper.imageInCircle(1, 0, false).isSameImage(first)) << "used lately, kept";
    EXPECT_FALSE(helper.imageInCircle(1, 1, false).isSameImage(second)) << "the oldest, dropped and drawn again";
}

// From the backend or chosen on this device: either change clears them.
TEST_F(GFSWindViewHelperTest, ProfileChangeClearsTheRingsAndPictures) {
    for (const char* change :
         {KLVGFSWindViewHelper::kColorProfilesDidUpdate, KLVGFSWindViewHelper::kLocalColorProfilesDidUpdate}) {
        helper.imageInCircle(7, 0, false);
        ASSERT_EQ(helper.cachedRingCount(), 1u) << change;
        ASSERT_EQ(helper.cachedPictureCount(), 1u) << change;
        NotificationCenter::defaultCenter().post(change);
        EXPECT_EQ(helper.cachedRingCount(), 0u) << change;
        EXPECT_EQ(helper.cachedPictureCount(), 0u) << change;
    }
}

TEST_F(GFSWindViewHelperTest, WhiteArrowRequestLeavesTheTintedArrowForTheNext) {
    // The picture's centre is on the arrow.
    auto centre = [](const Image& image) { return *image.pixelColor(45, 45); };
    const Image white = helper.imageInCircle(3, 0, true);
    EXPECT_TRUE(centre(white).nearlyEquals(Color::whiteColor(), 0.05)) << centre(white);
    EXPECT_FALSE(helper.arrow().has_value());
    const auto theme = KLVAppTheme::colorTheme();
    ASSERT_TRUE(theme && theme->mainTintColor);
    const Image tinted = helper.imageInCircle(3, 0, false);
    EXPECT_TRUE(centre(tinted).nearlyEquals(*theme->mainTintColor, 0.05)) << centre(tinted) << *theme->mainTintColor;
    ASSERT_TRUE(helper.arrow().has_value());
    helper.setArrow(std::nullopt);  // as a theme switch does
    helper.imageInCircle(3, 0, false);
    EXPECT_TRUE(helper.arrow().has_value());
    // The plain white arrow has no ring.
    const Image plain = KLVGFSWindViewHelper::windDirectionImageForWind(3, 0);
    EXPECT_EQ(plain.size(), Image::named("cmn_wind_direction")->size());
    EXPECT_TRUE(plain.pixelColor(plain.pixelWidth() / 2, plain.pixelHeight() / 2)->nearlyEquals(Color::whiteColor(), 0.05));
}

TEST_F(GFSWindViewHelperTest, PicturesAreDrawnOnTheCallingThread) {
    // No main run loop turns here: a picture asked for from a worker must not wait for one.
    Image fromWorker;
    std::thread worker([&] { fromWorker = KLVGFSWindViewHelper::windDirectionImageInCircleForWind(6, 30); });
    worker.join();
    EXPECT_EQ(fromWorker.size(), Size(45, 45));
}

}  // namespace
}  // namespace kelvra
