#pragma once
// The screen the program shows on: its size in points, pixels per point and the insets of its
// unsafe edges (status bar, rounded corners, home indicator). It follows the device profile in
// force (DeviceProfile::current(), which the desktop host sets from its window size and tests
// install), unless a host or test sets values of its own. Main thread only.

#include <optional>

#include "platform/geometry/geometry.h"

namespace kelvra {

class Screen {
public:
    static Screen& mainScreen();

    // (0, 0, width, height) in points, portrait.
    Rect bounds() const;
    // Pixels per point.
    double scale() const;
    // The screen in pixels.
    Rect nativeBounds() const;
    // The unsafe edges: on a phone with a screen 812 points or taller, 44 on top and 34 at the
    // bottom; on other phones 20 on top (the status bar); on a tablet 24 on top and 20 at the
    // bottom when its long side is 1194 points or more, else 20 on top.
    EdgeInsets safeAreaInsets() const;
    // The status bar: the full width, as tall as the top inset.
    Rect statusBarFrame() const;

    // Settings of a host or a test; nothing goes back to the device profile.
    void setBounds(std::optional<Size> size);
    void setScale(std::optional<double> scale);
    void setSafeAreaInsets(std::optional<EdgeInsets> insets);
    void reset();

    // The insets the device profile's kind of screen has (see safeAreaInsets).
    static EdgeInsets safeAreaInsetsFor(Size screenSize, bool isPad);

private:
    Screen() = default;
    std::optional<Size> size_;
    std::optional<double> scale_;
    std::optional<EdgeInsets> insets_;
};

}  // namespace kelvra
