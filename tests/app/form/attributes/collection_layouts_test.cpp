#include "app/form/cells/attributes/klv_collection_view_layouts.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace kelvra {
namespace {

// One section of rows of the given heights, full width, no spacing; answers every layout question
// from its tables.
class Rows : public CollectionViewDataSource,
             public CollectionViewDelegate,
             public KLVPinnedCollectionViewLayoutDelegate,
             public KLVFullscreenCollectionViewLayoutDelegate {
public:
    std::vector<double> heights;
    std::set<long> pinned, stops, free, excluded;
    std::optional<Size> filled;

    long numberOfItemsInSection(CollectionView&, long) override { return static_cast<long>(heights.size()); }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& cv, const IndexPath& ip) override {
        return cv.dequeueReusableCell("cell", ip);
    }
    std::optional<Size> sizeForItemAtIndexPath(CollectionView&, CollectionViewLayout&, const IndexPath& ip) override {
        return Size(375, heights[static_cast<std::size_t>(ip.item)]);
    }
    std::optional<double> minimumLineSpacingForSectionAtIndex(CollectionView&, CollectionViewLayout&, long) override {
        return 0.0;
    }
    bool pinItemAtIndexPath(CollectionView&, CollectionViewLayout&, const IndexPath& ip) override {
        return pinned.count(ip.item) > 0;
    }
    bool stopPinOnItemAtIndexPath(CollectionView&, CollectionViewLayout&, const IndexPath& ip) override {
        return stops.count(ip.item) > 0;
    }
    bool isFreeSpaceForIndexPath(CollectionView&, CollectionViewLayout&, const IndexPath& ip) override {
        return free.count(ip.item) > 0;
    }
    bool isExludeInCalculationForIndexPath(CollectionView&, CollectionViewLayout&, const IndexPath& ip) override {
        return excluded.count(ip.item) > 0;
    }
    void filledSpaceSize(CollectionView&, CollectionViewLayout&, Size size) override { filled = size; }
};

template <class Layout>
struct Harness {
    explicit Harness(std::vector<double> heights, double viewHeight = 600) {
        rows->heights = std::move(heights);
        cv = View::create<CollectionView>(Rect(0, 0, 375, viewHeight), layout);
        cv->registerClass(CellClass::of<CollectionViewCell>("CollectionViewCell"), "cell");
        cv->setDataSource(rows);
        cv->setDelegate(rows);
        cv->layoutIfNeeded();
    }
    // Scrolls (bounds change: every layout here invalidates) and lays out again.
    void relayout() {
        layout->invalidateLayout();
        cv->layoutIfNeeded();
    }
    void scrollTo(double y) {
        cv->setContentOffset(Point(0, y));
        cv->layoutIfNeeded();
    }
    Rect frame(long item) { return layout->layoutAttributesForItemAtIndexPath({0, item})->frame; }
    std::map<long, Rect> inRect(const Rect& rect) {
        std::map<long, Rect> frames;
        for (const auto& a : layout->layoutAttributesForElementsInRect(rect)) frames[a.indexPath.item] = a.frame;
        return frames;
    }

    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    std::shared_ptr<Layout> layout = std::make_shared<Layout>();
    std::shared_ptr<CollectionView> cv;
};

// --- Pinned.

TEST(PinnedLayout, PinnedRowSticksToTheTopUntilTheStopRowPushesIt) {
    // Rows at y 0, 60 (pinned, 40 high), 100, 130 (stop), ...
    Harness<KLVPinnedCollectionViewLayout> h({60, 40, 30, 40, 400, 400});
    h.rows->pinned = {1};
    h.scrollTo(100);
    ASSERT_EQ(h.layout->pinnedIndexPaths(), (std::vector<IndexPath>{{0, 1}}));
    // No stop row: drawn at the offset, above the others.
    EXPECT_DOUBLE_EQ(h.frame(1).origin.y, 100);
    EXPECT_EQ(h.layout->layoutAttributesForItemAtIndexPath({0, 1})->zIndex, 1024);
    // The stop row at 130 pushes the 40-high pinned row up to 90.
    h.rows->stops = {3};
    h.relayout();
    EXPECT_DOUBLE_EQ(h.frame(1).origin.y, 90);
    // Below the visible top the row keeps its natural place.
    h.scrollTo(20);
    EXPECT_DOUBLE_EQ(h.frame(1).origin.y, 60);
}

TEST(PinnedLayout, LimitingRowIsTheNextPinnedRowElseTheLastStopRowAfterIt) {
    Harness<KLVPinnedCollectionViewLayout> h({10, 10, 10, 10, 10, 10, 10});
    h.rows->pinned = {1, 4};
    h.rows->stops = {0, 3, 5};
    h.scrollTo(1);
    EXPECT_EQ(h.layout->nextIndexPathAfterIndexPath({0, 1}), (IndexPath{0, 4}));
    EXPECT_EQ(h.layout->nextIndexPathAfterIndexPath({0, 4}), (IndexPath{0, 5}));
    EXPECT_EQ(h.layout->nextIndexPathAfterIndexPath({0, 2}), (IndexPath{0, 5}));  // last, not first
    EXPECT_EQ(h.layout->nextIndexPathAfterIndexPath({0, 6}), std::nullopt);
}

TEST(PinnedLayout, OverscrolledFirstRowFollowsTheTopOnlyWithTheFlag) {
    for (const bool flag : {false, true}) {
        Harness<KLVPinnedCollectionViewLayout> h({50, 50, 50});
        h.layout->disableOverscrollingForFirstItem = flag;
        h.rows->pinned = {0};
        h.scrollTo(-30);
        ASSERT_DOUBLE_EQ(h.cv->contentOffset().y, -30);
        EXPECT_DOUBLE_EQ(h.frame(0).origin.y, flag ? -30 : 0) << flag;
    }
}

TEST(PinnedLayout, PinnedRowOutsideTheRectIsReturnedWhenItsPinnedFrameIntersects) {
    Harness<KLVPinnedCollectionViewLayout> h({40, 600, 600});
    h.rows->pinned = {0};
    h.scrollTo(300);
    const auto frames = h.inRect(Rect(0, 300, 375, 100));
    ASSERT_TRUE(frames.count(0));
    EXPECT_DOUBLE_EQ(frames.at(0).origin.y, 300);
    EXPECT_FALSE(h.inRect(Rect(0, 500, 375, 100)).count(0));
}

TEST(PinnedLayout, EveryInvalidationCollectsTheRowsAgain) {
    Harness<KLVPinnedCollectionViewLayout> h({50, 50});
    h.rows->pinned = {0};
    h.layout->invalidateLayout();
    EXPECT_FALSE(h.layout->canUseCachedPinnedIndexPath());
    h.cv->layoutIfNeeded();
    EXPECT_TRUE(h.layout->canUseCachedPinnedIndexPath());
    EXPECT_EQ(h.layout->pinnedIndexPaths().size(), 1u);
    EXPECT_TRUE(h.layout->shouldInvalidateLayoutForBoundsChange(Rect(0, 5, 375, 600)));
}

// --- Full screen.

struct FullscreenCase {
    const char* name;
    std::vector<double> heights;
    std::set<long> free;
    std::set<long> excluded;
    std::map<long, double> heightOf;  // expected heights
    std::map<long, double> yOf;       // expected y
    double contentHeight;
};

TEST(FullscreenLayout, FreeRowsFillTheScreenAndPushTheRowsBelow) {
    const FullscreenCase cases[] = {
        // 400 filled, one 50-pt free row on a 600-high screen: 200 high, the rows below +150.
        {"one free row", {100, 50, 150, 150}, {1}, {}, {{1, 200}, {2, 150}}, {{0, 0}, {1, 100}, {2, 300}, {3, 450}}, 600},
        // Free rows of 20 and 30 with 100 left: 50 each; shift floor((100 - 50) / 2) = 25 per free row.
        {"two free rows", {250, 20, 100, 30, 100, 50}, {1, 3}, {}, {{1, 50}, {3, 50}},
         {{2, 295}, {3, 370}, {4, 450}, {5, 550}}, 600},
        // An excluded row counts as neither filled nor free.
        {"excluded row", {100, 50, 300, 100}, {1}, {3}, {{1, 200}}, {{2, 300}, {3, 600}}, 700},
        // Content taller than the screen: height 0, rows move up by the free row's height.
        {"overfull", {500, 50, 200}, {1}, {}, {{1, 0}}, {{2, 500}}, 700},
    };
    for (const auto& c : cases) {
        Harness<KLVFullscreenCollectionViewLayout> h(c.heights);
        h.rows->free = c.free;
        h.rows->excluded = c.excluded;
        h.relayout();
        for (const auto& [item, height] : c.heightOf) EXPECT_DOUBLE_EQ(h.frame(item).size.height, height) << c.name << item;
        for (const auto& [item, y] : c.yOf) EXPECT_DOUBLE_EQ(h.frame(item).origin.y, y) << c.name << item;
        EXPECT_DOUBLE_EQ(h.layout->collectionViewContentSize().height, c.contentHeight) << c.name;
        double natural = 0;
        for (double v : c.heights) natural += v;
        ASSERT_TRUE(h.rows->filled) << c.name;
        EXPECT_DOUBLE_EQ(h.rows->filled->height, natural) << c.name;
    }
}

TEST(FullscreenLayout, RowsMovedIntoTheRectFromAboveAreReturned) {
    Harness<KLVFullscreenCollectionViewLayout> h({100, 50, 150, 150});
    h.rows->free = {1};
    h.relayout();
    // Row 2's natural frame (150..300) is above the rect; moved down by 150 it is inside.
    const auto frames = h.inRect(Rect(0, 310, 375, 100));
    ASSERT_TRUE(frames.count(2));
    EXPECT_DOUBLE_EQ(frames.at(2).origin.y, 300);
}

TEST(FullscreenLayout, WithoutFreeRowsItIsTheFlowLayout) {
    for (const std::vector<double>& heights : {std::vector<double>{}, std::vector<double>{100, 200}}) {
        Harness<KLVFullscreenCollectionViewLayout> h(heights);
        h.relayout();
        EXPECT_TRUE(h.layout->calculatedHeight().empty());
        EXPECT_TRUE(h.layout->indexPathsWithAdditionalY().empty());
        double total = 0;
        for (double v : heights) total += v;
        EXPECT_DOUBLE_EQ(h.layout->collectionViewContentSize().height, total);
        if (!heights.empty()) {
            EXPECT_DOUBLE_EQ(h.frame(1).origin.y, 100);
        }
    }
}

// --- Stretch.

TEST(StretchLayout, PulledDownFirstRowMovesUpAndGrows) {
    Harness<KLVStretchCollectionViewLayout> h({200, 100});
    EXPECT_FALSE(h.layout->shouldInvalidateLayoutForBoundsChange(Rect(0, 10, 375, 600)));
    EXPECT_TRUE(h.layout->shouldInvalidateLayoutForBoundsChange(Rect(0, -1, 375, 600)));
    h.scrollTo(-40);
    EXPECT_EQ(h.frame(0), Rect(0, -40, 375, 240));
    EXPECT_EQ(h.frame(1), Rect(0, 200, 375, 100));
    const auto frames = h.inRect(Rect(0, -40, 375, 600));
    EXPECT_EQ(frames.at(0), Rect(0, -40, 375, 240));
    h.scrollTo(30);
    EXPECT_EQ(h.frame(0), Rect(0, 0, 375, 200));
}

}  // namespace
}  // namespace kelvra
