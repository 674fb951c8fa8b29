// The offer tags view (wrapping, line limit, first-tag emphasis) and the compact offer cell
// (heights, placeholder, tag flags, reuse and redraw rules).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "app/offers/klv_special_offer_compact_cell.h"
#include "app/offers/klv_special_offer_tags_view.h"
#include "app/ui_foundation/web_image.h"

namespace kelvra {
namespace {

// Used as an unbounded side in sizeThatFits, so a measured height comes from the content and not
// from a limit.
constexpr double kOpen = std::numeric_limits<double>::max();

// A limit of 0, the default, lets the tags take as many lines as they need. The first-tag flags
// stay as created; a test that needs them sets them itself.
std::shared_ptr<KLVSpecialOfferTagsView> tagsViewWith(std::vector<std::string> tags, double lines = 0) {
    auto view = View::create<KLVSpecialOfferTagsView>();
    view->setStyle(KLVSpecialOfferTagsViewStyle::defaultStyle());
    view->setNumberOfLines(lines);
    view->setTags(tags);
    return view;
}

// The natural size of one tag label of the view, insets excluded.
Size labelSize(const KLVSpecialOfferTagsView& view, std::size_t i) {
    // The index is not checked, so the view must already hold more than i tags. Tests add 12 to
    // the width and 8 to the height to get from this size to the full tag.
    return view.labels()[i]->sizeThatFits(Size(kOpen, kOpen));
}

// The view is marked as needing layout explicitly, so a pass also runs when the frame equals the
// previous one, as when a cell is laid out twice at 375 by 132. Frames of labels and cell parts
// are read after this call.
void layOutView(View& view, Size size) {
    view.setFrame(Rect(0, 0, size.width, size.height));
    view.setNeedsLayout();
    view.layoutIfNeeded();
}

TEST(OfferTagsViewTest, NoTagsHaveNoSubviewsAndNoSize) {
    auto view = tagsViewWith({});
    EXPECT_TRUE(view->subviews().empty());
    const Size size = view->sizeThatFits(Size(375, kOpen));
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 0);
}

TEST(OfferTagsViewTest, OneLineTagsSitEightApartAndMeasureLabelHeightPlusInsets) {
    auto view = tagsViewWith({"-15%", "shop", "kite"});
    // Fatal on a mismatch, because the lines below index the labels up to 2.
    ASSERT_EQ(view->labels().size(), 3u);
    EXPECT_EQ(view->subviews().size(), 3u);
    layOutView(*view, Size(375, 40));
    const double labelH = labelSize(*view, 0).height;
    for (std::size_t i = 1; i < 3; ++i) {
        const Rect prev = view->labels()[i - 1]->frame();
        EXPECT_DOUBLE_EQ(view->labels()[i]->frame().origin.x, prev.maxX() + 8) << i;
        // All three tags fit into 375, so none may leave the first line.
        EXPECT_EQ(view->labels()[i]->frame().origin.y, 0) << i;
    }
    const Rect first = view->labels()[0]->frame();
    EXPECT_DOUBLE_EQ(first.size.width, labelSize(*view, 0).width + 12);
    // Half the full tag height, rounded down: a label 17 high makes a tag of 25, and 12.5 becomes
    // a radius of 12.
    EXPECT_DOUBLE_EQ(view->labels()[0]->layer().cornerRadius(), std::floor((labelH + 8) / 2));
    const Size size = view->sizeThatFits(Size(375, kOpen));
    EXPECT_DOUBLE_EQ(size.height, labelH + 8);
    // The measured width ends at the right edge of the last tag, with no trailing gap of 8. The
    // view has to be laid out first, since the expected value is read from a frame.
    EXPECT_DOUBLE_EQ(size.width, view->labels()[2]->frame().maxX());
}

TEST(OfferTagsViewTest, LineLimitHidesLaterLinesAndMeasuresTheFirst) {
    // A separate one-tag view supplies the text size, so the expected numbers follow the font in
    // use instead of being fixed here.
    auto probe = tagsViewWith({"windsurfing"});
    const double tagW = labelSize(*probe, 0).width + 12;
    const double tagH = labelSize(*probe, 0).height + 8;
    // Room for two tags a line: the third spills over.
    const double width = 2 * tagW + 8 + 1;
    struct Case {
        const char* name;
        double lines;
        bool thirdHidden;
        double height;
    };
    // Two lines measure both tag heights plus the gap of 8, so tags 25 high give 58. With a limit
    // of one line the height drops to 25.
    const Case cases[] = {
        {"no limit", 0, false, 2 * tagH + 8},
        {"one line", 1, true, tagH},
        {"negative means no limit", -1, false, 2 * tagH + 8},
    };
    for (const Case& c : cases) {
        auto view = tagsViewWith({"windsurfing", "windsurfing", "windsurfing"}, c.lines);
        layOutView(*view, Size(width, 100));
        // The limit hides the third label but does not remove it, so it can still be reached by
        // its index.
        EXPECT_EQ(view->labels()[2]->isHidden(), c.thirdHidden) << c.name;
        EXPECT_FALSE(view->labels()[1]->isHidden()) << c.name;
        EXPECT_DOUBLE_EQ(view->sizeThatFits(Size(width, kOpen)).height, c.height) << c.name;
    }
}

TEST(OfferTagsViewTest, AFirstTagWiderThanTheViewStartsLineTwo) {
    auto wide = tagsViewWith({"a very long business type"});
    // Half of the bare text width is too narrow even before the insets are added, whatever the
    // font.
    const double narrow = labelSize(*wide, 0).width / 2;
    layOutView(*wide, Size(narrow, 100));
    const double tagH = labelSize(*wide, 0).height + 8;
    // The wrap happens although nothing stands on line one yet, so the tag sits one tag height
    // plus the gap of 8 below the top, and line one stays empty.
    EXPECT_DOUBLE_EQ(wide->labels()[0]->frame().origin.y, tagH + 8);
    EXPECT_FALSE(wide->labels()[0]->isHidden());

    auto limited = tagsViewWith({"a very long business type"}, 1);
    layOutView(*limited, Size(narrow, 100));
    // The tag still moves to line two, which a limit of one line cuts off. Nothing visible is
    // left, so the view measures zero in both directions.
    EXPECT_TRUE(limited->labels()[0]->isHidden());
    const Size size = limited->sizeThatFits(Size(narrow, kOpen));
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 0);
}

TEST(OfferTagsViewTest, OnlyTheFirstTagIsEmphasisedAndHighlightWins) {
    // One style object serves all cases, so the expected colours come from the same object the
    // view draws with.
    const auto style = KLVSpecialOfferTagsViewStyle::defaultStyle();
    struct Case {
        const char* name;
        bool highlight;
        bool verified;
        ColorRef firstBackground;
        Color firstText;
    };
    // When both flags are set, the priority background and the white text win over the verified
    // pair.
    const Case cases[] = {
        {"plain", false, false, style->tagBackgroundColor, Color::whiteColor()},
        {"highlighted", true, false, style->priorityTagBackgroundColor, Color::whiteColor()},
        {"verified", false, true, style->verifiedTagBackgroundColor, Color::fromHex(0x27465A)},
        {"both: priority look", true, true, style->priorityTagBackgroundColor, Color::whiteColor()},
    };
    for (const Case& c : cases) {
        auto view = View::create<KLVSpecialOfferTagsView>();
        // The flags go in before the style and the tags, because a flag set later does not change
        // labels that already exist.
        view->setHighlightFirstTag(c.highlight);
        view->setVerifiedFirstTag(c.verified);
        view->setStyle(style);
        view->setTags({"first", "second"});
        EXPECT_EQ(view->labels()[0]->backgroundColor(), *c.firstBackground) << c.name;
        EXPECT_EQ(view->labels()[0]->attributedText()->attributesAt(0).foregroundColor, c.firstText) << c.name;
        EXPECT_EQ(view->labels()[1]->backgroundColor(), *style->tagBackgroundColor) << c.name;
    }
}

TEST(OfferTagsViewTest, FlagsSetAfterTheTagsWaitForTheNextTagsOrStyle) {
    auto view = tagsViewWith({"-10%", "shop"});
    // Label identity shows whether the view rebuilt its labels: the same object means it kept
    // them.
    const auto before = view->labels()[0];
    view->setHighlightFirstTag(true);
    EXPECT_EQ(view->labels()[0], before);
    EXPECT_EQ(before->backgroundColor(), *view->style()->tagBackgroundColor);
    // Setting the style takes up the waiting flag: the first label is replaced by a new one in the
    // priority colour.
    view->setStyle(KLVSpecialOfferTagsViewStyle::defaultStyle());
    EXPECT_NE(view->labels()[0], before);
    EXPECT_EQ(view->labels()[0]->backgroundColor(), *view->style()->priorityTagBackgroundColor);
    // The very same style and tags again rebuild nothing.
    const auto rebuilt = view->labels()[0];
    view->setStyle(view->style());
    // The tags are compared by content, since this is a new vector with equal strings and the
    // label still survives.
    view->setTags({"-10%", "shop"});
    EXPECT_EQ(view->labels()[0], rebuilt);
}

// ---- Compact cell

class RecordingWebImages : public KLVWebImageManager {
public:
    // Stores the completion without calling it, so a download stays pending until it is cancelled.
    // A second request for the same target replaces the first in the map, while both URLs stay in
    // the list.
    void loadImage(const void* target, const std::string& url, Completion completion) override {
        pending[target] = std::move(completion);
        urls.push_back(url);
    }
    void cancelLoading(const void* target) override {
        // Counts only a cancel that removed a pending request, so cancelling an idle target leaves
        // the counter alone.
        if (pending.erase(target) > 0) ++cancelled;
    }
    std::map<const void*, Completion> pending;
    // Requests in the order they were made; cancelling does not take them out again.
    std::vector<std::string> urls;
    int cancelled = 0;
};

// Replaces the process-wide image manager with the recorder for each test and clears it
// afterwards, so the recorder of one test is not left installed for the next.
class CompactOfferCellTest : public ::testing::Test {
protected:
    void SetUp() override { KLVWebImageManager::setShared(images); }
    void TearDown() override { KLVWebImageManager::setShared(nullptr); }

    // Rows made here share the identifier "offer-1", so two of them are equal for the diff until a
    // test changes it. Without arguments a row has neither tags nor a picture URL.
    static std::shared_ptr<KLVSpecialOfferCompactViewModel> offerRow(std::vector<std::string> tags = {},
                                                                     std::optional<std::string> url = {}) {
        auto vm = std::make_shared<KLVSpecialOfferCompactViewModel>();
        vm->setIdentifier("offer-1");
        vm->title = "Kite shop";
        vm->offerDescription = "Lessons and rentals";
        vm->tags = std::move(tags);
        vm->imageURL = std::move(url);
        vm->style = KLVSpecialOfferCompactCellStyle::defaultStyle();
        return vm;
    }

    std::shared_ptr<RecordingWebImages> images = std::make_shared<RecordingWebImages>();
};

TEST_F(CompactOfferCellTest, AnEmptyDefaultCardIsInsetsPlusThePicture) {
    auto cell = View::create<KLVSpecialOfferCompactCell>();
    cell->setStyle(KLVSpecialOfferCompactCellStyle::defaultStyle());
    // No view model is set, so the texts are empty and the picture decides the height: 16 + 100 +
    // 16 = 132.
    EXPECT_DOUBLE_EQ(cell->sizeThatFits(Size(375, kOpen)).height, 16 + 100 + 16);
}

TEST_F(CompactOfferCellTest, WithoutAnImageURLThePlaceholderKeepsItsPlace) {
    auto cell = View::create<KLVSpecialOfferCompactCell>();
    cell->setViewModel(offerRow());
    layOutView(*cell, Size(375, 132));
    EXPECT_TRUE(images->urls.empty());
    EXPECT_TRUE(cell->imageView()->image().has_value());
    EXPECT_EQ(cell->imageView()->frame(), Rect(16, 16, 100, 100));
    EXPECT_DOUBLE_EQ(cell->titleLabel()->frame().origin.x, 16 + 100 + 16);
    // The side insets take 32, the gap 16 and the picture 100, which leaves 227 for the texts.
    EXPECT_DOUBLE_EQ(cell->titleLabel()->frame().size.width, 375 - 32 - 16 - 100);

    // A style that may hide the picture gives its place to the texts.
    auto row = offerRow();
    // The flag is set before the row is handed over, and on a new row, because a cell ignores a
    // row it already shows.
    row->style->canHideImage = true;
    cell->setViewModel(row);
    layOutView(*cell, Size(375, 132));
    EXPECT_DOUBLE_EQ(cell->titleLabel()->frame().origin.x, 16);
    // The texts gain the picture's 100 and grow from 227 to 327; the 16 of the gap is still taken
    // off.
    EXPECT_DOUBLE_EQ(cell->titleLabel()->frame().size.width, 375 - 32 - 16);
}

TEST_F(CompactOfferCellTest, FirstTagFlagsFollowTheRow) {
    struct Case {
        const char* name;
        std::vector<std::string> tags;
        bool verified;
        bool highlight;
    };
    // Only the verified flag is set on the row; the highlight has to come from the tags. A
    // discount counts just in first place: "-15%" behind "Verified" does not highlight.
    const Case cases[] = {
        {"discount first", {"-15%", "shop"}, false, true},
        {"verified first", {"Verified", "-15%"}, true, false},
        {"plain", {"shop", "kite"}, false, false},
    };
    for (const Case& c : cases) {
        auto cell = View::create<KLVSpecialOfferCompactCell>();
        auto row = offerRow(c.tags);
        row->isVerifiedTag = c.verified;
        cell->setViewModel(row);
        EXPECT_EQ(cell->tagsView()->highlightFirstTag(), c.highlight) << c.name;
        EXPECT_EQ(cell->tagsView()->verifiedFirstTag(), c.verified) << c.name;
        EXPECT_EQ(cell->tagsView()->tags(), c.tags) << c.name;
        EXPECT_EQ(cell->tagsView()->numberOfLines(), 0) << c.name;
    }
}

TEST_F(CompactOfferCellTest, TheDescriptionStopsAtTwoLines) {
    auto cell = View::create<KLVSpecialOfferCompactCell>();
    auto row = offerRow();
    // One unbroken run of letters, far longer than two lines at a width of 200, so the limit has
    // to cut it.
    row->offerDescription = std::string(2000, 'w');
    cell->setViewModel(row);
    EXPECT_EQ(cell->descLabel()->numberOfLines(), 2);
    // A second cell with a one-letter description gives the height of a single line in the same
    // font, so no font metric is written into the test.
    const double oneLine = [&] {
        auto probe = View::create<KLVSpecialOfferCompactCell>();
        auto r = offerRow();
        r->offerDescription = "w";
        probe->setViewModel(r);
        return probe->descLabel()->sizeThatFits(Size(200, kOpen)).height;
    }();
    // The extra 0.5 absorbs rounding in the measured heights and is too small to let a third line
    // pass.
    EXPECT_LE(cell->descLabel()->sizeThatFits(Size(200, kOpen)).height, 2 * oneLine + 0.5);
}

TEST_F(CompactOfferCellTest, ReuseCancelsTheDownloadAndTheSameRowRedrawsNothing) {
    auto cell = View::create<KLVSpecialOfferCompactCell>();
    auto row = offerRow({}, "https://img.example/1.jpg");
    cell->setViewModel(row);
    // The download is requested during setViewModel itself, before any layout.
    ASSERT_EQ(images->urls, std::vector<std::string>{"https://img.example/1.jpg"});
    cell->prepareForReuse();
    EXPECT_EQ(images->cancelled, 1);
    EXPECT_TRUE(images->pending.empty());

    cell->setViewModel(row);
    // The cell remembers its row across prepareForReuse, so handing over the same object counts as
    // no change and requests no second download.
    EXPECT_EQ(images->urls.size(), 1u);
    // Equal for the diff: same identifier, another object.
    auto again = offerRow();
    // The two rows differ in their picture URL, yet they are equal because the identifier decides.
    EXPECT_TRUE(row->isEqualToDiffableObject(*again));
    again->setIdentifier("offer-2");
    EXPECT_FALSE(row->isEqualToDiffableObject(*again));
}

}  // namespace
}  // namespace kelvra
