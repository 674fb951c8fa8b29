#pragma once
// Colours of forecast values: the four-float colour record used where colours are computed in
// bulk, hex colours, blending and stepped scales, the scales of the forecast quantities (wind speed
// through the current colour profile, precipitation and currents through gradient files, wave
// energy and pressure through fixed steps, air temperature through a formula), the choice of black
// or white text over a coloured background, the colour of a name, and which table values are bold.
//
// Every function here may be called from any thread: the lazily made scales are made under a lock
// and only read afterwards.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/categories/color_shades.h"
#include "app/forecast/forecast_model.h"
#include "platform/geometry/color.h"

namespace kelvra {

class KLVValueColorGradient;

// An RGBA colour of four single-precision floats, each 0..1.
struct KLVColorStruct {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;

    friend bool operator==(const KLVColorStruct&, const KLVColorStruct&) = default;
};

std::ostream& operator<<(std::ostream& os, const KLVColorStruct& c);

KLVColorStruct KLVColorStructMake(float r, float g, float b, float a);
// "r=%lf, g=%lf, b=%f, a=%lf".
std::string KLVColorStructDescription(KLVColorStruct c);

// --- Hex colours and conversions ----------------------------------------------------------------

// The first character is always skipped ("#"), the rest is read as a hexadecimal number (leading
// digits only, saturating) and taken as 0xRRGGBB: "FF0000" reads F0000, a very dark red; "" and
// text without digits give black.
Color colorFromHexString(std::string_view text);
// "#RRGGBB" of the components × 255, truncated.
std::string hexStringRepresentation(const Color& color);
Color colorWithColorStruct(KLVColorStruct c);
KLVColorStruct colorStruct(const Color& color);

// 0.299 R + 0.587 G + 0.114 B with single-precision weights, computed in double.
double luma(const Color& color);
double blackTextBiasBasedOnBackgroundColor(const Color& color);

// --- Blending and stepped scales -------------------------------------------------------------------

// Each component c1 (1 − t) + c2 t, capped at 1 (not floored).
Color colorBetweenColor1(const Color& color1, const Color& color2, float offset);
// The same in single precision.
KLVColorStruct colorStructBetweenColor1(KLVColorStruct color1, KLVColorStruct color2, float offset);

// The colour of `value` on a scale of ascending steps and their colours: the first colour at or
// below the first step, the last at or above the last step, a blend of the two colours around the
// value in between. Nothing for empty steps or colours and for a value that matches no step (NaN).
std::optional<Color> colorWithColors(const std::vector<Color>& colors, const std::vector<double>& steps,
                                     double value);

// --- Scales of the forecast quantities -------------------------------------------------------------

// The speed (m/s) clamped to [0, 40], coloured by the current colour profile. Until the profile's
// owner installs its source (setWindSpeedColorSource), every speed is transparent black, as a
// profile without colour steps colours it.
Color colorForWindSpeed(float speedMS);
KLVColorStruct colorStructForWindSpeed(float speedMS);
// 0x617785.
Color colorForUnavailableData();

// Precipitation through the gradients "gradient_prate.json" (accumulated) and
// "gradient_prate_hour.json" (per hour); a colour more opaque than 0.8 comes back with alpha 0.8.
// Nothing while no gradient is loaded.
std::optional<Color> colorForAccumulatedPrecipitation(float mm);
std::optional<Color> colorForPrecipitation(float mm);
// The "kelvraBar_prate.json" gradient itself (none when it could not be loaded).
std::shared_ptr<const KLVValueColorGradient> precipitationColorGradient();
// Replace the gradient of the accumulated or the hourly scale for all later calls.
void setAccumulatedPrecipitationGradient(std::shared_ptr<const KLVValueColorGradient> gradient);
void setPrecipitationGradient(std::shared_ptr<const KLVValueColorGradient> gradient);
// "global_current_colors.json".
std::optional<Color> colorForCurrentSpeed(float speedMS);

std::optional<Color> colorForWaveEnergy(double energy);
std::optional<Color> pressureColorForPressureInPa(double pascal);
// Hue, saturation and brightness from the temperature in °C, clamped to −30..40.
Color tempColorForTempInKelvin(double kelvin);
// The earlier wind colour formula.
Color colorForWindSpeedOld(float speedMS);

// The steps and colours of the two fixed scales.
const std::vector<double>& waveEnergySteps();
const std::vector<Color>& waveEnergyColors();
const std::vector<double>& pressureSteps();
const std::vector<Color>& pressureColors();

// --- Text over colour ------------------------------------------------------------------------------

// Black or white, whichever luma lies farther from the background's (white on a tie).
Color textColorForBackgroundColor(const Color& background);
// Black when the light backgrounds (luma above about 0.45) outnumber the dark ones, else white.
Color textColorForBackgroundColors(const std::vector<Color>& backgrounds);
// Black or white for wind figures, by the root mean square distances from 0.3 and 0.7.
Color windTextColorForBackgroundColors(const std::vector<Color>& backgrounds);

// 0x29465A.
Color kDarkColorForMap();
Color kDarkColorForMapWithAlpha(double alpha);

// One of nine colours by the sum of the text's UTF-16 code units (chat avatars); index 0 for an
// empty or absent text. Results are kept for the process.
Color colorByString(const std::optional<std::string>& text);

// --- Source of the wind speed colours ------------------------------------------------------------

// The colour of a wind speed (m/s, already clamped) from the current colour profile. The settings
// install it at start-up; an empty function removes it.
using KLVWindSpeedColorSource = std::function<KLVColorStruct(double speedMS)>;
void setWindSpeedColorSource(KLVWindSpeedColorSource source);
// Whether a source is installed (start-up checks it).
bool hasWindSpeedColorSource();

// --- Bold table values --------------------------------------------------------------------------------

class KLVForecastParameterDisplayRules {
public:
    KLVForecastParameterDisplayRules() = delete;
    // Air temperatures (types 12, 13, 14, kelvin) of at least 45 °C or at most −38 °C, and wind
    // speeds and gusts (9, 10) of at least 18 m/s.
    static bool boldForValue(double value, KLVForecastParameterType parameter);
};

}  // namespace kelvra
