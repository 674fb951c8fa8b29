/*
 * Answers each question about the screen from a value set by hand if there is one, otherwise from
 * the current device profile, read afresh at every call. Pixel size, insets and status bar are
 * derived from these answers, so a size set by hand also changes the default insets.
 */
#include "platform/ui/screen.h"

#include <algorithm>

#include "platform/foundation/device_profile.h"

namespace kelvra {

Screen& Screen::mainScreen() {
    // Never deleted, so it stays usable while other static objects are destroyed at exit.
    static Screen* screen = new Screen();
    return *screen;
}

Rect Screen::bounds() const {
    if (size_) return Rect(Point(), *size_);
    const DeviceProfile p = DeviceProfile::current();
    return Rect(0, 0, p.screenWidth, p.screenHeight);
}

double Screen::scale() const { return scale_ ? *scale_ : DeviceProfile::current().scale; }

Rect Screen::nativeBounds() const {
    const Rect b = bounds();
    return Rect(0, 0, b.size.width * scale(), b.size.height * scale());
}

EdgeInsets Screen::safeAreaInsetsFor(Size size, bool isPad) {
    // Using the longer side makes 375 x 812 and 812 x 375 give the same insets.
    const double longSide = std::max(size.width, size.height);
    if (isPad) return longSide >= 1194 ? EdgeInsets(24, 0, 20, 0) : EdgeInsets(20, 0, 0, 0);
    return longSide >= 812 ? EdgeInsets(44, 0, 34, 0) : EdgeInsets(20, 0, 0, 0);
}

EdgeInsets Screen::safeAreaInsets() const {
    if (insets_) return *insets_;
    return safeAreaInsetsFor(bounds().size, DeviceProfile::current().isPad());
}

Rect Screen::statusBarFrame() const { return Rect(0, 0, bounds().size.width, safeAreaInsets().top); }

void Screen::setBounds(std::optional<Size> size) { size_ = size; }
void Screen::setScale(std::optional<double> scale) { scale_ = scale; }
void Screen::setSafeAreaInsets(std::optional<EdgeInsets> insets) { insets_ = insets; }

void Screen::reset() {
    size_.reset();
    scale_.reset();
    insets_.reset();
}

}  // namespace kelvra
