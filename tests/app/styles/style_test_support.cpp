/*
 * Gives each style test a fresh theme on a chosen device, with user defaults kept in a temporary
 * directory, and undoes it afterwards.
 */
#include "style_test_support.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/foundation/user_defaults.h"
#include "temp_dir.h"

namespace kelvra::testing {

void useTemporaryDataDirectory() {
    // Statics, so directory and variable are set up on the first call only, and the directory
    // lasts until the program ends.
    static const TempDir home("kelvra-styles");
    static const bool set = setenv("KELVRA_HOME", home.path().c_str(), 1) == 0;
    ASSERT_TRUE(set);
}

void startOnDevice(const DeviceProfile& device, std::optional<std::string> storedThemeJson) {
    useTemporaryDataDirectory();
    DeviceProfile::install(device);
    auto& defaults = UserDefaults::standard();
    if (storedThemeJson) {
        ASSERT_TRUE(defaults.setObject(kKLVColorThemeTypeUDKey, nlohmann::json::parse(*storedThemeJson)).ok());
    } else {
        ASSERT_TRUE(defaults.remove(kKLVColorThemeTypeUDKey).ok());
    }
    // Comes last, so that the new theme finds the device and the stored choice already in place.
    KLVAppTheme::resetDefaultTheme();
}

void startOnScreen(const Screen& screen, std::optional<std::string> storedThemeJson) {
    startOnDevice(DeviceProfile::forWindowSize(screen.width, screen.height), std::move(storedThemeJson));
}

void StyleTest::TearDown() {
    DeviceProfile::install(std::nullopt);
    (void)UserDefaults::standard().remove(kKLVColorThemeTypeUDKey);
    KLVAppTheme::resetDefaultTheme();
}

}  // namespace kelvra::testing
