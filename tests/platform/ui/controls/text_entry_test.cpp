// Text entry: typing, deleting and pasting through should-change with UTF-16 ranges, refused edits,
// caret moves over whole characters, editing events, the first responder and the keyboard's
// notifications with their frames.

#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/graphics_context.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/responder.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"
#include "platform/ui/window.h"
#include "virtual_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace kelvra {
namespace {

using testing::ScopedVirtualClock;

// Writes down every proposed change and refuses those that `refuse` names.
struct RecordingDelegate : TextFieldDelegate, TextViewDelegate {
    // One proposed edit: `range` counts UTF-16 units of the text as it stood before the edit. An
    // empty range is an insertion, and an empty replacement is a deletion. Equality lets whole
    // lists be compared, and the stream operator makes a failed comparison readable.
    struct Change {
        TextRange range;
        std::string replacement;
        friend bool operator==(const Change&, const Change&) = default;
        friend std::ostream& operator<<(std::ostream& os, const Change& c) {
            return os << c.range << " \"" << c.replacement << "\"";
        }
    };
    std::vector<Change> changes;
    std::vector<std::string> events;
    // Returns true to turn a change down. Left empty, it lets every change through.
    std::function<bool(TextRange, const std::string&)> refuse;
    bool allowEnd = true;

    // Both the field's and the view's should-change land here. The change is recorded before
    // `refuse` is asked, so refused proposals stand in `changes` too; the answer is then inverted,
    // because the callers expect true for "go ahead".
    bool propose(TextRange range, const std::string& replacement) {
        changes.push_back({range, replacement});
        return !(refuse && refuse(range, replacement));
    }
    bool shouldChangeCharactersInRange(TextField&, TextRange range, const std::string& s) override { return propose(range, s); }
    bool shouldChangeTextInRange(TextView&, TextRange range, const std::string& s) override { return propose(range, s); }
    void textFieldDidBeginEditing(TextField&) override { events.push_back("begin"); }
    bool textFieldShouldEndEditing(TextField&) override { return allowEnd; }
    void textFieldDidEndEditing(TextField&) override { events.push_back("end"); }
    // Answering true agrees to the return key, which lets the field go on to its on-exit action
    // and end editing.
    bool textFieldShouldReturn(TextField&) override {
        events.push_back("return");
        return true;
    }
    // Shares `events` with the field's callbacks, so a test that uses both controls sees one
    // common order.
    void textViewDidChange(TextView&) override { events.push_back("view changed"); }
};

class TextEntryTest : public ::testing::Test {
protected:
    // The keyboard is one object shared by all tests in the process, so it is reset here as well
    // as in TearDown.
    void SetUp() override {
        Keyboard::shared().reset();
        window = std::make_shared<Window>(Rect(0, 0, 375, 812));
        field = View::create<TextField>(Rect(20, 100, 335, 40));
        field->setBorderStyle(TextBorderStyle::RoundedRect);
        window->addSubview(field);
        delegate = std::make_shared<RecordingDelegate>();
        field->setDelegate(delegate);
    }
    // Some tests finish while a view is still first responder. Editing is ended first and the
    // keyboard reset after it, so that neither the responder nor a half-shown keyboard passes into
    // the next test.
    void TearDown() override {
        if (auto* r = currentFirstResponder()) endEditing(r->responderView(), true);
        Keyboard::shared().reset();
    }
    void key(Key k, unsigned modifiers = 0) { sendKeyPress(*window, KeyPress::press(k, modifiers)); }
    // The whole string travels as a single key press, so an emoji made of several code points
    // reaches the delegate as one change.
    void type(const std::string& s) { sendKeyPress(*window, KeyPress::characters(s)); }
    // Moves virtual time on, then runs the loop until it reports nothing pending, since one pass
    // may queue work for the next.
    void wait(double seconds) {
        clock.advance(seconds);
        while (RunLoop::runPending() > 0) {
        }
    }

    // Declared first, so it is constructed before the window and field and destroyed after them:
    // they live entirely under virtual time.
    ScopedVirtualClock clock;
    std::shared_ptr<Window> window;
    std::shared_ptr<TextField> field;
    std::shared_ptr<RecordingDelegate> delegate;
};

using Change = RecordingDelegate::Change;

// Units after typing: "a" takes 0, the emoji 1 to 4 and "b" 5, which puts the caret at 6. The
// emoji is two code points, each a surrogate pair.
TEST_F(TextEntryTest, TypingDeletingAnEmojiAndPastingProposeUtf16Ranges) {
    ASSERT_TRUE(field->becomeFirstResponder());
    type("a");
    type("\U0001F44D\U0001F3FD");  // thumbs up with a skin tone: 4 UTF-16 units, one character
    type("b");
    EXPECT_EQ(field->selectedRange(), (TextRange{6, 0}));
    key(Key::Left);  // over "b"
    // The caret stands at 5 after the move. One press proposes {1, 4}, both surrogate pairs
    // together, and leaves the caret at 1; removing less would leave a thumb without its skin
    // tone.
    key(Key::Backspace);  // the whole emoji
    EXPECT_EQ(field->text(), "ab");
    EXPECT_EQ(field->selectedRange(), (TextRange{1, 0}));
    Pasteboard::general().setString("\u00E9t\u00E9 \U0001F600");  // "été 😀": 6 units
    key(Key::Paste);
    EXPECT_EQ(field->text(), "a\u00E9t\u00E9 \U0001F600b");
    // Pasted at 1, the 6 units carry the caret to 7.
    EXPECT_EQ(field->selectedRange(), (TextRange{7, 0}));
    // Five proposals for six keys: moving the caret proposes nothing. Insertions have an empty
    // range at the caret, and the paste arrives as one change.
    const std::vector<Change> expected = {
        {{0, 0}, "a"}, {{1, 0}, "\U0001F44D\U0001F3FD"}, {{5, 0}, "b"}, {{1, 4}, ""}, {{1, 0}, "\u00E9t\u00E9 \U0001F600"}};
    EXPECT_EQ(delegate->changes, expected);
}

// The field starts full: two digits and an emoji of two units make 4, with the caret behind them.
TEST_F(TextEntryTest, RefusedChangesKeepTheTextAndTheCaret) {
    field->setText("12\U0001F600");
    ASSERT_TRUE(field->becomeFirstResponder());
    // A field that takes digits only, up to 4 UTF-16 units.
    delegate->refuse = [this](TextRange range, const std::string& s) {
        // An empty string has no character outside the set, so `find_first_not_of` gives npos and
        // a deletion counts as digits.
        const bool digits = s.find_first_not_of("0123456789") == std::string::npos;
        // Length after the change: what is there, less what is replaced, plus what comes in. The
        // replacement is UTF-8, so it is converted before counting; its `size()` alone would count
        // bytes.
        return !digits || field->attributedText().length() - range.length + utf8ToUtf16(s).size() > 4;
    };
    type("x");
    EXPECT_EQ(field->text(), "12\U0001F600");
    Pasteboard::general().setString("34");
    key(Key::Paste);  // 4 - 0 + 2 > 4
    EXPECT_EQ(field->text(), "12\U0001F600");
    EXPECT_EQ(field->selectedRange(), (TextRange{4, 0}));
    // 4 - 2 + 0 = 2, within the limit. The emoji goes as a whole, and there is now room for the
    // "3": 2 - 0 + 1 = 3.
    key(Key::Backspace);  // deleting is a change too, and digits-only allows the empty text
    EXPECT_EQ(field->text(), "12");
    type("3");
    EXPECT_EQ(field->text(), "123");
    EXPECT_EQ(delegate->changes.back(), (Change{{2, 0}, "3"}));
}

// The flag is two regional indicators of 2 units each, and the caret must treat them as one
// character. The field then turns secure with the cut text still on the pasteboard.
TEST_F(TextEntryTest, SelectionCopyCutUndoAndSecureFields) {
    field->setText("wind \U0001F1F3\U0001F1F4 gust");  // a flag: 4 units
    ASSERT_TRUE(field->becomeFirstResponder());
    key(Key::Home);
    // Six steps cover nine units: five characters of one unit each, then the flag in a single
    // step, 5 + 4 = 9.
    key(Key::Right, KeyModifier::Shift);
    key(Key::Right, KeyModifier::Shift);
    key(Key::Right, KeyModifier::Shift);
    key(Key::Right, KeyModifier::Shift);
    key(Key::Right, KeyModifier::Shift);
    key(Key::Right, KeyModifier::Shift);  // "wind " and the flag
    EXPECT_EQ(field->selectedRange(), (TextRange{0, 9}));
    key(Key::Cut);
    EXPECT_EQ(Pasteboard::general().string(), "wind \U0001F1F3\U0001F1F4");
    EXPECT_EQ(field->text(), " gust");
    // Undo also asks the delegate: the cut text comes back as an insertion at {0, 0}, so a
    // delegate's rule sees it like any typed change.
    key(Key::Undo);
    EXPECT_EQ(field->text(), "wind \U0001F1F3\U0001F1F4 gust");
    EXPECT_EQ(delegate->changes.back(), (Change{{0, 0}, "wind \U0001F1F3\U0001F1F4"}));

    field->setSecureTextEntry(true);
    // Everything is selected first, so the refused copy comes from the secure field and not from
    // an empty selection. The pasteboard must still hold what was cut before.
    key(Key::SelectAll);
    EXPECT_FALSE(sendKeyPress(*window, KeyPress::press(Key::Copy)));
    EXPECT_EQ(Pasteboard::general().string(), "wind \U0001F1F3\U0001F1F4");
}

TEST_F(TextEntryTest, EditingEventsReturnAndFirstResponderHandOver) {
    std::vector<std::string> control;
    // The action is registered for four events and told which one occurred. Three are compared by
    // name, so the last branch can only be on-exit.
    field->addAction([&](Control&, unsigned e) {
        control.push_back(e == ControlEvent::EditingDidBegin ? "did begin"
                          : e == ControlEvent::EditingChanged ? "changed"
                          : e == ControlEvent::EditingDidEnd ? "did end" : "on exit");
    }, ControlEvent::EditingDidBegin | ControlEvent::EditingChanged | ControlEvent::EditingDidEnd | ControlEvent::EditingDidEndOnExit);
    std::vector<std::string> posted;
    // The block captures local variables by reference and the notification centre outlives the
    // test, so the token has to be removed at the end.
    const void* token = NotificationCenter::defaultCenter().addObserverForName(
        TextFieldNotification::DidChange, nullptr, nullptr, [&](const Notification& n) {
            posted.push_back(n.objectAs<TextField>() == field ? "field changed" : "other");
        });

    // This press must leave no trace: the lists checked below hold a single "changed" and a single
    // "field changed", both from the "k".
    EXPECT_FALSE(sendKeyPress(*window, KeyPress::characters("x")));  // nobody is first responder
    ASSERT_TRUE(field->becomeFirstResponder());
    type("k");
    key(Key::Return);  // agreed by the delegate, an action listens for on-exit: editing ends
    EXPECT_FALSE(field->isFirstResponder());
    // On-exit comes before did-end: the return key is answered while the field is still editing,
    // and the first responder is given up afterwards. The delegate sees the same order, "return"
    // before "end".
    EXPECT_EQ(control, (std::vector<std::string>{"did begin", "changed", "on exit", "did end"}));
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"begin", "return", "end"}));
    EXPECT_EQ(posted, (std::vector<std::string>{"field changed"}));

    // A field that refuses to end editing keeps the keys; another view cannot take them.
    auto other = View::create<TextView>(Rect(20, 200, 335, 100));
    window->addSubview(other);
    ASSERT_TRUE(field->becomeFirstResponder());
    delegate->allowEnd = false;
    // Taking over first asks the current holder to give up. The field's delegate says no, so the
    // attempt returns false and the field stays first responder.
    EXPECT_FALSE(other->becomeFirstResponder());
    EXPECT_EQ(firstResponder(*window), field.get());
    delegate->allowEnd = true;
    EXPECT_TRUE(other->becomeFirstResponder());
    EXPECT_FALSE(field->isEditing());
    // Leaving the window gives the keys up.
    other->removeFromSuperview();
    // The local pointer still keeps `other` alive, so the null comes from leaving the window and
    // not from the view being destroyed.
    EXPECT_EQ(firstResponder(*window), nullptr);
    NotificationCenter::defaultCenter().removeObserver(token);
}

// Unlike in the field, Return here inserts a line break and editing goes on. "gusty" takes units 0
// to 4, the break 5 and the wind face 6 and 7.
TEST_F(TextEntryTest, TextViewInsertsLineBreaksAndMovesBetweenLines) {
    auto view = View::create<TextView>(Rect(20, 200, 335, 120));
    window->addSubview(view);
    view->setDelegate(delegate);
    view->setFont(Font::systemFont(16));
    ASSERT_TRUE(view->becomeFirstResponder());
    type("gusty");
    key(Key::Return);
    type("\U0001F32C");  // wind face: 2 units
    EXPECT_EQ(view->text(), "gusty\n\U0001F32C");
    key(Key::Up);
    // Where on the first line the caret lands depends on the glyph widths, so the test asks only
    // that it is not behind the line break at 5.
    EXPECT_LE(view->selectedRange().location, 5u);
    // End goes to the end of the whole text, not of the first line: the Backspace that follows
    // removes the wind face at {6, 2}, not the "y".
    key(Key::End);
    key(Key::Backspace);
    EXPECT_EQ(view->text(), "gusty\n");
    EXPECT_EQ(delegate->changes.back(), (Change{{6, 2}, ""}));
    EXPECT_EQ(delegate->events.back(), "view changed");
    // A character limit as a delegate sets it: 10 units; pasting 6 more is refused as a whole.
    delegate->refuse = [&](TextRange range, const std::string& s) {
        // The text holds 6 units here. The paste would make 6 + 6 = 12 and is refused without
        // being cut to fit, while "abcd" gives exactly 10 and passes.
        return view->attributedText().length() - range.length + utf8ToUtf16(s).size() > 10;
    };
    Pasteboard::general().setString("abcdef");
    key(Key::Paste);
    EXPECT_EQ(view->text(), "gusty\n");
    type("abcd");
    EXPECT_EQ(view->text(), "gusty\nabcd");
}

// A text view 40 points high with five lines of text, grown to 200 points: at rest it shows its
// first line, however the text came to be scrolled; while editing the caret stays in view.
TEST_F(TextEntryTest, AResizedTextViewShowsItsFirstLineAtRestAndTheCaretWhileEditing) {
    const std::string fiveLines = "Tarifa\nLevante 25 kn\ngusts 32\nwaves 1.5 m\nwater 18 °C";
    struct Case {
        const char* name;
        // Returns void, as the ASSERT macros inside need. A failed one leaves just this function,
        // and the loop carries on with the case.
        std::function<void(TextView&)> fill;  // at 40 points
    } cases[] = {
        {"text set by the program", [&](TextView& v) { v.setText(fiveLines); }},
        {"text typed, then editing ended",
         [&](TextView& v) {
             ASSERT_TRUE(v.becomeFirstResponder());
             v.insertText(fiveLines);
             v.layoutIfNeeded();
             // Makes sure the case really starts scrolled; otherwise an offset of 0 after the
             // resize would prove nothing.
             EXPECT_GT(v.contentOffsetY(), 0) << "typing scrolls to the caret";
             ASSERT_TRUE(v.resignFirstResponder());
         }},
    };
    for (const auto& c : cases) {
        auto view = View::create<TextView>(Rect(20, 200, 335, 40));
        view->setFont(Font::systemFont(15));
        window->addSubview(view);
        view->layoutIfNeeded();
        c.fill(*view);
        view->layoutIfNeeded();
        // The text must be too tall for 40 points and fit into 200, so that the resize takes it
        // from scrollable to wholly visible.
        ASSERT_GT(view->contentHeight(), 40) << c.name;
        ASSERT_LT(view->contentHeight(), 200) << c.name;

        view->setFrame(Rect(20, 200, 335, 200));
        window->layoutIfNeeded();
        EXPECT_EQ(view->contentOffsetY(), 0) << c.name;
        // An offset of 0 alone does not show where the text is drawn, so the caret rectangle of
        // the first character is checked as well.
        EXPECT_EQ(view->caretRectForPosition(0).origin.y, view->textContainerInset().top)
            << c.name << ": the first line stands at the top of the text area";
        view->removeFromSuperview();
    }

    // Editing: shrinking the view keeps the caret (at the end) in view.
    auto view = View::create<TextView>(Rect(20, 200, 335, 200));
    view->setFont(Font::systemFont(15));
    window->addSubview(view);
    ASSERT_TRUE(view->becomeFirstResponder());
    view->insertText(fiveLines);
    window->layoutIfNeeded();
    // All five lines fit into 200 points, so even with the caret at the end there is nothing to
    // scroll.
    EXPECT_EQ(view->contentOffsetY(), 0);
    view->setFrame(Rect(20, 200, 335, 40));
    window->layoutIfNeeded();
    // The caret is measured against the view's new height of 40: it must lie wholly inside,
    // neither above the top nor below the bottom.
    const Rect caret = view->caretRectForPosition(view->selectedRange().location);
    EXPECT_GE(caret.minY(), 0);
    EXPECT_LE(caret.maxY(), 40);
}

TEST_F(TextEntryTest, KeyboardNotificationsCarryPhoneFrames) {
    struct Seen {
        std::string name;
        Rect begin, end;
        double duration;
    };
    std::vector<Seen> seen;
    std::vector<const void*> tokens;
    for (const std::string& name : {KeyboardNotification::WillShow, KeyboardNotification::DidShow, KeyboardNotification::WillHide,
                                    KeyboardNotification::DidHide}) {
        tokens.push_back(NotificationCenter::defaultCenter().addObserverForName(name, nullptr, nullptr, [&](const Notification& n) {
            // Copies the values out while the notification is being delivered, so the checks can
            // run after later ones have arrived.
            seen.push_back({n.name, *keyboardFrameFromUserInfo(n.userInfo, KeyboardNotification::FrameBeginKey),
                            *keyboardFrameFromUserInfo(n.userInfo, KeyboardNotification::FrameEndKey),
                            n.userInfo[KeyboardNotification::AnimationDurationKey].get<double>()});
        }));
    }
    // The keyboard is 291 points high on this screen: shown, its top is at 812 - 291 = 521;
    // hidden, it starts right at the bottom edge, 812.
    const Rect below(0, 812, 375, 291), shown(0, 521, 375, 291);

    ASSERT_TRUE(field->becomeFirstResponder());
    // Will-show is posted at once, with both frames already final. Did-show waits for the 0.25
    // second animation, which the 0.3 seconds below outlast.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name, KeyboardNotification::WillShow);
    EXPECT_EQ(seen[0].begin, below);
    EXPECT_EQ(seen[0].end, shown);
    EXPECT_EQ(seen[0].duration, 0.25);
    ASSERT_NE(Keyboard::shared().keyboardView(), nullptr);
    EXPECT_EQ(Keyboard::shared().keyboardView()->superview(), window.get());
    wait(0.3);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].name, KeyboardNotification::DidShow);
    EXPECT_EQ(Keyboard::shared().keyboardView()->frame(), shown);

    ASSERT_TRUE(field->resignFirstResponder());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].name, KeyboardNotification::WillHide);
    EXPECT_EQ(seen[2].begin, shown);
    EXPECT_EQ(seen[2].end, below);  // below the screen, full height
    wait(0.3);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[3].name, KeyboardNotification::DidHide);
    // The keyboard view is kept after hiding; it has merely left the window.
    ASSERT_NE(Keyboard::shared().keyboardView(), nullptr);
    EXPECT_EQ(Keyboard::shared().keyboardView()->superview(), nullptr);

    // Hidden again before it finished showing: no did-show for the cancelled showing.
    seen.clear();
    field->becomeFirstResponder();
    // No virtual time passes between the two calls, so the showing is still under way when the
    // hiding begins. Waiting past both durations then yields did-hide alone.
    field->resignFirstResponder();
    wait(0.3);
    std::vector<std::string> names;
    for (const Seen& s : seen) names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{KeyboardNotification::WillShow, KeyboardNotification::WillHide,
                                               KeyboardNotification::DidHide}));
    for (const void* t : tokens) NotificationCenter::defaultCenter().removeObserver(t);
}

// The height is not a fixed share of the screen: 812 and 896 points both give 291, while 667 gives
// 216 and the tablet 264.
TEST(KeyboardHeightTest, PhoneAndTabletHeights) {
    EXPECT_EQ(Keyboard::heightForScreen(Size(375, 812)), 291);
    EXPECT_EQ(Keyboard::heightForScreen(Size(414, 896)), 291);
    EXPECT_EQ(Keyboard::heightForScreen(Size(375, 667)), 216);
    EXPECT_EQ(Keyboard::heightForScreen(Size(768, 1024)), 264);
    EXPECT_EQ(rectFromJson(rectToJson(Rect(0, 521, 375, 291))), Rect(0, 521, 375, 291));
    // An object with `x` alone gives no rectangle, instead of one with the other fields filled
    // with zeros.
    EXPECT_EQ(rectFromJson(nlohmann::json{{"x", 1}}), std::nullopt);
}


// A placeholder of several differently styled runs is drawn greyed, in a text view and in a text
// field: each run keeps its own font, and colouring the runs must not disturb the runs being read.
TEST_F(TextEntryTest, AStyledPlaceholderOfSeveralRunsIsDrawnGreyed) {
    TextAttributes plain, bold, large;
    bold.font = Font::boldSystemFont(15);
    large.font = Font::systemFont(22);
    AttributedString placeholder("Wind ", plain);
    placeholder.append("and ", bold);
    placeholder.append("waves", large);

    auto view = View::create<TextView>(Rect(0, 0, 300, 60));
    view->setAttributedPlaceholder(placeholder);
    field->setAttributedPlaceholder(placeholder);
    window->setBackgroundColor(Color::whiteColor());
    window->addSubview(view);
    // At scale 1 a point is a pixel, so view frames can be used directly as pixel coordinates.
    ImageContext canvas(Size(375, 812), false, 1);
    window->render(canvas.context());
    const Image image = canvas.image();
    // Looks for one pixel that is darker than the white background (red below 0.95) and has nearly
    // equal red and blue. The two frames do not overlap, so ink from one control cannot pass for
    // the other's.
    const auto greyInkIn = [&](const Rect& r) {
        for (int x = static_cast<int>(r.origin.x); x < static_cast<int>(r.maxX()); ++x) {
            for (int y = static_cast<int>(r.origin.y); y < static_cast<int>(r.maxY()); ++y) {
                const auto c = image.pixelColor(x, y);
                if (c && c->red < 0.95 && std::abs(c->red - c->blue) < 0.1) return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(greyInkIn(view->frame())) << "the text view's placeholder was not drawn";
    EXPECT_TRUE(greyInkIn(field->frame())) << "the text field's placeholder was not drawn";
    // Greying for the drawing must leave the caller's string with all its runs.
    EXPECT_EQ(placeholder.string(), "Wind and waves");
}

}  // namespace
}  // namespace kelvra
