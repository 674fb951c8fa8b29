#pragma once
// The application theme: one instance per process with the layout metrics that every preset and
// cell uses, computed once from the device kind and the screen size, and the colour theme in use.
//
// The colour theme is chosen at creation from the stored choice (user default
// "KLVColorThemeTypeUDKey": 0 the main theme, 1 the light theme; anything else reads as 0) and
// changed only by setLightColorThemeEnabled, on the main thread. Presets read the theme when they
// run, so whatever was built before a switch keeps the old colours until it is built again; the
// notification "KLVAppColorThemeDidChangeNotification" is the cue.

#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>

#include "app/styles/color_theme.h"
#include "platform/foundation/device_profile.h"
#include "platform/geometry/geometry.h"
#include "platform/graphics/font.h"

namespace kelvra {

class UserDefaults;

inline constexpr const char* kKLVColorThemeTypeUDKey = "KLVColorThemeTypeUDKey";
inline constexpr const char* kKLVAppColorThemeDidChangeNotification = "KLVAppColorThemeDidChangeNotification";

class KLVAppTheme {
public:
    // The three base gaps of a screen.
    struct BaseGaps {
        double topPadding;      // T
        double screenPadding;   // P, left and right
        double reportsGap;      // G
    };
    // A device that is not a phone: 12 each. A phone of longer side L: T = P = 8 when L < 568,
    // else 12; G = 8 when L <= 568, else 12.
    static BaseGaps baseGapsForDevice(const DeviceProfile& device);

    // The one instance, made on the first request (exactly once, from any thread) for the device
    // profile in force and the standard user defaults.
    static std::shared_ptr<KLVAppTheme> defaultTheme();
    // The colour theme of defaultTheme().
    static std::shared_ptr<const KLVColorTheme> colorTheme();
    // On the main thread, whether or not the theme changes: makes the light (true) or the main
    // theme current, stores 1 or 0 under "KLVColorThemeTypeUDKey" in the standard user defaults,
    // drops the shared compact spot-row styles and the wind-arrow images, and posts
    // "KLVAppColorThemeDidChangeNotification" (no object, no user info) synchronously.
    static void setLightColorThemeEnabled(bool enabled);
    // Forgets the instance, so that the next request makes a new one as a new start of the
    // program would (for tests and the style dump, which change the device profile).
    static void resetDefaultTheme();

    KLVAppTheme(const DeviceProfile& device, const UserDefaults& defaults);

    std::shared_ptr<const KLVColorTheme> currentColorTheme() const;
    void setCurrentColorTheme(std::shared_ptr<const KLVColorTheme> theme);

    double screenRightPadding() const { return screenRightPadding_; }
    double screenLeftPadding() const { return screenLeftPadding_; }
    double contentTopPadding() const { return contentTopPadding_; }
    double contentBottomPadding() const { return contentBottomPadding_; }
    double topPadding() const { return topPadding_; }
    double verticalGap1() const { return verticalGap1_; }
    double verticalGap2() const { return verticalGap2_; }
    double verticalGap3() const { return verticalGap3_; }
    double verticalGap4() const { return verticalGap4_; }
    double horizontalGap1() const { return horizontalGap1_; }
    double horizontalGap2() const { return horizontalGap2_; }
    double reportsBaseVerticalGap() const { return reportsBaseVerticalGap_; }
    double contentCornerRadius() const { return contentCornerRadius_; }
    const ColorRef& mainBgColor() const { return mainBgColor_; }
    const std::optional<Font>& buttonTitleFont1() const { return buttonTitleFont1_; }
    const EdgeInsets& elementInsets() const { return elementInsets_; }
    const EdgeInsets& elementHalfInsets() const { return elementHalfInsets_; }
    const EdgeInsets& elementDoubleInsets() const { return elementDoubleInsets_; }
    const EdgeInsets& elementDoubleHorizontalInsets() const { return elementDoubleHorizontalInsets_; }
    const EdgeInsets& elementOnlyHorizontalInsets() const { return elementOnlyHorizontalInsets_; }
    const EdgeInsets& elementWithoutButtonInsets() const { return elementWithoutButtonInsets_; }

private:
    double screenRightPadding_;
    double screenLeftPadding_;
    double contentTopPadding_;
    double contentBottomPadding_;
    double topPadding_;
    double verticalGap1_;
    double verticalGap2_;
    double verticalGap3_;
    double verticalGap4_;
    double horizontalGap1_;
    double horizontalGap2_;
    double reportsBaseVerticalGap_;
    double contentCornerRadius_;
    ColorRef mainBgColor_;
    std::optional<Font> buttonTitleFont1_;
    EdgeInsets elementInsets_;
    EdgeInsets elementHalfInsets_;
    EdgeInsets elementDoubleInsets_;
    EdgeInsets elementDoubleHorizontalInsets_;
    EdgeInsets elementOnlyHorizontalInsets_;
    EdgeInsets elementWithoutButtonInsets_;

    mutable std::mutex colorThemeMutex_;
    std::shared_ptr<const KLVColorTheme> colorTheme_;
};

// The metrics, one per line, indented by two blanks.
std::ostream& operator<<(std::ostream& os, const KLVAppTheme& theme);

}  // namespace kelvra
