// The base screens' title view: the image and the label centred as one group, the image capped at
// its largest size, the red dot on the image's right edge only when asked for and an image shows.
#include "app/ui_foundation/title_views.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/attributed_string.h"
#include "platform/graphics/image.h"
#include "platform/ui/navigation_bar.h"
#include "virtual_clock.h"

#include <gtest/gtest.h>

#include <utility>

namespace kelvra {
namespace {

Image solidImage(int w, int h) { return Image::placeholder(Size(w, h)); }

TEST(NavBarTitleView, CentresTheLabelOrTheImageAndLabelTogether) {
    auto view = View::create<KLVNavBarTitleView>();
    view->label().setText("SPOT");
    view->setFrame(Rect(0, 0, 300, 44));
    view->layoutIfNeeded();
    Rect label = view->label().frame();
    EXPECT_GT(label.size.width, 0);
    EXPECT_NEAR(label.origin.x, (300 - label.size.width) / 2, 0.01);
    EXPECT_EQ(label.size.height, 44);
    EXPECT_TRUE(view->redDotView().isHidden());

    view->imageView().setImage(solidImage(20, 20));
    view->setImageMaxSize(Size(23, 23));
    view->setImageToLabelGap(8);
    view->layoutIfNeeded();
    Rect image = view->imageView().frame();
    label = view->label().frame();
    EXPECT_EQ(image.size, Size(20, 20));
    EXPECT_NEAR(image.origin.y, 12, 0.01);
    EXPECT_NEAR(label.origin.x, image.origin.x + 20 + 8, 0.01);
    EXPECT_NEAR(image.origin.x, (300 - (20 + 8 + label.size.width)) / 2, 0.01);
}

// A left-aligned title (a spot with a sport icon) starts at the left edge and takes the offered
// width, whether it fits on one line or wraps.
TEST(NavBarTitleView, LeftAlignedTitleStartsAtTheLeftOnOneLineAndWrapped) {
    struct Case {
        const char* name;
        const char* text;
        bool wraps;
    };
    for (const Case c : {Case{"short", "TARIFA", false},
                         Case{"long", "PLAYA DE LOS LANCES NORTE, TARIFA, CADIZ, ANDALUCIA, SPAIN", true}}) {
        auto view = View::create<KLVNavBarTitleView>();
        view->label().setNumberOfLines(3);
        view->label().setTextAlignment(TextAlignment::Center);
        TextAttributes attributes;
        attributes.font = Font::systemFont(14);
        ParagraphStyle paragraph;
        paragraph.alignment = TextAlignment::Left;
        attributes.paragraphStyle = paragraph;
        view->label().setAttributedText(AttributedString(c.text, attributes));
        view->imageView().setImage(solidImage(20, 20));
        view->setImageMaxSize(Size(23, 23));
        view->setImageToLabelGap(8);
        ASSERT_TRUE(view->isLeftAligned()) << c.name;

        EXPECT_DOUBLE_EQ(view->sizeThatFits(Size(240, 44)).width, 240) << c.name;
        view->setFrame(Rect(0, 0, 240, 44));
        view->layoutIfNeeded();
        EXPECT_DOUBLE_EQ(view->imageView().frame().origin.x, 0) << c.name;
        EXPECT_DOUBLE_EQ(view->label().frame().origin.x, 28) << c.name;
        const double oneLine = view->label().sizeThatFits(Size(1000, 44)).width;
        EXPECT_EQ(oneLine > 240 - 28, c.wraps) << c.name;
    }
}

// A bar with a back arrow and three buttons (a station): a long title stays centred on the bar,
// wraps within the room both sides leave, and keeps clear of the buttons; a short one is untouched.
TEST(NavBarTitleView, LongTitleStaysCentredAndWrapsClearOfTheBarButtons) {
    struct Case {
        const char* text;
        bool wraps;
    };
    for (const Case c : {Case{"KOSEL HARBOUR MAST", true}, Case{"RISELLO BUOY", false}}) {
        auto bar = View::create<NavigationBar>(Rect(0, 0, 375, 44));
        auto title = View::create<KLVNavBarTitleView>();
        title->label().setFont(Font::systemFont(14, FontWeight::Semibold));
        title->label().setNumberOfLines(3);
        title->label().setTextAlignment(TextAlignment::Center);
        title->label().setText(c.text);
        auto back = std::make_shared<NavigationItem>();
        auto top = std::make_shared<NavigationItem>();
        top->setTitleView(title);
        std::vector<std::shared_ptr<BarButtonItem>> buttons;
        for (int i = 0; i < 3; ++i) buttons.push_back(BarButtonItem::withCustomView(View::create<View>(Rect(0, 0, 25, 25))));
        top->setRightBarButtonItems(buttons);
        bar->setItems({back, top});
        title->sizeToFit();
        for (int pass = 0; pass < 3; ++pass) bar->layoutIfNeeded(), title->layoutIfNeeded();

        const Rect f = title->frame();
        EXPECT_NEAR(f.midX(), 187.5, 0.5) << c.text;
        double buttonsStart = 375;
        for (const auto& item : buttons) buttonsStart = std::min(buttonsStart, item->customView()->frame().minX());
        EXPECT_LE(f.maxX() + 12, buttonsStart + 0.5) << c.text;
        // The text shows whole in the label, on one line or two.
        const Rect label = title->label().frame();
        const Size text = title->label().sizeThatFits(Size(label.size.width, 1e6));
        EXPECT_LE(text.width, label.size.width + 0.01) << c.text;
        EXPECT_LE(text.height, label.size.height) << c.text;
        const double oneLine = title->label().sizeThatFits(Size(1e6, 1e6)).height;
        EXPECT_EQ(text.height > oneLine + 1, c.wraps) << c.text;
    }
}

TEST(NavBarTitleView, ImageCappedAtItsLargestSizeAndDotOnItsRightEdge) {
    auto view = View::create<KLVNavBarTitleView>();
    view->label().setText("X");
    view->imageView().setImage(solidImage(60, 10));  // wider only
    view->setImageMaxSize(Size(23, 23));
    view->setFrame(Rect(0, 0, 200, 44));
    view->setShowRedDotOnImage(true);
    view->layoutIfNeeded();
    EXPECT_EQ(view->imageView().frame().size, Size(23, 23));
    EXPECT_FALSE(view->redDotView().isHidden());
    EXPECT_EQ(view->redDotView().frame(), Rect(13, 0, 10, 10));
}

TEST(NavBarTitleView, ZeroHeightFitsAtLeastTheBarHeight) {
    auto view = View::create<KLVNavBarTitleView>();
    view->label().setText("TITLE");
    Size fit = view->sizeThatFits(Size(300, 0));
    EXPECT_GE(fit.height, 44);
    EXPECT_GT(fit.width, 0);
}

TEST(RedDotView, CornerRadiusIsHalfTheHeightRoundedDown) {
    for (auto [height, radius] : {std::pair{10.0, 5.0}, {9.0, 4.0}}) {
        auto dot = View::create<KLVRedDotView>();
        dot->setFrame(Rect(0, 0, height, height));
        dot->layoutIfNeeded();
        EXPECT_EQ(dot->layer().cornerRadius(), radius) << height;
    }
}

// One pulse: up to 1.5 in 0.2 s, back in another 0.2 s; the model size never changes for good.
TEST(RedDotView, PulseGrowsToOneAndAHalfAndComesBack) {
    testing::ScopedVirtualClock clock;
    auto pump = [] {
        while (RunLoop::runPending() > 0) {
        }
    };
    auto dot = View::create<KLVRedDotView>();
    dot->animatePulse();
    const struct {
        double at;  // seconds since the start
        double lo, hi;
    } steps[] = {{0.1, 1.2, 1.3}, {0.2, 1.49, 1.5}, {0.3, 1.2, 1.3}, {0.45, 1.0, 1.0}};
    double now = 0;
    for (const auto& step : steps) {
        // Small steps: the frame tick ends the growth and starts the way back.
        while (now + 1.0 / 60 <= step.at + 1e-9) {
            clock.advance(1.0 / 60);
            now += 1.0 / 60;
            pump();
        }
        const double scale = dot->presentationTransform().a;
        EXPECT_GE(scale, step.lo - 0.02) << step.at;
        EXPECT_LE(scale, step.hi + 0.02) << step.at;
    }
    for (int i = 0; i < 30; ++i) {
        clock.advance(1.0 / 60);
        pump();
    }
    EXPECT_EQ(dot->transform().a, 1);
    EXPECT_FALSE(dot->hasAnimations());
}

}  // namespace
}  // namespace kelvra

namespace kelvra {
namespace {

TEST(YQTitleView, FirstLineCentredSecondHangsBelow) {
    auto view = View::create<YQTitleView>();
    view->setFirstLineText("Spot chat");
    view->setSecondLineText("Anna is typing");
    view->setInterlineSpacing(2);
    view->setFrame(Rect(0, 0, 200, 44));
    view->layoutIfNeeded();
    Rect first = view->firstLineLabel().frame();
    Rect second = view->secondLineLabel().frame();
    EXPECT_NEAR(first.origin.y, (44 - first.size.height - 2) / 2, 0.01);
    EXPECT_NEAR(second.origin.y, first.origin.y + first.size.height + 2, 0.01);
    EXPECT_EQ(first.size.width, 200);
    Size fit = view->sizeThatFits(Size(0, 0));
    EXPECT_NEAR(fit.height, first.size.height + 2 + second.size.height, 0.01);
}

}  // namespace
}  // namespace kelvra
