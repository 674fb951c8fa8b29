#include "platform/ui/responder.h"

#include <algorithm>
#include <memory>
#include <ostream>
#include <vector>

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

namespace {

// Whether the view and every view above it show and take touches.
bool reachable(const View& view) {
    for (const View* v = &view; v; v = v->superview()) {
        if (v->isHidden() || v->alpha() <= 0 || !v->isUserInteractionEnabled()) return false;
    }
    return true;
}

void collectTextResponders(View& view, std::vector<KeyResponder*>& out) {
    if (view.isHidden() || view.alpha() <= 0 || !view.isUserInteractionEnabled()) return;
    if (auto* responder = dynamic_cast<KeyResponder*>(&view); responder && responder->takesTextInput()) {
        out.push_back(responder);
    }
    for (const auto& child : view.subviews()) collectTextResponders(*child, out);
}

// The fields that Tab moves between on the screen of `from` (the window's subview holding it): the
// text-taking responders that show and take touches, in reading order (top to bottom, then left
// to right), `from` among them.
std::vector<KeyResponder*> keyViewLoop(KeyResponder& from) {
    View& view = from.responderView();
    Window* window = view.window();
    if (!window) return {};
    // The screen the responder is on: the window's child holding it (a presented screen lies in a
    // container of its own above the ones it covers).
    View* scope = &view;
    while (scope->superview() && scope->superview() != window) scope = scope->superview();
    std::vector<KeyResponder*> fields;
    collectTextResponders(*scope, fields);
    std::erase_if(fields, [&](KeyResponder* r) { return r != &from && !reachable(r->responderView()); });
    // Reading order: top to bottom, then left to right.
    auto origin = [](KeyResponder* r) {
        return r->responderView().convertRectToView(r->responderView().bounds(), nullptr).origin;
    };
    std::stable_sort(fields.begin(), fields.end(), [&](KeyResponder* a, KeyResponder* b) {
        const Point pa = origin(a);
        const Point pb = origin(b);
        if (pa.y != pb.y) return pa.y < pb.y;
        return pa.x < pb.x;
    });
    return fields;
}

// Makes the next field of the loop (the previous one when `backwards`) first responder, wrapping
// round; false when no other field takes the focus.
bool moveFocusToNextKeyView(KeyResponder& from, bool backwards) {
    const auto loop = keyViewLoop(from);
    const auto at = std::find(loop.begin(), loop.end(), &from);
    if (at == loop.end() || loop.size() < 2) return false;
    const auto n = static_cast<std::ptrdiff_t>(loop.size());
    std::ptrdiff_t index = at - loop.begin();
    // The next one that takes the focus, wrapping round; a field that refuses is passed over.
    for (std::ptrdiff_t step = 1; step < n; ++step) {
        index = ((backwards ? index - 1 : index + 1) % n + n) % n;
        if (loop[static_cast<std::size_t>(index)]->becomeFirstResponder()) return true;
    }
    return false;
}

}  // namespace

bool sendKeyPress(Window& window, const KeyPress& event) {
    KeyResponder* r = firstResponder(window);
    if (!r) return false;
    auto keep = r->responderView().sharedFromThis();
    if (r->handleKeyPress(event)) return true;
    // Tab and Shift+Tab that the responder does not use move between the fields of its screen.
    if (event.key == Key::Tab) return moveFocusToNextKeyView(*r, event.shift());
    return false;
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
