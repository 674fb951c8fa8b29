/*
 * Checks the strip of grouped items at two levels: the whole cell in a window, and a single group
 * view on its own. The cell tests start from five groups of four items, laid out once, then change
 * the selection, the view model or the scroll position and read the resulting frames and labels. A
 * selection passes from the cell to a group view, and the highlight slides on a clock that the
 * tests advance with step(). Taps go the other way, from a group view through its delegate to the
 * cell and out to the recording bus.
 */
#include "app/form/cells/segments/klv_grouped_segment_cell.h"

#include <gtest/gtest.h>

#include "../form_fixture.h"
#include "app/ui_foundation/view_helpers.h"
#include "segment_fixture.h"

namespace kelvra::formtest {
namespace {

// Every call builds new objects, so the tests compare text attributes by value, not by pointer.
// The insets and gaps set here come back as plain numbers in the expected frames below.
std::shared_ptr<KLVGroupedSegmentCellStyle> stripStyle() {
    auto group = std::make_shared<KLVGroupedSegmentCellGroupStyle>();
    group->contentInsets = {0, 10, 5, 10};
    group->titleGap = 4;
    group->itemsSpace = 10;
    group->titleAttributes = textAttributes(Font::systemFont(16), makeColor(Color::whiteColor()));
    group->itemTitleAttributes = textAttributes(Font::systemFont(14), makeColor(Color::withWhite(1, 0.7)));
    group->selectedItemTitleAttributes = textAttributes(Font::systemFont(14), makeColor(Color::blackColor()));
    group->selectedItemBgColor = makeColor(Color::fromHex(0x0ACF83));
    group->selectedCornerRadius = 6;
    group->lineColor = makeColor(Color::withWhite(1, 0.07));
    group->lineWidth = 1;
    auto s = std::make_shared<KLVGroupedSegmentCellStyle>();
    s->contentInsets = {8, 0, 4, 0};
    s->groupStyle = group;
    s->detailGap = 8;
    s->detailAttributes = textAttributes(Font::systemFont(12), makeColor(Color::whiteColor()));
    s->lineInsets = {0, 16, 0, 16};
    return s;
}

// Identifiers join day and hour: day(1) holds d1h0 to d1h3, titled 10, 13, 16 and 19.
std::shared_ptr<KLVGroupedSegmentGroup> day(int d, int hours = 4) {
    auto group = std::make_shared<KLVGroupedSegmentGroup>();
    group->identifier = "d" + std::to_string(d);
    group->title = "Day " + std::to_string(d);
    for (int h = 0; h < hours; ++h) {
        group->appendItem(std::make_shared<KLVGroupedSegmentItem>(
            KLVGroupedSegmentItem{"d" + std::to_string(d) + "h" + std::to_string(h), std::to_string(10 + 3 * h)}));
    }
    // A null item must be dropped: the tests count four item views in a group, not five.
    group->appendItem(nullptr);
    return group;
}

std::shared_ptr<KLVGroupedSegmentViewModel> days(int count) {
    auto vm = std::make_shared<KLVGroupedSegmentViewModel>();
    for (int d = 0; d < count; ++d) vm->groups.push_back(day(d));
    vm->detail = "UTC+1";
    return vm;
}

// Reads the attributes of the first character, which stand for the whole label. Null means there
// is no text, so callers that dereference the result need a label with a title.
TextAttributesRef labelAttributes(const Label& label) {
    const auto& text = label.attributedText();
    return text && !text->empty() ? std::make_shared<const TextAttributes>(text->attributesAt(0)) : nullptr;
}

class GroupedSegmentCellTest : public FormFixture {
protected:
    void SetUp() override {
        cell = View::create<KLVGroupedSegmentCell>(Rect(0, 0, 375, 90));
        window->addSubview(cell);
        cell->setStyle(stripStyle());
        cell->setViewModel(days(5));
        cell->setActionsDelegate(bus);
        cell->layoutIfNeeded();
    }
    // The highlight lies in the groups container, so the item's frame is converted from its group
    // to that container first. The negative inset then adds 5 points on each side: an item of 20
    // by 16 at (10, 30) gives 30 by 26 at (5, 25).
    Rect highlightTarget(std::size_t group, const std::string& id) const {
        const auto& view = cell->groupViews()[group];
        return view->convertRectToView(view->frameForItemWithIdentifier(id), cell->groupsContainer().get()).insetBy(-5, -5);
    }
    std::shared_ptr<KLVGroupedSegmentCell> cell;
    std::shared_ptr<RecordingBus> bus = std::make_shared<RecordingBus>();
};

TEST(GroupedSegmentSlide, DurationGrowsWithDistanceWithinBounds) {
    struct Case {
        double distance, seconds;
    };
    // The sign of the distance does not matter. Distances 0 and 20 both end at the lower bound of
    // 0.1 seconds, and 500 stops at the upper bound of 0.3.
    for (const Case& c : {Case{110, 0.15}, Case{-110, 0.15}, Case{20, 0.1}, Case{500, 0.3}, Case{0, 0.1}}) {
        EXPECT_DOUBLE_EQ(KLVGroupedSegmentCell::slideDuration(c.distance), c.seconds) << c.distance;
    }
}

TEST_F(GroupedSegmentCellTest, GroupsTouchAndOnlyTheLastHasNoSeparator) {
    const auto& views = cell->groupViews();
    ASSERT_EQ(views.size(), 5u);
    // Carries the right edge of the previous group, which must be the left edge of the next; after
    // the loop it is the width of the whole content.
    double x = 0;
    for (std::size_t i = 0; i < views.size(); ++i) {
        EXPECT_EQ(views[i]->frame().origin.x, x);
        EXPECT_EQ(views[i]->verticalLine()->isHidden(), i + 1 == views.size()) << i;
        EXPECT_EQ(views[i]->itemViews().size(), 4u);
        // A width of 1e300 is no limit in practice, so the fitted width is what the group needs by
        // itself.
        EXPECT_EQ(views[i]->frame().size.width, views[i]->sizeThatFits(Size(1e300, 90)).width) << "natural width";
        EXPECT_LT(views[i]->frame().size.width, 375);
        x = views[i]->frame().maxX();
    }
    EXPECT_EQ(cell->groupsContainer()->contentSize().width, x);
    // The line lies in the middle of the gap, inset from the cell's sides.
    const Rect line = cell->horizontalLine()->frame();
    // The line starts 4 points below the groups, half the detailGap of 8, and loses 16 points on
    // either side to lineInsets.
    EXPECT_EQ(line, Rect(16, cell->groupsContainer()->frame().maxY() + 4, 375 - 32, 1));
    // Besides the two fitted heights come the top inset 8, the bottom inset 4 and the gap 8
    // between the groups and the detail text.
    const double fitted = views[0]->sizeThatFits(Size(375, 90)).height +
                          cell->detailsLabel()->sizeThatFits(Size(375, 90)).height + 8 + 4 + 8;
    EXPECT_EQ(cell->sizeThatFits(Size(375, 90)), Size(375, fitted));

    // Group views are reused by position on a reload.
    const auto first = views[0];
    cell->setViewModel(days(2));
    // The second view had a separator while three groups followed it. Now it is the last, so reuse
    // has to update the line as well as the content.
    ASSERT_EQ(cell->groupViews().size(), 2u);
    EXPECT_EQ(cell->groupViews()[0], first);
    EXPECT_TRUE(cell->groupViews()[1]->verticalLine()->isHidden());
    EXPECT_FALSE(first->verticalLine()->isHidden());
}

TEST_F(GroupedSegmentCellTest, HighlightPlacesAndSlides) {
    cell->setSelectedItemIdentifier("d0h1");
    // The first selection is placed at once.
    EXPECT_FALSE(cell->selectionView()->isHidden());
    EXPECT_EQ(cell->selectionView()->frame(), highlightTarget(0, "d0h1"));
    EXPECT_FALSE(klv_isTicking(*cell));
    const auto& group0 = *cell->groupViews()[0];
    EXPECT_EQ(group0.selectedItemIdentifier(), "d0h1");
    EXPECT_EQ(*labelAttributes(*group0.itemViews()[1]), *stripStyle()->groupStyle->selectedItemTitleAttributes);

    // Within the group: the label changes when the highlight arrives.
    cell->setSelectedItemIdentifier("d0h3");
    EXPECT_TRUE(klv_isTicking(*cell));
    EXPECT_EQ(group0.selectedItemIdentifier(), "d0h1");
    // Half a second outlasts the longest slide, 0.3 seconds, so the highlight has arrived whatever
    // the distance.
    step(0.5);
    EXPECT_EQ(group0.selectedItemIdentifier(), "d0h3");
    EXPECT_EQ(cell->selectionView()->presentationFrame(), highlightTarget(0, "d0h3"));
    EXPECT_FALSE(klv_isTicking(*cell));

    // To another group: the old group is cleared at once.
    cell->setSelectedItemIdentifier("d1h0");
    // The new group's label waits for the highlight, as within a group, but the old one does not:
    // during the slide group 0 has no selected item.
    EXPECT_EQ(group0.selectedItemIdentifier(), "");
    step(0.5);
    EXPECT_EQ(cell->groupViews()[1]->selectedItemIdentifier(), "d1h0");

    // Clearing hides the highlight and restores the label.
    cell->setSelectedItemIdentifier(KLVIdentifier());
    EXPECT_TRUE(cell->selectionView()->isHidden());
    EXPECT_EQ(cell->groupViews()[1]->selectedItemIdentifier(), "");
    EXPECT_EQ(*labelAttributes(*cell->groupViews()[1]->itemViews()[0]), *stripStyle()->groupStyle->itemTitleAttributes);
}

TEST_F(GroupedSegmentCellTest, OnlyANewIdentifierObjectPlacesAgain) {
    auto id = std::make_shared<const std::string>("d0h2");
    cell->setSelectedItemIdentifier(id);
    const Rect placed = cell->selectionView()->frame();
    // A marker frame: if the highlight were placed again, this frame would be overwritten.
    cell->selectionView()->setFrame(Rect(0, 0, 1, 1));
    cell->setSelectedItemIdentifier(id);
    EXPECT_EQ(cell->selectionView()->frame(), Rect(0, 0, 1, 1));
    // Equal text in a new object counts as a new selection, since the cell compares the identifier
    // objects and not their text. It may slide, hence the step before the check.
    cell->setSelectedItemIdentifier(std::make_shared<const std::string>("d0h2"));
    step(0.5);
    EXPECT_EQ(cell->selectionView()->frame(), placed);

    // An identifier in no group hides the highlight.
    cell->setSelectedItemIdentifier("nowhere");
    EXPECT_TRUE(cell->selectionView()->isHidden());
    EXPECT_EQ(cell->groupViews()[0]->selectedItemIdentifier(), "");
}

TEST_F(GroupedSegmentCellTest, SelectionOffScreenIsScrolledIntoView) {
    cell->setSelectedItemIdentifier("d4h2");
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    const auto& view = cell->groupViews()[4];
    const Rect item = view->convertRectToView(view->frameForItemWithIdentifier("d4h2"), cell->groupsContainer().get());
    // Guards the test itself: an item already visible would prove nothing about scrolling.
    ASSERT_GT(item.origin.x, 375);
    // The item comes to rest 40 points from the strip's left edge: one at x 900 would put the
    // offset at 860.
    EXPECT_EQ(cell->groupsContainer()->contentOffset().x, item.origin.x - 40);
    // Titles follow the strip's offset.
    EXPECT_EQ(view->scrollOffsetX(), item.origin.x - 40);
}

TEST_F(GroupedSegmentCellTest, TapReportsTheItemWithoutSelectingIt) {
    auto& group = *cell->groupViews()[1];
    group.didTapAtX(1);
    ASSERT_EQ(bus->sent.size(), 1u);
    EXPECT_EQ(bus->sent[0].name, "groupedSegment-didSelectItem");
    EXPECT_EQ(std::any_cast<std::string>(bus->sent[0].userData), "d1h0");
    // The cell only reports the tap. Whoever receives the action has to set the selection, or the
    // highlight stays as it was.
    EXPECT_FALSE(cell->selectedItemIdentifier());
}

class RecordingGroupDelegate : public KLVGroupedSegmentCellGroupViewDelegate {
public:
    void groupViewDidSelectItemWithIdentifier(KLVGroupedSegmentCellGroupView&, const std::string& id) override {
        ids.push_back(id);
    }
    std::vector<std::string> ids;
};

TEST(GroupedSegmentGroupView, TapsShareTheWidthEvenly) {
    testing::ScopedVirtualClock clock;
    KLVGroupedSegmentCellGroupView view;
    RecordingGroupDelegate delegate;
    view.setDelegate(&delegate);
    view.setStyle(stripStyle()->groupStyle);
    view.setViewModel(day(0));
    view.setFrame(Rect(0, 0, 200, 60));
    view.layoutIfNeeded();
    ASSERT_EQ(view.contentView()->bounds().size.width, 200);
    // Four items share 200 points, 50 each: 95 falls in the second and 199 in the fourth. The
    // right edge itself, 200, and anything below 0 hit no item and report nothing.
    for (double x : {95.0, 199.0, 200.0, -1.0}) view.didTapAtX(x);
    EXPECT_EQ(delegate.ids, (std::vector<std::string>{"d0h1", "d0h3"}));
}

TEST(GroupedSegmentGroupView, TitleStaysInViewWhileTheGroupScrollsOff) {
    testing::ScopedVirtualClock clock;
    KLVGroupedSegmentCellGroupView view;
    view.setFrame(Rect(300, 0, 200, 60));
    view.titleContainerView()->setFrame(Rect(0, 0, 120, 20));
    view.titleLabel()->setFrame(Rect(0, 0, 50, 20));
    struct Case {
        double offset, x;
    };
    // The title moves by the offset less the group's x of 300, held between 0 and the free width
    // 120 - 50 = 70. So 350 gives 50, 500 would give 200 but stops at 70, and 250 would give -50
    // but stays at 0.
    for (const Case& c : {Case{350, 50}, Case{500, 70}, Case{250, 0}}) {
        view.setScrollOffsetX(c.offset);
        EXPECT_EQ(view.titleLabel()->frame().origin.x, c.x) << c.offset;
    }
}

}  // namespace
}  // namespace kelvra::formtest
