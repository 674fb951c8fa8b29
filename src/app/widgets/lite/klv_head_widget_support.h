#pragma once
// Pieces the spot screen's two head widgets (the lite card and the snow panel) format alike: the
// condition icon of the colour theme, the wind-speed text, the fresh-snow text and the loading
// placeholder in the card's frame.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/styles/style_values.h"

namespace kelvra {

struct KLVThrobberViewModel;

// The "—" of a missing value.
inline constexpr const char* kKLVHeadWidgetNoValue = "\u2014";

// The actions the head widgets' buttons send: the names of the spot screen's wind-rose card, so
// that the screen answers all its head cards alike.
inline constexpr const char* kKLVHeadWidgetPressOnChatAction = "pressOnChat";
inline constexpr const char* kKLVHeadWidgetPressOnMapAction = "pressOnMap";
inline constexpr const char* kKLVHeadWidgetPressOnAlertAction = "pressOnAlert";

// The main screen's height in native pixels (the long side times the scale).
double klvHeadWidgetNativeScreenHeight();
// The condition icon for the current colour theme; none for a condition without one.
std::optional<Image> klvHeadWidgetConditionImage(std::int64_t condition, bool isNight);
// "<whole number in the user's speed unit> <unit>".
std::string klvHeadWidgetWindSpeedText(double speedMS);
// Millimetres of snow as "<value> <unit>": centimetres ("unit_cm") for a millimetre user, else the
// user's precipitation unit; one decimal at most.
std::string klvHeadWidgetSnowHeightText(double millimetres);
// A loading item of the card's height: the weather-on-main throbber with all four corners
// rounded, no shadow, the background inset only at the sides. `mainThemeColor` is the background
// in the main colour theme; other themes use their additional substrate colour.
std::shared_ptr<KLVThrobberViewModel> klvHeadWidgetThrobber(double height, const ColorRef& mainThemeColor);

}  // namespace kelvra
