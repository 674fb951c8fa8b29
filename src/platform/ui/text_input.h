#pragma once
// What the text controls share: the editing model behind TextField and TextView (text, selection,
// the user's edits through a should-change hook, keys, copy and paste, undo), the content with its
// setters (text, attributed text, placeholder, font, colour, alignment), grapheme boundaries, and
// the pasteboard.
//
// Positions and ranges are UTF-16 code units throughout, as the phone's text system counts them: an
// emoji outside the basic plane is 2 units, a flag 4, a family of four joined emoji 11. Deleting,
// moving the caret and selecting step over whole user-perceived characters (grapheme clusters), so
// no edit ever splits a surrogate pair or a joined emoji.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/attributed_string.h"
#include "platform/ui/responder.h"

namespace kelvra {

namespace text_input {
// The grapheme boundary before / after `position` (0 and the length at the ends).
std::size_t previousGraphemeBoundary(std::u16string_view text, std::size_t position);
std::size_t nextGraphemeBoundary(std::u16string_view text, std::size_t position);
// The start and end of the word around or before / after `position` (for Alt+arrow moves).
std::size_t previousWordBoundary(std::u16string_view text, std::size_t position);
std::size_t nextWordBoundary(std::u16string_view text, std::size_t position);
// `text` with `range` replaced by `replacement` in `attributes`.
AttributedString replacingCharacters(const AttributedString& text, TextRange range, std::u16string_view replacement,
                                     const TextAttributes& attributes);
}  // namespace text_input

// The general pasteboard. In-process by default; a host may connect the desktop clipboard with
// setBackend (both functions are called on the main thread).
class Pasteboard {
public:
    static Pasteboard& general();

    std::optional<std::string> string() const;
    void setString(std::string text);
    bool hasStrings() const { return string().has_value(); }
    // Increases with every write.
    int changeCount() const { return changeCount_; }

    using Reader = std::function<std::optional<std::string>()>;
    using Writer = std::function<void(const std::string&)>;
    // Empty functions bring the in-process store back.
    void setBackend(Reader reader, Writer writer);

private:
    std::optional<std::string> local_;
    Reader reader_;
    Writer writer_;
    int changeCount_ = 0;
};

// The keyboard's look and the return key: recorded for the screens that set them; the desktop
// keyboard types the same whatever they say.
enum class KeyboardType { Default, ASCIICapable, NumbersAndPunctuation, URL, NumberPad, PhonePad, NamePhonePad, EmailAddress,
                          DecimalPad, Twitter, WebSearch, ASCIICapableNumberPad };
enum class ReturnKeyType { Default, Go, Google, Join, Next, Route, Search, Send, Yahoo, Done, EmergencyCall, Continue };
enum class KeyboardAppearance { Default, Dark, Light };
enum class TextAutocapitalizationType { None, Words, Sentences, AllCharacters };
enum class TextAutocorrectionType { Default, No, Yes };

// The traits a text control records.
struct TextInputTraits {
    KeyboardType keyboardType = KeyboardType::Default;
    ReturnKeyType returnKeyType = ReturnKeyType::Default;
    KeyboardAppearance keyboardAppearance = KeyboardAppearance::Default;
    TextAutocapitalizationType autocapitalizationType = TextAutocapitalizationType::Sentences;
    TextAutocorrectionType autocorrectionType = TextAutocorrectionType::Default;
    bool secureTextEntry = false;
    bool enablesReturnKeyAutomatically = false;
};

// The recorded keyboard traits of a text control, with the accessors both text controls offer.
class TextInputTraitsHolder {
public:
    TextInputTraits& traits() { return traits_; }
    const TextInputTraits& traits() const { return traits_; }
    KeyboardType keyboardType() const { return traits_.keyboardType; }
    void setKeyboardType(KeyboardType type) { traits_.keyboardType = type; }
    ReturnKeyType returnKeyType() const { return traits_.returnKeyType; }
    void setReturnKeyType(ReturnKeyType type) { traits_.returnKeyType = type; }
    KeyboardAppearance keyboardAppearance() const { return traits_.keyboardAppearance; }
    void setKeyboardAppearance(KeyboardAppearance appearance) { traits_.keyboardAppearance = appearance; }
    void setAutocapitalizationType(TextAutocapitalizationType type) { traits_.autocapitalizationType = type; }
    void setAutocorrectionType(TextAutocorrectionType type) { traits_.autocorrectionType = type; }

protected:
    TextInputTraits traits_;
};

// The editing model: a UTF-16 text and a selection (a caret when empty).
class TextEditor {
public:
    // Asked before every edit by the user (typing, deleting, pasting, cutting, undo): the range to
    // replace and its replacement (UTF-8). False refuses the edit as a whole.
    std::function<bool(TextRange range, const std::string& replacement)> shouldChange;
    // An allowed edit, just before the text changes (the view mirrors it in its attributed text).
    std::function<void(TextRange range, std::u16string_view replacement)> willReplace;
    // After an edit by the user was applied.
    std::function<void()> didChange;
    // After the selection changed (by an edit, a key or a call).
    std::function<void()> didChangeSelection;
    // Return in a single-line editor; multi-line editors insert a line break instead.
    std::function<void()> didPressReturn;
    // Up / Down in a multi-line editor: the position one line above / below (nothing: the start / end).
    std::function<std::optional<std::size_t>(std::size_t position, bool up)> verticalMove;

    bool multiline = false;
    // Copy and cut are refused (a password field).
    bool secure = false;

    const std::u16string& text() const { return text_; }
    std::string string() const { return utf16ToUtf8(text_); }
    std::size_t length() const { return text_.size(); }
    // Replaces the text without asking (a program's change); the caret goes to the end; the undo
    // history is cleared.
    void setText(std::u16string text);

    TextRange selectedRange() const { return selection_; }
    // Clamped to the text; ends inside a grapheme move out to its boundaries.
    void setSelectedRange(TextRange range);
    std::string selectedText() const;

    // The user's edit of `range` (clamped) by `replacement`: asks shouldChange, applies it, puts the
    // caret after the replacement and calls didChange. Returns whether it was applied.
    bool replace(TextRange range, std::u16string_view replacement);
    bool insertText(std::string_view utf8);
    bool deleteBackward();
    bool deleteForward();
    bool copy();
    bool cut();
    bool paste();
    bool undo();
    void selectAll();

    // A key of the first responder's keyboard; true when used.
    bool handleKey(const KeyPress& event);

private:
    void moveTo(std::size_t position, bool extend);
    struct UndoStep {
        TextRange inserted;
        std::u16string removed;
    };
    std::u16string text_;
    TextRange selection_;
    // The end of the selection that moves with Shift+arrows.
    std::size_t anchor_ = 0;
    std::vector<UndoStep> undo_;
    bool undoing_ = false;
};

// The content of a text control and the setters both controls offer: the text with its attributes
// (mirrored by the editing model, whose user edits go into it with the typing attributes), the
// placeholder, the default attributes (font and colour) that plain text gets, the typing
// attributes (those of the character before the caret once the caret moves) and the alignment.
// The control hears of every change through textContentDidChange. Main thread only.
class TextContentHolder {
public:
    TextContentHolder(const TextContentHolder&) = delete;
    TextContentHolder& operator=(const TextContentHolder&) = delete;

    std::string text() const { return attributed_.string(); }
    // Plain text in the default attributes.
    void setText(std::string_view text);
    const AttributedString& attributedText() const { return attributed_; }
    // Replaces the text (a program's change: no delegate is asked); the caret goes to the end.
    void setAttributedText(const AttributedString& text);
    std::string placeholder() const { return placeholder_ ? placeholder_->string() : std::string(); }
    // A plain placeholder in the font of the text and the placeholder grey.
    void setPlaceholder(std::string_view placeholder);
    const std::optional<AttributedString>& attributedPlaceholder() const { return placeholder_; }
    void setAttributedPlaceholder(std::optional<AttributedString> placeholder);

    // Font and colour apply to the whole text, the defaults and the typing attributes.
    Font font() const { return defaults_.effectiveFont(); }
    void setFont(const Font& font);
    Color textColor() const { return defaults_.effectiveForegroundColor(); }
    void setTextColor(const Color& color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    const TextAttributes& typingAttributes() const { return typing_; }
    void setTypingAttributes(const TextAttributes& attributes) { typing_ = attributes; }

    bool isEditing() const { return editing_; }
    // In UTF-16 units; a caret when empty.
    TextRange selectedRange() const { return editor_.selectedRange(); }
    void setSelectedRange(TextRange range) { editor_.setSelectedRange(range); }
    // The user's insertion at the selection, as typed (goes through the delegate).
    bool insertText(std::string_view text) { return editor_.insertText(text); }
    bool deleteBackward() { return editor_.deleteBackward(); }
    TextEditor& editor() { return editor_; }

    // The grey of a placeholder's characters that have no colour of their own.
    static Color placeholderColor() { return Color(0.235, 0.235, 0.263, 0.3); }

protected:
    enum class TextChange {
        Layout,  // the text or its measure changed
        Look,    // only what it looks like (colour, alignment, placeholder)
    };
    // `font`: the default font (the default colour is black).
    explicit TextContentHolder(const Font& font);
    virtual ~TextContentHolder() = default;
    virtual void textContentDidChange(TextChange change) = 0;
    // Called by the control from its editor's selection hook: the typing attributes become those
    // of the character before the caret.
    void typingFollowsSelection();
    // The placeholder as drawn: the text's font and the placeholder grey, under an alignment when
    // one is given, under the placeholder's own attributes.
    AttributedString styledPlaceholder(std::optional<TextAlignment> alignment = std::nullopt) const;

    AttributedString attributed_;
    std::optional<AttributedString> placeholder_;
    TextAttributes defaults_;
    TextAttributes typing_;
    TextAlignment alignment_ = TextAlignment::Natural;
    TextEditor editor_;
    bool editing_ = false;
};

}  // namespace kelvra
