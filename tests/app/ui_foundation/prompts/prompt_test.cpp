// The one-line prompt form and the modal prompt that hosts it in a window.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ui_foundation/prompts/yq_modal_prompt_view.h"
#include "app/ui_foundation/prompts/yq_prompt_view.h"
#include "platform/ui/application.h"
#include "platform/ui/responder.h"
#include "prompts_fixture.h"

namespace kelvra {
namespace {

using testing::UiTest;

// Tests the prompt form alone and then inside the modal prompt that slides it into a window. The
// form tests edit the text field, call the button handlers or the field's delegate directly, and
// read the results from what the completion and cancel blocks recorded. The modal tests use
// FormPrompt, a subclass that supplies the form as content, and follow it through showing, layout,
// hiding and showing again. Animations and the delayed keyboard focus depend on the virtual clock,
// so each check is made after a chosen step().
class PromptViewTest : public UiTest {
protected:
    // Also called by hand between the cases of a test, so it resets the records as well as making
    // a new form.
    void SetUp() override {
        UiTest::SetUp();
        completions.clear();
        cancels = 0;
        prompt = std::make_shared<YQPromptView>(Rect(0, 0, 300, 190));
        prompt->setCompletionBlock([this](const std::string& text) { completions.push_back(text); });
        prompt->setCancelBlock([this] { ++cancels; });
    }
    // Looked up on each call because SetUp() replaces the prompt; a reference kept across that
    // would point into the old form.
    YQTextFieldWithInsets& field() { return *prompt->nameTextField(); }
    // Gives no colour when the title is missing or is not OK, so a comparison with an expected
    // colour then fails instead of reading attributes that are not there.
    std::optional<Color> okTitleColor() const {
        auto title = prompt->okButton()->attributedTitleForState(ControlState::Normal);
        if (!title || title->string() != "OK") return std::nullopt;
        return title->attributesAt(0).foregroundColor;
    }

    std::shared_ptr<YQPromptView> prompt;
    std::vector<std::string> completions;
    int cancels = 0;
};

TEST_F(PromptViewTest, OkStaysDisabledUntilTheFieldHoldsText) {
    const Color enabled = Color::fromHex(0x27465A);
    const Color disabled = Color::fromHex(0xD1D1D1);
    const struct {
        const char* name;
        std::function<void(YQTextFieldWithInsets&)> edit;
        bool okEnabled;
        std::vector<std::string> reported;  // by a press on OK
    } cases[] = {
        {"nothing typed", [](auto&) {}, false, {}},
        {"one character", [](auto& f) { f.insertText("K"); }, true, {"K"}},
        {"typed and deleted", [](auto& f) { f.insertText("K"); f.deleteBackward(); }, false, {}},
        {"one of three deleted", [](auto& f) { f.insertText("Kit"); f.deleteBackward(); }, true, {"Ki"}},
        {"a whole selection deleted",
         [](auto& f) {
             f.insertText("Kite");
             // The range covers all four letters, so one backward delete empties the field and OK
             // must be disabled again.
             f.setSelectedRange(TextRange{0, 4});
             f.deleteBackward();
         },
         false, {}},
        {"selection replaced by a letter",
         [](auto& f) {
             f.insertText("Kite");
             f.setSelectedRange(TextRange{0, 4});
             // Typing over the selection leaves one letter. The field never ends up empty, so OK
             // has to stay enabled.
             f.insertText("S");
         },
         true, {"S"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with an empty field and no recorded completions.
        SetUp();
        c.edit(field());
        EXPECT_EQ(prompt->okButtonEnabled(), c.okEnabled);
        EXPECT_EQ(okTitleColor(), c.okEnabled ? enabled : disabled);
        // Calls the handler itself rather than touching the button, so with an empty field it is
        // the handler that has to hold back the completion.
        prompt->p_okButtonDidPressed();
        EXPECT_EQ(completions, c.reported);
    }
}

TEST_F(PromptViewTest, CancelWorksAtOnceAndReturnNeedsText) {
    prompt->p_cancelButtonDidPressed();
    EXPECT_EQ(cancels, 1);
    auto delegate = field().delegate();
    ASSERT_TRUE(delegate);
    // With an empty field Return is refused and nothing is reported; with text it takes the same
    // path as OK and passes the text on.
    EXPECT_FALSE(delegate->textFieldShouldReturn(field()));
    EXPECT_TRUE(completions.empty());
    field().insertText("Bay");
    EXPECT_TRUE(delegate->textFieldShouldReturn(field()));
    EXPECT_EQ(completions, std::vector<std::string>{"Bay"});
}

TEST_F(PromptViewTest, LaysOutInAFixedHeight) {
    // The width follows the offer, but the height is 190 even when 1000 is available.
    EXPECT_EQ(prompt->sizeThatFits(Size(320, 1000)), Size(320, 190));
    const struct {
        const char* name;
        std::string header;
    } cases[] = {{"short header", "Name it."},
                 {"long header", "A header long enough to wrap over three or more lines of the form, pushing the "
                                 "field and the buttons further down inside the same height."}};
    double fieldTop = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompt->setTitle("New spot");
        prompt->setHeader(c.header);
        // No layout is requested here, so for the second case the setters themselves must have
        // marked the form as needing one.
        prompt->layoutIfNeeded();
        const Rect title = prompt->titleLabel()->frame();
        EXPECT_NEAR(title.midX(), 150, 0.5);
        EXPECT_EQ(title.minY(), 14);
        const Rect header = prompt->headerLabel()->frame();
        EXPECT_EQ(header.minX(), 14);
        EXPECT_EQ(header.minY(), title.maxY() + 14);
        const Rect fieldFrame = field().frame();
        // The field is 300 - 2 * 14 = 272 wide and moves down with the header's height, 14 points
        // below it.
        EXPECT_EQ(fieldFrame, Rect(14, header.maxY() + 14, 272, 40));
        const double top = fieldFrame.maxY() + 18;
        // The buttons take whatever height is left under the field, so a longer header makes them
        // shorter. Cancel runs from 0 to 151 and OK from 150 to 299, sharing one point in the
        // middle.
        EXPECT_EQ(prompt->cancelButton()->frame(), Rect(0, top, 151, 190 - top));
        EXPECT_EQ(prompt->okButton()->frame(), Rect(150, top, 149, 190 - top));
        // Relies on the order of the cases: the short header comes first, and the long one must
        // push the field further down.
        EXPECT_GT(fieldFrame.minY(), fieldTop);
        fieldTop = fieldFrame.minY();
    }
}

TEST_F(PromptViewTest, TheFieldTakesTheKeyboardShortlyAfterwards) {
    auto window = makeWindow();
    window->addSubview(prompt);
    // The field is still without the keyboard after 0.25 seconds and has it after 0.35, so the
    // focus is taken between the two.
    step(0.25, 5);
    EXPECT_FALSE(field().isFirstResponder());
    step(0.1, 2);
    EXPECT_TRUE(field().isFirstResponder());
    // Gives the keyboard back so that no field of this test stays first responder.
    endEditing(*window, true);
}

// A modal prompt whose content is the prompt form, as the application's prompts make it.
class FormPrompt : public YQModalPromptView {
public:
    using YQModalPromptView::YQModalPromptView;
    std::shared_ptr<YQPromptView> form = std::make_shared<YQPromptView>();

protected:
    // A call from the base constructor would not reach this override, nor would form exist yet, so
    // the content has to be asked for after construction.
    std::shared_ptr<View> makeContentView() override { return form; }
};

class ModalPromptTest : public UiTest {
protected:
    // The orientation belongs to the shared application object, so one left at landscape would
    // move the content in later tests.
    void TearDown() override { Application::shared().setStatusBarOrientation(std::nullopt); }
    std::shared_ptr<Window> window = makeWindow();
};

TEST_F(ModalPromptTest, SlidesUpUnderTheTopInsetOverADimmedWindow) {
    auto prompt = YQModalPromptView::createWithWindow<FormPrompt>(window);
    prompt->show();
    ASSERT_EQ(prompt->superview(), window.get());
    EXPECT_EQ(prompt->frame(), window->bounds());
    // Out of sight below the bottom edge at first, then in place.
    EXPECT_EQ(prompt->contentContainerView()->presentationFrame().minY(), 812 + 100);
    step(0.5);
    // 375 less 16 points on each side gives 343, and the height is the form's own 190.
    EXPECT_EQ(prompt->contentContainerView()->presentationFrame(), Rect(16, 100, 343, 190));
    EXPECT_DOUBLE_EQ(prompt->shadowView()->presentationAlpha(), 0.7);
    EXPECT_EQ(prompt->contentView()->frame(), Rect(0, 0, 343, 190));
    EXPECT_EQ(prompt->contentView()->layer().borderWidth(), 1);

    // Turned to landscape, the next layout moves the content up to a fifth of the inset.
    Application::shared().setStatusBarOrientation(InterfaceOrientation::LandscapeLeft);
    // The window keeps its portrait size and no frame has changed, so the layout has to be
    // requested by hand. The inset follows the orientation alone: 100 / 5 = 20.
    prompt->setNeedsLayout();
    prompt->layoutIfNeeded();
    EXPECT_EQ(prompt->contentContainerView()->frame().minY(), 20);
    Application::shared().setStatusBarOrientation(InterfaceOrientation::Portrait);
    prompt->setNeedsLayout();
    prompt->layoutIfNeeded();
    EXPECT_EQ(prompt->contentContainerView()->frame().minY(), 100);
}

TEST_F(ModalPromptTest, ATapHidesUnlessSwitchedOffAndItShowsAgain) {
    auto prompt = YQModalPromptView::createWithWindow<FormPrompt>(window);
    prompt->setHideOnTapDisabled(true);
    prompt->show();
    step(0.5);
    // The form's field has the keyboard by now: the dimmed band above the form is free.
    tap(*window, Point(180, 50));
    // As long as a complete hide takes, so a hide started by mistake would have removed the prompt
    // by now.
    step(0.6);
    EXPECT_EQ(prompt->superview(), window.get());

    prompt->setHideOnTapDisabled(false);
    tap(*window, Point(180, 50));
    EXPECT_TRUE(prompt->isHiding());
    step(0.3);
    // Halfway through, the content is already sliding down from its resting place at 100, but the
    // prompt leaves the window only at the end.
    EXPECT_GT(prompt->contentContainerView()->presentationFrame().minY(), 100);
    step(0.3);
    EXPECT_EQ(prompt->superview(), nullptr);
    EXPECT_FALSE(prompt->isHiding());
    // The alpha must be back at 1, because the same prompt is shown again below and would
    // otherwise stay invisible.
    EXPECT_EQ(prompt->contentContainerView()->alpha(), 1);

    prompt->show();
    step(0.5);
    EXPECT_EQ(prompt->superview(), window.get());
    EXPECT_EQ(prompt->contentContainerView()->frame().minY(), 100);
}

TEST_F(ModalPromptTest, ShowsNothingWithoutAWindow) {
    auto prompt = YQModalPromptView::create<FormPrompt>();
    prompt->show();
    EXPECT_EQ(prompt->superview(), nullptr);
    {
        auto gone = makeWindow();
        // The window's only other owner ends with this block. If the prompt kept it alive, the
        // next show() would still find a window and get a superview.
        prompt->setShowInWindow(gone);
    }
    prompt->show();
    EXPECT_EQ(prompt->superview(), nullptr);
    // The default content is a plain white view.
    auto plain = YQModalPromptView::create();
    // Created without a subclass, the prompt must still have content, already placed in its
    // container before any show().
    EXPECT_EQ(plain->contentView()->backgroundColor(), Color::whiteColor());
    EXPECT_EQ(plain->contentView()->superview(), plain->contentContainerView().get());
}

}  // namespace
}  // namespace kelvra
