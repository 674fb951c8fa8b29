/*
 * Plays an on-screen keyboard that slides up from the bottom of a window and down again, and tells
 * listeners about it through notifications. Showing and hiding work out a begin and an end frame,
 * start the slide, post the "will" notifications at once and leave the "did" ones to a timer as
 * long as the slide. Both share the visible flag, the frame, a weak window and that one timer, and
 * they update the flag and frame before posting. The drawn view is optional and handles no
 * touches; notifications go out with or without it.
 */
#include "platform/ui/keyboard.h"

#include <cmath>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/timer.h"
#include "platform/graphics/attributed_string.h"
#include "platform/graphics/path.h"
#include "platform/ui/animation.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace kelvra {

namespace {

// The keyboard area: the suggestion bar, four rows of keys and, below, the home indicator's room.
class KeyboardAreaView : public View {
public:
    KeyboardAreaView() {
        setBackgroundColor(Color::fromHex(0xD1D4DA));
        setOpaque(true);
    }
    std::string debugName() const override { return "KeyboardView"; }

    void drawRect(const Rect&) override {
        GraphicsContext* c = currentGraphicsContext();
        if (!c) return;
        const Rect b = bounds();
        static const char* const rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
        // From 250 points up there is room for the suggestion bar: at 291 the keys start at 52 and
        // the fourth row spans 214 to 256. At 216 they start at 8 and that row ends at 212.
        const double suggestions = b.size.height >= 250 ? 44 : 0;
        const double gap = 6, rowGap = 12, rowHeight = 42, top = suggestions + 8;
        // Ten keys, nine gaps between them and one gap's worth of margin on each side fill the
        // width: 375 gives keys of 30.9. The shorter rows keep this key width and are centred.
        const double keyWidth = (b.size.width - gap * 11) / 10;
        TextAttributes attributes;
        attributes.font = Font::systemFont(20);
        attributes.foregroundColor = Color::blackColor();
        ParagraphStyle centred;
        centred.alignment = TextAlignment::Center;
        attributes.paragraphStyle = centred;
        auto key = [&](const Rect& r, const std::string& label, const Color& fill) {
            c->setFillColor(Color(0.53, 0.54, 0.56, 1));
            // The same shape one point lower, mostly covered by the key drawn next, leaves a thin
            // dark edge below it.
            c->fillPath(Path::roundedRect(Rect(r.origin.x, r.origin.y + 1, r.size.width, r.size.height), 5));
            c->setFillColor(fill);
            c->fillPath(Path::roundedRect(r, 5));
            if (label.empty()) return;
            TextAttributes a = attributes;
            // size() counts bytes, so the shift and delete symbols get the smaller font just like
            // the words.
            if (label.size() > 1) a.font = Font::systemFont(16);
            const AttributedString text(label, a);
            const double h = measureText(text, Size(r.size.width, kUnlimitedTextExtent)).size.height;
            c->drawText(text, Rect(r.origin.x, r.midY() - h / 2, r.size.width, h));
        };
        const Color light = Color::whiteColor();
        const Color dark = Color::fromHex(0xABB0BA);
        for (int row = 0; row < 3; ++row) {
            const std::string letters = rows[row];
            const double y = top + row * (rowHeight + rowGap);
            double x = (b.size.width - (letters.size() * keyWidth + (letters.size() - 1) * gap)) / 2;
            if (row == 2) {
                key(Rect(gap / 2 + 1, y, keyWidth * 1.3, rowHeight), "\u21E7", dark);
                key(Rect(b.size.width - gap / 2 - 1 - keyWidth * 1.3, y, keyWidth * 1.3, rowHeight), "\u232B", dark);
            }
            for (char letter : letters) {
                key(Rect(x, y, keyWidth, rowHeight), std::string(1, letter), light);
                x += keyWidth + gap;
            }
        }
        const double y = top + 3 * (rowHeight + rowGap);
        const double side = keyWidth * 2.4;
        key(Rect(gap / 2 + 1, y, side, rowHeight), "123", dark);
        key(Rect(gap / 2 + 1 + side + gap, y, b.size.width - 2 * (side + gap) - gap - 2, rowHeight), "space", light);
        key(Rect(b.size.width - gap / 2 - 1 - side, y, side, rowHeight), "return", dark);
    }
};

}  // namespace

nlohmann::json rectToJson(const Rect& r) {
    return {{"x", r.origin.x}, {"y", r.origin.y}, {"width", r.size.width}, {"height", r.size.height}};
}

// All four members must be present, numeric and finite, or there is no rectangle at all; negative
// values pass.
std::optional<Rect> rectFromJson(const nlohmann::json& v) {
    if (!v.is_object()) return std::nullopt;
    double parts[4];
    const char* const names[] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        auto it = v.find(names[i]);
        if (it == v.end() || !it->is_number()) return std::nullopt;
        parts[i] = it->get<double>();
        if (!std::isfinite(parts[i])) return std::nullopt;
    }
    return Rect(parts[0], parts[1], parts[2], parts[3]);
}

std::optional<Rect> keyboardFrameFromUserInfo(const nlohmann::json& userInfo, const std::string& key) {
    if (!userInfo.is_object()) return std::nullopt;
    auto it = userInfo.find(key);
    return it == userInfo.end() ? std::nullopt : rectFromJson(*it);
}

Keyboard& Keyboard::shared() {
    static Keyboard keyboard;
    return keyboard;
}

// Sorting the sides first makes the answer the same in both orientations: 375 by 812 gives 291,
// 375 by 667 gives 216.
double Keyboard::heightForScreen(Size screen) {
    const double shortSide = std::min(screen.width, screen.height);
    const double longSide = std::max(screen.width, screen.height);
    if (shortSide >= 768) return 264;
    if (longSide >= 812) return 291;
    return 216;
}

Window* Keyboard::window() const { return static_cast<Window*>(window_.lock().get()); }

void Keyboard::post(const std::string& name, const Rect& begin, const Rect& end) {
    nlohmann::json info = {{KeyboardNotification::FrameBeginKey, rectToJson(begin)},
                           {KeyboardNotification::FrameEndKey, rectToJson(end)},
                           {KeyboardNotification::AnimationDurationKey, kAnimationDuration},
                           {KeyboardNotification::AnimationCurveKey, kAnimationCurve},
                           {KeyboardNotification::IsLocalKey, true}};
    NotificationCenter::defaultCenter().post(name, std::move(info));
}

void Keyboard::scheduleDid(const std::string& changeName, const std::string& name, const Rect& begin, const Rect& end) {
    if (pending_) pending_->invalidate();
    // Besides the cancelled timer, the number stops a block that still runs late: it finds a newer
    // generation and posts nothing. A change overtaken within the slide's duration therefore never
    // gets its "did" notifications.
    const unsigned generation = ++generation_;
    pending_ = dispatchAfter(kAnimationDuration, MainQueue::shared(), [this, generation, changeName, name, begin, end] {
        if (generation != generation_) return;
        // Cleared before posting, so that a listener that shows or hides the keyboard can store
        // its own timer here without losing it.
        pending_.reset();
        post(changeName, begin, end);
        post(name, begin, end);
    });
}

void Keyboard::placeKeyboardView(Window& window, const Rect& from, const Rect& to, bool removeAtEnd) {
    if (!drawsKeyboardView_) return;
    if (!keyboardView_) keyboardView_ = View::create<KeyboardAreaView>();
    if (keyboardView_->superview() != &window) {
        // The start frame is set only when the view enters the window, and without animation, so
        // that just the slide is seen. A view already there, for instance halfway through hiding,
        // moves on from where it is.
        ViewAnimation::performWithoutAnimation([&] { keyboardView_->setFrame(from); });
        window.addSubview(keyboardView_);
    } else {
        window.bringSubviewToFront(keyboardView_.get());
    }
    std::weak_ptr<View> weak = keyboardView_;
    ViewAnimation::animate(kAnimationDuration, 0, AnimationOptions::withCurve(AnimationCurve::EaseOut),
                           [&] { keyboardView_->setFrame(to); },
                           [this, weak, removeAtEnd](bool finished) {
                               auto v = weak.lock();
                               // The keyboard may have been shown again during the slide down, so
                               // visible_ is checked at the end; otherwise the old hide would
                               // remove a view in use.
                               if (finished && removeAtEnd && v && !visible_) v->removeFromSuperview();
                           });
}

void Keyboard::show(Window& window) {
    const Rect b = window.bounds();
    const double h = heightForScreen(b.size);
    const Rect shown(0, b.size.height - h, b.size.width, h);
    const Rect below(0, b.size.height, b.size.width, h);
    const bool sameWindow = visible_ && this->window() == &window;
    const Rect begin = sameWindow ? frame_ : below;
    // This must come before the new window is stored, because hide() finds the old window through
    // window_ and slides the view down there.
    if (!sameWindow && visible_) hide();
    visible_ = true;
    frame_ = shown;
    window_ = window.sharedFromThis();
    if (!sameWindow || !keyboardView_ || keyboardView_->superview() != &window) placeKeyboardView(window, begin, shown, false);
    post(KeyboardNotification::WillChangeFrame, begin, shown);
    post(KeyboardNotification::WillShow, begin, shown);
    scheduleDid(KeyboardNotification::DidChangeFrame, KeyboardNotification::DidShow, begin, shown);
}

void Keyboard::hide() {
    if (!visible_) return;
    visible_ = false;
    const Rect begin = frame_;
    // The end frame lies one keyboard height lower: 521 becomes 812 for a height of 291.
    const Rect end(begin.origin.x, begin.origin.y + begin.size.height, begin.size.width, begin.size.height);
    frame_ = end;
    if (Window* w = window(); w && keyboardView_ && keyboardView_->superview() == w) {
        placeKeyboardView(*w, begin, end, true);
    }
    post(KeyboardNotification::WillChangeFrame, begin, end);
    post(KeyboardNotification::WillHide, begin, end);
    scheduleDid(KeyboardNotification::DidChangeFrame, KeyboardNotification::DidHide, begin, end);
}

// Turning drawing on adds nothing by itself; the view comes with the next show(). Turning it off
// leaves the visible flag and frame alone.
void Keyboard::setDrawsKeyboardView(bool draws) {
    drawsKeyboardView_ = draws;
    if (!draws && keyboardView_) {
        keyboardView_->removeFromSuperview();
        keyboardView_.reset();
    }
}

// Goes back to the hidden state without animation or notifications, and drops any "did"
// notifications still due. Whether the view is drawn stays as set.
void Keyboard::reset() {
    if (pending_) pending_->invalidate();
    pending_.reset();
    ++generation_;
    visible_ = false;
    frame_ = Rect();
    window_.reset();
    if (keyboardView_) keyboardView_->removeFromSuperview();
    keyboardView_.reset();
}

}  // namespace kelvra
