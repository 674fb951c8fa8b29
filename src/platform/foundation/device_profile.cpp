/*
 * Builds device profiles and holds one optional process-wide override behind a mutex. Window
 * profiles start from the default one and replace what depends on the window; building one does
 * not put it in force, which takes a separate install.
 */
#include "platform/foundation/device_profile.h"

#include <sys/utsname.h>

#include <mutex>
#include <ostream>

#include "platform/foundation/decimal.h"
#include "platform/foundation/numeric.h"

namespace kelvra {
namespace {

std::mutex& profileMutex() {
    static std::mutex m;
    return m;
}
// Read or write this only with profileMutex() held.
std::optional<DeviceProfile>& installedProfile() {
    static std::optional<DeviceProfile> profile;
    return profile;
}

std::string hostMachine() {
    struct utsname info {};
    if (uname(&info) != 0) return {};
    // the field holds text followed by zero bytes; every non-zero byte counts
    std::string machine;
    for (char c : info.machine)
        if (c != '\0') machine += c;
    return machine;
}

}  // namespace

DeviceProfile DeviceProfile::defaultProfile() {
    // Static, so the host is asked once and later profiles copy the cached text; it stays empty if
    // uname fails.
    static const std::string machine = hostMachine();
    DeviceProfile profile;
    profile.machineIdentifier = machine;
    return profile;
}

UserInterfaceIdiom DeviceProfile::idiomForWindowSize(double width, double height) {
    // Taking the shorter side makes the result independent of orientation: 1024 x 768 and 768 x
    // 1024 are both Pad, 1000 x 700 is Phone.
    const double shortSide = width < height ? width : height;
    return shortSide >= 768 ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone;
}

DeviceProfile DeviceProfile::forWindowSize(double width, double height, double scale) {
    DeviceProfile profile = defaultProfile();
    profile.idiom = idiomForWindowSize(width, height);
    // Must follow the idiom assignment, because isPad() reads it.
    profile.model = profile.isPad() ? "iPad" : "iPhone";
    profile.screenWidth = width;
    profile.screenHeight = height;
    profile.scale = scale;
    return profile;
}

DeviceProfile DeviceProfile::current() {
    std::lock_guard lock(profileMutex());
    // Returns a copy made under the lock, so a later install does not change a profile the caller
    // already holds.
    if (installedProfile()) return *installedProfile();
    return defaultProfile();
}

void DeviceProfile::install(std::optional<DeviceProfile> profile) {
    std::lock_guard lock(profileMutex());
    installedProfile() = std::move(profile);
}

int DeviceProfile::systemMajorVersion() const {
    // The integer scan stops at the first dot, so "13.4.1" gives 13; a version that does not start
    // with a number gives 0.
    DecimalScanner scanner(systemVersion);
    const auto major = scanner.scanInt64();
    return major ? saturatingInt32(static_cast<double>(*major)) : 0;
}

std::ostream& operator<<(std::ostream& os, const DeviceProfile& p) {
    return os << "DeviceProfile{" << (p.isPad() ? "pad" : "phone") << ", " << p.screenWidth << "x" << p.screenHeight
              << "@" << p.scale << ", " << p.systemName << " " << p.systemVersion << ", " << p.model << ", "
              << p.machineIdentifier << "}";
}

}  // namespace kelvra
