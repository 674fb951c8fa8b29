#pragma once
// The device the program presents itself as: phone or tablet, screen size in points and scale,
// operating-system name and version, model. The desktop host sets it from its window (a window
// whose short side is 768 points or more is a tablet); tests install the profile they need.

#include <iosfwd>
#include <optional>
#include <string>

namespace kelvra {

enum class UserInterfaceIdiom { Unspecified = -1, Phone = 0, Pad = 1 };

struct DeviceProfile {
    UserInterfaceIdiom idiom = UserInterfaceIdiom::Phone;
    double screenWidth = 375;   // points, portrait
    double screenHeight = 812;
    double scale = 2;           // pixels per point
    std::string systemName = "iOS";
    std::string systemVersion = "13.0";
    std::string model = "iPhone";   // the generic model: "iPhone" or "iPad"
    std::string machineIdentifier;  // hardware identifier; the host machine's (uname) by default

    // The default phone profile (375 x 812 points at scale 2).
    static DeviceProfile defaultProfile();
    // A profile for a window of that size in points: a tablet when the short side is 768 or more.
    static DeviceProfile forWindowSize(double width, double height, double scale = 2);
    static UserInterfaceIdiom idiomForWindowSize(double width, double height);

    // The profile in force: the installed one, else defaultProfile().
    static DeviceProfile current();
    static void install(std::optional<DeviceProfile> profile);

    bool isPad() const { return idiom == UserInterfaceIdiom::Pad; }
    bool isPhone() const { return idiom != UserInterfaceIdiom::Pad; }  // unspecified counts as a phone
    double longSide() const { return screenWidth > screenHeight ? screenWidth : screenHeight; }
    double shortSide() const { return screenWidth < screenHeight ? screenWidth : screenHeight; }
    // The major system version as a number ("13.0" gives 13).
    int systemMajorVersion() const;

    friend bool operator==(const DeviceProfile&, const DeviceProfile&) = default;
};

std::ostream& operator<<(std::ostream& os, const DeviceProfile& profile);

}  // namespace kelvra
