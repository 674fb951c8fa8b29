#pragma once
// Shared set-up of the style tests: a private data directory for the standard user defaults, and
// a screen installed as the device profile with the application theme started afresh for it.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "app/styles/app_theme.h"
#include "platform/foundation/device_profile.h"

namespace kelvra::testing {

struct Screen {
    double width;
    double height;
    friend std::ostream& operator<<(std::ostream& os, const Screen& s) { return os << s.width << "x" << s.height; }
};

// The screens the catalogue is checked on.
inline constexpr Screen kPhone320x480{320, 480};
inline constexpr Screen kPhone320x568{320, 568};
inline constexpr Screen kPhone375x667{375, 667};
inline constexpr Screen kPhone375x812{375, 812};
inline constexpr Screen kPhone414x896{414, 896};
inline constexpr Screen kTablet768x1024{768, 1024};

// Puts the standard user defaults into a temporary directory (once per test program).
void useTemporaryDataDirectory();

// Installs the screen (and the stored theme choice: none, or a JSON value) and starts the
// application theme afresh, as a new start of the program on that device would.
void startOnScreen(const Screen& screen, std::optional<std::string> storedThemeJson = std::nullopt);
void startOnDevice(const DeviceProfile& device, std::optional<std::string> storedThemeJson = std::nullopt);

// Removes what startOnScreen installed.
class StyleTest : public ::testing::Test {
protected:
    void SetUp() override { useTemporaryDataDirectory(); }
    void TearDown() override;
};

}  // namespace kelvra::testing
