// The growing input bar: changes reported also for text set in code, the send buttons' state, the
// height it asks for as the text grows (up to the line limit, and with the editing strip), its row
// layout, the caret kept in view when the bar grows or shrinks, and a rendered bar to look at.

#include "platform/foundation/notification_center.h"
#include "platform/ui/growing_input_bar.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/responder.h"
#include "platform/ui/window.h"
#include "screens.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kelvra {
namespace {

// Counts delegate calls separately from the notifications the fixture counts in posted, so a
// change reported by one route and not the other is noticed.
struct TextChangeCounter : TextViewDelegate {
    int calls = 0;
    void textViewDidChange(TextView&) override { ++calls; }
};

class GrowingInputBarTest : public ::testing::Test {
protected:
    void SetUp() override { freshBar(); }
    // A new window and bar, with fresh counters.
    void freshBar() {
        // Editing ends while the old window and bar still exist, and the old observer goes before
        // posted returns to zero. Without the removal, each further call would leave one more
        // observer registered.
        if (auto* r = currentFirstResponder()) endEditing(r->responderView(), true);
        if (token) NotificationCenter::defaultCenter().removeObserver(token);
        Keyboard::shared().reset();
        posted = 0;
        window = std::make_shared<Window>(Rect(0, 0, 375, 667));
        bar = View::create<GrowingInputBar>();
        bar->setFrame(Rect(0, 400, 375, 44));
        window->addSubview(bar);
        delegate = std::make_shared<TextChangeCounter>();
        bar->textView().setDelegate(delegate);
        // Passing the text view as the sender limits the count to this bar's changes.
        const TextView* sender = bar->textViewPtr().get();
        token = NotificationCenter::defaultCenter().addObserverForName(
            TextViewNotification::DidChange, sender, nullptr, [this](const Notification&) { ++posted; });
    }
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(token);
        if (auto* r = currentFirstResponder()) endEditing(r->responderView(), true);
        Keyboard::shared().reset();
    }
    // What the owner does after a change: the bar at its fitting height, laid out.
    void fit() {
        // The bottom edge stays where it is and the bar grows upwards: a bar from y 400 to 444
        // that asks for 64 points gets y 380 and height 64, still ending at 444.
        const Rect f = bar->frame();
        bar->setFrame(Rect(f.origin.x, f.maxY() - bar->appropriateHeight(), f.size.width, bar->appropriateHeight()));
        window->layoutIfNeeded();
    }
    double lineHeight() { return bar->textView().font().lineHeight(); }

    std::shared_ptr<Window> window;
    std::shared_ptr<GrowingInputBar> bar;
    std::shared_ptr<TextChangeCounter> delegate;
    // Null until the first freshBar(), which is why the removal there is guarded; by TearDown it
    // has been set.
    const void* token = nullptr;
    int posted = 0;
};

TEST_F(GrowingInputBarTest, TextSetInCodeIsReportedLikeTypingAndSetsTheSendButtons) {
    // Reports count changes of the text, not calls: setting a word and then an empty string gives
    // 2, while setting an empty string on an empty view gives 0. Blanks are a change too and
    // report 1, yet leave both send buttons disabled.
    struct Case {
        const char* name;
        std::function<void(GrowingTextView&)> change;
        int reports;  // delegate calls and notifications, each
        bool sendEnabled;
    } cases[] = {
        {"typed", [](GrowingTextView& v) { v.insertText("Levante"); }, 1, true},
        {"set in code", [](GrowingTextView& v) { v.setText("Levante"); }, 1, true},
        {"emptied in code after a send", [](GrowingTextView& v) { v.setText("Levante"); v.setText(""); }, 2, false},
        {"the same text again", [](GrowingTextView& v) { v.setText(""); }, 0, false},
        {"a new font only", [](GrowingTextView& v) { v.setFont(Font::systemFont(17)); }, 0, false},
        {"blanks only", [](GrowingTextView& v) { v.insertText(" \n\t\u00a0\u3000"); }, 1, false},
        {"a word among blanks", [](GrowingTextView& v) { v.insertText("\n  ok \n"); }, 1, true},
    };
    for (const auto& c : cases) {
        // A new bar for each case, so the counts start at zero and no text carries over.
        freshBar();
        ASSERT_TRUE(bar->textView().becomeFirstResponder());
        c.change(bar->textView());
        EXPECT_EQ(delegate->calls, c.reports) << c.name;
        EXPECT_EQ(posted, c.reports) << c.name;
        EXPECT_EQ(bar->rightButton().isEnabled(), c.sendEnabled) << c.name;
        EXPECT_EQ(bar->editorRightButton().isEnabled(), c.sendEnabled) << c.name;
    }
}

TEST(GrowingInputBarTrimTest, TrimsWhiteSpaceAndLineBreaksOfAnyScript) {
    struct Case {
        const char* text;
        const char* trimmed;
    } cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"\u00a0\u2007\u2028\u3000kite\u202f\u205f", "kite"},
        {"  a b  ", "a b"},
        {"\u00e9t\u00e9 ", "\u00e9t\u00e9"},  // two-byte letters are not blanks
        {"\xe2\x80 x \xe2", "\xe2\x80 x \xe2"},  // cut-off sequences stay as they are
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GrowingInputBar::trimmed(c.text), c.trimmed) << '"' << c.text << '"';
        // The first byte of the expected text is zero just when that text is empty, so canSend
        // must be true exactly when something remains after trimming.
        EXPECT_EQ(GrowingInputBar::canSend(c.text), *c.trimmed != 0) << '"' << c.text << '"';
    }
}

TEST_F(GrowingInputBarTest, GrowsLineByLineUpToTheLimitThenScrollsWithTheCaretInView) {
    // Height of the empty bar, the base for the differences below and the height it must return to
    // at the end.
    const double oneLine = bar->appropriateHeight();
    EXPECT_GE(oneLine, GrowingInputBar::kMinimumHeight);
    ASSERT_TRUE(bar->textView().becomeFirstResponder());

    bar->textView().insertText("one\ntwo");
    fit();
    const double twoLines = bar->appropriateHeight();
    EXPECT_NEAR(twoLines - oneLine, lineHeight(), 1.5);

    // The text now has six lines, but the bar stops at four: it is three line heights taller than
    // at the start and the rest has to scroll. The tolerance leaves room for rounding.
    bar->textView().insertText("\nthree\nfour\nfive\nsix");
    fit();
    const double capped = bar->appropriateHeight();
    EXPECT_NEAR(capped - oneLine, 3 * lineHeight(), 2.5) << "four lines at most";
    EXPECT_TRUE(bar->textView().isScrollable());
    bar->scrollTextViewToCaret();
    const GrowingTextView& tv = bar->textView();
    // The caret rectangle is relative to the visible part of the text view, with the scroll offset
    // already taken off, so lying between 0 and the view's height means the caret can be seen.
    const Rect caret = tv.caretRectForPosition(tv.selectedRange().end());
    EXPECT_GT(tv.contentOffsetY(), 0);
    EXPECT_GE(caret.minY(), 0);
    EXPECT_LE(caret.maxY(), tv.bounds().size.height);

    // Six lines fit under a limit of eight, so the same text now asks for more height than the
    // capped bar did.
    bar->setMaximumNumberOfLines(8);
    EXPECT_GT(bar->appropriateHeight(), capped);
    bar->setEditing(true);
    // Measured with the same text in both states, so the difference is the strip alone.
    const double withStrip = bar->appropriateHeight();
    bar->setEditing(false);
    EXPECT_EQ(withStrip - bar->appropriateHeight(), GrowingInputBar::kEditorStripHeight);

    // Emptied after a send: one line again, the text from its top.
    bar->textView().setText("");
    fit();
    EXPECT_EQ(bar->appropriateHeight(), oneLine);
    EXPECT_EQ(bar->textView().contentOffsetY(), 0);
}

TEST_F(GrowingInputBarTest, AGrownTextViewShowsAllItsLinesEvenThoughTypingScrolledIt) {
    // Typing a line break scrolls the one-line text view to the new caret; once the owner gives the
    // bar room for both lines, nothing may stay scrolled away.
    ASSERT_TRUE(bar->textView().becomeFirstResponder());
    bar->textView().insertText("first");
    // The key goes in through the window and reaches the text view as first responder. There is no
    // fit() between the two insertions, so the view stays one line tall and has to scroll to
    // follow the caret.
    sendKeyPress(*window, KeyPress::press(Key::Return));
    bar->textView().insertText("second");
    EXPECT_GT(bar->textView().contentOffsetY(), 0) << "still one line tall";
    // The new height must be in place before the scroll to the caret, since how far to scroll
    // depends on the room there is. The values are checked straight after the call, with no
    // waiting for the animation.
    GrowingInputBar::animateWithBounce([&] {
        fit();
        bar->scrollTextViewToCaret();
    });
    EXPECT_EQ(bar->textView().contentOffsetY(), 0);
    // Position 0 is the start of the first line; with nothing scrolled away it sits exactly one
    // top inset below the view's edge.
    EXPECT_EQ(bar->textView().caretRectForPosition(0).minY(), bar->textView().textContainerInset().top);
}

TEST_F(GrowingInputBarTest, RowKeepsButtonsAtTheBottomAndGivesHiddenButtonsRoomToTheText) {
    bar->leftButton().setImage(Image::withColor(Color::blackColor(), Size(24, 24)), ControlState::Normal);
    // Three lines make the bar taller than its minimum, so buttons kept at the bottom can be told
    // from buttons centred or placed at the top.
    bar->textView().setText("a\nb\nc");
    fit();
    const Rect b = bar->bounds();
    const Rect left = bar->leftButton().frame(), text = bar->textView().frame();
    const Rect report = bar->reportButton().frame(), send = bar->rightButton().frame();
    EXPECT_EQ(left.minX(), GrowingInputBar::kHorizontalMargin);
    // From here the edges are chained: left button, text, report button and send button touch one
    // another without gaps, and the outer two keep the horizontal margin.
    EXPECT_EQ(text.minX(), left.maxX());
    EXPECT_EQ(report.minX(), text.maxX());
    EXPECT_EQ(send.minX(), report.maxX());
    EXPECT_EQ(send.maxX(), b.size.width - GrowingInputBar::kHorizontalMargin);
    EXPECT_EQ(text.maxY(), b.size.height - GrowingInputBar::kVerticalMargin);
    for (const Rect* r : {&left, &report, &send}) {
        // Half the difference between the minimum height and the button height is the gap that
        // centres a button in a bar of minimum height. The gap below stays the same as the bar
        // grows.
        EXPECT_EQ(r->maxY(), b.size.height - (GrowingInputBar::kMinimumHeight - GrowingInputBar::kButtonHeight) / 2);
    }
    EXPECT_TRUE(bar->reportButton().tintColor().nearlyEquals(Color(0, 0, 0, 0.65), 1e-9));

    bar->reportButton().setHidden(true);
    bar->setNeedsLayout();
    window->layoutIfNeeded();
    // The report button's whole width goes to the text, whose right edge then meets the send
    // button directly.
    EXPECT_EQ(bar->textView().frame().size.width, text.size.width + GrowingInputBar::kButtonWidth);
    EXPECT_EQ(bar->rightButton().frame().minX(), bar->textView().frame().maxX());
}

TEST_F(GrowingInputBarTest, RendersForPeopleToLookAt) {
    auto screen = std::make_shared<Window>(Rect(0, 0, 375, 290));
    screen->setBackgroundColor(Color::fromHex(0xF5F5F5));
    // Three looks in one picture: an empty bar showing its placeholder, a message with a line
    // break, and a bar with the editing strip.
    struct Bar {
        std::string text;
        bool editing;
    } bars[] = {{"", false}, {"Gusts to 32 kn at the point, anyone out?\nBring a 7.", false}, {"Edited text", true}};
    double y = 10;
    for (const auto& b : bars) {
        auto v = View::create<GrowingInputBar>();
        v->setPlaceholder("Message");
        v->leftButton().setImage(Image::namedOrPlaceholder("addPhotoIcon"), ControlState::Normal);
        v->setEditing(b.editing);
        v->textView().setText(b.text);
        v->setFrame(Rect(0, y, 375, 0));
        // Comes after the text and the editing state, since both change the height that is asked
        // for. The frame above gives the width and a height of 0, and the fitted height then
        // decides where the next bar starts, 10 points further down.
        v->sizeToFit();
        screen->addSubview(v);
        y += v->frame().size.height + 10;
    }
    screen->layoutIfNeeded();
    // At scale 2 the 375 x 290 point window becomes an image of 750 x 580 pixels.
    const Image image = screen->renderImage(2);
    EXPECT_TRUE(::kelvra::testing::saveScreen("growing_input_bar.png", image.pngData()));
}

}  // namespace
}  // namespace kelvra
