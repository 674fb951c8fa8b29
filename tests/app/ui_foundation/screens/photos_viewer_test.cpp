// The photo viewer: only the photo on screen loads, paging cancels the previous load, a late or
// failed image is dropped, and the not-found index opens on the first photo.
#include "app/ui_foundation/screens/klv_photos_viewer_view_controller.h"

#include "screens_test_support.h"

namespace kelvra {
namespace {

using testing::ScreenTest;

std::vector<std::string> photoURLs(int count) {
    std::vector<std::string> urls;
    for (int i = 0; i < count; ++i) urls.push_back("https://images.example/" + std::to_string(i) + ".png");
    return urls;
}

class PhotosViewerTest : public ScreenTest {
protected:
    std::shared_ptr<KLVPhotosViewerViewController> open(int count, long index) {
        auto viewer = std::make_shared<KLVPhotosViewerViewController>();
        viewer->setImageURLs(photoURLs(count), index);
        show(viewer);
        return viewer;
    }
    // As the user paging to a photo.
    void pageTo(KLVPhotosViewerViewController& viewer, std::size_t index) {
        auto& pager = *viewer.pagingScrollView();
        pager.setContentOffset(Point(pager.bounds().size.width * static_cast<double>(index), 0));
        viewer.scrollViewDidEndDecelerating(pager);
    }
    const Image red = Image::withColor(Color(1, 0, 0, 1), Size(8, 8), 1);
};

TEST_F(PhotosViewerTest, OpensOnTheChosenPhotoAndLoadsOnlyIt) {
    auto viewer = open(5, 2);
    EXPECT_EQ(viewer->currentIndex(), 2u);
    EXPECT_EQ(images->requestedURLs(), std::vector<std::string>{photoURLs(5)[2]});
    ASSERT_TRUE(images->answer(photoURLs(5)[2], red));
    EXPECT_TRUE(viewer->visiblePhotoLink()->image());
    ASSERT_TRUE(viewer->imageViewAtIndex(2)->image());
    EXPECT_FALSE(viewer->imageViewAtIndex(1)->image());
    EXPECT_FALSE(viewer->rightBarButtonItem());  // no share button
    EXPECT_EQ(viewer->statusBarOverlayView()->backgroundColor(), Color(0, 0, 0, 0.4));
}

TEST_F(PhotosViewerTest, PagingCancelsThePreviousLoadAndKeepsLoadedImages) {
    auto viewer = open(5, 0);
    ASSERT_TRUE(images->answer(photoURLs(5)[0], red));
    pageTo(*viewer, 1);
    pageTo(*viewer, 2);
    pageTo(*viewer, 3);
    EXPECT_EQ(images->cancelledURLs(), (std::vector<std::string>{photoURLs(5)[1], photoURLs(5)[2]}));
    // A cancelled load never lands.
    EXPECT_FALSE(images->answer(photoURLs(5)[1], red));
    EXPECT_FALSE(viewer->imageViewAtIndex(1)->image());
    ASSERT_TRUE(images->answer(photoURLs(5)[3], red));
    EXPECT_TRUE(viewer->imageViewAtIndex(3)->image());

    // Back to the first: its image is kept and shown; a new load is asked but changes nothing.
    pageTo(*viewer, 0);
    EXPECT_TRUE(viewer->imageViewAtIndex(0)->image());
    const auto kept = viewer->visiblePhotoLink()->loadedImage;
    ASSERT_TRUE(images->answer(photoURLs(5)[0], Image::withColor(Color(0, 1, 0, 1), Size(2, 2), 1)));
    EXPECT_EQ(viewer->visiblePhotoLink()->loadedImage->size(), kept->size());
}

TEST_F(PhotosViewerTest, FailuresAndLateImagesAreDropped) {
    auto viewer = open(3, KLVPhotosViewerViewController::kNotFound);
    EXPECT_EQ(viewer->initialPhotoIndex(), 0);
    EXPECT_EQ(viewer->currentIndex(), 0u);
    ASSERT_TRUE(images->answer(photoURLs(3)[0], Error::make(Error::kURLDomain, -1001, "timed out")));
    EXPECT_FALSE(viewer->visiblePhotoLink()->image());  // the placeholder stays

    // Replacing the photos while a load runs: the old link's image is not stored anywhere.
    pageTo(*viewer, 1);
    const auto oldLink = viewer->visiblePhotoLink();
    viewer->setImageURLs(photoURLs(2));
    EXPECT_FALSE(images->answer(photoURLs(3)[1], red));
    EXPECT_FALSE(oldLink->image());
    // The same array again does nothing.
    const auto source = viewer->strongDataSource();
    viewer->setImages(viewer->images());
    EXPECT_EQ(viewer->strongDataSource(), source);
}

}  // namespace
}  // namespace kelvra
