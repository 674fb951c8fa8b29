// The frame-based stack view: equal widths and spread gaps, alignments, flexible gaps, measuring.

#include "app/ui_foundation/stack_view.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

namespace kelvra {
namespace {

// A view that answers a fixed fitting size and counts how often it was asked.
class FixedView : public View {
public:
    explicit FixedView(Size size) : size_(size) {}
    // Ignores the proposed size, so any clamping seen in a result comes from the stack. The
    // counter is mutable because this method is const.
    Size sizeThatFits(Size) const override {
        ++asked;
        return size_;
    }
    mutable int asked = 0;

private:
    Size size_;
};

std::vector<std::shared_ptr<View>> fixedViews(const std::vector<Size>& sizes) {
    std::vector<std::shared_ptr<View>> views;
    for (Size s : sizes) views.push_back(std::make_shared<FixedView>(s));
    return views;
}

std::vector<Rect> frames(const KLVStackView& stack, Size size) {
    std::vector<Rect> out;
    for (const auto& m : stack.measureWithSize(size)) out.push_back(m.frame);
    return out;
}

TEST(StackViewTest, PlacesItemsByAxisAndAlignment) {
    // In the first case the two gaps leave 80 of 100, and 80 / 3 is cut to whole widths of 26. The
    // three take 78, and the remaining 22 make two gaps of 11: x is 0, 37 and 74. Across the axis
    // a view of height 10 is centred in 20, at y 5. Vertical fill keeps the heights: 100 - 40
    // leaves 60, so two gaps of 30.
    const struct {
        const char* name;
        // 0 lays the views out horizontally, 1 vertically.
        std::int64_t axis;
        // 0 fills, 1 is start, 3 centre and 4 end. For centre, 20 + 10 + 30 leaves 40 free and the
        // row starts at 20; for end it starts at 40. Free space does not go below 0, so 130 in 100
        // starts at 0 and not at -15.
        std::int64_t alignment;
        double gap;
        std::vector<Size> sizes;
        // DBL_MAX marks a direction without a limit. There is then no free space to share out, so
        // end alignment also starts at 0, and nothing is centred across the axis.
        Size proposed;
        std::vector<Rect> expected;
    } cases[] = {
        {"fill: equal whole widths, leftover spread into the gaps", 0, 0, 10, {{5, 10}, {50, 20}, {10, 10}},
         Size(100, 20), {Rect(0, 5, 26, 10), Rect(37, 0, 26, 20), Rect(74, 5, 26, 10)}},
        {"start keeps the gap", 0, 1, 10, {{20, 10}, {30, 10}}, Size(100, 10), {Rect(0, 0, 20, 10), Rect(30, 0, 30, 10)}},
        {"centre", 0, 3, 10, {{20, 10}, {30, 10}}, Size(100, 10), {Rect(20, 0, 20, 10), Rect(50, 0, 30, 10)}},
        {"end", 0, 4, 10, {{20, 10}, {30, 10}}, Size(100, 10), {Rect(40, 0, 20, 10), Rect(70, 0, 30, 10)}},
        {"unknown alignment behaves as start", 0, 9, 10, {{20, 10}, {30, 10}}, Size(100, 10),
         {Rect(0, 0, 20, 10), Rect(30, 0, 30, 10)}},
        {"one fixed view: no gap, centred", 0, 3, 10, {{20, 10}}, Size(100, 10), {Rect(40, 0, 20, 10)}},
        {"one fixed view at the end", 1, 4, 10, {{20, 10}}, Size(40, 100), {Rect(10, 90, 20, 10)}},
        {"vertical fill spreads the height into the gaps", 1, 0, 8, {{20, 10}, {20, 10}, {20, 20}}, Size(40, 100),
         {Rect(10, 0, 20, 10), Rect(10, 40, 20, 10), Rect(10, 80, 20, 20)}},
        {"too long: centre starts at 0 and runs past the end", 0, 3, 10, {{60, 10}, {60, 10}}, Size(100, 10),
         {Rect(0, 0, 60, 10), Rect(70, 0, 60, 10)}},
        {"vertical fill too long: gaps shrink to 0", 1, 0, 10, {{10, 60}, {10, 60}}, Size(10, 100),
         {Rect(0, 0, 10, 60), Rect(0, 60, 10, 60)}},
        {"unbounded main: no free space", 0, 4, 10, {{20, 10}, {30, 10}}, Size(DBL_MAX, 10),
         {Rect(0, 0, 20, 10), Rect(30, 0, 30, 10)}},
        {"unbounded cross: cross position 0", 0, 1, 0, {{20, 10}, {30, 30}}, Size(100, DBL_MAX),
         {Rect(0, 0, 20, 10), Rect(20, 0, 30, 30)}},
        {"views wider than the stack are clamped to it", 0, 1, 0, {{150, 10}}, Size(100, 10), {Rect(0, 0, 100, 10)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KLVStackView stack;
        stack.setAxis(c.axis);
        stack.setAlignment(c.alignment);
        stack.setGap(c.gap);
        stack.setViews(fixedViews(c.sizes));
        EXPECT_EQ(frames(stack, c.proposed), c.expected);
    }
}

TEST(StackViewTest, LayoutAssignsFramesAndSizeIsTheLastCorner) {
    auto stack = View::create<KLVStackView>(Rect(0, 0, 100, 30));
    stack->setGap(10);
    auto views = fixedViews({{5, 10}, {50, 30}, {10, 10}});
    stack->setViews(views);
    stack->layoutIfNeeded();
    EXPECT_EQ(views[0]->frame(), Rect(0, 10, 26, 10));
    EXPECT_EQ(views[1]->frame(), Rect(37, 0, 26, 30));
    EXPECT_EQ(views[2]->frame(), Rect(74, 10, 26, 10));
    // The size is the lower right corner of the last view alone: 74 + 26 wide and 10 + 10 high.
    // The taller middle view, which reaches 30, does not count.
    EXPECT_EQ(stack->sizeThatFits(Size(100, 30)), Size(100, 20));

    KLVStackView empty;
    EXPECT_EQ(empty.sizeThatFits(Size(100, 30)), Size());
}

TEST(StackViewTest, FlexibleGapAbsorbsFreeSpace) {
    KLVStackView stack;
    stack.setAlignment(4);  // ignored once a flexible gap is present
    stack.setAlignment(1);
    stack.setGap(10);
    auto views = fixedViews({{20, 10}});
    views.push_back(View::create<KLVStackViewFlexibleGapView>());
    views.push_back(std::make_shared<FixedView>(Size(30, 10)));
    stack.setViews(views);
    const auto measures = stack.measureWithSize(Size(100, 10));
    ASSERT_EQ(measures.size(), 3u);
    EXPECT_FALSE(measures[0].isFlexibleGap);
    EXPECT_TRUE(measures[1].isFlexibleGap);
    // The fixed views take 50 and the two gaps 20, which leaves 30 of 100. The flexible frame
    // starts right at the first view's end and stops at 50; both gaps of 10 lie between it and the
    // last view at 70.
    EXPECT_EQ(measures[1].frame.minX(), 20);
    EXPECT_EQ(measures[1].frame.size.width, 30);
    EXPECT_EQ(measures[2].frame, Rect(70, 0, 30, 10));
}

TEST(StackViewTest, SizeBlockAndMeasuringFallbacks) {
    KLVStackView stack;
    stack.setAlignment(1);
    auto asked = std::make_shared<FixedView>(Size(20, 10));
    auto given = std::make_shared<FixedView>(Size(20, 10));
    stack.setViews({asked, given});
    // The block answers for one view only; a zero size means it has no answer for the other.
    stack.setSizeForSubview([&](View& view, Size) { return &view == given.get() ? Size(300, 44) : Size(); });
    const auto f = frames(stack, Size(100, 44));
    // The view's own height of 10 is centred in 44, which gives y 17.
    EXPECT_EQ(f[0], Rect(0, 17, 20, 10)) << "a zero answer falls back to the view's own fitting size";
    EXPECT_EQ(f[1], Rect(20, 0, 300, 44)) << "a block's size is used unclamped";
    // The counts are read before the second measuring below, which may ask again. One measuring
    // asks a view once at most, and not at all when the block has answered.
    EXPECT_EQ(asked->asked, 1);
    EXPECT_EQ(given->asked, 0);

    // Horizontal fill overrides any width the block gives.
    stack.setAlignment(0);
    const auto filled = frames(stack, Size(100, 44));
    // The gap is 0 by default, so two views share 100 as 50 each, in place of 20 and 300.
    EXPECT_EQ(filled[0].size.width, 50);
    EXPECT_EQ(filled[1].size.width, 50);
}

TEST(StackViewTest, HiddenViewsKeepTheirPlace) {
    KLVStackView stack;
    stack.setAlignment(1);
    stack.setGap(5);
    auto views = fixedViews({{10, 10}, {10, 10}, {10, 10}});
    views[1]->setHidden(true);
    stack.setViews(views);
    // The hidden view still takes its width and its gap: 10 + 5 + 10 + 5 = 30. Left out, it would
    // put the third view at 15.
    EXPECT_EQ(frames(stack, Size(100, 10))[2].minX(), 30);
}

TEST(StackViewTest, SettingViewsReplacesSubviewsOnlyForANewArray) {
    auto stack = View::create<KLVStackView>(Rect(0, 0, 100, 10));
    // Held as a shared array because setViews compares the array object, not its contents. Keeping
    // it also keeps the views alive for the superview check after they are replaced.
    auto first = std::make_shared<const std::vector<std::shared_ptr<View>>>(fixedViews({{10, 10}, {10, 10}}));
    stack->setViews(first);
    EXPECT_EQ(stack->subviews().size(), 2u);
    // Clears the pending layout first; otherwise the flag checked after the repeated call would
    // say nothing.
    stack->layoutIfNeeded();
    ASSERT_FALSE(stack->needsLayout());
    stack->setViews(first);
    EXPECT_FALSE(stack->needsLayout()) << "the same array object does nothing";
    EXPECT_EQ(stack->subviews().size(), 2u);

    stack->setViews(fixedViews({{10, 10}}));
    EXPECT_EQ(stack->subviews().size(), 1u);
    EXPECT_EQ((*first)[0]->superview(), nullptr);
    EXPECT_TRUE(stack->needsLayout());

    stack->layoutIfNeeded();
    // 0 is already the gap of a new stack, so this is a change to the same value.
    stack->setGap(0);
    EXPECT_FALSE(stack->needsLayout()) << "an unchanged gap requests nothing";
    stack->setGap(4);
    EXPECT_TRUE(stack->needsLayout());
}

}  // namespace
}  // namespace kelvra
