// The overlay presentation: the card's size, its place above the keyboard, the fade, the blurred
// backdrop that closes the card on a tap, and one new snapshot per change of size.

#include "app/ui_foundation/transitions/overlay_presentation.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/application.h"
#include "platform/ui/text_field.h"
#include "screen_fixture.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

using testing::ScreenFixture;

// With no size given, the card wants 576 x 500. If either side is not below the screen's side less
// 60, both sides are replaced. On 640 x 560 the width of 576 would fit under 580, yet it becomes
// 580 because the height fails.
TEST(OverlayAnimatorTest, CardSizeForTheScreen) {
    struct Case {
        Size screen;
        Size given;
        Size expected;
    } cases[] = {
        {{375, 667}, {}, {315, 607}},         // 576 does not fit: both become the screen less 60
        {{1024, 768}, {}, {576, 500}},
        {{640, 560}, {}, {580, 500}},          // only the height fails (500 is not below 500)
        {{375, 667}, {400, 300}, {400, 300}},  // a given size is kept as it is
    };
    for (const auto& c : cases) {
        // The screen has to exist before the animator, which is told nothing of it and still sizes
        // the card to it.
        ScreenFixture screen(c.screen);
        KLVOverlayAnimator animator(c.given);
        EXPECT_EQ(animator.size(), c.expected) << c.screen;
    }
}

TEST(OverlayContainerViewManagerTest, CardStaysCentredAboveTheKeyboard) {
    auto container = View::create(Rect(0, 0, 375, 667));
    auto card = View::create();
    // The insets of 30 are the least distance to each edge. 315 x 607 fills 375 x 667 exactly up
    // to them.
    auto manager = KLVOverlayContainerViewManager::initWithCenterView(card, Size(315, 607), EdgeInsets(30, 30, 30, 30));
    EXPECT_EQ(card->frame(), Rect()) << "no superview: nothing changes";
    EXPECT_EQ(card->layer().cornerRadius(), 3);
    EXPECT_TRUE(card->clipsToBounds());
    container->addSubview(card);
    // Adding the card to a superview moves nothing by itself here, so the layout is asked for.
    // Later changes come through the keyboard's notifications.
    manager->updateContainerLayouts();
    EXPECT_EQ(card->frame(), Rect(30, 30, 315, 607));

    auto keyboard = [](const std::string& name, const Rect& end) {
        NotificationCenter::defaultCenter().post(name, {{KeyboardNotification::FrameEndKey, rectToJson(end)}});
    };
    keyboard(KeyboardNotification::WillShow, Rect(0, 400, 375, 267));
    // The free height now ends at the keyboard's top: 400 - 30 - 30 = 340. That is less than the
    // wanted 607, so the card shrinks and keeps its top at 30.
    EXPECT_EQ(card->frame(), Rect(30, 30, 315, 340));
    EXPECT_EQ(manager->currentKeyboardFrame(), Rect(0, 400, 375, 267));
    // Hidden, the keyboard lies below the screen with its height: the bottom is the screen's.
    keyboard(KeyboardNotification::WillHide, Rect(0, 667, 375, 267));
    EXPECT_EQ(card->frame(), Rect(30, 30, 315, 607));

    // This time the card already has a superview, so making the manager is enough to place it. 500
    // fits into the free 607, and the card is centred: (667 - 500) / 2 = 83.5.
    auto shorter = KLVOverlayContainerViewManager::initWithCenterView(card, Size(315, 500), EdgeInsets(30, 30, 30, 30));
    EXPECT_EQ(card->frame(), Rect(30, 83.5, 315, 500));
    shorter.reset();
    // Both managers must be gone before the next notification. Either one still observing would
    // fit the card above the keyboard and change its height.
    manager.reset();
    keyboard(KeyboardNotification::WillShow, Rect(0, 400, 375, 267));
    EXPECT_EQ(card->frame(), Rect(30, 83.5, 315, 500)) << "a released manager observes nothing";
}

TEST(OverlayPresentationControllerTest, PresentedFrameRoundsTheDifferenceDownThenHalves) {
    auto controller = KLVOverlayPresentationController::create(nullptr, nullptr, Size(300, 400));
    controller->setContainerView(View::create(Rect(0, 0, 375, 667)));
    // The differences are 75 and 267, whole numbers that rounding leaves alone. Halving comes
    // last, so the halves in 37.5 and 133.5 remain.
    EXPECT_EQ(controller->frameOfPresentedViewInContainerView(), Rect(37.5, 133.5, 300, 400));
    EXPECT_EQ(controller->presentationStyle(), ModalPresentationStyle::Custom);
    EXPECT_FALSE(controller->shouldRemovePresentersView());
    EXPECT_EQ(controller->snapshotView()->backgroundColor(), Color::clearColor());
}

class OverlayPresentationTest : public ::testing::Test {
protected:
    // Makes the card, gives it a field that can bring up the keyboard, and hands it to the
    // adapter, which sets the card's presentation style and transitioning delegate. Each test
    // presents the card itself.
    void SetUp() override {
        // The application must be active, because no new snapshot is taken while it is inactive.
        Application::shared().activate();
        card = ViewController::create();
        card->view()->setBackgroundColor(Color::whiteColor());
        field = View::create<TextField>(Rect(20, 20, 275, 44));
        card->view()->addSubview(field);
        // The animator gets no size, so on this screen the card becomes 315 x 607, and the field
        // of 275 has 20 points on both sides.
        adapter = KLVOverlayAnimatorAdapter::initWithAnimator(std::make_shared<KLVOverlayAnimator>(), card);
    }
    // The cast is unchecked and relies on the adapter having supplied the controller, so use this
    // only once the card is presented.
    KLVOverlayPresentationController& controller() {
        return static_cast<KLVOverlayPresentationController&>(*card->presentationController());
    }
    View& container() { return *controller().containerView(); }

    // Built before SetUp runs, which matters because the animator made there takes its size from
    // the screen.
    ScreenFixture screen{Size(375, 667)};
    std::shared_ptr<ViewController> card;
    std::shared_ptr<TextField> field;
    std::shared_ptr<KLVOverlayAnimatorAdapter> adapter;
};

TEST_F(OverlayPresentationTest, FadesInOverABlurredBackdropAndATapOnItCloses) {
    EXPECT_EQ(card->modalPresentationStyle(), ModalPresentationStyle::Custom);
    EXPECT_EQ(card->transitioningDelegate(), adapter);
    screen.root->presentViewController(card, true);
    screen.pump();
    EXPECT_TRUE(adapter->animator()->appearing);
    ASSERT_TRUE(controller().normalImage());
    EXPECT_EQ(controller().normalImage()->size(), Size(375, 667));
    // Snapshots on layout stay off while the card fades in, and come on once it has appeared, as
    // checked further down.
    EXPECT_FALSE(controller().updateSnapshotWhenLayout());
    // About the middle of the fade. The wide bounds of 0.2 and 0.8 show that card and backdrop
    // fade together without fixing the curve.
    screen.run(0.15);
    EXPECT_GT(card->view()->presentationAlpha(), 0.2);
    EXPECT_LT(card->view()->presentationAlpha(), 0.8);
    EXPECT_GT(controller().snapshotView()->presentationAlpha(), 0.2);
    EXPECT_LT(controller().snapshotView()->presentationAlpha(), 0.8);
    screen.run(0.2);
    EXPECT_TRUE(controller().updateSnapshotWhenLayout());
    EXPECT_EQ(card->view()->frame(), Rect(30, 30, 315, 607));
    EXPECT_EQ(controller().snapshotView()->frame(), Rect(0, 0, 375, 667));
    EXPECT_DOUBLE_EQ(controller().snapshotView()->alpha(), 1);

    screen.tap(Point(187, 300));  // on the card: it stays
    screen.run(0.5);
    EXPECT_EQ(screen.root->presentedViewController(), card);

    // The card starts at 30 in both directions, so (10, 10) hits only the backdrop.
    screen.tap(Point(10, 10));  // on the backdrop
    screen.pump();
    // One animator serves both directions, and the flag tells it which one runs. The dismissal
    // also turns the snapshots on layout off again.
    EXPECT_FALSE(adapter->animator()->appearing);
    EXPECT_FALSE(controller().updateSnapshotWhenLayout());
    screen.run(0.5);
    EXPECT_EQ(screen.root->presentedViewController(), nullptr);
}

TEST_F(OverlayPresentationTest, KeyboardShrinksTheCardAboveIt) {
    screen.root->presentViewController(card, false);
    screen.run(0.1);
    // Taking the focus brings up the simulated keyboard, and its notification resizes the card.
    // Nothing is posted by hand here.
    ASSERT_TRUE(field->becomeFirstResponder());
    screen.run(0.3);
    // A 375 x 667 phone's keyboard is 216 high: the free space ends at 451.
    EXPECT_EQ(card->view()->frame(), Rect(30, 30, 315, 451 - 60));
    field->resignFirstResponder();
    screen.run(0.3);
    EXPECT_EQ(card->view()->frame(), Rect(30, 30, 315, 607));
}

TEST_F(OverlayPresentationTest, OneFreshSnapshotPerChangeOfSizeAndNoneWhileInactive) {
    screen.root->presentViewController(card, false);
    screen.run(0.5);
    auto backdrop = controller().snapshotView();
    // A copy, kept to tell whether the backdrop still shows the same image or has got a new one of
    // equal size.
    const Image first = *backdrop->image();

    // Layout passes of the same size take no new snapshot.
    for (int i = 0; i < 5; ++i) {
        // Without this mark the run might do no layout at all, and the check would prove nothing.
        container().setNeedsLayout();
        screen.run(0.1);
    }
    EXPECT_TRUE(backdrop->image()->isSameImage(first));

    // Turned on its side: the image goes at once, a new one comes 0.2 s later.
    screen.window->setFrame(Rect(0, 0, 667, 375));
    screen.window->layoutIfNeeded();
    // The old image has the wrong shape for the turned screen, so it is dropped within the layout
    // pass itself, before any time has passed.
    EXPECT_FALSE(backdrop->image());
    // Seven steps of 1/30 s make about 0.23 s, just over the wait of 0.2 s, with a layout in each.
    // If every pass started the wait anew, no image would be there yet.
    for (int i = 0; i < 7; ++i) {
        container().setNeedsLayout();
        screen.run(1.0 / 30);
    }
    ASSERT_TRUE(backdrop->image());
    const Image turned = *backdrop->image();
    EXPECT_EQ(turned.size(), Size(667, 375));
    // Another 0.33 s, long enough for snapshots queued by the passes above to arrive and replace
    // the image.
    for (int i = 0; i < 10; ++i) {
        container().setNeedsLayout();
        screen.run(1.0 / 30);
    }
    EXPECT_TRUE(backdrop->image()->isSameImage(turned)) << "the passes that waited took no snapshot of their own";

    Application::shared().resignActive();
    screen.window->setFrame(Rect(0, 0, 375, 667));
    screen.run(0.5);
    // While inactive the old image is not dropped either, although its size no longer matches: the
    // backdrop keeps something to show.
    ASSERT_TRUE(backdrop->image());
    EXPECT_EQ(backdrop->image()->size(), turned.size());
    EXPECT_TRUE(backdrop->image()->isSameImage(turned)) << "inactive: no snapshot";
    Application::shared().activate();
    // A layout pass is what leads to a new snapshot, so one is asked for after the application is
    // active again.
    container().setNeedsLayout();
    screen.run(0.5);
    EXPECT_EQ(backdrop->image()->size(), Size(375, 667));
}

}  // namespace
}  // namespace kelvra
