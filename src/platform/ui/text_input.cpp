/*
 * Edits a UTF-16 text and its selection for text controls and keeps an attributed copy in step
 * with it. Typing, deleting, cutting, pasting and undo all end in TextEditor::replace, which asks
 * shouldChange, lets willReplace update the attributed copy, changes the string and then reports
 * the edit and the new caret. A program's change enters through
 * TextContentHolder::setAttributedText, which fills the attributed copy and then resets the
 * editor. The same ranges index both copies, so they must hold the same units. The boundary
 * functions decide how far a key moves or deletes.
 */
#include "platform/ui/text_input.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace kelvra {

namespace text_input {

namespace {

// A break iterator over the text; it keeps a reference to the string, so both live together.
struct Breaks {
    // Declared before the iterator: members are destroyed in reverse order, so the iterator goes
    // while its string still exists.
    icu::UnicodeString text;
    std::unique_ptr<icu::BreakIterator> it;
    icu::BreakIterator* operator->() const { return it.get(); }
};

// Held on the heap so that the string the iterator refers to never moves.
std::unique_ptr<Breaks> iteratorFor(std::u16string_view text, bool words) {
    auto b = std::make_unique<Breaks>();
    b->text = icu::UnicodeString(text.data(), static_cast<int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    b->it.reset(words ? icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status)
                      : icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !b->it) return nullptr;
    b->it->setText(b->text);
    return b;
}

// The top six bits mark the second half of a pair: 0xDE00 & 0xFC00 is 0xDC00, while 0x0041 gives
// 0.
bool isLowSurrogate(char16_t c) { return (c & 0xFC00) == 0xDC00; }

}  // namespace

// From inside a cluster this gives the cluster's own start: with an emoji in units 0 to 2,
// positions 1 and 2 both give 0.
std::size_t previousGraphemeBoundary(std::u16string_view text, std::size_t position) {
    position = std::min(position, text.size());
    if (position == 0) return 0;
    if (auto it = iteratorFor(text, false)) {
        const int32_t p = (*it)->preceding(static_cast<int32_t>(position));
        return p == icu::BreakIterator::DONE ? 0 : static_cast<std::size_t>(p);
    }
    // Without ICU's rules: at least never split a surrogate pair.
    return position - (position >= 2 && isLowSurrogate(text[position - 1]) ? 2 : 1);
}

std::size_t nextGraphemeBoundary(std::u16string_view text, std::size_t position) {
    if (position >= text.size()) return text.size();
    if (auto it = iteratorFor(text, false)) {
        const int32_t p = (*it)->following(static_cast<int32_t>(position));
        return p == icu::BreakIterator::DONE ? text.size() : static_cast<std::size_t>(p);
    }
    return position + (position + 1 < text.size() && isLowSurrogate(text[position + 1]) ? 2 : 1);
}

std::size_t previousWordBoundary(std::u16string_view text, std::size_t position) {
    position = std::min(position, text.size());
    auto it = iteratorFor(text, true);
    if (!it) return previousGraphemeBoundary(text, position);
    // Skip the spaces before the caret, then go to the start of the word.
    int32_t p = static_cast<int32_t>(position);
    // Each round steps back one segment and asks whether it was a word. In "foo bar" from 4, the
    // space is no word, so the loop goes on from 3, finds "foo" and returns 0.
    while (p > 0) {
        const int32_t q = (*it)->preceding(p);
        if (q == icu::BreakIterator::DONE) return 0;
        (*it)->following(q);
        // The rule status describes the segment that ends at the iterator, so the step forward
        // from q is needed to judge the segment starting there.
        const bool word = (*it)->getRuleStatus() != UBRK_WORD_NONE;
        p = q;
        if (word) break;
    }
    return static_cast<std::size_t>(std::max(p, 0));
}

std::size_t nextWordBoundary(std::u16string_view text, std::size_t position) {
    if (position >= text.size()) return text.size();
    auto it = iteratorFor(text, true);
    if (!it) return nextGraphemeBoundary(text, position);
    int32_t p = static_cast<int32_t>(position);
    // following stops at the segment's end, so its status can be read at once. In "foo bar" from
    // 3, the space ends at 4 and is passed over, then "bar" ends at 7.
    while (p < static_cast<int32_t>(text.size())) {
        const int32_t q = (*it)->following(p);
        if (q == icu::BreakIterator::DONE) return text.size();
        const bool word = (*it)->getRuleStatus() != UBRK_WORD_NONE;
        p = q;
        if (word) break;
    }
    return static_cast<std::size_t>(p);
}

AttributedString replacingCharacters(const AttributedString& text, TextRange range, std::u16string_view replacement,
                                     const TextAttributes& attributes) {
    // Clamping the location first keeps the subtraction below from wrapping: in a text of 5, {3,
    // 9} becomes {3, 2}.
    range.location = std::min(range.location, text.length());
    range.length = std::min(range.length, text.length() - range.location);
    AttributedString result = text.substring({0, range.location});
    if (!replacement.empty()) result.append(AttributedString(utf16ToUtf8(replacement), attributes));
    result.append(text.substring({range.end(), text.length() - range.end()}));
    return result;
}

}  // namespace text_input

Pasteboard& Pasteboard::general() {
    static Pasteboard board;
    return board;
}

std::optional<std::string> Pasteboard::string() const {
    if (reader_) return reader_();
    return local_;
}

void Pasteboard::setString(std::string text) {
    ++changeCount_;
    // A connected writer leaves the in-process copy alone, so clearing the backend brings back the
    // last text stored without one.
    if (writer_) {
        writer_(text);
    } else {
        local_ = std::move(text);
    }
}

void Pasteboard::setBackend(Reader reader, Writer writer) {
    reader_ = std::move(reader);
    writer_ = std::move(writer);
}

void TextEditor::setText(std::u16string text) {
    text_ = std::move(text);
    // Undo steps hold ranges of the old text, which mean nothing in the new one.
    undo_.clear();
    selection_ = {text_.size(), 0};
    anchor_ = text_.size();
    if (didChangeSelection) didChangeSelection();
}

void TextEditor::setSelectedRange(TextRange range) {
    std::size_t start = std::min(range.location, text_.size());
    // The length is capped before the addition so that a huge one cannot wrap: {2, largest value}
    // in a text of 5 gives 7, then 5.
    std::size_t end = std::min(range.location + std::min(range.length, text_.size()), text_.size());
    // Out to grapheme boundaries: a boundary lies at or before / after each end.
    if (start > 0 && start < text_.size()) {
        // Stepping back and then forward returns to start only when start is a boundary. Inside an
        // emoji in units 0 to 2, start 1 goes to 0 and then 2, so it becomes 0; an end at 1
        // becomes 2 by the mirrored test.
        const std::size_t after = text_input::nextGraphemeBoundary(text_, text_input::previousGraphemeBoundary(text_, start));
        if (after != start) start = text_input::previousGraphemeBoundary(text_, start);
    }
    if (end > 0 && end < text_.size()) {
        const std::size_t before = text_input::previousGraphemeBoundary(text_, text_input::nextGraphemeBoundary(text_, end));
        if (before != end) end = text_input::nextGraphemeBoundary(text_, end);
    }
    end = std::max(end, start);
    const TextRange next{start, end - start};
    // Set before the early return, so selecting the same range again still makes its start the
    // fixed end for Shift moves.
    anchor_ = start;
    if (next == selection_) return;
    selection_ = next;
    if (didChangeSelection) didChangeSelection();
}

std::string TextEditor::selectedText() const {
    return utf16ToUtf8(std::u16string_view(text_).substr(selection_.location, selection_.length));
}

bool TextEditor::replace(TextRange range, std::u16string_view replacement) {
    range.location = std::min(range.location, text_.size());
    range.length = std::min(range.length, text_.size() - range.location);
    // An edit that changes nothing ends before any hook is asked, so each undo step has inserted
    // or removed text.
    if (range.length == 0 && replacement.empty()) return false;
    if (shouldChange && !shouldChange(range, utf16ToUtf8(replacement))) return false;
    // Must run while text_ is still the old one, since range counts its units.
    if (willReplace) willReplace(range, replacement);
    const std::u16string removed = text_.substr(range.location, range.length);
    text_.replace(range.location, range.length, replacement);
    // Replacing {1, 1} of "abc" by "XY" gives "aXYc" and the step {1, 2} with "b". An undo records
    // no step of its own, or the next undo would only reverse it.
    if (!undoing_) undo_.push_back({{range.location, replacement.size()}, removed});
    const std::size_t caret = range.location + replacement.size();
    selection_ = {caret, 0};
    anchor_ = caret;
    if (didChange) didChange();
    if (didChangeSelection) didChangeSelection();
    return true;
}

bool TextEditor::insertText(std::string_view utf8) {
    std::u16string s = utf8ToUtf16(utf8);
    if (!multiline) {
        // A single line: line breaks of pasted text become spaces.
        for (char16_t& c : s) {
            // Units are swapped one for one, so "\r\n" becomes two spaces.
            if (c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029) c = u' ';
        }
    }
    return replace(selection_, s);
}

bool TextEditor::deleteBackward() {
    if (selection_.length > 0) return replace(selection_, u"");
    if (selection_.location == 0) return false;
    const std::size_t from = text_input::previousGraphemeBoundary(text_, selection_.location);
    return replace({from, selection_.location - from}, u"");
}

bool TextEditor::deleteForward() {
    if (selection_.length > 0) return replace(selection_, u"");
    if (selection_.location >= text_.size()) return false;
    const std::size_t to = text_input::nextGraphemeBoundary(text_, selection_.location);
    return replace({selection_.location, to - selection_.location}, u"");
}

bool TextEditor::copy() {
    if (secure || selection_.length == 0) return false;
    Pasteboard::general().setString(selectedText());
    return true;
}

bool TextEditor::cut() {
    if (secure || selection_.length == 0) return false;
    // Taken before the edit collapses the selection. The pasteboard is written only after the edit
    // was applied, so a refused cut leaves it unchanged.
    const std::string s = selectedText();
    if (!replace(selection_, u"")) return false;
    Pasteboard::general().setString(s);
    return true;
}

bool TextEditor::paste() {
    const auto s = Pasteboard::general().string();
    // An empty string must not reach insertText, where it would delete the selection.
    if (!s || s->empty()) return false;
    return insertText(*s);
}

bool TextEditor::undo() {
    if (undo_.empty()) return false;
    const UndoStep step = undo_.back();
    undoing_ = true;
    const bool done = replace(step.inserted, step.removed);
    undoing_ = false;
    // A refused undo keeps its step on top, so the next call tries it again.
    if (done) undo_.pop_back();
    return done;
}

void TextEditor::selectAll() { setSelectedRange({0, text_.size()}); }

// Extending spans from the fixed anchor_ to position: with anchor 5, position 3 gives {3, 2} and 8
// gives {5, 3}. The position is clamped but not moved to a grapheme boundary; that is left to the
// caller.
void TextEditor::moveTo(std::size_t position, bool extend) {
    position = std::min(position, text_.size());
    TextRange next;
    if (extend) {
        next = position < anchor_ ? TextRange{position, anchor_ - position} : TextRange{anchor_, position - anchor_};
    } else {
        next = {position, 0};
        anchor_ = position;
    }
    if (next == selection_) return;
    selection_ = next;
    if (didChangeSelection) didChangeSelection();
}

// Deleting, pasting and arrow keys count as used even when nothing changed; copy, cut and undo
// return their own result, so false there means they did nothing.
bool TextEditor::handleKey(const KeyPress& event) {
    const bool extend = event.shift();
    const bool word = (event.modifiers & KeyModifier::Alternate) != 0;
    // The moving end of the selection: the one away from the anchor.
    const std::size_t head = selection_.location == anchor_ ? selection_.end() : selection_.location;
    switch (event.key) {
        case Key::Characters:
            if (event.text.empty()) return false;
            insertText(event.text);
            return true;
        case Key::Backspace:
            deleteBackward();
            return true;
        case Key::DeleteForward:
            deleteForward();
            return true;
        case Key::Left:
            // Without Shift, an arrow key collapses a selection to the side it points to and takes
            // no step beyond it.
            if (!extend && selection_.length > 0) {
                moveTo(selection_.location, false);
            } else {
                moveTo(word ? text_input::previousWordBoundary(text_, head) : text_input::previousGraphemeBoundary(text_, head), extend);
            }
            return true;
        case Key::Right:
            if (!extend && selection_.length > 0) {
                moveTo(selection_.end(), false);
            } else {
                moveTo(word ? text_input::nextWordBoundary(text_, head) : text_input::nextGraphemeBoundary(text_, head), extend);
            }
            return true;
        case Key::Up:
        case Key::Down: {
            const bool up = event.key == Key::Up;
            std::optional<std::size_t> target;
            // When verticalMove gives no target, or in a single line, Up goes to the start of the
            // text and Down to its end.
            if (multiline && verticalMove) target = verticalMove(head, up);
            moveTo(target.value_or(up ? 0 : text_.size()), extend);
            return true;
        }
        case Key::Home:
            moveTo(0, extend);
            return true;
        case Key::End:
            moveTo(text_.size(), extend);
            return true;
        case Key::Return:
            if (multiline) {
                insertText("\n");
            } else if (didPressReturn) {
                didPressReturn();
            }
            return true;
        case Key::SelectAll:
            selectAll();
            return true;
        case Key::Copy:
            return copy();
        case Key::Cut:
            return cut();
        case Key::Paste:
            paste();
            return true;
        case Key::Undo:
            return undo();
        case Key::Tab:
        case Key::Escape:
            return false;
    }
    return false;
}

// --- Content

TextContentHolder::TextContentHolder(const Font& font) {
    defaults_.font = font;
    defaults_.foregroundColor = Color::blackColor();
    typing_ = defaults_;
    // Keeping this is sound because holders cannot be copied and the editor is a member. typing_
    // is read at each edit, so a change to it applies to the next insertion.
    editor_.willReplace = [this](TextRange range, std::u16string_view replacement) {
        attributed_ = text_input::replacingCharacters(attributed_, range, replacement, typing_);
    };
}

void TextContentHolder::setText(std::string_view text) { setAttributedText(AttributedString(text, defaults_)); }

void TextContentHolder::setAttributedText(const AttributedString& text) {
    // The attributed text must be in place first: editor_.setText calls the selection hook, from
    // which a control runs typingFollowsSelection, and that reads attributed_.
    attributed_ = text;
    editor_.setText(attributed_.utf16());
    textContentDidChange(TextChange::Layout);
}

void TextContentHolder::setPlaceholder(std::string_view placeholder) {
    TextAttributes a;
    a.font = font();
    a.foregroundColor = placeholderColor();
    setAttributedPlaceholder(AttributedString(placeholder, a));
}

void TextContentHolder::setAttributedPlaceholder(std::optional<AttributedString> placeholder) {
    placeholder_ = std::move(placeholder);
    textContentDidChange(TextChange::Look);
}

void TextContentHolder::setFont(const Font& font) {
    defaults_.font = font;
    typing_.font = font;
    TextAttributes a;
    a.font = font;
    attributed_.addAttributes(a, {0, attributed_.length()});
    textContentDidChange(TextChange::Layout);
}

void TextContentHolder::setTextColor(const Color& color) {
    defaults_.foregroundColor = color;
    typing_.foregroundColor = color;
    TextAttributes a;
    a.foregroundColor = color;
    attributed_.addAttributes(a, {0, attributed_.length()});
    textContentDidChange(TextChange::Look);
}

void TextContentHolder::setTextAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    textContentDidChange(TextChange::Look);
}

void TextContentHolder::typingFollowsSelection() {
    const TextRange s = editor_.selectedRange();
    // At the start of the text, what the control or its owner chose for the first character stays.
    if (attributed_.empty() || s.location == 0) return;
    typing_ = attributed_.attributesAt(s.location - 1);
    // Without this, text typed after an attachment would carry the attachment too.
    typing_.attachment.reset();
}

AttributedString TextContentHolder::styledPlaceholder(std::optional<TextAlignment> alignment) const {
    if (!placeholder_) return {};
    TextAttributes filled;
    filled.font = font();
    filled.foregroundColor = placeholderColor();
    if (alignment) {
        ParagraphStyle paragraph;
        paragraph.alignment = *alignment;
        TextAttributes a;
        a.paragraphStyle = paragraph;
        filled.merge(a);
    }
    // Read from the placeholder, written into its copy: changing attributes while enumerating the
    // same string would free the runs being read.
    AttributedString styled = *placeholder_;
    placeholder_->enumerateRuns([&](TextRange range, const TextAttributes& attributes) {
        // The control's values come first and the run's own go on top: a run that sets only a
        // colour keeps it and gains the font.
        TextAttributes merged = filled;
        merged.merge(attributes);
        styled.setAttributes(merged, range);
    });
    return styled;
}

}  // namespace kelvra
