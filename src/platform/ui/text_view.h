#pragma once
// A multi-line text area: text or attributed text wrapped to its width inside the text container
// inset (8 points above and below) and the line fragment padding (5 points each side), scrolled
// vertically to keep the caret in view, editable from the desktop keyboard while first responder
// (text_input.h): Return inserts a line break, Up and Down move a line. Every user edit is asked
// of the delegate's shouldChangeTextInRange with its UTF-16 range first; a refused edit leaves the
// text untouched.
//
// Beyond the phone's view it has a placeholder: an attributed text drawn in the text area while
// the text is empty.
//
// Editing, in order: becomeFirstResponder (also a tap) asks textViewShouldBeginEditing; then
// textViewDidBeginEditing and "UITextViewTextDidBeginEditingNotification". Each edit:
// shouldChangeTextInRange, the change, textViewDidChange and "UITextViewTextDidChangeNotification".
// Resigning asks textViewShouldEndEditing; then textViewDidEndEditing and
// "UITextViewTextDidEndEditingNotification".

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/attributed_string.h"
#include "platform/ui/responder.h"
#include "platform/ui/text_input.h"
#include "platform/ui/view.h"

namespace kelvra {

class TextView;

class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) {}
    virtual bool textViewShouldEndEditing(TextView&) { return true; }
    virtual void textViewDidEndEditing(TextView&) {}
    // `range` in UTF-16 units of the current text; `replacement` in UTF-8 (empty when deleting).
    virtual bool shouldChangeTextInRange(TextView&, TextRange /*range*/, const std::string& /*replacement*/) { return true; }
    virtual void textViewDidChange(TextView&) {}
    virtual void textViewDidChangeSelection(TextView&) {}
};

namespace TextViewNotification {
inline const std::string DidBeginEditing = "UITextViewTextDidBeginEditingNotification";
inline const std::string DidChange = "UITextViewTextDidChangeNotification";
inline const std::string DidEndEditing = "UITextViewTextDidEndEditingNotification";
}  // namespace TextViewNotification

class TextView : public View, public KeyResponder, public TextInputTraitsHolder {
public:
    TextView();
    explicit TextView(const Rect& frame);
    ~TextView() override;

    std::string text() const { return content_.string(); }
    void setText(std::string_view text);
    const AttributedString& attributedText() const { return content_; }
    void setAttributedText(const AttributedString& text);

    // The font and colour of the whole text (the system font of 12 points, black, by default).
    Font font() const { return defaults_.effectiveFont(); }
    void setFont(const Font& font);
    Color textColor() const { return defaults_.effectiveForegroundColor(); }
    void setTextColor(const Color& color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    const TextAttributes& typingAttributes() const { return typing_; }
    void setTypingAttributes(const TextAttributes& attributes) { typing_ = attributes; }
    EdgeInsets textContainerInset() const { return inset_; }
    void setTextContainerInset(const EdgeInsets& inset);
    double lineFragmentPadding() const { return padding_; }
    void setLineFragmentPadding(double padding);

    const std::optional<AttributedString>& attributedPlaceholder() const { return placeholder_; }
    void setAttributedPlaceholder(std::optional<AttributedString> placeholder);

    bool isEditable() const { return editable_; }
    void setEditable(bool editable);
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool selectable) { selectable_ = selectable; }


    void setDelegate(std::weak_ptr<TextViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }
    bool isEditing() const { return editing_; }
    TextRange selectedRange() const { return editor_.selectedRange(); }
    void setSelectedRange(TextRange range) { editor_.setSelectedRange(range); }
    bool insertText(std::string_view text) { return editor_.insertText(text); }
    bool deleteBackward() { return editor_.deleteBackward(); }
    TextEditor& editor() { return editor_; }

    // Vertical scrolling of the text inside the view.
    double contentOffsetY() const { return offsetY_; }
    void setContentOffsetY(double offset);
    // The text's height with the insets.
    double contentHeight() const;
    // The caret's rectangle for a position, in bounds coordinates.
    Rect caretRectForPosition(std::size_t position) const;
    void scrollRangeToVisible(TextRange range);

    Size sizeThatFits(Size size) const override;
    void drawRect(const Rect& rect) override;
    std::string debugName() const override { return "TextView"; }

    bool canBecomeFirstResponder() override;
    bool canResignFirstResponder() override;
    bool handleKeyPress(const KeyPress& event) override;
    View& responderView() override { return *this; }

    void touchesEnded(const TouchSet& touches, const Event* event) override;
    void willMoveToWindow(Window* window) override;
    void tintColorDidChange() override { setNeedsDisplay(); }

protected:
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;

private:
    void setUp();
    void contentChanged();
    double layoutWidth() const;
    AttributedString shownText() const;

    AttributedString content_;
    std::optional<AttributedString> placeholder_;
    TextAttributes defaults_;
    TextAttributes typing_;
    TextAlignment alignment_ = TextAlignment::Natural;
    EdgeInsets inset_{8, 0, 8, 0};
    double padding_ = 5;
    bool editable_ = true;
    bool selectable_ = true;
    std::weak_ptr<TextViewDelegate> delegate_;
    TextEditor editor_;
    bool editing_ = false;
    double offsetY_ = 0;
};

}  // namespace kelvra
