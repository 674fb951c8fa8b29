#pragma once
// The style catalogue as text, for a person to read: the device, the application theme's metrics,
// the current colour theme, the popup styles and every detailed-label preset, as they come out on a
// screen of the given size in points.

#include <iosfwd>

namespace kelvra::styles {

// Installs the device profile of a window of that size (a tablet from a short side of 768 points)
// and starts the application theme afresh for it, as a new start of the program would; both stay
// in force afterwards.
void dumpStyles(std::ostream& os, double width, double height);

}  // namespace kelvra::styles
