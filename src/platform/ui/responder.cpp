#include "platform/ui/responder.h"

#include <memory>
#include <ostream>

#include "platform/ui/keyboard.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace kelvra {

namespace {

// The first responder: held weakly through its view, so that a view that goes away leaves none.
struct FirstResponderState {
    std::weak_ptr<View> view;
    KeyResponder* responder = nullptr;
    bool changing = false;
};

FirstResponderState& state() {
    static FirstResponderState s;
    return s;
}

KeyResponder* alive() {
    FirstResponderState& s = state();
    if (s.responder && s.view.expired()) {
        s.responder = nullptr;
        s.view.reset();
    }
    return s.responder;
}

// Shows or hides the keyboard for the responder now in charge.
void updateKeyboard(KeyResponder* current) {
    if (current && current->takesTextInput()) {
        if (Window* w = current->responderView().window()) Keyboard::shared().show(*w);
    } else {
        Keyboard::shared().hide();
    }
}

}  // namespace

KeyResponder::~KeyResponder() {
    FirstResponderState& s = state();
    if (s.responder == this) {
        s.responder = nullptr;
        s.view.reset();
        if (!s.changing) Keyboard::shared().hide();
    }
}

bool KeyResponder::isFirstResponder() const { return alive() == this; }

bool KeyResponder::becomeFirstResponder() {
    FirstResponderState& s = state();
    if (alive() == this) return true;
    View& view = responderView();
    if (!view.window() || !canBecomeFirstResponder()) return false;
    auto keep = view.sharedFromThis();
    if (KeyResponder* previous = alive()) {
        auto keepPrevious = previous->responderView().sharedFromThis();
        if (!previous->canResignFirstResponder()) return false;
        s.changing = true;
        s.responder = nullptr;
        s.view.reset();
        previous->didResignFirstResponder();
        s.changing = false;
    }
    s.responder = this;
    s.view = keep;
    didBecomeFirstResponder();
    updateKeyboard(alive());
    return true;
}

bool KeyResponder::resignFirstResponder() {
    FirstResponderState& s = state();
    if (alive() != this) return true;
    if (!canResignFirstResponder()) return false;
    auto keep = responderView().sharedFromThis();
    s.responder = nullptr;
    s.view.reset();
    didResignFirstResponder();
    updateKeyboard(alive());
    return true;
}

KeyResponder* currentFirstResponder() { return alive(); }

KeyResponder* firstResponder(const Window& window) {
    KeyResponder* r = alive();
    return r && r->responderView().window() == &window ? r : nullptr;
}

bool sendKeyPress(Window& window, const KeyPress& event) {
    KeyResponder* r = firstResponder(window);
    if (!r) return false;
    auto keep = r->responderView().sharedFromThis();
    return r->handleKeyPress(event);
}

bool endEditing(View& view, bool force) {
    KeyResponder* r = alive();
    if (!r) return true;
    View& rv = r->responderView();
    if (&rv != &view && !rv.isDescendantOf(&view)) return true;
    if (r->resignFirstResponder()) return true;
    if (!force) return false;
    FirstResponderState& s = state();
    auto keep = rv.sharedFromThis();
    s.responder = nullptr;
    s.view.reset();
    r->didResignFirstResponder();
    updateKeyboard(alive());
    return true;
}

std::ostream& operator<<(std::ostream& os, Key key) {
    static const char* const names[] = {"Characters", "Backspace", "DeleteForward", "Left", "Right", "Up",
                                        "Down",       "Home",      "End",           "Return", "Tab", "Escape",
                                        "SelectAll",  "Copy",      "Cut",           "Paste", "Undo"};
    return os << names[static_cast<int>(key)];
}

std::ostream& operator<<(std::ostream& os, const KeyPress& event) {
    os << "KeyPress(" << event.key;
    if (event.key == Key::Characters) os << " \"" << event.text << "\"";
    if (event.modifiers) os << " modifiers " << event.modifiers;
    return os << ")";
}

}  // namespace kelvra
