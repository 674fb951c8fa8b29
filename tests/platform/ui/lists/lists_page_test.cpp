// The catalogue's page of lists, headless: 1,000 rows of mixed heights under a paged gallery; the
// gallery turns a page for a drag past half of it and leaves vertical drags to the list. Writes
// $KELVRA_BINARY_DIR/screens/lists.png, and docs/screens/lists.png of the source tree when
// KELVRA_UPDATE_DOCS=1.

#include "host/catalogue/lists_page.h"

#include "lists_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace kelvra {
namespace {

class ListsPageTest : public ListsFixture {
protected:
    void SetUp() override {
        page = std::static_pointer_cast<ListsCataloguePage>(makeListsCataloguePage(Size(375, 812)));
        window->addSubview(page);
        window->layoutIfNeeded();
    }
    std::shared_ptr<ListsCataloguePage> page;
};

TEST_F(ListsPageTest, ThousandRowsOfMixedHeightsBelowAPagedGallery) {
    auto& list = *page->collectionView();
    EXPECT_EQ(list.numberOfSections(), ListsCataloguePage::kRowCount + 2);
    std::set<double> heights;
    for (long s = 2; s < 40; ++s) heights.insert(list.layoutAttributesForItemAtIndexPath({s, 0})->frame.size.height);
    EXPECT_GE(heights.size(), 3u);
    EXPECT_GT(list.contentSize().height, ListsCataloguePage::kRowCount * 46.0);

    CollectionView* gallery = page->gallery();
    ASSERT_NE(gallery, nullptr);
    EXPECT_TRUE(gallery->isPagingEnabled());
    EXPECT_EQ(gallery->numberOfItemsInSection(0), ListsCataloguePage::kGalleryPages);
    const Rect galleryFrame = gallery->convertRectToView(gallery->bounds(), window.get());

    // Sideways past half a page: the next page; the list stays.
    const double y = galleryFrame.midY();
    drag(Point(300, y), Point(300 - 0.6 * 375, y));
    step(2);
    EXPECT_DOUBLE_EQ(gallery->contentOffset().x, 375);
    EXPECT_DOUBLE_EQ(list.contentOffset().y, 0);
    // Less than half: back.
    drag(Point(300, y), Point(300 - 0.4 * 375, y));
    step(2);
    EXPECT_DOUBLE_EQ(gallery->contentOffset().x, 375);
    // Up over the gallery: the list scrolls.
    drag(Point(200, y), Point(200, y - 150));
    EXPECT_DOUBLE_EQ(list.contentOffset().y, 150);
    EXPECT_DOUBLE_EQ(gallery->contentOffset().x, 375);
    // The last row can be reached.
    list.scrollToItemAtIndexPath({ListsCataloguePage::kRowCount + 1, 0}, ScrollPosition::Bottom, false);
    window->layoutIfNeeded();
    EXPECT_TRUE(list.cellForItemAtIndexPath({ListsCataloguePage::kRowCount + 1, 0}));
}

TEST_F(ListsPageTest, WritesTheScreen) {
    page->gallery()->setContentOffset(Point(0.35 * 375, 0));
    const Image screen = window->renderImage(2);
    ASSERT_EQ(screen.pixelWidth(), 750);
    // Rows are white; the first card is drawn in its accent colour.
    const Color row = *screen.pixelColor(700, 2 * 500);
    EXPECT_TRUE(row.nearlyEquals(Color::whiteColor(), 0.02)) << row;

    std::vector<std::filesystem::path> targets;
    if (const char* build = std::getenv("KELVRA_BINARY_DIR")) targets.push_back(std::filesystem::path(build) / "screens" / "lists.png");
    const char* update = std::getenv("KELVRA_UPDATE_DOCS");
    if (const char* source = std::getenv("KELVRA_SOURCE_DIR"); source && update && std::string(update) == "1") {
        targets.push_back(std::filesystem::path(source) / "docs" / "screens" / "lists.png");
    }
    const auto png = screen.pngData();
    for (const auto& target : targets) {
        std::filesystem::create_directories(target.parent_path());
        std::ofstream out(target, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        EXPECT_TRUE(out.good()) << target;
    }
}

}  // namespace
}  // namespace kelvra
