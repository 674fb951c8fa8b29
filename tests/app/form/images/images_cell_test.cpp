// The pictures row: height arithmetic, the paged gallery with its automatic advance, and the
// picture items' downloads (placeholder, indicator tint, failure log, arrival action).

#include <limits>

#include <gtest/gtest.h>

#include "../form_fixture.h"
#include "../labels_buttons/cells_fixture.h"
#include "app/analytics/klv_log.h"
#include "app/form/cells/images/klv_images_cell.h"
#include "app/styles/images.h"
#include "app/ui_foundation/gradient_views.h"

namespace kelvra {
namespace {

using labelstest::RecordingDelegate;
using labelstest::ScopedWebImages;

// Checks the pictures row at three levels: its height computed without a window, the paged gallery
// driven by the virtual clock, and single picture items whose downloads are answered by hand. Rows
// are built either from ready in-memory images or, given a prefix, from URLs numbered from 0,
// which is what makes an item start a load. The gallery fixture puts the cell in a window and lets
// half a second pass, so its timer is already running when a test begins. The download fixture
// builds on it and adds a fake image manager and an in-memory log, both inspected after each
// answer.
std::shared_ptr<KLVImagesViewModel> imagesRow(std::size_t count, const std::string& urlPrefix = "") {
    auto vm = std::make_shared<KLVImagesViewModel>();
    for (std::size_t i = 0; i < count; ++i) {
        if (urlPrefix.empty()) {
            vm->images.push_back(KLVImageRef_Deprecated::initWithImage(Image::withColor(Color::fromHex(0x336699), Size(40, 30))));
        } else {
            vm->images.push_back(KLVImageRef_Deprecated::initWithURL(urlPrefix + std::to_string(i)));
        }
    }
    return vm;
}

// Direction 1 is the horizontal strip, here with paging. Tests that look at dots or downloads pass
// false, so that no automatic advance moves the strip under them.
std::shared_ptr<KLVImagesCellStyle> galleryStyle(bool autoScroll = true) {
    auto s = std::make_shared<KLVImagesCellStyle>();
    s->scrollDirection = 1;
    s->needPagingForHorizontalScrollDirection = true;
    s->needAutoScrolling = autoScroll;
    s->itemHeight = 200;
    return s;
}

// One row of the height table; the name becomes the suffix of the generated test's name, so it
// must be unique and alphanumeric.
struct HeightCase {
    const char* name;
    std::int64_t direction;
    std::size_t images;
    double expected;
};

class ImagesCellHeight : public ::testing::TestWithParam<HeightCase> {};

TEST_P(ImagesCellHeight, FollowsDirectionItemHeightAndInsets) {
    const HeightCase& c = GetParam();
    auto style = std::make_shared<KLVImagesCellStyle>();
    style->scrollDirection = c.direction;
    style->itemHeight = 100;
    style->contentInsets = {10, 5, 20, 5};
    auto cell = View::create<KLVImagesCell>();
    cell->setStyle(style);
    cell->setViewModel(imagesRow(c.images));
    // The infinite height offers no limit to fit into, so the result has to come from the style
    // and the number of pictures, while the width is handed back unchanged.
    const Size size = cell->sizeThatFits(Size(320, std::numeric_limits<double>::infinity()));
    EXPECT_EQ(size.width, 320);
    EXPECT_DOUBLE_EQ(size.height, c.expected);
}

// Three stacked pictures of 100 expect 360, 60 more than the items themselves, while the
// horizontal strip expects exactly 100 despite the same insets. With no pictures the vertical row
// still expects a tiny positive height, not zero.
INSTANTIATE_TEST_SUITE_P(Cases, ImagesCellHeight,
                         ::testing::Values(HeightCase{"VerticalThree", 0, 3, 360},
                                           HeightCase{"VerticalNone", 0, 0, 1.1920928955078125e-7},
                                           HeightCase{"HorizontalIsItemHeight", 1, 3, 100}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The first view model carries no style, so the cell's own height of 50 applies. The second
// carries a copy changed to 80; copying leaves the cell's style at 50, so the result shows which
// of the two was used.
TEST(ImagesCellStyleChoice, ViewModelStyleWinsOverTheCellsOwn) {
    auto cell = View::create<KLVImagesCell>();
    auto own = std::make_shared<KLVImagesCellStyle>();
    own->scrollDirection = 1;
    own->itemHeight = 50;
    cell->setStyle(own);
    auto vm = imagesRow(2);
    cell->setViewModel(vm);
    EXPECT_EQ(cell->sizeThatFits(Size(300, 1e9)).height, 50);
    auto vm2 = imagesRow(2);
    vm2->style = std::make_shared<KLVImagesCellStyle>(*own);
    vm2->style->itemHeight = 80;
    cell->setViewModel(vm2);
    EXPECT_EQ(cell->sizeThatFits(Size(300, 1e9)).height, 80);
}

class ImagesGallery : public formtest::FormFixture {
protected:
    // The delegate is attached before the view model so that actions sent during loading are
    // recorded too. Settling steps 30 frames, half a second, which counts towards the first
    // automatic advance.
    std::shared_ptr<KLVImagesCell> show(const std::shared_ptr<KLVImagesViewModel>& vm,
                                        const std::shared_ptr<KLVImagesCellStyle>& style) {
        auto cell = View::create<KLVImagesCell>();
        cell->setActionsDelegate(delegate);
        cell->setFrame(Rect(0, 0, 375, style->itemHeight));
        window->addSubview(cell);
        cell->setStyle(style);
        cell->setViewModel(vm);
        settle();
        return cell;
    }
    // Runs the clock frame by frame, laying the window out as the host's frames do.
    void run(double seconds) {
        // Counts in tenths of a second; adding 0.5 before the cast rounds to the nearest step, so
        // 3.3 s gives 33 steps even if the product falls just below 33. Each step is six frames
        // followed by a layout.
        for (int i = 0; i < static_cast<int>(seconds * 10 + 0.5); ++i) {
            step(0.1);
            window->layoutIfNeeded();
        }
    }
    // Position in pages of 375 points, the width given in show(): 0 is the first picture, and a
    // fraction means the strip is between two pages.
    double pageOffset(KLVImagesCell& cell) { return cell.collectionView().contentOffset().x / 375; }

    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(ImagesGallery, TwentyPicturesGiveFifteenDotsAndOnePictureHidesThem) {
    auto cell = show(imagesRow(20), galleryStyle(false));
    EXPECT_EQ(cell->pageControl().numberOfPages(), 15);
    EXPECT_FALSE(cell->pageControl().isHidden());
    EXPECT_FALSE(cell->bottomGradientView().isHidden());
    // The gradient is a 45 point band along the bottom edge: 155 + 45 is the item height of 200.
    EXPECT_EQ(cell->bottomGradientView().frame(), Rect(0, 155, 375, 45));

    auto single = show(imagesRow(1), galleryStyle(false));
    EXPECT_TRUE(single->pageControl().isHidden());
    EXPECT_TRUE(single->bottomGradientView().isHidden());
    auto item = single->collectionView().cellForItemAtIndexPath({0, 0});
    ASSERT_TRUE(item);
    EXPECT_EQ(item->frame().size, Size(375, 200));  // the whole strip
}

TEST_F(ImagesGallery, AdvancesEveryFourSecondsAndWrapsAround) {
    auto cell = show(imagesRow(3), galleryStyle());
    ASSERT_TRUE(cell->autoScrollingEnabled());
    // show() let 0.5 s pass since the timer was made; check just before and after each 4 s tick.
    std::vector<double> pages;
    double elapsed = 0.5;
    for (int i = 1; i <= 3; ++i) {
        // The first round runs 3.3 s to reach 3.8 s, where the strip must not have moved. The next
        // 0.6 s crosses the tick at 4 s and leaves 0.4 s for the scroll to finish. Later rounds
        // start at 4.4 s and 8.4 s, so they run 3.4 s to stop 0.2 s before their tick.
        run(4.0 * i - 0.2 - elapsed);
        EXPECT_DOUBLE_EQ(pageOffset(*cell), pages.empty() ? 0 : pages.back()) << "moved early, tick " << i;
        run(0.6);
        elapsed = 4.0 * i + 0.4;
        pages.push_back(pageOffset(*cell));
    }
    EXPECT_EQ(pages, (std::vector<double>{1, 2, 0}));
    EXPECT_EQ(cell->pageControl().currentPage(), 0);
}

TEST_F(ImagesGallery, ATapSendsSelectAndStopsTheAdvanceForGood) {
    auto cell = show(imagesRow(3), galleryStyle());
    tap(Point(100, 100));
    ASSERT_EQ(delegate->sent.size(), 1u);
    EXPECT_EQ(delegate->sent[0].name, "didSelect");
    EXPECT_FALSE(delegate->sent[0].hasUserData);
    EXPECT_FALSE(cell->autoScrollingEnabled());
    EXPECT_FALSE(cell->hasTimer());
    // Long enough to cross two of the 4 s ticks, so a timer that was merely postponed by the tap
    // would show up as a moved strip.
    run(8.5);
    EXPECT_EQ(pageOffset(*cell), 0);
}

TEST_F(ImagesGallery, PrototypeAndLeavingTheTreeRunNoTimer) {
    auto prototype = View::create<KLVImagesCell>();
    // Marked as a prototype before the style and view model arrive, since those are what would
    // otherwise set up the automatic advance.
    prototype->setIsPrototypeCell(true);
    prototype->setStyle(galleryStyle());
    prototype->setViewModel(imagesRow(3));
    EXPECT_FALSE(prototype->hasTimer());

    auto cell = show(imagesRow(3), galleryStyle());
    EXPECT_TRUE(cell->hasTimer());
    // The timer has to be gone as soon as the cell leaves its superview; no clock step or pump
    // runs before the check.
    cell->removeFromSuperview();
    EXPECT_FALSE(cell->hasTimer());
}

class ImagesDownloads : public ImagesGallery {
protected:
    void SetUp() override {
        // The default log is shared by the whole process, so it is replaced for each test and
        // taken out again in TearDown, keeping later tests from writing into this one's records.
        log = std::make_shared<KlgMemoryLog>();
        KlvLog::setDefault(std::make_shared<KlvLog>(log));
    }
    void TearDown() override { KlvLog::setDefault(nullptr); }
    // Gives null when there is no cell at that index or it has another type, which is why the
    // tests assert the result before using it.
    std::shared_ptr<KLVImageItemCell> item(KLVImagesCell& cell, long index) {
        return std::dynamic_pointer_cast<KLVImageItemCell>(cell.collectionView().cellForItemAtIndexPath({0, index}));
    }

    ScopedWebImages web;
    std::shared_ptr<KlgMemoryLog> log;
};

TEST_F(ImagesDownloads, FailureKeepsThePlaceholderAndLogsWithoutAnAction) {
    auto vm = imagesRow(1, "https://img.example/a");
    vm->placeholder = Image::withColor(Color::fromHex(0xff0000), Size(10, 10));
    auto cell = show(vm, galleryStyle(false));
    auto shown = item(*cell, 0);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(shown->imageView().image());
    // The answer takes effect within this call, so the checks follow without a pump. The
    // placeholder was already showing before it and must still be there afterwards.
    web.manager->answer(Error::make("test", 1, "offline"));
    ASSERT_TRUE(shown->imageView().image());
    EXPECT_TRUE(shown->imageView().image()->isSameImage(*vm->placeholder));
    EXPECT_TRUE(delegate->sent.empty());
    ASSERT_EQ(log->records().size(), 1u);
    EXPECT_EQ(log->records()[0].level, KlgLogLevel::error);
    // The logged URL ends in a0 because imagesRow() appends the picture's index to the prefix.
    EXPECT_EQ(log->records()[0].message, "Can't donwload image from URL:https://img.example/a0 with error offline");
}

TEST_F(ImagesDownloads, ThrobberStyleSpinsWithoutPlaceholderThenTintsItOnFailure) {
    auto vm = imagesRow(1, "https://img.example/b");
    vm->placeholder = Image::withColor(Color::whiteColor(), Size(10, 10));
    auto style = galleryStyle(false);
    style->showThrobber = true;
    style->throbberColor = makeColor(Color::fromHex(0x00ff00));
    auto cell = show(vm, style);
    auto shown = item(*cell, 0);
    ASSERT_TRUE(shown);
    // The view model does have a placeholder, but with the throbber style it is held back while
    // loading and appears, tinted, once the load has failed.
    EXPECT_FALSE(shown->imageView().image());
    EXPECT_TRUE(shown->throbber().isAnimating());
    web.manager->answer(Error::make("test", 1, "offline"));
    EXPECT_FALSE(shown->throbber().isAnimating());
    ASSERT_TRUE(shown->imageView().image());
    EXPECT_FALSE(shown->imageView().image()->isSameImage(*vm->placeholder));  // the tinted copy
}

TEST_F(ImagesDownloads, ArrivalShowsThePictureAndSendsLinkedImageDownloaded) {
    auto cell = show(imagesRow(1, "https://img.example/c"), galleryStyle(false));
    auto shown = item(*cell, 0);
    ASSERT_TRUE(shown);
    const Image picture = Image::withColor(Color::blackColor(), Size(20, 20));
    web.manager->answer(picture);
    ASSERT_TRUE(shown->imageView().image());
    EXPECT_TRUE(shown->imageView().image()->isSameImage(picture));
    // Success reports exactly one action to the delegate, whereas the failure test above expects
    // none.
    ASSERT_EQ(delegate->sent.size(), 1u);
    EXPECT_EQ(delegate->sent[0].name, "linkedImageDownloaded");

    // The same reference object again does not start another load.
    const auto loads = web.manager->urls.size();
    shown->setImage(shown->image(), false);
    EXPECT_EQ(web.manager->urls.size(), loads);
}

}  // namespace
}  // namespace kelvra
