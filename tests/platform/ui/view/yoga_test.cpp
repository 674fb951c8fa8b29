// The flexbox engine bound to views: children from enabled and included subviews in order,
// leaves measured by sizeThatFits, frames applied with or without keeping the origin.

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"
#include "platform/ui/yoga_layout.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace kelvra {
namespace {

TEST(YogaLengthTest, LargestDoubleMeansUndefined) {
    constexpr double kMax = std::numeric_limits<double>::max();
    EXPECT_TRUE(std::isnan(flexLengthFromDouble(kMax)));
    // Lengths a float cannot hold are no limit either.
    EXPECT_TRUE(std::isnan(flexLengthFromDouble(std::nextafter(kMax, 0.0))));
    EXPECT_TRUE(std::isnan(flexLengthFromDouble(1e39)));
    EXPECT_TRUE(std::isnan(flexLengthFromDouble(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(flexLengthFromDouble(std::numeric_limits<double>::infinity())));
    EXPECT_EQ(flexLengthFromDouble(320), 320.0f);
    // The largest float is a length like any other here (views offer it as "no limit" to leaves).
    EXPECT_EQ(flexLengthFromDouble(FLT_MAX), FLT_MAX);
}

// An image beside a label in a row, as the image-and-label rows of the screens are built.
struct YogaRow {
    std::shared_ptr<View> container = View::create();
    std::shared_ptr<Label> label = View::create<Label>();
    std::shared_ptr<ImageView> image = View::create<ImageView>(Image::withColor(Color::redColor(), Size(16, 16), 2));

    YogaRow() {
        container->setFrame(Rect(10, 20, 0, 0));
        container->addSubview(label);
        container->addSubview(image);
        YogaLayout& c = container->yoga();
        c.setIsEnabled(true);
        c.setFlexDirection(FlexDirection::Row);
        c.setAlignItems(FlexAlign::Center);
        c.setPadding(4);
        label->setText("Gusts 25 kn");
        label->yoga().setIsEnabled(true);
        image->yoga().setIsEnabled(true);
        image->yoga().setWidth(16);
        image->yoga().setHeight(16);
        image->yoga().setMarginRight(6);
        // The image goes first.
        container->insertSubview(image, 0);
    }
};

TEST(YogaViewTest, RowOfImageAndLabel) {
    YogaRow row;
    const Size text = row.label->sizeThatFits(Size(FLT_MAX, FLT_MAX));
    const Size fitted = row.container->yoga().calculateLayoutWithSize(
        Size(std::numeric_limits<double>::max(), std::numeric_limits<double>::max()));
    const double height = 8 + std::max(16.0, text.height);
    EXPECT_EQ(fitted, Size(4 + 16 + 6 + text.width + 4, height));

    row.container->setFrame(Rect(10, 20, fitted.width, fitted.height));
    row.container->yoga().applyLayoutPreservingOrigin(true);
    struct Case {
        const char* name;
        const View* view;
        Rect frame;
    } cases[] = {
        {"container keeps its origin", row.container.get(), Rect(10, 20, fitted.width, fitted.height)},
        {"image first, centred", row.image.get(), Rect(4, (height - 16) / 2, 16, 16)},
        {"label after the gap", row.label.get(), Rect(26, (height - text.height) / 2, text.width, text.height)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.view->frame(), c.frame) << c.name;

    // Without an image in the layout the label alone fills the row; the origin may move to 0, 0.
    row.image->yoga().setIsIncludedInLayout(false);
    row.container->yoga().applyLayoutPreservingOrigin(false);
    EXPECT_EQ(row.container->frame().origin, Point(0, 0));
    EXPECT_EQ(row.label->frame().origin.x, 4);
    EXPECT_EQ(row.image->frame(), Rect(4, (height - 16) / 2, 16, 16)) << "left where it was";
    // A subview whose layout is not enabled takes no part either.
    auto extra = View::create(Rect(0, 0, 50, 50));
    row.container->addSubview(extra);
    const Size again = row.container->yoga().calculateLayoutWithSize(Size(std::numeric_limits<double>::max(), 100));
    EXPECT_EQ(again.width, 4 + text.width + 4);
}

TEST(YogaViewTest, LeavesMeasureWithTheOfferedWidthAndFollowDirtyText) {
    auto column = View::create();
    column->yoga().setIsEnabled(true);
    column->yoga().setAlignItems(FlexAlign::FlexStart);
    auto label = View::create<Label>();
    label->setNumberOfLines(0);
    label->setText("Northwest wind turning west in the afternoon");
    label->yoga().setIsEnabled(true);
    column->addSubview(label);
    EXPECT_TRUE(label->yoga().isLeaf());
    EXPECT_FALSE(column->yoga().isLeaf());

    // 320 wide, height unbounded (the largest double).
    const Size wide = column->yoga().calculateLayoutWithSize(Size(320, std::numeric_limits<double>::max()));
    const Size narrow = column->yoga().calculateLayoutWithSize(Size(100, std::numeric_limits<double>::max()));
    EXPECT_EQ(wide.width, 320);
    EXPECT_EQ(wide.height, label->sizeThatFits(Size(320, FLT_MAX)).height);
    EXPECT_EQ(narrow.height, label->sizeThatFits(Size(100, FLT_MAX)).height);
    EXPECT_GT(narrow.height, wide.height);

    // A new text dirties the leaf: the next calculation measures again.
    label->setText("Calm");
    EXPECT_EQ(column->yoga().calculateLayoutWithSize(Size(100, std::numeric_limits<double>::max())).height,
              label->sizeThatFits(Size(100, FLT_MAX)).height);
}

}  // namespace
}  // namespace kelvra
