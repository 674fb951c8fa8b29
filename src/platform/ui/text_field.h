#pragma once
// A one-line text field: text or attributed text, placeholder, border styles, the insets of its
// text area (override textRectForBounds / editingRectForBounds), and editing from the desktop
// keyboard while it is first responder: caret and selection, typing, deleting, copy, cut, paste and
// undo (text_input.h), every user edit asked of the delegate with its UTF-16 range first.
//
// Editing, in order: becomeFirstResponder (also a tap) asks textFieldShouldBeginEditing; then the
// field is editing, its typing attributes become the default text attributes, the delegate hears
// textFieldDidBeginEditing, the control sends EditingDidBegin and
// "UITextFieldTextDidBeginEditingNotification" is posted. Each edit: shouldChangeCharactersInRange
// (false keeps the text as it is), the change, EditingChanged and
// "UITextFieldTextDidChangeNotification". Return: textFieldShouldReturn, then, when it agrees and
// an action listens for EditingDidEndOnExit, that event and the end of editing. Resigning asks
// textFieldShouldEndEditing; then textFieldDidEndEditing, EditingDidEnd and
// "UITextFieldTextDidEndEditingNotification". Notifications carry the field as their object.

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/attributed_string.h"
#include "platform/graphics/font.h"
#include "platform/graphics/image.h"
#include "platform/ui/control.h"
#include "platform/ui/responder.h"
#include "platform/ui/text_input.h"

namespace kelvra {

class TextField;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) {}
    // `range` in UTF-16 units of the current text; `replacement` in UTF-8 (empty when deleting).
    virtual bool shouldChangeCharactersInRange(TextField&, TextRange /*range*/, const std::string& /*replacement*/) {
        return true;
    }
    virtual bool textFieldShouldClear(TextField&) { return true; }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

namespace TextFieldNotification {
inline const std::string DidBeginEditing = "UITextFieldTextDidBeginEditingNotification";
inline const std::string DidChange = "UITextFieldTextDidChangeNotification";
inline const std::string DidEndEditing = "UITextFieldTextDidEndEditingNotification";
}  // namespace TextFieldNotification

enum class TextBorderStyle { None, Line, Bezel, RoundedRect };
enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };

// Content (text, attributed text, placeholder, font, colour, alignment, typing attributes) and the
// editing calls come from TextContentHolder (text_input.h); the default font is the system font of
// 17 points. The typing attributes become the defaults when editing begins.
class TextField : public Control, public KeyResponder, public TextInputTraitsHolder, public TextContentHolder {
public:
    TextField();
    explicit TextField(const Rect& frame);
    ~TextField() override;

    // --- Look.
    const TextAttributes& defaultTextAttributes() const { return defaults_; }
    // Replaces the defaults and applies them to the whole text.
    void setDefaultTextAttributes(const TextAttributes& attributes);
    TextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(TextBorderStyle style);
    TextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
    void setClearButtonMode(TextFieldViewMode mode);
    // The clear button's picture, drawn in the tint colour (nothing: the grey round default).
    const std::optional<Image>& clearButtonImage() const { return clearButtonImage_; }
    void setClearButtonImage(std::optional<Image> image);
    bool clearsOnBeginEditing() const { return clearsOnBeginEditing_; }
    void setClearsOnBeginEditing(bool clears) { clearsOnBeginEditing_ = clears; }

    // --- Keyboard traits (recorded).
    bool isSecureTextEntry() const { return traits_.secureTextEntry; }
    void setSecureTextEntry(bool secure);

    // --- Editing.
    void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }

    // --- Geometry (override to inset the text).
    virtual Rect borderRectForBounds(const Rect& bounds) const;
    virtual Rect textRectForBounds(const Rect& bounds) const;
    virtual Rect placeholderRectForBounds(const Rect& bounds) const;
    virtual Rect editingRectForBounds(const Rect& bounds) const;
    virtual Rect clearButtonRectForBounds(const Rect& bounds) const;
    // The caret's rectangle for a position, in bounds coordinates (while laid out as now).
    Rect caretRectForPosition(std::size_t position) const;

    Size sizeThatFits(Size size) const override;
    void drawRect(const Rect& rect) override;
    std::string debugName() const override { return "TextField"; }

    // --- KeyResponder.
    bool canBecomeFirstResponder() override;
    bool canResignFirstResponder() override;
    bool handleKeyPress(const KeyPress& event) override;
    View& responderView() override { return *this; }

    void setEnabled(bool enabled) override;
    void endTracking(const Touch* touch, const Event* event) override;
    void willMoveToWindow(Window* window) override;
    void tintColorDidChange() override { setNeedsDisplay(); }

protected:
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;
    void textContentDidChange(TextChange change) override;

private:
    void setUp();
    void contentChanged();
    void userChanged();
    void pressReturn();
    bool clearButtonShown() const;
    AttributedString displayText() const;
    std::size_t displayPosition(std::size_t position) const;
    double lineHeight() const;
    void scrollToCaret(const Rect& textRect) const;

    TextBorderStyle borderStyle_ = TextBorderStyle::None;
    TextFieldViewMode clearButtonMode_ = TextFieldViewMode::Never;
    std::optional<Image> clearButtonImage_;
    bool clearsOnBeginEditing_ = false;
    std::weak_ptr<TextFieldDelegate> delegate_;
    mutable double scrollX_ = 0;
};

}  // namespace kelvra
