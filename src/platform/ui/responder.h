#pragma once
// Keyboard input and the first responder.
//
// One view at a time is the first responder: the view that receives the keys typed. A view takes
// part by deriving from KeyResponder beside View (TextField and TextView do) and is made first
// responder with becomeFirstResponder() while it is in a window; resignFirstResponder() gives it
// up. A view that leaves its window gives it up too. When the new first responder takes text
// (takesTextInput), the on-screen keyboard shows (keyboard.h); when none does any more, it hides.
//
// What a host does (main thread), for each key press of the desktop keyboard:
//     kelvra::sendKeyPress(*window, event);   // returns whether the first responder used it
// with the event made from the desktop's key:
//     Backspace            -> KeyPress::press(Key::Backspace)
//     Delete               -> KeyPress::press(Key::DeleteForward)
//     Left/Right/Up/Down   -> KeyPress::press(Key::Left/Right/Up/Down, modifiers)   (Shift extends the selection)
//     Home/End             -> KeyPress::press(Key::Home/End, modifiers)
//     Return/Enter         -> KeyPress::press(Key::Return)
//     Tab, Shift+Tab       -> KeyPress::press(Key::Tab, modifiers)   (Qt's Backtab is Tab with Shift)
//     Escape               -> KeyPress::press(Key::Escape)
//     Ctrl+A/C/X/V/Z (and Cmd on a Mac keyboard)
//                          -> KeyPress::press(Key::SelectAll/Copy/Cut/Paste/Undo)
//     any other key with text (also text committed by an input method)
//                          -> KeyPress::characters(utf8Text)
// Keys without a first responder, or that it does not use, return false (the host may then use them
// itself). The pasteboard that Copy and Paste use is Pasteboard::general() (text_input.h).

#include <cstdint>
#include <iosfwd>
#include <string>

namespace kelvra {

class View;
class Window;

enum class Key {
    Characters,  // text typed: `text` holds it (UTF-8)
    Backspace,
    DeleteForward,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    Return,
    Tab,
    Escape,
    SelectAll,
    Copy,
    Cut,
    Paste,
    Undo,
};

namespace KeyModifier {
constexpr unsigned None = 0;
constexpr unsigned Shift = 1u << 0;
constexpr unsigned Command = 1u << 1;  // Ctrl on the desktop
constexpr unsigned Alternate = 1u << 2;
}  // namespace KeyModifier

struct KeyPress {
    Key key = Key::Characters;
    std::string text;
    unsigned modifiers = KeyModifier::None;

    static KeyPress characters(std::string text) { return {Key::Characters, std::move(text), KeyModifier::None}; }
    static KeyPress press(Key key, unsigned modifiers = KeyModifier::None) { return {key, {}, modifiers}; }
    bool shift() const { return (modifiers & KeyModifier::Shift) != 0; }

    friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

std::ostream& operator<<(std::ostream& os, Key key);
std::ostream& operator<<(std::ostream& os, const KeyPress& event);

// The part of a view that can hold the keyboard. Derive from it beside View (or a subclass):
//     class TextField : public Control, public KeyResponder { View& responderView() override { return *this; } ... };
class KeyResponder {
public:
    virtual ~KeyResponder();

    // Whether the view may become first responder now (asked by becomeFirstResponder).
    virtual bool canBecomeFirstResponder() { return true; }
    // Whether it may give it up now (asked by resignFirstResponder; a refusal keeps it).
    virtual bool canResignFirstResponder() { return true; }
    // Whether it takes text, so that the keyboard shows while it is first responder.
    virtual bool takesTextInput() const { return true; }

    // Becomes first responder: false when the view is not in a window, refuses, or the current
    // first responder refuses to resign. True when it already is.
    bool becomeFirstResponder();
    // Gives it up: false when it refuses; true when it was not first responder.
    bool resignFirstResponder();
    bool isFirstResponder() const;

    // A key for the first responder; true when used.
    virtual bool handleKeyPress(const KeyPress& event) = 0;

    virtual View& responderView() = 0;
    const View& responderView() const { return const_cast<KeyResponder*>(this)->responderView(); }

protected:
    friend bool endEditing(View& view, bool force);
    // After the change (the responder is already, or no longer, first responder).
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}
};

// The current first responder, when it is in `window` (nullptr otherwise).
KeyResponder* firstResponder(const Window& window);
// The current first responder anywhere.
KeyResponder* currentFirstResponder();
// Gives a key to the first responder of the window (see the host's part above). A Tab that the
// responder does not use moves the focus to the next field of its screen in reading order (top to
// bottom, then left to right; Shift+Tab backwards, round the ends), passing over fields that are
// hidden or take no touches.
bool sendKeyPress(Window& window, const KeyPress& event);
// Resigns the first responder when it is `view` or lies inside it. With `force` it is removed even
// when it refuses. Returns whether no first responder is left inside the view.
bool endEditing(View& view, bool force);

}  // namespace kelvra
