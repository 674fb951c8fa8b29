#pragma once
// Screenshots of views from tests, for a person to look at (never compared pixel by pixel).

#include <optional>
#include <string>

#include "platform/geometry/geometry.h"
#include "platform/ui/view.h"

namespace kelvra::testing {

// The folder screenshots go to: $KELVRA_TEST_SCREENS_DIR, else test-screens/ in the build tree.
std::string testScreensDirectory();

// Lays out `view` (a window or any view; a view without a superview first takes `size` when
// given) and writes it as `<folder>/<name>.png` at the screen scale. Returns the path, or an
// empty string when it could not be written (the reason goes to standard error).
std::string saveScreenshot(View& view, const std::string& name, std::optional<Size> size = std::nullopt);

}  // namespace kelvra::testing
