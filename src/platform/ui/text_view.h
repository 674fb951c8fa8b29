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
// Content (text, attributed text, placeholder, font, colour, alignment, typing attributes) and the
// editing calls come from TextContentHolder (text_input.h); the default font is the system font of
// 12 points.
//
// Scrolling: when editing begins and while it goes on, the text scrolls to keep the caret in view,
// and a change of size keeps it there. At rest (not editing) the text shows from its top: a
// program's change of the text, its font or the view's size puts the offset back to 0.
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

class TextView : public View, public KeyResponder, public TextInputTraitsHolder, public TextContentHolder {
public:
    TextView();
    explicit TextView(const Rect& frame);
    ~TextView() override;

    EdgeInsets textContainerInset() const { return inset_; }
    void setTextContainerInset(const EdgeInsets& inset);
    double lineFragmentPadding() const { return padding_; }
    void setLineFragmentPadding(double padding);

    bool isEditable() const { return editable_; }
    void setEditable(bool editable);
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool selectable) { selectable_ = selectable; }


    void setDelegate(std::weak_ptr<TextViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }

    // Vertical scrolling of the text inside the view.
    double contentOffsetY() const { return offsetY_; }
    void setContentOffsetY(double offset);
    // The text's height with the insets.
    double contentHeight() const;
    // The caret's rectangle for a position, in bounds coordinates.
    Rect caretRectForPosition(std::size_t position) const;
    void scrollRangeToVisible(TextRange range);

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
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
    void textContentDidChange(TextChange change) override;

private:
    void setUp();
    void contentChanged();
    // The offset for a change of the text or the size: the caret in view while editing, else the top.
    void settleOffset();
    double layoutWidth() const;
    AttributedString shownText() const;

    EdgeInsets inset_{8, 0, 8, 0};
    double padding_ = 5;
    bool editable_ = true;
    bool selectable_ = true;
    std::weak_ptr<TextViewDelegate> delegate_;
    double offsetY_ = 0;
    // The size the offset was last settled for.
    Size laidOutSize_;
};

}  // namespace kelvra
