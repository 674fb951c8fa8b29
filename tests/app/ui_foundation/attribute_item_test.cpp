// The attribute item: title and details in a padded column, gap only under a title, style
// precedence, background and taps.

#include "app/ui_foundation/attribute_item_view.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace kelvra {
namespace {

// Makes a new object on each call, so a test can alter its style or compare two by pointer. The
// 10, 6 and 8 set here return as plain numbers in the expectations below, and no background colour
// is set.
std::shared_ptr<KLVAttributeItemStyle> paddedStyle() {
    auto style = std::make_shared<KLVAttributeItemStyle>();
    style->contentPadding = 10;
    style->verticalGap = 6;
    style->contentCornerRadius = 8;
    style->titleAttributes.font = Font::systemFont(14);
    style->descriptionAttributes.font = Font::systemFont(12);
    return style;
}

// The item is measured without limits, given exactly that size and laid out, so the measured
// height can be checked against where the rows really end.
TEST(AttributeItemViewTest, DetailsSitUnderTheTitleWithTheGap) {
    for (const bool withTitle : {true, false}) {
        SCOPED_TRACE(withTitle ? "with title" : "without title");
        auto view = View::create<KLVAttributeItemView>();
        auto style = paddedStyle();
        // Needed for the background check below, since an item without a background colour leaves
        // its background view with an empty frame.
        style->bgColor = Color::fromHex(0x335567);
        view->setStyle(style);
        auto vm = std::make_shared<KLVAttributeItemViewModel>();
        if (withTitle) vm->title = "Water";
        vm->details = "18 °C";
        view->setViewModel(vm);
        const Size size = view->sizeThatFits(Size(DBL_MAX, DBL_MAX));
        view->setFrame(Rect(Point(), size));
        view->layoutIfNeeded();
        const Rect details = view->detailsImageAndLabelView()->frame();
        if (withTitle) {
            const Rect title = view->titleImageAndLabelView()->frame();
            EXPECT_EQ(title.origin, Point(10, 10));
            // With a title row 17 high, the title ends at 10 + 17 = 27 and the details start at
            // 33.
            EXPECT_NEAR(details.minY(), title.maxY() + 6, 0.01);
        } else {
            EXPECT_NEAR(details.minY(), 10, 0.01) << "no gap without a title";
        }
        EXPECT_NEAR(size.height, details.maxY() + 10, 0.01);
        EXPECT_EQ(view->bgView()->frame(), view->bounds());
        EXPECT_EQ(view->bgView()->layer().cornerRadius(), 8);
    }
}

// The lines a label draws in its frame, and whether it drew them at its font size.
TextMetrics drawnText(Label& label) {
    // Measures against the label's current bounds, so the view must be laid out before this is
    // called.
    return measureText(label.effectiveText(), label.bounds().size, label.layoutOptions());
}

TEST(AttributeItemViewTest, ALongTitleWrapsAtTheColumnWidthAtItsFontSize) {
    constexpr double kColumn = 150;
    for (const bool withIcon : {false, true}) {
        SCOPED_TRACE(withIcon ? "icon before the title" : "no icon");
        auto view = View::create<KLVAttributeItemView>();
        auto style = paddedStyle();
        // Smaller than the 20 x 20 image used below, so the label's position shows which of the
        // two sizes counted.
        style->titleImageSize = Size(14, 14);
        style->horizontalGap = 4;
        view->setStyle(style);
        auto vm = std::make_shared<KLVAttributeItemViewModel>();
        vm->title = "Northwest swell and gusty wind";
        vm->details = "Sand";
        if (withIcon) vm->titleImage = Image::withColor(Color::redColor(), Size(20, 20));
        view->setViewModel(vm);

        const Size natural = view->sizeThatFits(Size(DBL_MAX, DBL_MAX));
        // Guards the rest of the test: if the title fitted on one line, the wrapping checks would
        // prove nothing.
        ASSERT_GT(natural.width, kColumn) << "the title must not fit the column on one line";
        // Only the width is limited; the open height lets the item grow by a second line.
        const Size fit = view->sizeThatFits(Size(kColumn, DBL_MAX));
        view->setFrame(Rect(Point(), fit));
        view->layoutIfNeeded();

        Label& title = view->titleImageAndLabelView()->label();
        const Rect titleRow = view->titleImageAndLabelView()->frame();
        // The label sits inside the title row, so its own frame would not be in the item's
        // coordinates. Converting its bounds makes it comparable with the column edges.
        const Rect label = title.convertRectToView(title.bounds(), view.get());
        EXPECT_EQ(fit.width, kColumn);
        EXPECT_LE(titleRow.maxX(), kColumn - 10) << "the title row keeps inside the padding";
        EXPECT_LE(label.maxX(), kColumn - 10);
        // With the icon the text starts at 10 + 14 + 4 = 28, which leaves 140 - 28 = 112 points up
        // to the right padding.
        EXPECT_NEAR(label.minX(), withIcon ? 10 + 14 + 4 : 10, 0.01) << "the icon keeps its size";
        const TextMetrics drawn = drawnText(title);
        EXPECT_EQ(drawn.lineCount, 2);
        EXPECT_EQ(drawn.scaleFactor, 1) << "wrapped, not shrunk";
        EXPECT_FALSE(drawn.truncated);
        // The details follow under both lines.
        const Rect details = view->detailsImageAndLabelView()->frame();
        EXPECT_NEAR(details.minY(), titleRow.maxY() + 6, 0.01);
        EXPECT_NEAR(fit.height, details.maxY() + 10, 0.01);
    }
}

TEST(AttributeItemViewTest, StyleOfTheViewModelWinsAndNoBackgroundKeepsAnEmptyFrame) {
    auto view = View::create<KLVAttributeItemView>(Rect(0, 0, 100, 60));
    auto own = paddedStyle();
    view->setStyle(own);
    auto vm = std::make_shared<KLVAttributeItemViewModel>();
    vm->details = "Sand";
    auto modelStyle = paddedStyle();
    // The two styles differ only in this radius, so 3 or 8 on the layer tells which one was
    // applied.
    modelStyle->contentCornerRadius = 3;
    vm->style = modelStyle;
    view->setViewModel(vm);
    EXPECT_EQ(view->style(), modelStyle);
    EXPECT_EQ(view->bgView()->layer().cornerRadius(), 3);
    view->layoutIfNeeded();
    // The view itself is 100 x 60, so an empty frame here does not come from an empty item.
    EXPECT_EQ(view->bgView()->frame(), Rect()) << "no background colour, no background frame";

    // A copy, so the first model keeps its style. Without one of its own, the view goes back to
    // the style given through setStyle, which it held on to while the model's style was in force.
    auto plain = std::make_shared<KLVAttributeItemViewModel>(*vm);
    plain->style.reset();
    view->setViewModel(plain);
    EXPECT_EQ(view->style(), own);
    EXPECT_EQ(view->bgView()->layer().cornerRadius(), 8);
}

TEST(AttributeItemViewTest, TapsOnlyWithAHandler) {
    auto view = View::create<KLVAttributeItemView>();
    auto vm = std::make_shared<KLVAttributeItemViewModel>();
    vm->title = "Phone";
    view->setViewModel(vm);
    // The recogniser depends on the model's onTap, so an item without a handler has none to take
    // touches.
    EXPECT_TRUE(view->gestureRecognizers().empty());

    int taps = 0;
    auto tappable = std::make_shared<KLVAttributeItemViewModel>(*vm);
    tappable->onTap = [&](const KLVAttributeItemViewModel&) { ++taps; };
    view->setViewModel(tappable);
    // Must be an ASSERT, because front() on an empty list below would be undefined.
    ASSERT_EQ(view->gestureRecognizers().size(), 1u);
    // A recogniser that has not ended does not call the handler.
    view->handleTap(*view->gestureRecognizers().front());
    EXPECT_EQ(taps, 0);
}

TEST(AttributeItemViewTest, TitleIconTintedAndBothIconsSized) {
    auto view = View::create<KLVAttributeItemView>();
    auto style = paddedStyle();
    style->titleImageSize = Size(14, 14);
    style->titleImageTintColor = Color::fromHex(0x00FEB5);
    view->setStyle(style);
    auto vm = std::make_shared<KLVAttributeItemViewModel>();
    vm->title = "Wind";
    vm->details = "12 kn";
    // One image serves both icons, so isSameImage shows which of them was replaced: the tinted
    // title icon is a new image, the details icon is still this one.
    const Image original = Image::withColor(Color::redColor(), Size(20, 20));
    vm->titleImage = original;
    vm->detailsImage = original;
    view->setViewModel(vm);
    EXPECT_FALSE(view->titleImageAndLabelView()->imageView().image()->isSameImage(original));
    EXPECT_TRUE(view->detailsImageAndLabelView()->imageView().image()->isSameImage(original));
    EXPECT_EQ(view->titleImageAndLabelView()->imageSize(), Size(14, 14));
    // Only titleImageSize was set in this test, yet it sizes the details icon too.
    EXPECT_EQ(view->detailsImageAndLabelView()->imageSize(), Size(14, 14));
}

}  // namespace
}  // namespace kelvra
