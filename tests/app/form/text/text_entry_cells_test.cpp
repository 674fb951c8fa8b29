/*
 * Drives the text input and text view rows as a user would, by focusing, typing and leaving, then
 * reads the result from the cell, the view model and a recording bus. Each test puts a style into
 * a row's view model and hosts a cell for it; an edit goes from the field into the view model and
 * out as a named action that the bus records. The two rows report at different moments: the input
 * row when editing ends, the text view on each change.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../form_fixture.h"
#include "../segments/segment_fixture.h"
#include "app/form/cells/text/klv_text_cells.h"
#include "platform/foundation/text.h"
#include "platform/ui/keyboard.h"

namespace kelvra::formtest {
namespace {

// A forced height of 0 leaves the row as high as its field plus the top and bottom insets; any
// other value tested here is the row's whole height. The text and placeholder fonts differ so that
// a test can tell which look is in use.
std::shared_ptr<KLVTextInputCellStyle> inputStyle(double forcedHeight = 0) {
    auto s = std::make_shared<KLVTextInputCellStyle>();
    s->contentInsets = {10, 30, 6, 20};
    s->horizontalGap = 15;
    s->iconFixedSize = {20, 20};
    s->forcedCellHeight = forcedHeight;
    s->textAttributes = textAttributes(Font::systemFont(18), makeColor(Color::blackColor()));
    s->placeholderAttributes = textAttributes(Font::systemFont(12), makeColor(Color::grayColor()));
    return s;
}

// `limit` is in UTF-16 units, and nullopt means no limit. The two background colours let a test
// tell the active state from the idle one.
std::shared_ptr<KLVTextViewCellStyle> viewStyle(std::optional<std::size_t> limit) {
    auto s = std::make_shared<KLVTextViewCellStyle>();
    s->contentInsets = {12, 12, 8, 12};
    s->maxHeight = 90;
    s->maxCharactersCount = limit;
    s->normalBgColor = makeColor(Color(0.9, 0.9, 0.9, 1));
    s->activeBgColor = makeColor(Color(0.5, 0.5, 0.5, 1));
    s->textAttributes = textAttributes(Font::systemFont(18), makeColor(Color::blackColor()));
    s->placeholderAttributes = textAttributes(Font::systemFont(11), makeColor(Color::grayColor()));
    return s;
}

class TextEntryCellsTest : public FormFixture {
protected:
    template <class Cell, class VM>
    std::shared_ptr<Cell> host(const std::shared_ptr<VM>& vm) {
        auto cell = View::create<Cell>();
        // The height of 120 is only room to lay out in; a test that checks places sets its own
        // frame.
        cell->setFrame(Rect(0, 0, 375, 120));
        window->addSubview(cell);
        cell->setViewModel(vm);
        bus->adopt(vm);
        // The bus is the one held at this moment, so a test that wants an empty record must
        // replace `bus` before it calls host.
        cell->setActionsDelegate(bus);
        cell->layoutIfNeeded();
        return cell;
    }
    std::vector<std::string> sentTexts(const std::string& name) const {
        std::vector<std::string> out;
        for (const auto& s : bus->sent) {
            if (s.name != name) continue;
            const auto* text = std::any_cast<std::string>(&s.userData);
            out.push_back(text ? *text : "<none>");
        }
        return out;
    }
    std::shared_ptr<RecordingBus> bus = std::make_shared<RecordingBus>();
};

// --- Text input row.

std::shared_ptr<KLVTextInputViewModel> inputRow(std::optional<std::string> text) {
    auto vm = std::make_shared<KLVTextInputViewModel>();
    // No text and empty text are kept apart here, because the end of editing treats them as
    // different.
    vm->textFieldText = std::move(text);
    vm->placeholderText = "Name";
    vm->style = inputStyle();
    return vm;
}

TEST_F(TextEntryCellsTest, EditingEndsWithAnActionOnlyWhenTheTextDiffersFromTheLastReload) {
    struct Case {
        const char* name;
        std::optional<std::string> start;
        std::vector<std::string> passes;  // text typed in each editing pass (appended)
        std::vector<std::string> sent;
    };
    const std::vector<Case> cases = {
        {"unchanged", "Ann", {""}, {}},
        {"changed", "Ann", {"a"}, {"Anna"}},
        // The second pass leaves the text as the first left it; the reference is still "Ann".
        {"second pass re-sends", "Ann", {"a", ""}, {"Anna", "Anna"}},
        // An empty field differs from no text at all.
        {"none becomes empty", std::nullopt, {""}, {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new bus for each case, made before hosting, keeps the actions of earlier cases out of
        // the count.
        bus = std::make_shared<RecordingBus>();
        auto vm = inputRow(c.start);
        auto cell = host<KLVTextInputCell>(vm);
        for (const auto& typed : c.passes) {
            ASSERT_TRUE(cell->textField()->becomeFirstResponder());
            EXPECT_TRUE(cell->isFirstResponder());
            // An empty entry means a pass that only takes and gives up focus.
            if (!typed.empty()) cell->textField()->insertText(typed);
            cell->textField()->resignFirstResponder();
        }
        EXPECT_EQ(sentTexts("textFieldDidChange"), c.sent);
        if (!c.sent.empty()) {
            EXPECT_EQ(vm->textFieldText, c.sent.back());
        }
        // Sending the action stores the new text in the view model but doesn't move the cell's
        // reference, which changes only with a reload.
        EXPECT_EQ(cell->cachedText(), c.start);
        cell->removeFromSuperview();
    }
}

// The field starts without text, so there are no earlier attributes to carry on: the 18 point font
// must come from the style's text look and not from the placeholder's 12. Return is sent to the
// window and has to reach the focused field.
TEST_F(TextEntryCellsTest, TypedTextTakesTheTextLookAndReturnEndsEditing) {
    auto vm = inputRow(std::nullopt);
    auto cell = host<KLVTextInputCell>(vm);
    ASSERT_TRUE(cell->textField()->becomeFirstResponder());
    cell->textField()->insertText("Bo");
    EXPECT_EQ(cell->textField()->attributedText().attributesAt(0).font, Font::systemFont(18));
    sendKeyPress(*window, KeyPress::press(Key::Return));
    EXPECT_FALSE(cell->isFirstResponder());
    EXPECT_EQ(sentTexts("textFieldDidChange"), std::vector<std::string>{"Bo"});
}

TEST_F(TextEntryCellsTest, AReloadWhileEditingKeepsTheTypedTextOfTheSameRowOnly) {
    auto vm = inputRow("Ann");
    auto cell = host<KLVTextInputCell>(vm);
    ASSERT_TRUE(cell->textField()->becomeFirstResponder());
    cell->textField()->insertText("ie");

    // The list reloads the row with a new object of the same identifier.
    auto again = inputRow("Ann");
    // The shared identifier is what marks the new object as the same row. Its own text is "Ann",
    // so a plain reload would have wiped out the typed "ie".
    again->setIdentifier(vm->identifierObject());
    cell->setViewModel(again);
    EXPECT_EQ(cell->textField()->text(), "Annie");

    // Reused for another row: that row's text.
    cell->setViewModel(inputRow("Zoe"));
    // Nothing has ended the editing by now, so focus alone doesn't protect the typed text; the row
    // has to be the same too.
    EXPECT_EQ(cell->textField()->text(), "Zoe");
    EXPECT_EQ(cell->cachedText(), "Zoe");
}

TEST_F(TextEntryCellsTest, InputRowHeightAndFieldPlace) {
    auto vm = inputRow("Ann");
    auto cell = host<KLVTextInputCell>(vm);
    // The field's height is measured, not written down, so the check doesn't depend on the font's
    // metrics.
    const double fitting = cell->textField()->sizeThatFits(Size(300, 1e9)).height;
    EXPECT_DOUBLE_EQ(cell->sizeThatFits(Size(375, 1e9)).height, fitting + 10 + 6);
    vm->style = inputStyle(86);
    cell->setStyle(inputStyle(86));  // a fresh style object reloads; the view model's one is read
    EXPECT_DOUBLE_EQ(cell->sizeThatFits(Size(375, 1e9)).height, 86);

    // Without an icon the field starts at the left inset and still leaves the icon's room.
    cell->setFrame(Rect(0, 0, 375, 86));
    cell->layoutIfNeeded();
    // Converting to the cell's coordinates keeps the check valid whichever subview holds the
    // field.
    const Rect field = cell->textField()->convertRectToView(cell->textField()->bounds(), cell.get());
    EXPECT_DOUBLE_EQ(field.origin.x, 30);
    // Left inset 30, right inset 20, gap 15 and icon 20 leave 290 of the 375 points.
    EXPECT_DOUBLE_EQ(field.size.width, 375 - 30 - 20 - 15 - 20);
    EXPECT_DOUBLE_EQ(field.size.height, 86 - 10 - 6);
}

// --- Text view row.

std::shared_ptr<KLVTextViewViewModel> viewRow(std::string text, std::optional<std::size_t> limit = 750) {
    // The default limit of 750 matches the boundary that the cases below are built around.
    auto vm = std::make_shared<KLVTextViewViewModel>();
    vm->text = std::move(text);
    vm->placeholder = "Describe the session";
    vm->style = viewStyle(limit);
    return vm;
}

TEST_F(TextEntryCellsTest, TheCharacterLimitCountsUtf16UnitsAndRefusesWholeEdits) {
    const std::string emoji = "\xF0\x9F\x8C\x8A";  // two UTF-16 units
    struct Case {
        const char* name;
        std::string start;
        TextRange selection;
        std::string typed;
        bool allowed;
    };
    const std::string s749(749, 'a');
    const std::string s750(750, 'a');
    // What counts is the length after the edit. Ten for ten at 750 stays at 750 and passes; an
    // emoji at 749 would make 751 and is refused whole, while at 748 it lands exactly on 750.
    const std::vector<Case> cases = {
        {"one more at 749", s749, {749, 0}, "b", true},
        {"two more at 749", s749, {749, 0}, "bc", false},
        {"ten for ten at 750", s750, {100, 10}, "bcdefghijk", true},
        {"emoji at 749", s749, {749, 0}, emoji, false},
        {"emoji at 748", std::string(748, 'a'), {748, 0}, emoji, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto vm = viewRow(c.start);
        auto cell = host<KLVTextViewCell>(vm);
        ASSERT_TRUE(cell->textView()->becomeFirstResponder());
        cell->textView()->setSelectedRange(c.selection);
        cell->textView()->insertText(c.typed);
        // The starting texts are ASCII, so their byte size equals their UTF-16 length; the typed
        // text has to be measured, as the emoji is four bytes but two units.
        const std::size_t expected =
            c.allowed ? c.start.size() - c.selection.length + text::utf16Length(c.typed) : c.start.size();
        EXPECT_EQ(cell->textView()->attributedText().length(), expected);
        // This compares bytes: the emoji at 748 gives 752 bytes although the length above is 750.
        // After a refusal the view model still holds the starting text.
        EXPECT_EQ(vm->text->size(), c.allowed ? cell->textView()->text().size() : c.start.size());
        cell->removeFromSuperview();
    }
    // No limit: anything goes.
    auto free = viewRow(s750, std::nullopt);
    auto cell = host<KLVTextViewCell>(free);
    ASSERT_TRUE(cell->textView()->becomeFirstResponder());
    cell->textView()->insertText("more");
    EXPECT_EQ(cell->textView()->text().size(), 754u);
}

TEST_F(TextEntryCellsTest, EveryChangeIsStoredThenReportedAndTheLookFollowsTheState) {
    auto vm = viewRow("");
    std::vector<std::string> seenByPresenter;
    // The handler reads the view model at the moment of the call, so a change stored only after
    // the report would show here as the text before it.
    vm->on("textViewChangedValue", [&](const KLVFormActionOptionsPtr&) { seenByPresenter.push_back(*vm->text); });
    auto cell = host<KLVTextViewCell>(vm);
    auto& tv = *cell->textView();
    EXPECT_EQ(tv.font(), Font::systemFont(11));  // empty: the placeholder's font
    EXPECT_EQ(tv.backgroundColor(), Color(0.9, 0.9, 0.9, 1));

    ASSERT_TRUE(tv.becomeFirstResponder());
    EXPECT_TRUE(cell->isFirstResponder());
    EXPECT_EQ(tv.backgroundColor(), Color(0.5, 0.5, 0.5, 1));
    tv.insertText("G");
    tv.insertText("o");
    EXPECT_EQ(tv.font(), Font::systemFont(18));
    EXPECT_EQ(sentTexts("textViewChangedValue"), (std::vector<std::string>{"G", "Go"}));
    EXPECT_EQ(seenByPresenter, (std::vector<std::string>{"G", "Go"}));  // the view model's handler ran first

    tv.resignFirstResponder();
    EXPECT_EQ(tv.backgroundColor(), Color(0.9, 0.9, 0.9, 1));
    // Fixed height whatever the text.
    EXPECT_DOUBLE_EQ(cell->sizeThatFits(Size(375, 1e9)).height, 90 + 12 + 8);
}

}  // namespace
}  // namespace kelvra::formtest
