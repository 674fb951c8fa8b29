#pragma once
// The on-screen keyboard of the phone, as the desktop shows it: while a view that takes text is
// first responder (responder.h) a keyboard area of the phone's keyboard height covers the bottom of
// the window, and the keyboard notifications go out on NotificationCenter::defaultCenter() with the
// platform's names, so that screens lay themselves out around it as on the phone.
//
// Heights, in points, of the portrait keyboard with its suggestion bar; on phones with a home
// indicator they include the bottom safe area (34 points):
//     phone whose long side is 812 or more (375 x 812, 414 x 896): 291  (257 + 34)
//     other phones (320 x 568, 375 x 667, 414 x 736):              216
//     tablet (short side 768 or more):                             264
//
// Showing (a responder that takes text becomes first responder; also when the first responder
// changes while the keyboard is up): at once "UIKeyboardWillChangeFrameNotification" and
// "UIKeyboardWillShowNotification"; 0.25 s later (on the foundation's clock, main queue)
// "UIKeyboardDidChangeFrameNotification" and "UIKeyboardDidShowNotification".
// Hiding (no responder that takes text is left): "UIKeyboardWillChangeFrameNotification" and
// "UIKeyboardWillHideNotification" at once; the did-change-frame and did-hide ones 0.25 s later.
// A did-notification whose keyboard changed again meanwhile is not sent.
//
// userInfo of every keyboard notification (frames in window (= screen) coordinates):
//     "UIKeyboardFrameBeginUserInfoKey"        frame before the change {"x","y","width","height"}
//     "UIKeyboardFrameEndUserInfoKey"          frame after the change
//     "UIKeyboardAnimationDurationUserInfoKey" 0.25
//     "UIKeyboardAnimationCurveUserInfoKey"    7 (the keyboard's own curve)
//     "UIKeyboardIsLocalUserInfoKey"           true (the keyboard belongs to this application)
// Shown, the frame is (0, H − h, W, h) for a window of W x H; hidden it is (0, H, W, h): below the
// screen with its full height.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/geometry/geometry.h"

namespace kelvra {

class View;
class Window;
class Timer;

namespace KeyboardNotification {
inline const std::string WillShow = "UIKeyboardWillShowNotification";
inline const std::string DidShow = "UIKeyboardDidShowNotification";
inline const std::string WillHide = "UIKeyboardWillHideNotification";
inline const std::string DidHide = "UIKeyboardDidHideNotification";
inline const std::string WillChangeFrame = "UIKeyboardWillChangeFrameNotification";
inline const std::string DidChangeFrame = "UIKeyboardDidChangeFrameNotification";
inline const std::string FrameBeginKey = "UIKeyboardFrameBeginUserInfoKey";
inline const std::string FrameEndKey = "UIKeyboardFrameEndUserInfoKey";
inline const std::string AnimationDurationKey = "UIKeyboardAnimationDurationUserInfoKey";
inline const std::string AnimationCurveKey = "UIKeyboardAnimationCurveUserInfoKey";
inline const std::string IsLocalKey = "UIKeyboardIsLocalUserInfoKey";
}  // namespace KeyboardNotification

// A rectangle as the keyboard notifications carry it, and back (nothing when absent or malformed).
nlohmann::json rectToJson(const Rect& rect);
std::optional<Rect> rectFromJson(const nlohmann::json& value);
// The frame under `key` of a notification's userInfo.
std::optional<Rect> keyboardFrameFromUserInfo(const nlohmann::json& userInfo, const std::string& key);

class Keyboard {
public:
    static constexpr double kAnimationDuration = 0.25;
    static constexpr int kAnimationCurve = 7;

    // Main thread only.
    static Keyboard& shared();

    // The keyboard height for a screen of that size in points (see above).
    static double heightForScreen(Size screen);

    bool isVisible() const { return visible_; }
    // The frame the keyboard has, or goes to (window coordinates); empty before it was ever shown.
    Rect frame() const { return frame_; }
    // The window the keyboard shows (or last showed) in.
    Window* window() const;

    // Called by the first responder machinery; shows in `window`, or moves there.
    void show(Window& window);
    void hide();

    // The keyboard area drawn over the bottom of the window (a grey panel with keys) while shown; on
    // by default. A host that draws its own may switch it off.
    bool drawsKeyboardView() const { return drawsKeyboardView_; }
    void setDrawsKeyboardView(bool draws);
    // The area's view while shown (or while it slides out), else nullptr.
    View* keyboardView() const { return keyboardView_.get(); }

    // Forgets everything without notifications (tests).
    void reset();

private:
    Keyboard() = default;
    void post(const std::string& name, const Rect& begin, const Rect& end);
    void scheduleDid(const std::string& changeName, const std::string& name, const Rect& begin, const Rect& end);
    void placeKeyboardView(Window& window, const Rect& from, const Rect& to, bool removeAtEnd);

    bool visible_ = false;
    Rect frame_;
    std::weak_ptr<View> window_;
    bool drawsKeyboardView_ = true;
    std::shared_ptr<View> keyboardView_;
    std::shared_ptr<Timer> pending_;
    unsigned generation_ = 0;
};

}  // namespace kelvra
