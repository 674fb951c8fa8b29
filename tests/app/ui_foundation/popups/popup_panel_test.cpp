// The sliding popup panel: the body stack (texts, spacers, images by aspect ratio or square), the
// slide up and down on the clock, and OK or the dimming view closing it with one didHide call.
#include "app/ui_foundation/popups/popup_view.h"
#include "platform/ui/image_view.h"
#include "popup_fixture.h"

namespace kelvra {
namespace {

using PopupPanelTest = PopupTest;

std::shared_ptr<YQPopupView> panel(double width) {
    auto p = std::make_shared<YQPopupView>(Rect(0, 0, width, YQPopupView::kPanelHeight));
    return p;
}

TEST_F(PopupPanelTest, EmptyBodyHasAContentHeightOf20) {
    auto p = panel(300);
    p->layoutIfNeeded();
    EXPECT_EQ(p->scrollView()->contentSize(), Size(300, 20));
    EXPECT_EQ(p->okButton()->frame(), Rect(0, 186, 300, 44));
    EXPECT_EQ(p->lineView()->frame(), Rect(0, 185, 300, 1));
    EXPECT_EQ(p->scrollView()->frame(), Rect(0, 10, 300, 165));
    EXPECT_EQ(p->okButton()->currentTitle(), "OK");
}

TEST_F(PopupPanelTest, BodyStacksInOrderWithoutGaps) {
    auto p = panel(300);  // body width 260
    p->addBoldText("Heading");
    p->addSpacer(12);
    p->addImage(Image::withColor(Color::redColor(), Size(130, 65), 1));  // 2:1
    p->addImage(Image::withColor(Color::redColor(), Size(520, 1040), 1));  // wider than the body
    p->addText("A long text that wraps over several lines inside the panel's body, which is 260 points wide.");
    p->layoutIfNeeded();
    std::vector<std::shared_ptr<View>> body;
    for (const auto& v : p->scrollView()->subviews()) body.push_back(v);
    ASSERT_EQ(body.size(), 5u);
    EXPECT_DOUBLE_EQ(body[0]->frame().minY(), 20);
    EXPECT_EQ(body[1]->frame(), Rect(20, body[0]->frame().maxY(), 10, 12));
    // An image takes the body's width; its height is the fitting width (at most the body's) over
    // the aspect ratio.
    EXPECT_EQ(body[2]->frame(), Rect(20, body[1]->frame().maxY(), 260, 65));
    EXPECT_EQ(body[3]->frame(), Rect(20, body[2]->frame().maxY(), 260, 520));
    EXPECT_GT(body[4]->frame().size.height, 40);  // wrapped
    EXPECT_LE(body[4]->frame().size.width, 260);
    EXPECT_DOUBLE_EQ(p->scrollView()->contentSize().height, body[4]->frame().maxY());
    EXPECT_EQ(p->frame().size.height, 230);  // the body scrolls, the panel keeps its height
}

TEST_F(PopupPanelTest, ImageWithoutSizeIsASquare) {
    auto p = panel(300);
    p->addImage(Image());
    p->layoutIfNeeded();
    EXPECT_EQ(p->scrollView()->subviews().at(0)->frame(), Rect(20, 20, 260, 260));
}

TEST_F(PopupPanelTest, SlidesUpOverTheDimmingView) {
    auto host = View::create(Rect(0, 0, 375, 600));
    window->addSubview(host);
    auto p = std::make_shared<YQPopupView>();
    p->showInView(*host, true, 0.4);
    ASSERT_EQ(host->subviews().size(), 2u);
    EXPECT_EQ(host->subviews()[0], p->shadowView());  // beneath the panel
    EXPECT_EQ(p->presentationFrame(), Rect(8, 600, 359, 230));
    pass(0.2);
    EXPECT_GT(p->presentationFrame().minY(), 362);
    EXPECT_LT(p->presentationFrame().minY(), 600);
    pass(0.25);
    EXPECT_EQ(p->presentationFrame(), Rect(8, 362, 359, 230));
    EXPECT_DOUBLE_EQ(p->shadowView()->presentationAlpha(), 0.5);

    auto q = std::make_shared<YQPopupView>();
    q->showInView(*host, false, 0.4);
    EXPECT_EQ(q->presentationFrame(), Rect(8, 362, 359, 230));
}

TEST_F(PopupPanelTest, OkAndDimmingTapHideWithOneCall) {
    for (bool viaOk : {true, false}) {
        auto host = View::create(Rect(0, 0, 375, 600));
        window->addSubview(host);
        auto p = std::make_shared<YQPopupView>();
        int hidden = 0;
        p->setDidHideBlock([&] { ++hidden; });
        p->showInView(*host, false, 0);
        if (viaOk) {
            p->okButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
        } else {
            window->handlePointer(PointerPhase::Down, Point(100, 100));
            window->handlePointer(PointerPhase::Up, Point(100, 100));
            pump();
        }
        EXPECT_EQ(hidden, 1) << viaOk;  // called as the animation starts
        EXPECT_EQ(p->superview(), host.get());
        pass(0.32);
        EXPECT_EQ(hidden, 1);
        EXPECT_TRUE(host->subviews().empty()) << viaOk;
        host->removeFromSuperview();
    }
}

}  // namespace
}  // namespace kelvra
