// Alerts and action sheets: button order and placement, choosing an action (handler once, after
// the dismissal), taps outside, refused actions.

#include "platform/foundation/run_loop.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/window.h"
#include "virtual_clock.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

using testing::ScopedVirtualClock;

// Drives alert controllers through a real window and a virtual clock, so layout, taps and
// dismissals can be checked without waiting. The constructor puts a plain root controller into a
// visible 375 by 812 window, and the tests present on that root. Where frames are to be read, the
// view is presented without animation and laid out at once; where the order of dismissal and
// handler matters, it is animated and time is moved by hand. The root can show another controller
// only after the previous one has gone, so a test that presents several dismisses each before the
// next. The clock is declared before the window and the root, so it exists before them and
// outlives them.
class AlertTest : public ::testing::Test {
protected:
    AlertTest() {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    // Time moves in ten slices and the run loop is drained after each. Work queued by one piece of
    // work, such as a handler that follows a dismissal, can thus still run within the same step.
    void step(double seconds) {
        for (int i = 0; i < 10; ++i) {
            clock.advance(seconds / 10);
            while (RunLoop::runPending() > 0) {
            }
        }
    }
    // Actions are added before presenting, in the order given, so actions()[i] is the i-th one of
    // the caller's list. The explicit layout pass is what makes the frames readable on return.
    std::shared_ptr<AlertController> show(AlertController::Style style, std::vector<std::shared_ptr<AlertAction>> actions) {
        auto alert = AlertController::create("Title", "A message", style);
        for (auto& a : actions) alert->addAction(a);
        root->presentViewController(alert, false);
        window->layoutIfNeeded();
        return alert;
    }
    // Reads the order on screen, which may differ from the order of adding that actions() keeps.
    std::vector<std::string> shownTitles(const AlertController& alert) {
        std::vector<std::string> titles;
        for (auto& a : alert.actionsInDisplayOrder()) titles.push_back(a->title());
        return titles;
    }

    ScopedVirtualClock clock;
    std::shared_ptr<Window> window = View::create<Window>(Rect(0, 0, 375, 812));
    std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
};

TEST_F(AlertTest, ButtonPlacement) {
    using S = AlertAction::Style;
    // Two actions side by side with the cancel action on the left.
    auto two = show(AlertController::Style::Alert,
                    {AlertAction::create("Delete", S::Destructive), AlertAction::create("Cancel", S::Cancel)});
    EXPECT_EQ(shownTitles(*two), (std::vector<std::string>{"Cancel", "Delete"}));
    // Index 1 is the cancel action, because it was added second, although it is shown first.
    const Rect cancel = two->buttonForAction(*two->actions()[1])->frame();
    const Rect del = two->buttonForAction(*two->actions()[0])->frame();
    EXPECT_EQ(cancel.size, Size(135, 44));
    // The 270 wide card is split into two halves of 135, so the second button starts where the
    // first ends.
    EXPECT_EQ(del.minX(), 135);
    EXPECT_EQ(cancel.minY(), del.minY());
    const Rect card = two->cardView()->frame();
    EXPECT_EQ(card.size.width, 270);
    // A 270 wide card centred in 375 starts at 52.5. The slack of half a point also accepts an
    // origin rounded to 52 or 53.
    EXPECT_NEAR(card.midX(), 187.5, 0.5);
    EXPECT_NEAR(card.midY(), 406, 0.5);
    // The button frames are relative to the card, so the row of buttons ending at the card's
    // height means that nothing lies below it.
    EXPECT_EQ(card.size.height, cancel.maxY());
    // Frees the root at once, so that the next alert can be presented on it.
    two->dismissViewControllerAnimated(false);

    // Three stacked, the cancel action last whatever the order it was added in.
    auto three = show(AlertController::Style::Alert, {AlertAction::create("Cancel", S::Cancel), AlertAction::create("One"),
                                                      AlertAction::create("Two")});
    EXPECT_EQ(shownTitles(*three), (std::vector<std::string>{"One", "Two", "Cancel"}));
    const Rect first = three->buttonForAction(*three->actions()[1])->frame();
    const Rect last = three->buttonForAction(*three->actions()[0])->frame();
    EXPECT_EQ(first.size, Size(270, 44));
    // Two rows of 44 lie between the tops: with "One" at y, "Two" is at y + 44 and "Cancel" at y +
    // 88.
    EXPECT_EQ(last.minY(), first.minY() + 88);
    three->dismissViewControllerAnimated(false);

    // An action sheet keeps its cancel action in a card of its own at the bottom, above the home
    // indicator.
    auto sheet = show(AlertController::Style::ActionSheet,
                      {AlertAction::create("Copy"), AlertAction::create("Cancel", S::Cancel)});
    // Fatal on purpose, since the next check dereferences the pointer.
    ASSERT_NE(sheet->cancelCardView(), nullptr);
    // The cancel card spans 721 to 778, leaving 34 below it, and is 375 − 2 · 8 = 359 wide.
    EXPECT_EQ(sheet->cancelCardView()->frame(), Rect(8, 812 - 34 - 57, 359, 57));
    // The main card ends at 713, a gap of 8 above the cancel card.
    EXPECT_EQ(sheet->cardView()->frame().maxY(), 812 - 34 - 57 - 8);
}

TEST_F(AlertTest, ChoosingRunsTheHandlerOnceAfterTheDismissal) {
    int deleted = 0, cancelled = 0;
    auto alert = AlertController::create("Delete?", std::nullopt);
    auto del = AlertAction::create("Delete", AlertAction::Style::Destructive, [&](AlertAction&) { ++deleted; });
    alert->addAction(AlertAction::create("Cancel", AlertAction::Style::Cancel, [&](AlertAction&) { ++cancelled; }));
    alert->addAction(del);
    root->presentViewController(alert, true);
    // Lets the animated presentation finish before the button's position is read and tapped.
    step(1);

    // The window takes pointers in its own coordinates, so a point inside the button is converted
    // up to the window first.
    const Point p = alert->buttonForAction(*del)->convertPointToView(Point(10, 10), nullptr);
    window->handlePointer(PointerPhase::Down, p);
    window->handlePointer(PointerPhase::Up, p);
    // No time has passed since the finger went up, so the dismissal is still under way and the
    // handler has to wait for it.
    EXPECT_EQ(deleted, 0) << "not before the alert has gone";
    // Index 0 is the cancel action. Choosing it during the dismissal returns false, and its
    // counter is still 0 further down.
    EXPECT_FALSE(alert->chooseAction(*alert->actions()[0])) << "only the first choice counts";
    step(1);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // Another second with nothing left to do would expose a handler that was queued twice.
    step(1);
    EXPECT_EQ(deleted, 1);
}

TEST_F(AlertTest, TapsOutsideAndRefusedActions) {
    int cancelled = 0, chosen = 0;
    auto sheet = show(AlertController::Style::ActionSheet,
                      {AlertAction::create("Copy", AlertAction::Style::Default, [&](AlertAction&) { ++chosen; }),
                       AlertAction::create("Cancel", AlertAction::Style::Cancel, [&](AlertAction&) { ++cancelled; })});
    // A second cancel action is refused.
    sheet->addAction(AlertAction::create("Cancel again", AlertAction::Style::Cancel));
    // The refusal is silent: the count simply stays at the two actions given to show.
    EXPECT_EQ(sheet->actions().size(), 2u);
    // A disabled action cannot be chosen.
    sheet->actions()[0]->setEnabled(false);
    EXPECT_FALSE(sheet->buttonForAction(*sheet->actions()[0])->isEnabled());
    // The refused choice leaves the sheet on screen, which the tap that follows depends on.
    EXPECT_FALSE(sheet->chooseAction(*sheet->actions()[0]));
    // A tap on the dimmed area above the sheet chooses its cancel action.
    window->handlePointer(PointerPhase::Down, Point(180, 100));
    window->handlePointer(PointerPhase::Up, Point(180, 100));
    step(1);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(chosen, 0);
    // The sheet must be gone here, because the same root presents an alert next.
    EXPECT_EQ(root->presentedViewController(), nullptr);

    // An alert ignores taps outside.
    auto alert = show(AlertController::Style::Alert, {AlertAction::create("OK")});
    window->handlePointer(PointerPhase::Down, Point(180, 100));
    window->handlePointer(PointerPhase::Up, Point(180, 100));
    // Gives a dismissal the time to finish, had the tap started one; without it the check below
    // could pass too early.
    step(1);
    EXPECT_EQ(root->presentedViewController(), alert);
}

TEST_F(AlertTest, TextFieldsSitBetweenTheMessageAndTheButtonsOfAnAlertOnly) {
    using S = AlertAction::Style;
    auto alert = AlertController::create("Title", "A message", AlertController::Style::Alert);
    // The handler receives the new field, and the text it sets has to be there once the alert is
    // shown.
    alert->addTextFieldWithConfigurationHandler([](TextField& field) { field.setText("preset"); });
    alert->addAction(AlertAction::create("OK", S::Default));
    alert->addAction(AlertAction::create("Cancel", S::Cancel));
    root->presentViewController(alert, false);
    window->layoutIfNeeded();
    // Stops the test if there is no field, because front() of an empty list is undefined.
    ASSERT_EQ(alert->textFields().size(), 1u);
    const auto& field = *alert->textFields().front();
    EXPECT_EQ(field.text(), "preset");
    EXPECT_EQ(field.superview(), alert->cardView());
    // The frames are compared directly, which has a meaning only while the label, the field and
    // the buttons share one coordinate space. The strict comparisons also demand a gap on both
    // sides of the field.
    EXPECT_GT(field.frame().minY(), alert->messageLabel()->frame().maxY());
    EXPECT_LT(field.frame().maxY(), alert->buttonForAction(*alert->actions()[0])->frame().minY());

    auto sheet = AlertController::create("Title", "A message", AlertController::Style::ActionSheet);
    // The sheet is never presented; the refusal is already visible on the controller, whose list
    // of fields stays empty.
    sheet->addTextFieldWithConfigurationHandler();
    EXPECT_TRUE(sheet->textFields().empty());
}

}  // namespace
}  // namespace kelvra
