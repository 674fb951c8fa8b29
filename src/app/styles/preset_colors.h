#pragma once
// The plain colours the style presets are built from, each a new shared colour.

#include "app/styles/app_theme.h"
#include "app/styles/style_values.h"

namespace kelvra::preset_colors {

inline ColorRef white(double alpha = 1) { return makeColor(Color::withWhite(1, alpha)); }
inline ColorRef black(double alpha = 1) { return makeColor(Color::blackColor().withAlpha(alpha)); }
inline ColorRef clear() { return makeColor(Color::clearColor()); }
inline ColorRef grey() { return makeColor(Color::grayColor()); }
inline ColorRef grey(double level) { return makeColor(Color::withWhite(level, 1)); }
// The theme's tint at an alpha.
inline ColorRef tint(double alpha) { return colorWithAlpha(KLVAppTheme::colorTheme()->mainTintColor, alpha); }

}  // namespace kelvra::preset_colors
