// Image references: a ready image or a built-in name at once, URL references through the web
// image manager with a cancellable download, multicasts that fall through to the next reference,
// and the progress bar of a loading image.
#include "app/ui_foundation/screens/klv_image_ref.h"
#include "screens_test_support.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

using testing::ManualImageSource;

// A reference that answers when told, and whose cancel does not stop a late answer (a worst case
// for whoever holds it).
class LateRef : public KLVImageRefI {
public:
    // Stores the blocks and answers nothing yet. Only one pair is kept, so a second request
    // replaces the blocks of the first.
    void imageWithSuccessBlock(SuccessBlock success, ErrorBlock error) override {
        success_ = std::move(success);
        error_ = std::move(error);
        ++asked;
    }
    // Counts the call but keeps the blocks, so fail() and give() still reach the caller after a
    // cancel.
    void cancelLoading() override { ++cancels; }
    void fail() {
        if (error_) error_(Error::make("test", 1, "failed"));
    }
    void give(Image image) {
        if (success_) success_(image);
    }
    int asked = 0;
    int cancels = 0;

private:
    SuccessBlock success_;
    ErrorBlock error_;
};

// Records how a request ended. The blocks hold a plain pointer to this object, so it has to
// outlive any request that may still answer. An empty image counts as a success, and the stored
// image stays empty.
struct Outcome {
    int successes = 0;
    int errors = 0;
    std::optional<Image> image;
    KLVImageRefI::SuccessBlock success() {
        return [this](const std::optional<Image>& i) {
            ++successes;
            image = i;
        };
    }
    KLVImageRefI::ErrorBlock error() {
        return [this](const Error&) { ++errors; };
    }
};

class ImageRefs : public ::testing::Test {
protected:
    // Puts a source that answers only on demand behind the shared manager, so no test touches the
    // network. Taking it out in TearDown keeps it away from other tests.
    void SetUp() override { KLVWebImageManager::setShared(images); }
    void TearDown() override { KLVWebImageManager::setShared(nullptr); }
    std::shared_ptr<ManualImageSource> images = std::make_shared<ManualImageSource>();
    const Image red = Image::withColor(Color::fromHex(0xFF0000), Size(4, 4));
};

TEST_F(ImageRefs, ImageReferenceAnswersAtOnce) {
    Outcome ready, named, empty;
    // The reference is a temporary that is gone at the end of the statement. The result can be
    // checked on the next lines only because the block runs inside the call.
    KLVImageRefImage(red).imageWithSuccessBlock(ready.success(), ready.error());
    KLVImageRefImage::withName("menu_fb_icon")->imageWithSuccessBlock(named.success(), named.error());
    KLVImageRefImage(std::nullopt).imageWithSuccessBlock(empty.success(), empty.error());
    EXPECT_TRUE(ready.image && ready.image->isSameImage(red));
    EXPECT_TRUE(named.image);
    // A reference without an image reports success with nothing in it, not an error.
    EXPECT_EQ(empty.successes, 1);
    EXPECT_FALSE(empty.image);
    EXPECT_EQ(ready.errors + named.errors + empty.errors, 0);
}

TEST_F(ImageRefs, UrlReferenceDownloadsAndCancels) {
    EXPECT_FALSE(KLVImageRefUrl::refWithLink("not a url"));
    EXPECT_FALSE(KLVImageRefUrl::refWithLink(""));
    auto ref = KLVImageRefUrl::refWithLink("https://img.example/a.png");
    ASSERT_TRUE(ref);

    ref->imageWithSuccessBlock(nullptr, nullptr);  // no success block: nothing starts
    EXPECT_TRUE(images->requestedURLs().empty());

    Outcome done;
    ref->imageWithSuccessBlock(done.success(), done.error());
    // The identifier exists only while a download is running: it is set by the request and cleared
    // by the answer or by a cancel.
    EXPECT_TRUE(ref->currentLoadingUUID());
    EXPECT_TRUE(images->answer("https://img.example/a.png", red));
    EXPECT_TRUE(done.image && done.image->isSameImage(red));
    EXPECT_FALSE(ref->currentLoadingUUID());

    Outcome failed;
    // The same reference can be asked again after it has finished. Each request starts a new
    // download with its own blocks.
    ref->imageWithSuccessBlock(failed.success(), failed.error());
    EXPECT_TRUE(images->answer("https://img.example/a.png", Error::make("test", 404, "missing")));
    EXPECT_EQ(failed.errors, 1);
    EXPECT_EQ(failed.successes, 0);

    Outcome cancelled;
    ref->imageWithSuccessBlock(cancelled.success(), cancelled.error());
    ref->cancelLoading();
    EXPECT_FALSE(ref->currentLoadingUUID());
    EXPECT_EQ(images->cancelledURLs().size(), 1u);
    ref->cancelLoading();  // again: nothing
    EXPECT_EQ(images->cancelledURLs().size(), 1u);
    // After the cancel no request is waiting for this address, so the source has nobody to answer
    // and returns false. Neither block runs, so a caller gets no notice of its own cancel.
    EXPECT_FALSE(images->answer("https://img.example/a.png", red));
    EXPECT_EQ(cancelled.successes + cancelled.errors, 0);
}

TEST_F(ImageRefs, MulticastFallsThroughToTheNextReference) {
    Outcome none;
    // An empty list has nothing to try and ends at once, with success and no image.
    KLVImageRefMulticast({}).imageWithSuccessBlock(none.success(), none.error());
    EXPECT_EQ(none.successes, 1);
    EXPECT_FALSE(none.image);

    auto builtIn = KLVImageRefImage::withName("menu_fb_icon");
    auto multicast = std::make_shared<KLVImageRefMulticast>(std::vector<std::shared_ptr<KLVImageRefI>>{
        KLVImageRefUrl::refWithURL("https://img.example/gone.png"), builtIn});
    Outcome fell;
    multicast->imageWithSuccessBlock(fell.success(), fell.error());
    // The index names the reference being tried. It stays at 0 while the download is open; the
    // error moves it to 1, where the built-in image answers at once. The caller sees one success
    // and never hears of the first error.
    EXPECT_EQ(multicast->currentIndex(), 0u);
    EXPECT_TRUE(images->answer("https://img.example/gone.png", Error::make("test", 404, "missing")));
    EXPECT_EQ(multicast->currentIndex(), 1u);
    EXPECT_EQ(fell.successes, 1);
    EXPECT_TRUE(fell.image);
    EXPECT_EQ(fell.errors, 0);

    // A list that gives no image ends with success and nothing, never with an error.
    auto empties = std::make_shared<KLVImageRefMulticast>(std::vector<std::shared_ptr<KLVImageRefI>>{
        std::make_shared<KLVImageRefImage>(std::nullopt), std::make_shared<KLVImageRefImage>(std::nullopt)});
    Outcome nothing;
    empties->imageWithSuccessBlock(nothing.success(), nothing.error());
    EXPECT_EQ(nothing.successes, 1);
    EXPECT_FALSE(nothing.image);
    EXPECT_EQ(nothing.errors, 0);
}

TEST_F(ImageRefs, NoBlockRunsAfterTheMulticastIsCancelled) {
    auto late = std::make_shared<LateRef>();
    auto second = std::make_shared<LateRef>();
    auto multicast = std::make_shared<KLVImageRefMulticast>(std::vector<std::shared_ptr<KLVImageRefI>>{late, second});
    Outcome outcome;
    multicast->imageWithSuccessBlock(outcome.success(), outcome.error());
    multicast->cancelLoading();
    EXPECT_EQ(late->cancels, 1);
    // The cancel is passed on to the reference in progress, and the index takes a special value
    // that marks the list as cancelled.
    EXPECT_EQ(multicast->currentIndex(), KLVImageRefMulticast::kCancelledIndex);
    // Both late answers arrive, since LateRef still has its blocks. The multicast has to drop
    // them: the failure must not start the second reference, and the image must not reach the
    // caller.
    late->fail();
    late->give(red);
    EXPECT_EQ(outcome.successes + outcome.errors, 0);
    EXPECT_EQ(second->asked, 0);

    // A new request after the cancel works normally.
    Outcome again;
    multicast->imageWithSuccessBlock(again.success(), again.error());
    // The new request starts from the first reference again and has replaced its stored blocks, so
    // this answer belongs to the new request.
    late->give(red);
    EXPECT_EQ(again.successes, 1);
}

TEST(ImageLoaderProgressView, BarFollowsTheClampedProgress) {
    auto view = View::create<YQImageLoaderProgressView>(Rect(0, 0, 200, 4));
    // The view is 200 wide, so 0.25 gives a bar of 50. Progress outside 0 to 1 is held at the
    // ends: 1.5 fills the 200 points and -0.2 gives 0.
    struct Case {
        double progress, width;
    } cases[] = {{0.25, 50}, {1.5, 200}, {-0.2, 0}, {1, 200}};
    for (const auto& c : cases) {
        view->setProgress(c.progress);
        view->layoutIfNeeded();
        EXPECT_DOUBLE_EQ(view->progressView()->frame().size.width, c.width) << c.progress;
        EXPECT_DOUBLE_EQ(view->progressView()->frame().size.height, 4);
    }
    view->setProgressBarColor(Color::fromHex(0x00FF00));
    EXPECT_EQ(view->progressBarColor(), Color::fromHex(0x00FF00));
}

}  // namespace
}  // namespace kelvra
