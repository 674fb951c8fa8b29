// The older popup dialog: the card, pill and button bar by the button titles given, OK without
// dismissal, cancel with dismissal whatever the delegate implements, and a dimming view that
// ignores taps.
#include "app/ui_foundation/popups/popup_view_controller.h"
#include "popup_fixture.h"

namespace kelvra {
namespace {

// Turns the two title hooks into plain fields. Set them before the dialog is presented; nullopt
// stands for no such button.
class Dialog : public YQPopupViewController {
public:
    std::optional<std::string> ok = "OK";
    std::optional<std::string> cancel = "Cancel";
    std::optional<std::string> okButtonTitle() const override { return ok; }
    std::optional<std::string> cancelButtonTitle() const override { return cancel; }
};

// Leaves the cancel callback to the protocol's default, which stands for a delegate that does not
// handle cancel.
struct OkOnlyDelegate : YQPopupViewControllerDelegate {
    int ok = 0;
    void didOkButtonPressed() override { ++ok; }
};

struct FullDelegate : OkOnlyDelegate {
    int cancel = 0;
    void didCancelButtonPressed() override { ++cancel; }
};

class PopupDialogTest : public PopupTest {
protected:
    // The titles are filled in before presenting, and the layout pass makes the frames readable on
    // return. Each call installs a new root and keeps it in the fixture, so that tests can ask it
    // whether the dialog is still presented.
    std::shared_ptr<Dialog> present(std::optional<std::string> ok, std::optional<std::string> cancel) {
        root = showRoot();
        auto dialog = std::make_shared<Dialog>();
        dialog->ok = std::move(ok);
        dialog->cancel = std::move(cancel);
        dialog->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
        root->presentViewController(dialog, false);
        window->layoutIfNeeded();
        return dialog;
    }
    std::shared_ptr<ViewController> root;
};

// Button and line frames are in the card's coordinates. A nullopt frame means that the button must
// not exist at all, not merely be hidden.
struct BarCase {
    const char* name;
    std::optional<std::string> ok;
    std::optional<std::string> cancel;
    std::optional<Rect> okFrame;
    std::optional<Rect> cancelFrame;
    bool verticalLine;
};

class PopupDialogBarTest : public PopupDialogTest, public ::testing::WithParamInterface<BarCase> {};

// Card: (16, 64, 343, 716) in a 375 x 812 window.
TEST_P(PopupDialogBarTest, LaysOutTheButtonsItHas) {
    const BarCase& c = GetParam();
    auto d = present(c.ok, c.cancel);
    EXPECT_EQ(d->containerView()->frame(), Rect(16, 64, 343, 716));
    // The bar takes the card's lowest 56 points, so the line lies at 716 - 56 = 660. The scroll
    // view fills what is left below the pill's lower half: it starts at 36 and is 660 - 36 = 624
    // high.
    EXPECT_EQ(d->horizontalLineView()->frame(), Rect(0, 660, 343, 1));
    EXPECT_EQ(d->scrollView()->frame(), Rect(0, 36, 343, 624));
    EXPECT_EQ(d->shadowView()->frame(), Rect(0, 0, 375, 812));
    // The vertical line exists in every case and is only hidden without a pair of buttons, so its
    // frame matters only when it shows. It stands at 343 / 2 = 171.5 and starts at 661, under the
    // one-point horizontal line, which leaves 55 of the bar's 56 points.
    EXPECT_EQ(d->verticalLineView()->isHidden(), !c.verticalLine);
    if (c.verticalLine) {
        EXPECT_EQ(d->verticalLineView()->frame(), Rect(171.5, 661, 1, 55));
    }
    EXPECT_EQ(d->okButton() != nullptr, c.okFrame.has_value());
    EXPECT_EQ(d->cancelButton() != nullptr, c.cancelFrame.has_value());
    if (c.okFrame) {
        EXPECT_EQ(d->okButton()->frame(), *c.okFrame);
    }
    if (c.cancelFrame) {
        EXPECT_EQ(d->cancelButton()->frame(), *c.cancelFrame);
    }
}

// Two buttons get half the card each, 171.5 points, and a single one gets all 343. With neither,
// the bar's 56 points stay reserved, as the expected scroll height is the same in all four cases.
// The names become part of the test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Bars, PopupDialogBarTest,
    ::testing::Values(BarCase{"Both", "OK", "Cancel", Rect(171.5, 660, 171.5, 56), Rect(0, 660, 171.5, 56), true},
                      BarCase{"OkOnly", "OK", std::nullopt, Rect(0, 660, 343, 56), std::nullopt, false},
                      BarCase{"CancelOnly", std::nullopt, "Cancel", std::nullopt, Rect(0, 660, 343, 56), false},
                      BarCase{"Neither", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

class ContentDialog : public Dialog {
public:
    std::shared_ptr<View> content;
    std::shared_ptr<View> contentView() override { return content; }
};

// The card is as tall as its title, content and buttons need, centred in the insets, and never
// taller than them; a content that cannot say its height keeps the whole area.
TEST_F(PopupDialogTest, CardFitsItsContentUpToTheInsets) {
    struct Case {
        double content;
        Rect card;
    };
    // A content of 100 needs 100 + 36 + 56 = 192 points, so the card's top is 64 + (716 - 192) / 2
    // = 326. A content of 900 would need 992 and is capped at 716. A height of 0 counts as unknown
    // and also gets 716.
    for (const Case c : {Case{100, Rect(16, 64 + (716 - 192) / 2.0, 343, 192)}, Case{900, Rect(16, 64, 343, 716)},
                         Case{0, Rect(16, 64, 343, 716)}}) {
        SCOPED_TRACE(c.content);
        root = showRoot();
        auto dialog = std::make_shared<ContentDialog>();
        dialog->content = View::create<FixedContent>(c.content);
        dialog->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
        root->presentViewController(dialog, false);
        window->layoutIfNeeded();
        EXPECT_EQ(dialog->containerView()->frame(), c.card);
        // The pill's frame is in the coordinates of the dialog's view, like the card's, while the
        // OK button's is in the card's own. That is why one is compared with the card's minY and
        // the other with its height.
        EXPECT_DOUBLE_EQ(dialog->titleLabel()->frame().minY(), c.card.minY() - 18);
        EXPECT_DOUBLE_EQ(dialog->okButton()->frame().maxY(), c.card.height());
        EXPECT_DOUBLE_EQ(dialog->scrollView()->frame().height(), c.card.height() - 36 - 56);
        dialog->dismissViewControllerAnimated(false);
        window->layoutIfNeeded();
    }
}

TEST_F(PopupDialogTest, TitlePillRidesOnTheCardTopEdge) {
    auto d = present("OK", "Cancel");
    const Rect pill = d->titleLabel()->frame();
    // Half of the 36-point pill rises above the card's top edge: 64 - 18 = 46.
    EXPECT_DOUBLE_EQ(pill.minY(), 46);
    EXPECT_DOUBLE_EQ(pill.size.height, 36);
    EXPECT_DOUBLE_EQ(pill.midX(), 187.5);
    EXPECT_DOUBLE_EQ(pill.size.width, d->titleLabel()->sizeThatFits(Size(343, 40)).width + 40);
    EXPECT_EQ(d->titleLabel()->text(), "Notify me");
    EXPECT_EQ(d->titleLabel()->backgroundColor(), Color::fromHex(0x1698FB));
    EXPECT_EQ(d->cancelButton()->titleColorForState(ControlState::Highlighted), Color::fromHex(0xFB2716, 0.5));
}

TEST_F(PopupDialogTest, OkTellsTheDelegateAndStays) {
    auto d = present("OK", "Cancel");
    auto delegate = std::make_shared<FullDelegate>();
    d->setDelegate(delegate);
    d->okButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    // Long enough for a dismissal to show, so a dialog that is still presented afterwards really
    // stayed.
    pass(0.5);
    EXPECT_EQ(delegate->ok, 1);
    EXPECT_EQ(root->presentedViewController(), d);
    // Without a delegate OK does nothing visible.
    d->setDelegate(nullptr);
    d->okButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_EQ(root->presentedViewController(), d);
}

TEST_F(PopupDialogTest, CancelDismissesWhateverTheDelegateImplements) {
    for (bool full : {true, false}) {
        auto d = present("OK", "Cancel");
        // Both branches convert to a pointer to the base delegate. The cast back to FullDelegate
        // below is therefore valid only in the round where full is true.
        auto delegate = full ? std::make_shared<FullDelegate>() : std::make_shared<OkOnlyDelegate>();
        d->setDelegate(delegate);
        d->cancelButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
        pass(0.6);
        EXPECT_EQ(root->presentedViewController(), nullptr) << full;
        if (full) {
            EXPECT_EQ(std::static_pointer_cast<FullDelegate>(delegate)->cancel, 1);
        }
    }
}

TEST_F(PopupDialogTest, ATapOnTheDimmingViewDoesNothing) {
    auto d = present("OK", "Cancel");
    // The point lies above the pill, which starts at y = 46, so the touch reaches neither the card
    // nor its title but the dimming view behind them.
    window->handlePointer(PointerPhase::Down, Point(187, 20));
    window->handlePointer(PointerPhase::Up, Point(187, 20));
    pass(0.6);
    EXPECT_EQ(root->presentedViewController(), d);
}

}  // namespace
}  // namespace kelvra
