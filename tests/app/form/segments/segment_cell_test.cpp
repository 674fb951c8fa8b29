/*
 * Checks the row of segment buttons in a window: how it lays out, scrolls and fades, reuses its
 * buttons and reports taps. Tests build a style and a view model, and makeCell joins them to a
 * cell and a recording bus. A tap changes the buttons at once and sends the new set of identifiers
 * to the bus; the handlers that the bus took over from the view model then store that set. Without
 * the bus the view model therefore keeps its old selection.
 */
#include "app/form/cells/segments/klv_segment_cell.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "../form_fixture.h"
#include "app/styles/images.h"
#include "platform/ui/yoga_layout.h"
#include "segment_fixture.h"

namespace kelvra::formtest {
namespace {

using Ids = std::set<std::string>;

// The gaps and insets here are the terms of the sums below: 6 points between segments, 6 between
// icon and title, 8 at a button's sides. With stretch the buttons fill the row; without it they
// keep their natural width.
std::shared_ptr<KLVSegmentCellStyle> plainStyle(bool stretch) {
    auto s = std::make_shared<KLVSegmentCellStyle>();
    s->stretchButtons = stretch;
    s->innerSegmentInsets = {6, 8, 6, 8};
    s->segmentsGap = 6;
    s->iconGap = 6;
    s->normalTitleAttributes = textAttributes(Font::systemFont(14), makeColor(Color::whiteColor()));
    s->selectedTitleAttributes = textAttributes(Font::systemFont(14), makeColor(Color::blackColor()));
    s->bgColor = makeColor(Color::fromHex(0x203747));
    s->cornerRadius = 4;
    return s;
}

// Each title serves as the identifier too, so titles within one row must differ for the selection
// to tell the items apart.
std::shared_ptr<KLVSegmentViewModel> segments(std::vector<std::string> titles, Ids selected = {}) {
    auto vm = std::make_shared<KLVSegmentViewModel>();
    for (const auto& title : titles) vm->items.push_back(KLVSegmentItemViewModel::itemWithIdentifier(title, title));
    vm->selectedItemIDs = std::move(selected);
    return vm;
}

class SegmentCellTest : public FormFixture {
protected:
    std::shared_ptr<KLVSegmentCell> makeCell(const Rect& frame, std::shared_ptr<KLVSegmentCellStyle> style,
                                             std::shared_ptr<KLVSegmentViewModel> vm) {
        auto cell = View::create<KLVSegmentCell>(frame);
        window->addSubview(cell);
        cell->setStyle(style);
        cell->setViewModel(vm);
        // The bus takes over the view model's own handlers before it becomes the delegate. Without
        // this step it would record each tap, but the view model's selection would never change.
        bus->adopt(vm);
        cell->setActionsDelegate(bus);
        cell->layoutIfNeeded();
        return cell;
    }
    // Sends the control event straight to the button, so even one scrolled out of sight can be
    // pressed. An index past the last button throws.
    void press(KLVSegmentCell& cell, std::size_t index) {
        cell.buttons().at(index)->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    }
    std::shared_ptr<RecordingBus> bus = std::make_shared<RecordingBus>();
};

TEST_F(SegmentCellTest, WideRowScrollsSelectionIntoViewAndFadesEdges) {
    auto vm = segments({"Forecast model one", "Forecast model two", "Forecast model three"}, {"Forecast model three"});
    auto cell = makeCell(Rect(0, 0, 200, 44), plainStyle(false), vm);
    // The scroll to the selected item is animated, so the offset is final only once things have
    // settled.
    settle();
    ScrollView& scroll = *cell->scrollView();
    const double overflow = scroll.contentSize().width - scroll.bounds().size.width;
    ASSERT_GT(overflow, 0);
    // Scrolled (animated) as far as the row goes: the gap after the last item lies beyond it.
    EXPECT_DOUBLE_EQ(scroll.contentOffset().x, overflow);
    // At the far end content is hidden on the left only, so only that edge fades.
    EXPECT_EQ(cell->scrollViewContainer()->side(), KLVGradientSide::Left);

    // One point from the start there is hidden content on both sides, and both edges must fade.
    scroll.setContentOffset(Point(1, 0));
    EXPECT_EQ(cell->scrollViewContainer()->side(), KLVGradientSide::Left + KLVGradientSide::Right);

    // The middle item's centre is visible at offset 0, although the item is cut: nothing moves.
    auto middle = segments({"One", "Forecast model two", "Forecast model three"}, {"Forecast model two"});
    auto other = makeCell(Rect(0, 100, 150, 44), plainStyle(false), middle);
    settle();
    const Rect second = other->buttons()[1]->frame();
    // These two conditions set up the case: the item's right edge is cut off while its centre is
    // still in view.
    ASSERT_GT(second.maxX(), 150);
    ASSERT_LT(second.midX(), 150);
    EXPECT_EQ(other->scrollView()->contentOffset().x, 0);
    EXPECT_EQ(other->scrollViewContainer()->side(), KLVGradientSide::Right);
}

TEST_F(SegmentCellTest, NarrowRowHugsItsButtonsAndIsCentred) {
    auto style = plainStyle(false);
    style->itemsContainerContentInsets = {0, 3, 0, 3};
    auto cell = makeCell(Rect(0, 0, 375, 44), style, segments({"A", "B"}, {"A"}));
    const double buttons = cell->buttons()[0]->frame().size.width + cell->buttons()[1]->frame().size.width;
    const Rect plate = cell->bgView()->frame();
    // The plate is as wide as the two buttons, the one gap of 6 between them and the 3 points of
    // inset at either end.
    EXPECT_NEAR(plate.size.width, buttons + 6 + 3 + 3, 0.5);
    EXPECT_NEAR(plate.midX(), 187.5, 0.5);
    // Plate and scroll container must coincide, or the fading edges would not line up with the
    // background.
    EXPECT_EQ(plate, cell->scrollViewContainer()->frame());
    EXPECT_EQ(cell->bgView()->layer().cornerRadius(), 4);
    // Measured as the list's prototype: the buttons' height inside the content insets.
    style->contentInsets = {5, 5, 5, 9};
    // The style edited above is the very object the cell was given. Passing a copy makes it a new
    // style to the cell.
    cell->setStyle(std::make_shared<KLVSegmentCellStyle>(*style));
    const Size fitted = cell->sizeThatFits(Size(375, std::numeric_limits<double>::infinity()));
    EXPECT_EQ(fitted.width, 375);
    // The 10 is the top and bottom inset, 5 each; the right inset of 9 must not enter the height.
    EXPECT_NEAR(fitted.height, cell->buttons()[0]->sizeThatFits(Size(1000, 1000)).height + 10, 0.5);
    // Natural width: title and insets plus the one point of right padding.
    EXPECT_NEAR(cell->buttons()[1]->frame().size.width,
                cell->buttons()[1]->sizeThatFits(Size(1000, 44)).width + 1, 0.5);
}

TEST_F(SegmentCellTest, StretchedRowFillsTheWidthAndScalesTitles) {
    auto style = plainStyle(true);
    style->contentInsets = {0, 10, 0, 10};
    auto cell = makeCell(Rect(0, 0, 120, 44), style, segments({"Kilometres per hour", "Knots", "Metres"}));
    // 120 points less the insets of 10 on both sides.
    EXPECT_DOUBLE_EQ(cell->scrollView()->frame().size.width, 100);
    EXPECT_DOUBLE_EQ(cell->buttonsContainer()->frame().size.width, 100);
    // Content and visible area are equal, so a stretched row has nothing to scroll.
    EXPECT_EQ(cell->scrollView()->contentSize(), cell->scrollView()->bounds().size);
    double total = 12;  // two gaps
    for (const auto& button : cell->buttons()) total += button->frame().size.width;
    EXPECT_NEAR(total, 100, 0.5);
    // The longest title gives up the most width.
    EXPECT_FLOAT_EQ(cell->buttons()[1]->yoga().flexShrink(), 5.0f / 19.0f);
    EXPECT_FLOAT_EQ(cell->buttons()[0]->yoga().flexShrink(), 1.0f);
    const Label& label = cell->buttons()[0]->titleLabel();
    // Shrunken buttons may be too narrow for their titles, so the text is allowed to scale down,
    // to 0.3 of its size at the least.
    EXPECT_TRUE(label.adjustsFontSizeToFitWidth());
    EXPECT_DOUBLE_EQ(label.minimumScaleFactor(), 0.3);
}

TEST_F(SegmentCellTest, IconAndTitleShareTheIconGap) {
    auto vm = std::make_shared<KLVSegmentViewModel>();
    const Image icon = imageWithColor(Color::whiteColor(), Size(10, 10));
    vm->items = {std::make_shared<KLVSegmentItemViewModel>("gfs", icon, "GFS"),
                 std::make_shared<KLVSegmentItemViewModel>("ecmwf", icon, std::nullopt)};
    auto cell = makeCell(Rect(0, 0, 375, 44), plainStyle(false), vm);
    const auto& both = *cell->buttons()[0];
    // Half the icon gap, 3 points, is added to the inset of 8 on each side to make room.
    EXPECT_EQ(both.contentEdgeInsets(), EdgeInsets(6, 11, 6, 11));
    // Icon and title each move 3 points away from the other, which opens the gap of 6. The paired
    // values cancel out, so the parts shift without changing size.
    EXPECT_EQ(both.imageEdgeInsets(), EdgeInsets(0, -3, 0, 3));
    EXPECT_EQ(both.titleEdgeInsets(), EdgeInsets(0, 3, 0, -3));
    const auto& iconOnly = *cell->buttons()[1];
    // With no title there is no gap to share, so the plain insets of 8 remain.
    EXPECT_EQ(iconOnly.contentEdgeInsets(), EdgeInsets(6, 8, 6, 8));
    EXPECT_EQ(iconOnly.imageEdgeInsets(), EdgeInsets());
}

// The "new" mark of an item stands beside its title, inside its own button: it covers neither
// the title's text nor the next item.
TEST_F(SegmentCellTest, NewMarkStandsBesideItsTitleInsideItsButton) {
    auto vm = segments({"GFS 13 km", "ICON 7 km"});
    // The marked item goes between the two others, so that the mark has a neighbour it could
    // cover.
    vm->items.insert(vm->items.begin() + 1,
                     std::make_shared<KLVSegmentItemViewModel>("pro", Image::placeholder(Size(10, 10)), "PRO",
                                                               KLVSegmentItemViewModel::kBadgeNew));
    auto style = plainStyle(false);
    style->badgeOffset = Size(1, 1);
    auto cell = makeCell(Rect(0, 0, 360, 44), style, vm);
    settle();
    KLVNewButton& pro = *cell->buttons().at(1);
    const auto& mark = pro.currentBadgeView();
    ASSERT_TRUE(mark);
    // The mark is a sibling of the button and not its child, so all frames below are compared in
    // the coordinates of the row.
    ASSERT_EQ(mark->superview(), pro.superview());
    const Rect markFrame = mark->frame();
    // The title's drawn text, measured, in the row's coordinates.
    const Label& title = pro.titleLabel();
    // The label's frame may be wider than its text, so the text is measured without a practical
    // limit.
    const Size text = title.sizeThatFits(Size(1e6, 1e6));
    const Rect titleFrame = pro.convertRectToView(title.frame(), pro.superview());
    // With the text in the middle of the label, half of the spare width lies to its right. A label
    // at x 20, 40 wide, with 30 points of text ends its text at 20 + (40 + 30) / 2 = 55.
    const double textEnd = titleFrame.minX() + (titleFrame.size.width + text.width) / 2;  // centred text
    ASSERT_GT(pro.imageView().frame().size.width, 0) << "an icon before the title";
    EXPECT_GE(markFrame.minX(), textEnd) << "the mark covers the title";
    EXPECT_LE(markFrame.maxX(), pro.frame().maxX() + 0.5) << "the mark leaves its button";
    EXPECT_LE(markFrame.maxX(), cell->buttons().at(2)->frame().minX());
    EXPECT_GE(markFrame.minY(), pro.frame().minY() - 0.5) << "the mark is cut at the row's top";
}

TEST_F(SegmentCellTest, ButtonsAreReusedByPosition) {
    auto cell = makeCell(Rect(0, 0, 375, 44), plainStyle(false), segments({"a", "b", "c", "d", "e"}));
    const auto first = cell->buttons()[0];
    cell->setViewModel(segments({"a", "b", "c"}));
    ASSERT_EQ(cell->buttons().size(), 3u);
    EXPECT_EQ(cell->buttons()[0], first);
    // Surplus buttons must leave the container as well as the list, or they would stay on screen.
    EXPECT_EQ(cell->buttonsContainer()->subviews().size(), 3u);
    cell->setViewModel(segments({"a", "b", "c", "d", "e"}));
    ASSERT_EQ(cell->buttons().size(), 5u);
    // Buttons made when the row grows again carry on the numbering, so that a tag still equals the
    // position.
    EXPECT_EQ(cell->buttons()[3]->tag(), 3);
    EXPECT_EQ(cell->buttons()[4]->tag(), 4);

    // The same object again is not reloaded, even with other items.
    auto vm = segments({"x", "y"});
    cell->setViewModel(vm);
    // The cell compares view model objects and not their items, so a changed row reaches it only
    // as a new object.
    vm->items.push_back(KLVSegmentItemViewModel::itemWithIdentifier("z", "z"));
    cell->setViewModel(vm);
    EXPECT_EQ(cell->buttons().size(), 2u);
}

TEST_F(SegmentCellTest, TapsReportTheSelection) {
    // Each tap is an index into the buttons; sent holds the whole selection reported after each
    // tap, not just the item tapped.
    struct Case {
        const char* name;
        bool multiselect;
        std::vector<std::size_t> taps;
        std::vector<Ids> sent;
        std::vector<bool> selectedAfter;
    };
    // Tapping a selected item still reports, and it does not deselect: in "multi" the second tap
    // on A leaves both A and B. The placeholder is the fourth button and sends nothing.
    const std::vector<Case> cases = {
        {"single", false, {0, 1}, {{"A"}, {"B"}}, {false, true, false, false}},
        {"again", false, {1, 1}, {{"B"}, {"B"}}, {false, true, false, false}},
        {"multi", true, {0, 1, 0}, {{"A"}, {"A", "B"}, {"A", "B"}}, {true, true, false, false}},
        {"placeholder", false, {3}, {}, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        // A new bus for each case, since the old one still holds the handlers and sends of the
        // previous row.
        bus = std::make_shared<RecordingBus>();
        auto vm = segments({"A", "B", "C"});
        vm->items.push_back(KLVSegmentItemViewModel::dummy());
        vm->allowMultiselect = c.multiselect;
        auto cell = makeCell(Rect(0, 0, 375, 44), plainStyle(false), vm);
        for (std::size_t tap : c.taps) press(*cell, tap);
        ASSERT_EQ(bus->sent.size(), c.sent.size()) << c.name;
        for (std::size_t i = 0; i < c.sent.size(); ++i) {
            EXPECT_EQ(bus->sent[i].name, "segmentChangedValue") << c.name;
            EXPECT_EQ(std::any_cast<Ids>(bus->sent[i].userData), c.sent[i]) << c.name;
        }
        // A case without sends has no last set to compare with, and back() on an empty vector is
        // undefined.
        if (!c.sent.empty()) {
            EXPECT_EQ(vm->selectedItemIDs, c.sent.back()) << c.name;
        }
        for (std::size_t i = 0; i < c.selectedAfter.size(); ++i) {
            EXPECT_EQ(cell->buttons()[i]->isSelected(), c.selectedAfter[i]) << c.name << " button " << i;
        }
    }
}

TEST_F(SegmentCellTest, WithoutDelegateTheSelectionStaysInTheViewModel) {
    auto vm = segments({"A", "B"}, {"A"});
    auto cell = makeCell(Rect(0, 0, 375, 44), plainStyle(false), vm);
    cell->setActionsDelegate({});
    press(*cell, 1);
    // The button changes by itself at once, while the stored selection changes through the bus
    // alone. With no delegate the two differ.
    EXPECT_TRUE(cell->buttons()[1]->isSelected());
    EXPECT_EQ(vm->selectedItemIDs, Ids{"A"});
    EXPECT_EQ(vm->itemForID("B"), vm->items[1]);
    EXPECT_EQ(vm->itemForID("Q"), nullptr);
}

TEST_F(SegmentCellTest, RoundedCornersFollowThePlateHeight) {
    for (double height : {36.0, 35.0}) {
        auto style = plainStyle(false);
        // Rounding takes the place of the fixed cornerRadius of 4 from plainStyle.
        style->cornerIsRounded = true;
        auto cell = makeCell(Rect(0, 0, 375, height), style, segments({"A", "B"}));
        EXPECT_EQ(cell->bgView()->frame().size.height, height);
        // Half the height is rounded down to whole points: 36 gives 18 and 35 gives 17.
        EXPECT_EQ(cell->bgView()->layer().cornerRadius(), std::floor(height / 2));
        EXPECT_EQ(cell->scrollViewContainer()->layer().cornerRadius(), std::floor(height / 2));
    }
}

}  // namespace
}  // namespace kelvra::formtest
