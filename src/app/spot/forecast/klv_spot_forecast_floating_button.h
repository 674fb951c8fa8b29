#pragma once
// The rules of the spot screen's floating scroll-down button: whether a loaded screen shows it,
// and where it sits (its right and bottom edges 23 points inside the root view's).

#include <cstdint>

#include "platform/geometry/geometry.h"

namespace kelvra {

struct KLVSpotForecastFloatingButtonFlags {
    bool abScrollOnSpot = false;
    bool abScrollOnSpotForced = false;
};

class KLVSpotForecastFloatingButton {
public:
    static constexpr double kInset = 23;
    static constexpr const char* kTapEvent = "scroll_down_taped";

    // Decided once per loaded screen, with the appearance count after its increment: never while
    // the experiment is off; always at the second appearance; otherwise as the forced flag says.
    static bool isEnabled(const KLVSpotForecastFloatingButtonFlags& flags, std::int64_t appearanceCount);
    // The button's centre for its fitted size in the root view's frame.
    static Point centerIn(const Rect& rootFrame, Size buttonSize);
    // The image name for the colour theme's type (1: light).
    static const char* imageName(std::int64_t themeType);
};

}  // namespace kelvra
