// Inset and indicator text fields, the horizontal selector and the image-and-label row.

#include "app/categories/color_shades.h"
#include "app/ui_foundation/horizontal_selector.h"
#include "app/ui_foundation/image_and_label_view.h"
#include "app/ui_foundation/text_fields.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

namespace kelvra {
namespace {

// Offered to sizeThatFits so that neither side limits the row and the answer is the size of its
// content.
constexpr Size kUnbounded(DBL_MAX, DBL_MAX);

TEST(TextFieldWithInsetsTest, TextAndEditingRectsAreInset) {
    YQTextFieldWithInsets field(Rect(0, 0, 200, 40));
    // Insets are given as top, left, bottom, right: the text starts at 12 and keeps 200 − 12 − 12
    // = 176 points, with the full height of 40.
    field.setTextInsets(EdgeInsets(0, 12, 0, 12));
    EXPECT_EQ(field.textRectForBounds(field.bounds()), Rect(12, 0, 176, 40));
    EXPECT_EQ(field.editingRectForBounds(field.bounds()), Rect(12, 0, 176, 40));
    // A field made in code keeps its placeholder; an interface field treats it as a key.
    field.setPlaceholder("no_such_key_for_a_placeholder");
    EXPECT_EQ(field.placeholder(), "no_such_key_for_a_placeholder");
    // Called by hand to take the path of a field loaded from an interface file, where the
    // placeholder is looked up as a key.
    field.awakeFromNib();
    EXPECT_EQ(field.placeholder(), "no_such_key_for_a_placeholder") << "a key without translation shows itself";
}

TEST(IndicatableTextFieldTest, BorderColourFollowsTheState) {
    IndicatableTextField field;
    const Color neutral = Color::whiteColor().withAlpha(0.4);
    // No state has been set yet: a new field already has the border of state 0.
    EXPECT_EQ(field.layer().borderColor(), neutral);
    field.setState(1);
    EXPECT_EQ(field.layer().borderColor(), colorWithHex(0x00FEB5));
    field.setState(2);
    EXPECT_EQ(field.layer().borderColor(), colorWithHex(0xFF7684));
    field.setState(0);
    EXPECT_EQ(field.layer().borderColor(), neutral);
    // Just 0, 1 and 2 have a colour; another number makes the border clear and does not keep the
    // last one.
    field.setState(7);
    EXPECT_EQ(field.layer().borderColor(), Color::clearColor());
}

// A selector of twelve months, starting at index 0 in a 240 × 44 frame. Every index passed to the
// change block lands in reported, so a test can tell a reported change from a silent one.
struct SelectorFixture : ::testing::Test {
    std::shared_ptr<YQHorizontalSelector> selector;
    std::vector<std::int64_t> reported;

    void SetUp() override {
        selector = std::make_shared<YQHorizontalSelector>(
            std::vector<std::string>{"January", "February", "March", "April", "May", "June", "July", "August",
                                     "September", "October", "November", "December"},
            0);
        selector->setFrame(Rect(0, 0, 240, 44));
        selector->setChangeBlock([this](std::int64_t index) { reported.push_back(index); });
        // The tests read frames and offsets straight away, so layout is forced here and not left
        // to a later pass.
        selector->layoutIfNeeded();
    }
};

TEST_F(SelectorFixture, LaysOutArrowsAndPages) {
    EXPECT_EQ(selector->arrowLeftButton()->frame(), Rect(0, 0, 44, 44));
    EXPECT_EQ(selector->arrowRightButton()->frame(), Rect(196, 0, 44, 44));
    EXPECT_EQ(selector->arrowLeftButton()->imageEdgeInsets(), EdgeInsets(12, 12, 12, 12));
    // The pages lie between the arrows with 4 points free on either side: they start at 44 + 4 =
    // 48 and are 240 − 2 × 48 = 144 wide.
    EXPECT_EQ(selector->scrollView()->frame(), Rect(48, 0, 144, 44));
    ASSERT_EQ(selector->itemViews().size(), 12u);
    // Each item fills one page, so item 2 starts at 2 × 144 = 288.
    EXPECT_EQ(selector->itemViews()[2]->frame(), Rect(288, 0, 144, 44));
    // Titles are shown in capitals, though the list was given "February".
    EXPECT_EQ(selector->itemViews()[1]->text(), "FEBRUARY");
    EXPECT_EQ(selector->arrowLeftButton()->alpha(), 0.2);
    EXPECT_EQ(selector->arrowRightButton()->alpha(), 1);
}

TEST_F(SelectorFixture, ArrowsStepAndReportEvenAtTheEnds) {
    // The index is already 0 and stays there, yet the tap is still reported.
    selector->didTapLeftButton();
    EXPECT_EQ(reported, std::vector<std::int64_t>{0});
    selector->didTapRightButton();
    EXPECT_EQ(selector->selectedIndex(), 1);
    EXPECT_EQ(selector->scrollView()->contentOffset().x, 144);
    // Clamped to the last of the twelve items, 11. Setting the index in code does not report: the
    // three entries checked below come from the three taps.
    selector->setSelectedIndex(99);
    EXPECT_EQ(selector->selectedIndex(), 11);
    EXPECT_EQ(selector->arrowRightButton()->alpha(), 0.2);
    selector->didTapRightButton();
    EXPECT_EQ(reported, (std::vector<std::int64_t>{0, 1, 11}));
    selector->setSelectedIndex(-3);
    EXPECT_EQ(selector->selectedIndex(), 0);
}

TEST_F(SelectorFixture, NewItemsKeepTheIndexAndEmptyListDimsTheLeftArrow) {
    selector->setSelectedIndex(5);
    // Index 5 is now outside the two items and is kept as it is until the next step.
    selector->setItems({"a", "b"});
    EXPECT_EQ(selector->selectedIndex(), 5);
    // One step left of 5 is 4, which is then clamped to the last index, 1.
    selector->didTapLeftButton();
    EXPECT_EQ(selector->selectedIndex(), 1) << "clamped back into the list";

    YQHorizontalSelector empty;
    empty.setItems({});
    EXPECT_EQ(empty.selectedIndex(), 0);
    EXPECT_EQ(empty.arrowLeftButton()->alpha(), 0.2);
    EXPECT_EQ(empty.arrowRightButton()->alpha(), 1);
}

TEST(ImageAndLabelViewTest, RowWithOptionalImageOnEitherSide) {
    KLVImageAndLabelView view;
    view.label().setText("Wind");
    // The label's own size is the yardstick for the widths below, so the test does not depend on
    // the metrics of a font.
    const Size label = view.label().sizeThatFits(Size(1000, 1000));
    const Size plain = view.sizeThatFits(kUnbounded);
    EXPECT_NEAR(plain.width, label.width, 0.5);

    view.setHorizontalGap(6);
    view.setImageSize(Size(16, 16));
    // The image is 30 points wide, but the fixed image size of 16 is what counts in the row's
    // width.
    view.imageView().setImage(Image::withColor(Color::redColor(), Size(30, 30)));
    const Size row = view.sizeThatFits(kUnbounded);
    EXPECT_NEAR(row.width, 16 + 6 + label.width, 0.5);
    view.setFrame(Rect(Point(), row));
    view.layoutIfNeeded();
    EXPECT_NEAR(view.imageView().frame().minX(), 0, 0.01);
    // The label follows the image and the gap: 16 + 6 = 22.
    EXPECT_NEAR(view.label().frame().minX(), 22, 0.5);

    // Alignment 2 puts the image after the label, so the label moves to 0 and the image starts at
    // its width plus the gap.
    view.setImageAlignment(2);
    view.layoutIfNeeded();
    EXPECT_NEAR(view.label().frame().minX(), 0, 0.01);
    EXPECT_NEAR(view.imageView().frame().minX(), label.width + 6, 0.5);

    view.imageView().setImage(std::nullopt);
    // The image was changed directly on the inner view. Marking the row makes sure that
    // layoutIfNeeded has a pass to run.
    view.setNeedsLayout();
    view.layoutIfNeeded();
    EXPECT_TRUE(view.imageView().isHidden());
    // Without an image the gap goes too, although it is still set to 6.
    EXPECT_NEAR(view.sizeThatFits(kUnbounded).width, label.width, 0.5);
}

TEST(ImageAndLabelViewTest, VerticalAlignmentAndAutomaticWidth) {
    KLVImageAndLabelView view;
    view.label().setText("Gusts");
    view.imageView().setImage(Image::withColor(Color::redColor(), Size(12, 40)));
    // Width 0 means automatic: the image's own 12 points are used, not the 6 that scaling 40 down
    // to 20 would give.
    view.setImageSize(Size(0, 20));
    const Size size = view.sizeThatFits(kUnbounded);
    EXPECT_EQ(size.height, std::max(20.0, view.label().sizeThatFits(Size(1000, 1000)).height));
    view.setFrame(Rect(Point(), size));
    view.layoutIfNeeded();
    EXPECT_EQ(view.imageView().frame().size, Size(12, 20)) << "width from the image, height fixed";
    // Default: bottom-aligned.
    EXPECT_NEAR(view.label().frame().maxY(), size.height, 0.5);
    // Alignment 0 centres the label in the height of the row.
    view.setVerticalAlignment(0);
    view.layoutIfNeeded();
    EXPECT_NEAR(view.label().frame().midY(), size.height / 2, 0.5);
}

}  // namespace
}  // namespace kelvra
